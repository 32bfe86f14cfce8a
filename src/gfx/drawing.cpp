// Drawing primitives: clipped copies of images, pixels, lines and boxes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform.h"

namespace vk {

// A drawable surface: pixels, size and row stride.
struct surface {
    uint8_t *pixels;
    int w, h;
};

// The target of a drawing operation: the work page, or an image with its own header.
static bool targetsurface(imageref target, surface &s) {
    if (target.bytes == nullptr) {
        s = {layer.pages[layer.work].data(), SCREENW, SCREENH};
        return true;
    }
    if (target.capacity < 4) return false;
    int w = imagewidth(target.bytes), h = imageheight(target.bytes);
    // Never trust a header beyond the storage behind it.
    if (w <= 0 || h <= 0 || 4 + static_cast<size_t>(w) * h > target.capacity) return false;
    s = {target.bytes + 4, w, h};
    return true;
}

// The clipped rectangle of an image drawn at (x, y): destination and source offsets and size.
struct cliprect {
    int dx, dy, sx, sy, w, h;
};

static bool clipimage(const surface &dst, int x, int y, int w, int h, cliprect &c) {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    long long x1 = std::min<long long>(static_cast<long long>(x) + w, dst.w);
    long long y1 = std::min<long long>(static_cast<long long>(y) + h, dst.h);
    if (x1 <= x0 || y1 <= y0) return false;
    c = {x0, y0, x0 - x, y0 - y, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

static bool sourcesize(imageref img, int &w, int &h) {
    if (img.bytes == nullptr || img.capacity < 4) return false;
    w = imagewidth(img.bytes);
    h = imageheight(img.bytes);
    return w > 0 && h > 0 && 4 + static_cast<size_t>(w) * h <= img.capacity;
}

// The copy kernels, one for each kind of row, over rows that do not overlap (`__restrict`: no
// aliasing). The see-through one is a plain select loop that the compiler turns into SIMD loads,
// compares and stores at -O3; opaque rows go to the library's memcpy.

// n pixels of s onto d.
static inline void copyrow(uint8_t *__restrict d, const uint8_t *__restrict s, int n) { std::memcpy(d, s, n); }

// n pixels of s onto d but where s is colour 0, which leaves d as it was.
static inline void transrow(uint8_t *__restrict d, const uint8_t *__restrict s, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i] ? s[i] : d[i];
}

// Whether n bytes at d and n at s share any byte.
static inline bool overlap(const uint8_t *d, const uint8_t *s, int n) {
    auto a = reinterpret_cast<uintptr_t>(d), b = reinterpret_cast<uintptr_t>(s);
    return a < b + static_cast<uintptr_t>(n) && b < a + static_cast<uintptr_t>(n);
}

// One row of a picture drawn onto itself, where source and destination overlap: the source row
// is read whole before any of it is written (as memmove does), then copied as any other row.
static void overlappingrow(uint8_t *d, const uint8_t *s, int n, bool transparent) {
    std::vector<uint8_t> row(s, s + n);
    if (transparent)
        transrow(d, row.data(), n);
    else
        copyrow(d, row.data(), n);
}

static void copyimage(imageref target, int x, int y, imageref img, bool transparent) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    surface dst;
    int w, h;
    if (!sourcesize(img, w, h) || !targetsurface(target, dst)) return;
    cliprect c;
    if (!clipimage(dst, x, y, w, h, c)) return;
    const uint8_t *src = img.bytes + 4;
    // Rows go from the top down: a picture drawn onto itself reads rows the copy has already written.
    for (int r = 0; r < c.h; ++r) {
        uint8_t *d = dst.pixels + static_cast<size_t>(c.dy + r) * dst.w + c.dx;
        const uint8_t *s = src + static_cast<size_t>(c.sy + r) * w + c.sx;
        if (overlap(d, s, c.w))
            overlappingrow(d, s, c.w, transparent);
        else if (transparent)
            transrow(d, s, c.w);
        else
            copyrow(d, s, c.w);
    }
    if (target.bytes == nullptr) touchedwork();
}

void blit(imageref target, int x, int y, imageref img) { copyimage(target, x, y, img, false); }

void transblit(imageref target, int x, int y, imageref img) { copyimage(target, x, y, img, true); }

void cutimage(int x1, int y1, int x2, int y2, imageref dest) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 < 0 || y1 < 0 || x2 >= SCREENW || y2 >= SCREENH) return;
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (dest.bytes == nullptr || dest.capacity < 4 + static_cast<size_t>(w) * h) return;
    std::lock_guard<std::recursive_mutex> g(layerlock);
    setimageheader(dest, w, h);
    const uint8_t *page = layer.pages[layer.work].data();
    for (int r = 0; r < h; ++r) std::memcpy(dest.bytes + 4 + r * w, page + (y1 + r) * SCREENW + x1, w);
}

