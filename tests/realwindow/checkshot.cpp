// Compares a window's area of an X screen dump (XWD, as Xvfb keeps its screen) with an 8-bit BMP scaled up.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bool readall(const char *path, bytes &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

uint32_t be32(const bytes &b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

uint32_t le32(const bytes &b, size_t at) {
    return b[at] | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// A picture as 8-bit red, green, blue per pixel.
struct rgbpicture {
    int width = 0, height = 0;
    bytes rgb;
    const uint8_t *at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// One channel of an X pixel scaled to 8 bits.
uint8_t channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    uint32_t top = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255 / top);
}

// The screen of an XWD file in ZPixmap format, 24 or 32 bits per pixel.
bool readxwd(const char *path, rgbpicture &out, std::string &error) {
    bytes b;
    if (!readall(path, b) || b.size() < 100) return error = "cannot read the screen dump", false;
    uint32_t headersize = be32(b, 0), format = be32(b, 8), width = be32(b, 16), height = be32(b, 20);
    uint32_t byteorder = be32(b, 28), bpp = be32(b, 44), bpl = be32(b, 48);
    uint32_t rmask = be32(b, 56), gmask = be32(b, 60), bmask = be32(b, 64), ncolors = be32(b, 76);
    if (format != 2 || (bpp != 32 && bpp != 24)) return error = "screen dump is not 24/32-bit ZPixmap", false;
    size_t data = size_t(headersize) + size_t(ncolors) * 12;
    if (width > 16384 || height > 16384 || data + size_t(bpl) * height > b.size())
        return error = "screen dump is truncated", false;
    out.width = int(width);
    out.height = int(height);
    out.rgb.resize(size_t(width) * height * 3);
    size_t step = bpp / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t *p = &b[data + size_t(y) * bpl + x * step];
            uint32_t v = 0;
            for (size_t i = 0; i < step; ++i)
                v |= uint32_t(p[i]) << (byteorder == 0 ? 8 * i : 8 * (step - 1 - i));
            uint8_t *o = &out.rgb[(size_t(y) * width + x) * 3];
            o[0] = channel(v, rmask);
            o[1] = channel(v, gmask);
            o[2] = channel(v, bmask);
        }
    return true;
}

// An uncompressed 8-bit BMP through its own palette.
bool readbmp(const char *path, rgbpicture &out, std::string &error) {
    bytes b;
    if (!readall(path, b) || b.size() < 54 || b[0] != 'B' || b[1] != 'M') return error = "cannot read the bitmap", false;
    uint32_t offset = le32(b, 10), width = le32(b, 18), height = le32(b, 22);
    if ((b[28] | (b[29] << 8)) != 8 || width > 4096 || height > 4096 || offset < 54)
        return error = "bitmap is not an 8-bit bottom-up BMP", false;
    size_t rowbytes = (width + 3) & ~3u;
    if (offset + rowbytes * height > b.size()) return error = "bitmap is truncated", false;
    size_t entries = (offset - 54) / 4;
    out.width = int(width);
    out.height = int(height);
    out.rgb.assign(size_t(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t index = b[offset + (height - 1 - y) * rowbytes + x];
            if (index >= entries) continue;   // outside the palette: left black
            const uint8_t *e = &b[54 + size_t(index) * 4];
            uint8_t *o = &out.rgb[(size_t(y) * width + x) * 3];
            o[0] = e[2];
            o[1] = e[1];
            o[2] = e[0];
        }
    return true;
}

// Pixels of the screen area at (x0, y0) that differ from the picture scaled by `scale`.
long mismatches(const rgbpicture &screen, int x0, int y0, const rgbpicture &pic, int scale) {
    long bad = 0;
    for (int y = 0; y < pic.height * scale; ++y)
        for (int x = 0; x < pic.width * scale; ++x) {
            const uint8_t *s = screen.at(x0 + x, y0 + y), *p = pic.at(x / scale, y / scale);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(s[c]) - int(p[c])) > 2) {
                    ++bad;
                    break;
                }
        }
    return bad;
}

// Writes the screen area as a binary PPM, for a person to look at.
bool writeppm(const char *path, const rgbpicture &screen, int x0, int y0, int w, int h) {
    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y) std::fwrite(screen.at(x0, y0 + y), 1, size_t(w) * 3, f);
    return std::fclose(f) == 0;
}

