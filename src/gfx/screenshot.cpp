// Screenshots and picture files: pages and images with the palette, as indexed-colour PNGs. The file's chunks are
// framed here; stb's deflate compresses the pixels, so the writer builds alike for every target.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "frame.h"
#include "platform.h"

namespace vk {

constexpr int PNGLEVEL = 8;   // deflate effort (stb's scale)

// CRC-32 of PNG chunks (polynomial 0xEDB88320), continuing from `crc`.
static uint32_t chunkcrc(uint32_t crc, const uint8_t *data, size_t n) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

static void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data, CRC of type and data.
static void putchunk(std::vector<uint8_t> &out, const char *type, const uint8_t *data, size_t n) {
    put32(out, static_cast<uint32_t>(n));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    put32(out, chunkcrc(0, out.data() + start, n + 4));
}

// The PNG file of w by h colour indices, row by row, with a 256-colour palette; empty on failure.
static std::vector<uint8_t> encodepng(int w, int h, const uint8_t *pixels, const uint8_t *palette768) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    header[8] = 8;   // bits per index
    header[9] = 3;   // colour type: palette
    putchunk(out, "IHDR", header, sizeof header);
    putchunk(out, "PLTE", palette768, PALETTESIZE * 3);

    // Every row with filter type 0 (none), the usual choice for palette images.
    size_t row = static_cast<size_t>(w) + 1;
    std::vector<uint8_t> rows(static_cast<size_t>(h) * row);
    for (int y = 0; y < h; ++y) std::memcpy(&rows[y * row + 1], pixels + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    int zlen = 0;
    unsigned char *z = stbi_zlib_compress(rows.data(), static_cast<int>(rows.size()), &zlen, PNGLEVEL);
    if (!z) return {};
    putchunk(out, "IDAT", z, static_cast<size_t>(zlen));
    std::free(z);
    putchunk(out, "IEND", nullptr, 0);
    return out;
}

// Writes a PNG file; false when it cannot be written whole.
static bool writepngfile(const char *path, const std::vector<uint8_t> &png) {
    if (png.empty()) return false;
    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return (std::fclose(f) == 0) && ok;
}

bool encodescreenshot(std::string &out, bool withnotes) {
    std::vector<uint8_t> pixels(PAGEBYTES);
    uint8_t pal[PALETTESIZE * 3];
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        std::copy(layer.pages[layer.visible].begin(), layer.pages[layer.visible].end(), pixels.begin());
        std::copy(layer.palette.begin(), layer.palette.end(), pal);
        if (!withnotes) leaveoutnote(layer.visible, pixels.data());
    }
    std::vector<uint8_t> png = encodepng(SCREENW, SCREENH, pixels.data(), pal);
    out.assign(png.begin(), png.end());
    return !png.empty();
}

bool writescreenshot(const std::string &path, bool withnotes, std::string &error) {
    std::string png;
    if (!encodescreenshot(png, withnotes)) {
        error = "the picture could not be encoded";
        return false;
    }
    return writeuserfile(path, png, error);
}

bool writeimagepng(const std::string &path, imageref img) {
    int w = imagewidth(img), h = imageheight(img);
    if (w <= 0 || h <= 0 || img.capacity < 4 + static_cast<size_t>(w) * h) return false;
    uint8_t pal[PALETTESIZE * 3];
    copypalette(pal);
    return writepngfile(path.c_str(), encodepng(w, h, img.bytes + 4, pal));
}

}  // namespace vk