int getpixel(imageref img, int x, int y) {
    int w, h;
    if (!sourcesize(img, w, h)) return -1;
    if (x < 0 || y < 0 || x >= w || y >= h) return -1;
    return img.bytes[4 + static_cast<size_t>(y) * w + x];
}

// Sets one work-page pixel; the caller holds the lock.
static inline void plot(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= SCREENW || y >= SCREENH) return;
    layer.pages[layer.work][y * SCREENW + x] = static_cast<uint8_t>(colour);
}

// plot for coordinates that may lie beyond the int range.
static inline void plotfar(long long x, long long y, int colour) {
    if (x < 0 || y < 0 || x >= SCREENW || y >= SCREENH) return;
    plot(static_cast<int>(x), static_cast<int>(y), colour);
}

void setpixel(int x, int y, int colour) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    plot(x, y, colour);
    touchedwork();
}

// A horizontal run of pixels, clipped; the caller holds the lock.
static void hrun(int x1, int x2, int y, int colour) {
    if (y < 0 || y >= SCREENH) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    x2 = std::min(x2, SCREENW - 1);
    if (x1 > x2) return;
    std::memset(layer.pages[layer.work].data() + y * SCREENW + x1, colour, x2 - x1 + 1);
}

static void vrun(int x, int y1, int y2, int colour) {
    if (x < 0 || x >= SCREENW) return;
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, SCREENH - 1);
    for (int y = y1; y <= y2; ++y) layer.pages[layer.work][y * SCREENW + x] = static_cast<uint8_t>(colour);
}

// Bresenham's rule along the major axis a from (a1, b1) to (a2, b2), b the minor axis, steps only
// where a lies on the screen (0..alimit - 1). The error term of the first such step is worked out
// directly, so a line reaching far off the screen costs no more than one that fits, and every
// pixel drawn is the one the full walk from (a1, b1) would draw. The caller holds the lock.
static void majorwalk(long long a1, long long b1, long long a2, long long b2, int alimit, bool xmajor, int colour) {
    long long da = std::llabs(a2 - a1), db = std::llabs(b2 - b1);
    int sa = a1 < a2 ? 1 : -1, sb = b1 < b2 ? 1 : -1;
    long long first = sa > 0 ? std::max(0LL, -a1) : std::max(0LL, a1 - (alimit - 1));
    long long last = sa > 0 ? std::min(da, alimit - 1 - a1) : std::min(da, a1);
    if (first > last) return;
    // After i steps the minor axis has moved k = ceil((i * db - da / 2) / da) times (at least 0),
    // leaving the error term da / 2 - i * db + k * da in 0..da - 1.
    __int128 owed = static_cast<__int128>(first) * db - da / 2;
    long long k = owed <= 0 ? 0 : static_cast<long long>((owed + da - 1) / da);
    long long err = static_cast<long long>(static_cast<__int128>(k) * da - owed);
    for (long long i = first; i <= last; ++i) {
        long long a = a1 + sa * i, b = b1 + sb * k;   // a is on the screen; plot drops an off-screen b
        if (xmajor)
            plotfar(a, b, colour);
        else
            plotfar(b, a, colour);
        err -= db;
        if (err < 0) {
            ++k;
            err += da;
        }
    }
}

void drawline(int x1, int y1, int x2, int y2, int colour) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (y1 == y2) {
        hrun(x1, x2, y1, colour);
    } else if (x1 == x2) {
        vrun(x1, y1, y2, colour);
    } else if (std::llabs(static_cast<long long>(x2) - x1) >= std::llabs(static_cast<long long>(y2) - y1)) {
        majorwalk(x1, y1, x2, y2, SCREENW, true, colour);
    } else {
        majorwalk(y1, x1, y2, x2, SCREENH, false, colour);
    }
    touchedwork();
}

void drawbox(int x1, int y1, int x2, int y2, int colour) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    hrun(x1, x2, y1, colour);
    hrun(x1, x2, y2, colour);
    vrun(x1, y1, y2, colour);
    vrun(x2, y1, y2, colour);
    touchedwork();
}

void fillbox(int x1, int y1, int x2, int y2, int colour) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, SCREENH - 1);
    if (x1 <= 0 && x2 >= SCREENW - 1) {   // whole rows lie end to end: one fill
        if (y1 <= y2) std::memset(layer.pages[layer.work].data() + y1 * SCREENW, colour, static_cast<size_t>(y2 - y1 + 1) * SCREENW);
    } else {
        for (int y = y1; y <= y2; ++y) hrun(x1, x2, y, colour);
    }
    touchedwork();
}

}  // namespace vk