// Writes a 320x200 8-bit BMP of colour 0 (black): the screen as the program clears it.
bool writeblackbmp(const char *path) {
    const uint32_t w = 320, h = 200, offset = 54 + 256 * 4, size = offset + w * h;
    bytes b(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 8;
    put32(46, 256);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    return bool(out);
}

// Pixels of the area that are not black.
long lit(const rgbpicture &screen, int x0, int y0, int w, int h) {
    long n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t *s = screen.at(x, y);
            if (s[0] > 2 || s[1] > 2 || s[2] > 2) ++n;
        }
    return n;
}

// The window area (wx, wy, ww, wh) shows the picture at the largest whole scale that fits it,
// centred, and black everywhere else.
int framed(const rgbpicture &screen, const rgbpicture &pic, int wx, int wy, int ww, int wh, const char *ppm) {
    if (wx < 0 || wy < 0 || ww <= 0 || wh <= 0 || wx + ww > screen.width || wy + wh > screen.height) {
        std::fprintf(stderr, "checkshot: the window %dx%d at (%d,%d) is not on the screen\n", ww, wh, wx, wy);
        return 2;
    }
    int scale = std::min(ww / pic.width, wh / pic.height);
    if (scale < 1) {
        std::fprintf(stderr, "checkshot: the window %dx%d is smaller than the picture\n", ww, wh);
        return 2;
    }
    int pw = pic.width * scale, ph = pic.height * scale;
    int px = wx + (ww - pw) / 2, py = wy + (wh - ph) / 2;
    if (ppm && !writeppm(ppm, screen, wx, wy, ww, wh)) std::fprintf(stderr, "checkshot: cannot write %s\n", ppm);
    long bad = mismatches(screen, px, py, pic, scale);
    long bars = lit(screen, wx, wy, ww, py - wy) + lit(screen, wx, py + ph, ww, wy + wh - py - ph) +
                lit(screen, wx, py, px - wx, ph) + lit(screen, px + pw, py, wx + ww - px - pw, ph);
    std::printf("checkshot: picture at %dx scale, %dx%d at (%d,%d): %ld of %ld pixels differ, %ld lit pixels around it\n",
                scale, pw, ph, px, py, bad, long(pw) * ph, bars);
    return bad == 0 && bars == 0 ? 0 : 1;
}

}  // namespace

// checkshot framed SCREEN.xwd PICTURE.bmp WX WY WW WH [OUT.ppm]
// "framed": exit 0 when the window area shows the picture at the largest whole scale that fits,
// centred, black around it.
// checkshot same|differs SCREEN.xwd PICTURE.bmp X Y SCALE [OUT.ppm]
// "same": exit 0 when the area shows the picture scaled; "differs": exit 0 when over 1% of it does not.
// checkshot blackbmp OUT.bmp: writes the black screen picture.
int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "blackbmp") return writeblackbmp(argv[2]) ? 0 : 2;
    if (argc < 7) {
        std::fprintf(stderr, "usage: checkshot same|differs SCREEN.xwd PICTURE.bmp X Y SCALE [OUT.ppm] | framed SCREEN.xwd "
                             "PICTURE.bmp WX WY WW WH [OUT.ppm] | blackbmp OUT.bmp\n");
        return 2;
    }
    std::string mode = argv[1], error;
    int x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]), scale = std::atoi(argv[6]);
    rgbpicture screen, pic;
    if (!readxwd(argv[2], screen, error) || !readbmp(argv[3], pic, error)) {
        std::fprintf(stderr, "checkshot: %s\n", error.c_str());
        return 2;
    }
    if (mode == "framed") {
        if (argc < 8) {
            std::fprintf(stderr, "usage: checkshot framed SCREEN.xwd PICTURE.bmp WX WY WW WH [OUT.ppm]\n");
            return 2;
        }
        return framed(screen, pic, x0, y0, scale, std::atoi(argv[7]), argc > 8 ? argv[8] : nullptr);
    }
    int w = pic.width * scale, h = pic.height * scale;
    if (scale < 1 || x0 < 0 || y0 < 0 || x0 + w > screen.width || y0 + h > screen.height) {
        std::fprintf(stderr, "checkshot: the area %dx%d at (%d,%d) is not on the screen\n", w, h, x0, y0);
        return 2;
    }
    if (argc > 7 && !writeppm(argv[7], screen, x0, y0, w, h)) std::fprintf(stderr, "checkshot: cannot write %s\n", argv[7]);
    long bad = mismatches(screen, x0, y0, pic, scale);
    std::printf("checkshot: %ld of %ld pixels differ\n", bad, long(w) * h);
    if (mode == "same") return bad == 0 ? 0 : 1;
    if (mode == "differs") return bad * 100 > long(w) * h ? 0 : 1;
    std::fprintf(stderr, "checkshot: unknown mode %s\n", mode.c_str());
    return 2;
}
