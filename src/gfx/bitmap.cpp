// Reading uncompressed 8-bit Windows bitmaps onto the work page or into an image.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform.h"

namespace vk {

constexpr int BMPHEADER = 54;             // file header and information header
constexpr int64_t BMPMAXEDGE = 16384;     // larger edges are refused as absurd

static uint32_t le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
static uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct fileclose {
    void operator()(FILE *f) const { std::fclose(f); }
};

void loadbitmap(const std::string &path, imageref dest) {
    std::unique_ptr<FILE, fileclose> f(std::fopen(hostpath(path).c_str(), "rb"));
    if (!f) return;
    uint8_t h[BMPHEADER];
    if (std::fread(h, 1, BMPHEADER, f.get()) != BMPHEADER) return;
    if (h[0] != 'B' || h[1] != 'M' || le32(h + 14) != 40) return;
    int64_t offset = le32(h + 10);
    int64_t width = static_cast<int32_t>(le32(h + 18));
    int64_t height = static_cast<int32_t>(le32(h + 22));
    int bpp = le16(h + 28);
    uint32_t compression = le32(h + 30);
    if (bpp != 8 || compression != 0) return;   // truecolour, fewer bits and RLE are refused
    if (width <= 0 || height <= 0 || width > BMPMAXEDGE || height > BMPMAXEDGE) return;
    bool toscreen = dest.bytes == nullptr;
    if (!toscreen) {
        // The picture must fit the storage and its header (width times 8 in 16 bits).
        if (width * 8 > 0xFFFF || height > 0xFFFF) return;
        if (4 + width * height > static_cast<int64_t>(dest.capacity)) return;
    }

    // The palette: (offset - 54) / 4 entries of blue, green, red, reserved. A file that ends
    // inside it loads nothing.
    int64_t entries = offset > BMPHEADER ? (offset - BMPHEADER) / 4 : 0;
    std::array<uint8_t, PALETTESIZE * 3> palette;
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        palette = layer.palette;
    }
    uint8_t e[4];
    for (int64_t i = 0; i < entries; ++i) {
        if (std::fread(e, 1, 4, f.get()) != 4) return;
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

    // The rows, bottom row first, each padded to a multiple of 4 bytes.
    int64_t rowbytes = (width + 3) & ~int64_t(3);
    std::vector<uint8_t> row(static_cast<size_t>(rowbytes));
    if (!toscreen) setimageheader(dest, static_cast<int>(width), static_cast<int>(height));
    for (int64_t i = 0; i < height; ++i) {
        if (std::fread(row.data(), 1, row.size(), f.get()) != row.size()) break;
        int64_t r = height - 1 - i;   // picture row counted from the top
        if (toscreen) {
            if (r >= SCREENH) continue;
            std::lock_guard<std::recursive_mutex> g(layerlock);
            int64_t n = width < SCREENW ? width : SCREENW;
            std::memcpy(layer.pages[layer.work].data() + r * SCREENW, row.data(), static_cast<size_t>(n));
            touchedwork();
        } else {
            std::memcpy(dest.bytes + 4 + r * width, row.data(), static_cast<size_t>(width));
        }
    }
    if (toscreen) platform->changed();
}

}  // namespace vk
