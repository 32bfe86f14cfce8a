// Reading 8-bit Windows bitmaps, uncompressed or RLE8, onto the work page or into an image.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frame.h"
#include "platform.h"

namespace vk {

constexpr int BMPHEADER = 54;             // file header and information header
constexpr int64_t BMPMAXEDGE = 16384;     // larger edges are refused as absurd
constexpr uint32_t BMPPLAIN = 0;          // compression field: uncompressed rows
constexpr uint32_t BMPRLE8 = 1;           // compression field: 8-bit run-length encoding

static uint32_t le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
static uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct fileclose {
    void operator()(FILE *f) const { std::fclose(f); }
};

// A bitmap being loaded: the open file, what its headers say, and where its rows go.
struct bitmapload {
    std::unique_ptr<FILE, fileclose> file;
    int64_t offset = 0;          // pixel data offset, as the header gives it
    int64_t width = 0, height = 0;
    bool topdown = false;        // rows stored top row first (a negative height in the file)
    uint32_t compression = BMPPLAIN;
    imageref dest;               // the image, or SCREEN for the work page
};

// Reads and checks the headers; for a file the loader refuses, which then changes nothing, the
// reason.
static std::string readbmpheader(bitmapload &b) {
    uint8_t h[BMPHEADER];
    if (std::fread(h, 1, BMPHEADER, b.file.get()) != BMPHEADER) return "it is too short for a BMP picture";
    if (h[0] != 'B' || h[1] != 'M') return "it is no BMP picture";
    if (le32(h + 14) != 40) return "its BMP header is of a kind that is not read (only the 40-byte Windows header is)";
    b.offset = le32(h + 10);
    b.width = static_cast<int32_t>(le32(h + 18));
    b.height = static_cast<int32_t>(le32(h + 22));
    b.compression = le32(h + 30);
    b.topdown = b.height < 0;
    if (b.topdown) b.height = -b.height;
    if (le16(h + 28) != 8) return "it has " + std::to_string(le16(h + 28)) + " bits per pixel; only 8-bit pictures are read";
    if (b.compression != BMPPLAIN && b.compression != BMPRLE8) return "it is compressed in a way that is not read (only plain and RLE8 are)";
    if (b.width < 0 || b.width > BMPMAXEDGE || b.height > BMPMAXEDGE)
        return "its size " + std::to_string(b.width) + "x" + std::to_string(b.height) + " is out of bounds";
    if (b.dest.bytes == nullptr) return "";
    // The picture must fit the storage and its header (width times 8 in 16 bits).
    if (b.width * 8 > 0xFFFF || b.height > 0xFFFF || 4 + b.width * b.height > static_cast<int64_t>(b.dest.capacity))
        return "at " + std::to_string(b.width) + "x" + std::to_string(b.height) + " it is too large for its place";
    return "";
}

// The palette: (offset - 54) / 4 entries of blue, green, red, reserved, installed and shown at once.
// A file that ends inside it loads nothing and gives false.
static bool readbmppalette(bitmapload &b) {
    int64_t entries = b.offset > BMPHEADER ? (b.offset - BMPHEADER) / 4 : 0;
    std::array<uint8_t, PALETTESIZE * 3> palette;
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        palette = layer.palette;
    }
    uint8_t e[4];
    for (int64_t i = 0; i < entries; ++i) {
        if (std::fread(e, 1, 4, b.file.get()) != 4) return false;
        if (i < PALETTESIZE) {
            palette[i * 3] = e[2];
            palette[i * 3 + 1] = e[1];
            palette[i * 3 + 2] = e[0];
        }
    }
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        layer.palette = palette;
        ++layer.version;
    }
    platform->changed();
    return true;
}

