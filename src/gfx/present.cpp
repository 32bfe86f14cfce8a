// Presentation: the picture a display takes from the layer, where it goes in the display's output,
// and the expansion of colour indices to the display's 32-bit pixels.
#include <algorithm>
#include <cstring>

#include "platform.h"

namespace vk {

// One 8-bit intensity placed in the bits of the channel's bit mask, scaled to the mask's width.
static uint32_t channelbits(uint8_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = __builtin_ctz(mask);
    uint32_t top = mask >> shift;                     // all ones, as wide as the channel
    uint32_t scaled = (value * top + 127) / 255;      // 8 bits to the channel's width, rounded
    return (scaled << shift) & mask;
}

// Builds the display pixel of every colour index from the palette.
static void buildtable(const uint8_t *palette768, expandformat &format) {
    for (int i = 0; i < PALETTESIZE; ++i) {
        const uint8_t *c = palette768 + i * 3;
        format.table[i] = channelbits(c[0], format.rmask) | channelbits(c[1], format.gmask) |
                          channelbits(c[2], format.bmask) | format.amask;
    }
    std::memcpy(format.palette.data(), palette768, format.palette.size());
    format.built = true;
}

picturearea placepicture(int w, int h) {
    picturearea a;
    if (w <= 0 || h <= 0) return a;
    int scale = std::min(w / SCREENW, h / SCREENH);
    if (scale >= 1) {
        a.w = SCREENW * scale;
        a.h = SCREENH * scale;
    } else if (static_cast<long long>(w) * SCREENH <= static_cast<long long>(h) * SCREENW) {
        a.w = w;
        a.h = std::max(1, w * SCREENH / SCREENW);
    } else {
        a.h = h;
        a.w = std::max(1, h * SCREENW / SCREENH);
    }
    a.x = (w - a.w) / 2;
    a.y = (h - a.h) / 2;
    return a;
}

bool takeframe(shownframe &frame) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (layer.version == frame.version && frame.shown) return false;
    frame.version = layer.version;
    const auto &visible = layer.pages[layer.visible];
    if (frame.shown && visible == frame.page && layer.palette == frame.palette) return false;
    frame.page = visible;
    frame.palette = layer.palette;
    return true;
}

bool pointerchanged(bool &shown) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (shown == layer.pointervisible) return false;
    shown = layer.pointervisible;
    return true;
}

// The colour table of the palette: built again only when the palette is not the one it was built from.
static const uint32_t *tablefor(const uint8_t *palette768, expandformat &format) {
    if (!format.built || std::memcmp(format.palette.data(), palette768, format.palette.size()) != 0)
        buildtable(palette768, format);
    return format.table.data();
}

void expandpage(const uint8_t *page, const uint8_t *palette768, uint32_t *out, int outpitch, expandformat &format) {
    const uint32_t *table = tablefor(palette768, format);
    for (int y = 0; y < SCREENH; ++y) {
        const uint8_t *src = page + y * SCREENW;
        uint32_t *dst = out + static_cast<size_t>(y) * outpitch;
        // Four lookups before their four stores. As far as the compiler knows a store may alias the
        // page (a byte pointer may alias anything), so a store between two reads would make it read
        // the page again from memory.
        for (int x = 0; x < SCREENW; x += 4) {
            uint32_t a = table[src[x]], b = table[src[x + 1]], c = table[src[x + 2]], d = table[src[x + 3]];
            dst[x] = a;
            dst[x + 1] = b;
            dst[x + 2] = c;
            dst[x + 3] = d;
        }
    }
}

void expandscaled(const uint8_t *page, const uint8_t *palette768, uint32_t *out, int outpitch, int scale, int first,
                  int last, expandformat &format) {
    const uint32_t *table = tablefor(palette768, format);
    size_t rowbytes = static_cast<size_t>(SCREENW) * scale * sizeof *out;
    for (int y = std::max(first, 0); y <= std::min(last, SCREENH - 1); ++y) {
        const uint8_t *src = page + y * SCREENW;
        uint32_t *row = out + static_cast<size_t>(y) * scale * outpitch;
        uint32_t *dst = row;
        for (int x = 0; x < SCREENW; ++x) {
            uint32_t pixel = table[src[x]];
            for (int k = 0; k < scale; ++k) *dst++ = pixel;
        }
        for (int k = 1; k < scale; ++k) std::memcpy(row + static_cast<size_t>(k) * outpitch, row, rowbytes);
    }
}

}  // namespace vk