// Puts the i-th row of the file (width pixels) where it belongs in the picture.
static void putbmprow(const bitmapload &b, int64_t i, const uint8_t *pixels) {
    int64_t r = b.topdown ? i : b.height - 1 - i;   // picture row counted from the top
    if (b.dest.bytes) {
        std::memcpy(b.dest.bytes + 4 + r * b.width, pixels, static_cast<size_t>(b.width));
        return;
    }
    if (r >= SCREENH) return;
    std::lock_guard<std::recursive_mutex> g(layerlock);
    int64_t n = b.width < SCREENW ? b.width : SCREENW;
    std::memcpy(layer.pages[layer.work].data() + r * SCREENW, pixels, static_cast<size_t>(n));
    touchedwork();
}

// Uncompressed rows, each padded to a multiple of 4 bytes; a row the file cuts short is dropped.
static void readbmprows(const bitmapload &b) {
    int64_t rowbytes = (b.width + 3) & ~int64_t(3);
    std::vector<uint8_t> row(static_cast<size_t>(rowbytes));
    for (int64_t i = 0; i < b.height; ++i) {
        if (std::fread(row.data(), 1, row.size(), b.file.get()) != row.size()) return;
        putbmprow(b, i, row.data());
    }
}

// RLE8 rows: runs of one colour, literal stretches, line ends, deltas and the end mark. Every run
// and delta is held to the picture: pixels right of its edge are dropped, a delta past its last
// row ends it, and pixels the data skips are colour 0. A row the file cuts short is dropped.
static void readbmprle8(const bitmapload &b) {
    FILE *f = b.file.get();
    std::vector<uint8_t> row(static_cast<size_t>(b.width), 0);
    int64_t x = 0, i = 0;   // position in the row; row of the file being decoded
    auto put = [&](int value) {
        if (x < b.width) row[static_cast<size_t>(x)] = static_cast<uint8_t>(value);
        ++x;
    };
    // Ends row i and starts the next one, blank.
    auto nextrow = [&]() {
        if (i < b.height) putbmprow(b, i, row.data());
        std::fill(row.begin(), row.end(), 0);
        ++i;
        x = 0;
    };
    while (i < b.height) {
        int count = std::getc(f), value = std::getc(f);
        if (value == EOF) return;
        if (count > 0) {
            for (int k = 0; k < count && x < b.width; ++k) put(value);
        } else if (value == 0) {
            nextrow();
        } else if (value == 1) {
            while (i < b.height) nextrow();   // the rest of the picture is colour 0
        } else if (value == 2) {
            int dx = std::getc(f), dy = std::getc(f);
            if (dy == EOF) return;
            for (int k = 0; k < dy && i < b.height; ++k) {
                int64_t keep = x;
                nextrow();
                x = keep;
            }
            x += dx;
        } else {
            for (int k = 0; k < value; ++k) {
                int c = std::getc(f);
                if (c == EOF) return;
                put(c);
            }
            if (value % 2 == 1 && std::getc(f) == EOF) return;   // literal stretches are padded to 16 bits
        }
    }
}

// Opens the file and reads its headers and palette; the reason when it cannot be loaded.
static std::string startbitmap(const std::string &path, bitmapload &b) {
    b.file.reset(std::fopen(hostpath(path).c_str(), "rb"));
    if (!b.file) return std::strerror(errno);
    std::string why = readbmpheader(b);
    if (!why.empty()) return why;
    if (!readbmppalette(b)) return "it ends inside its palette";
    return "";
}

void loadbitmap(const std::string &path, imageref dest) {
    bitmapload b;
    b.dest = dest;
    std::string why = startbitmap(path, b);
    if (!why.empty()) {
        tellonce("picture " + path, "cannot read the picture " + hostpath(path) + ": " + why);
        return;
    }
    if (dest.bytes) setimageheader(dest, static_cast<int>(b.width), static_cast<int>(b.height));
    if (b.width == 0 || b.height == 0) return;   // a picture without pixels brings its palette only
    // The rows follow the palette directly.
    if (b.compression == BMPRLE8)
        readbmprle8(b);
    else
        readbmprows(b);
    if (!dest.bytes) platform->changed();
}

}  // namespace vk
