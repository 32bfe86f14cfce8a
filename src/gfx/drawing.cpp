// Drawing primitives: clipped copies of images, pixels, lines and boxes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform.h"

namespace vk {

bool widedrawing = true;
drawlist drawlisting;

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

#if defined(__SSE2__)
// Sixteen or eight pixels of a see-through copy: the source where it is not colour 0.
static inline void trans16(uint8_t *d, const uint8_t *s) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
    __m128i see = _mm_cmpeq_epi8(sv, _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_or_si128(_mm_and_si128(see, dv), _mm_andnot_si128(see, sv)));
}
static inline void trans8(uint8_t *d, const uint8_t *s) {
    __m128i sv = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
    __m128i dv = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(d));
    __m128i see = _mm_cmpeq_epi8(sv, _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_or_si128(_mm_and_si128(see, dv), _mm_andnot_si128(see, sv)));
}

// Whether n bytes at d and at s lie apart, so that a pixel may be written twice.
static inline bool apart(const uint8_t *d, const uint8_t *s, int n) { return d + n <= s || s + n <= d; }
#endif

#if defined(__x86_64__)
// An opaque copy of h rows of n pixels, 32 bytes at a time. Each group of up to 128 bytes is
// loaded whole before any of it is stored, so that the loads run ahead of the stores before them
// even where source and destination addresses agree in their low 12 bits (the processor then
// takes a load for one that may depend on an earlier store). The rows must lie apart.
__attribute__((target("avx2"))) static void copyrowsavx2(uint8_t *d, size_t dstride, const uint8_t *s, size_t sstride,
                                                         int n, int h) {
    for (int r = 0; r < h; ++r, d += dstride, s += sstride) {
        int i = 0;
        for (; i + 128 <= n; i += 128) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 32));
            __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 64));
            __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 96));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i + 32), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i + 64), c);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i + 96), e);
        }
        for (; i + 32 <= n; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i)));
        if (i < n)   // the last 32 bytes again, overlapping the group before
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + n - 32), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + n - 32)));
    }
}

// Whether a row of n pixels goes 32 bytes at a time.
static inline bool wide(int n) { return HAVEAVX2 && widedrawing && n >= 32; }

__attribute__((target("avx2"))) static inline __m256i load32(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
__attribute__((target("avx2"))) static inline void store32(uint8_t *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}
// v where s is colour 0, else s.
__attribute__((target("avx2"))) static inline __m256i over(__m256i v, __m256i s) {
    return _mm256_blendv_epi8(s, v, _mm256_cmpeq_epi8(s, _mm256_setzero_si256()));
}

// The see-through rows below go in groups of four 32-byte blocks, all four loaded before any is
// stored, like copyrowsavx2. The last group of a row starts its blocks no later than n - 32, so
// that they overlap the blocks before; every block is worked out from the destination as it was,
// so a pixel written twice gets the same value twice. n is at least 32; the rows lie apart.
#define VK_GROUPS(n, ...)                                                             \
    for (int i = 0; i < (n); i += 128) {                                               \
        const int o0 = std::min(i, (n) - 32), o1 = std::min(i + 32, (n) - 32);         \
        const int o2 = std::min(i + 64, (n) - 32), o3 = std::min(i + 96, (n) - 32);    \
        __VA_ARGS__                                                                    \
    }

// transrow, 32 bytes at a time.
__attribute__((target("avx2"))) static void transrowavx2(uint8_t *d, const uint8_t *s, int n) {
    VK_GROUPS(n, {
        __m256i a = over(load32(d + o0), load32(s + o0)), b = over(load32(d + o1), load32(s + o1));
        __m256i c = over(load32(d + o2), load32(s + o2)), e = over(load32(d + o3), load32(s + o3));
        store32(d + o0, a);
        store32(d + o1, b);
        store32(d + o2, c);
        store32(d + o3, e);
    })
}

// trans2row, 32 bytes at a time.
__attribute__((target("avx2"))) static void trans2rowavx2(uint8_t *d, const uint8_t *s1, const uint8_t *s2, int n) {
    VK_GROUPS(n, {
        __m256i a = over(over(load32(d + o0), load32(s1 + o0)), load32(s2 + o0));
        __m256i b = over(over(load32(d + o1), load32(s1 + o1)), load32(s2 + o1));
        __m256i c = over(over(load32(d + o2), load32(s1 + o2)), load32(s2 + o2));
        __m256i e = over(over(load32(d + o3), load32(s1 + o3)), load32(s2 + o3));
        store32(d + o0, a);
        store32(d + o1, b);
        store32(d + o2, c);
        store32(d + o3, e);
    })
}

// copyopaquerow, 32 bytes at a time.
__attribute__((target("avx2"))) static bool copyopaquerowavx2(uint8_t *d, const uint8_t *s, int n) {
    __m256i least = _mm256_set1_epi8(-1);   // the least of each byte position
    VK_GROUPS(n, {
        __m256i a = load32(s + o0), b = load32(s + o1), c = load32(s + o2), e = load32(s + o3);
        store32(d + o0, a);
        store32(d + o1, b);
        store32(d + o2, c);
        store32(d + o3, e);
        least = _mm256_min_epu8(least, _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, e)));
    })
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) == 0;
}
#undef VK_GROUPS
#endif

// Copies n pixels, leaving the destination where the source is colour 0. A see-through copy
// may cover a pixel twice with the same result, so the last group overlaps the one before.
static inline void transrow(uint8_t *d, const uint8_t *s, int n) {
    int i = 0;
#if defined(__x86_64__)
    if (wide(n) && apart(d, s, n)) {
        transrowavx2(d, s, n);
        return;
    }
#endif
#if defined(__SSE2__)
    if (n >= 8 && apart(d, s, n)) {
        if (n < 16) {
            trans8(d, s);
            trans8(d + n - 8, s + n - 8);
            return;
        }
        for (; i + 16 <= n; i += 16) trans16(d + i, s + i);
        if (i < n) trans16(d + n - 16, s + n - 16);
        return;
    }
#endif
    for (; i < n; ++i) d[i] = s[i] ? s[i] : d[i];
}

// Copies n pixels; wide rows go 32 or 16 bytes at a time, which beats a library call for short rows.
static inline void copyrow(uint8_t *d, const uint8_t *s, int n) {
#if defined(__x86_64__)
    if (wide(n) && apart(d, s, n)) {
        copyrowsavx2(d, 0, s, 0, n, 1);
        return;
    }
#endif
#if defined(__SSE2__)
    if (n >= 16 && apart(d, s, n)) {
        int i = 0;
        for (; i + 16 <= n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)));
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 16), _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + n - 16)));
        return;
    }
#endif
    if (n > 0) std::memmove(d, s, n);
}

// After drawing on a target: the work page or a picture.
static inline void touched(imageref target) {
    if (target.bytes == nullptr)
        touchedwork();
    else
        touchedpictures();
}

static void copyimage(imageref target, int x, int y, imageref img, bool transparent) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    surface dst;
    int w, h;
    if (!sourcesize(img, w, h) || !targetsurface(target, dst)) return;
    cliprect c;
    if (!clipimage(dst, x, y, w, h, c)) return;
    if (drawlisting.to && target.bytes == nullptr) {
        drawlisting.to->push_back({img.bytes, x, y, transparent});
        if (!drawlisting.drawing) return;
    }
    const uint8_t *src = img.bytes + 4;
    uint8_t *d0 = dst.pixels + static_cast<size_t>(c.dy) * dst.w + c.dx;
    const uint8_t *s0 = src + static_cast<size_t>(c.sy) * w + c.sx;
#if defined(__x86_64__)
    // Wide opaque copies where the bytes the rows span do not overlap.
    size_t dspan = static_cast<size_t>(c.h - 1) * dst.w + c.w, sspan = static_cast<size_t>(c.h - 1) * w + c.w;
    if (!transparent && wide(c.w) && (d0 + dspan <= s0 || s0 + sspan <= d0)) {
        copyrowsavx2(d0, static_cast<size_t>(dst.w), s0, static_cast<size_t>(w), c.w, c.h);
        touched(target);
        return;
    }
#endif
    for (int r = 0; r < c.h; ++r) {
        uint8_t *d = d0 + static_cast<size_t>(r) * dst.w;
        const uint8_t *s = s0 + static_cast<size_t>(r) * w;
        if (transparent)
            transrow(d, s, c.w);
        else
            copyrow(d, s, c.w);
    }
    touched(target);
}

// Copies n pixels like copyrow; false when one of them is colour 0.
static inline bool copyopaquerow(uint8_t *d, const uint8_t *s, int n) {
#if defined(__x86_64__)
    if (wide(n) && apart(d, s, n)) return copyopaquerowavx2(d, s, n);
#endif
#if defined(__SSE2__)
    if (n >= 8 && apart(d, s, n)) {
        const __m128i zero = _mm_setzero_si128();
        __m128i seen = zero;
        if (n < 16) {
            __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
            __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s + n - 8));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d), a);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d + n - 8), b);
            seen = _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero));
            return (_mm_movemask_epi8(seen) & 0xFF) == 0;
        }
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), v);
            seen = _mm_or_si128(seen, _mm_cmpeq_epi8(v, zero));
        }
        if (i < n) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + n - 16));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 16), v);
            seen = _mm_or_si128(seen, _mm_cmpeq_epi8(v, zero));
        }
        return _mm_movemask_epi8(seen) == 0;
    }
#endif
    bool opaque = true;
    for (int i = 0; i < n; ++i) {
        d[i] = s[i];
        opaque = opaque && s[i] != 0;
    }
    return opaque;
}

// Copies the image at (x, y) onto the work page within each row's span only.
static void copyspans(const rowspans &spans, int x, int y, imageref img, bool transparent) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    int w, h;
    if (!sourcesize(img, w, h)) return;
    uint8_t *page = layer.pages[layer.work].data();
    const uint8_t *src = img.bytes + 4;
    long long y0 = std::max<long long>(0, y), y1 = std::min<long long>(SCREENH, static_cast<long long>(y) + h);
    for (long long row = y0; row < y1; ++row) {
        long long a = std::max<long long>(spans.from[row], x);
        long long b = std::min<long long>(spans.to[row], static_cast<long long>(x) + w);
        if (a >= b) continue;
        uint8_t *d = page + row * SCREENW + a;
        const uint8_t *s = src + (row - y) * w + (a - x);
        if (transparent)
            transrow(d, s, static_cast<int>(b - a));
        else
            copyrow(d, s, static_cast<int>(b - a));
    }
    touchedwork();
}

// Two see-through copies at once, the second over the first: n pixels of d become those of s2,
// or where s2 is colour 0 those of s1, or where both are, stay.
static inline void trans2row(uint8_t *d, const uint8_t *s1, const uint8_t *s2, int n) {
    int i = 0;
#if defined(__x86_64__)
    if (wide(n) && apart(d, s1, n) && apart(d, s2, n)) {
        trans2rowavx2(d, s1, s2, n);
        return;
    }
#endif
#if defined(__SSE2__)
    if (n >= 16 && apart(d, s1, n) && apart(d, s2, n)) {
        const __m128i zero = _mm_setzero_si128();
        auto group = [&](int at) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s1 + at));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s2 + at));
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + at));
            __m128i seea = _mm_cmpeq_epi8(a, zero), seeb = _mm_cmpeq_epi8(b, zero);
            v = _mm_or_si128(_mm_and_si128(seea, v), _mm_andnot_si128(seea, a));
            v = _mm_or_si128(_mm_and_si128(seeb, v), _mm_andnot_si128(seeb, b));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + at), v);
        };
        for (; i + 16 <= n; i += 16) group(i);
        if (i < n) group(n - 16);
        return;
    }
#endif
    for (; i < n; ++i) {
        uint8_t v = s1[i] ? s1[i] : d[i];
        d[i] = s2[i] ? s2[i] : v;
    }
}

void blitspans(const rowspans &spans, int x, int y, imageref img) { copyspans(spans, x, y, img, false); }

void transblit2spans(const rowspans &spans, int x1, int y1, imageref img1, int x2, int y2, imageref img2) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    int w1, h1, w2, h2;
    bool has1 = sourcesize(img1, w1, h1), has2 = sourcesize(img2, w2, h2);
    if (!has1) w1 = h1 = 0;
    if (!has2) w2 = h2 = 0;
    uint8_t *page = layer.pages[layer.work].data();
    for (int row = 0; row < SCREENH; ++row) {
        long long f = spans.from[row], t = spans.to[row];
        if (f >= t) continue;
        // The columns of the span each picture covers on this row.
        bool in1 = row >= y1 && row < static_cast<long long>(y1) + h1, in2 = row >= y2 && row < static_cast<long long>(y2) + h2;
        long long a1 = std::max<long long>(f, x1), b1 = in1 ? std::min<long long>(t, static_cast<long long>(x1) + w1) : a1;
        long long a2 = std::max<long long>(f, x2), b2 = in2 ? std::min<long long>(t, static_cast<long long>(x2) + w2) : a2;
        // Offsets into the pictures of screen column 0 on this row (used only where they cover).
        long long o1 = in1 ? 4 + (row - y1) * static_cast<long long>(w1) - x1 : 0;
        long long o2 = in2 ? 4 + (row - y2) * static_cast<long long>(w2) - x2 : 0;
        auto p1 = [&](long long col) { return img1.bytes + (o1 + col); };
        auto p2 = [&](long long col) { return img2.bytes + (o2 + col); };
        uint8_t *d = page + row * SCREENW;
        long long a = std::max(a1, a2), b = std::min(b1, b2);   // both pictures
        if (a < b) {
            trans2row(d + a, p1(a), p2(a), static_cast<int>(b - a));
        } else {
            a = b = std::max(a1, a2);
        }
        // The first picture alone, left and right of where both lie; then the second alone.
        if (a1 < b1) {
            if (a1 < std::min(a, b1)) transrow(d + a1, p1(a1), static_cast<int>(std::min(a, b1) - a1));
            if (std::max(b, a1) < b1) transrow(d + std::max(b, a1), p1(std::max(b, a1)), static_cast<int>(b1 - std::max(b, a1)));
        }
        if (a2 < b2) {
            if (a2 < std::min(a, b2)) transrow(d + a2, p2(a2), static_cast<int>(std::min(a, b2) - a2));
            if (std::max(b, a2) < b2) transrow(d + std::max(b, a2), p2(std::max(b, a2)), static_cast<int>(b2 - std::max(b, a2)));
        }
    }
    touchedwork();
}

void transblitspans(const rowspans &spans, int x, int y, imageref img) { copyspans(spans, x, y, img, true); }

bool clearspans(const rowspans &spans, int x0, int y0, int x1, int y1) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (!layer.screenopen) return false;
    uint8_t *page = layer.pages[layer.work].data();
    uint8_t colour = static_cast<uint8_t>(layer.textbg);
    for (int row = 0; row < SCREENH; ++row) {
        int a = spans.from[row], b = spans.to[row];
        if (a >= b) continue;
        if (row < y0 || row >= y1 || x1 <= a || x0 >= b) {
            std::memset(page + row * SCREENW + a, colour, b - a);
            continue;
        }
        if (x0 > a) std::memset(page + row * SCREENW + a, colour, x0 - a);   // left of the rectangle
        if (x1 < b) std::memset(page + row * SCREENW + x1, colour, b - x1);   // right of it
    }
    layer.textcol = layer.textrow = 0;
    touchedwork();
    return true;
}

bool blitoutsidespans(const rowspans &spans, imageref img) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    int w, h;
    if (!sourcesize(img, w, h)) return true;
    uint8_t *page = layer.pages[layer.work].data();
    const uint8_t *src = img.bytes + 4;
    int cw = std::min(w, SCREENW), rows = std::min(h, SCREENH);
    // The runs outside the spans, in page order; a run that goes on where the last one ended, in
    // the page and in the picture alike (the right of a row and the left of the next in a
    // picture as wide as the screen), joins it, so that each is copied in one go.
    size_t at = 0, from = 0, n = 0;
    auto run = [&](size_t d, size_t s, size_t len) {
        if (len == 0) return true;
        if (n > 0 && d == at + n && s == from + n) {
            n += len;
            return true;
        }
        bool opaque = n == 0 || copyopaquerow(page + at, src + from, static_cast<int>(n));
        at = d, from = s, n = len;
        return opaque;
    };
    bool opaque = true;
    for (int row = 0; row < rows && opaque; ++row) {
        int a = std::min<int>(spans.from[row], cw), b = spans.to[row];
        if (spans.from[row] >= b) a = cw, b = cw;   // no span: the whole row
        size_t d = static_cast<size_t>(row) * SCREENW, s = static_cast<size_t>(row) * w;
        opaque = run(d, s, static_cast<size_t>(a));
        if (b < cw) opaque = run(d + b, s + b, static_cast<size_t>(cw - b)) && opaque;
    }
    if (opaque && n > 0) opaque = copyopaquerow(page + at, src + from, static_cast<int>(n));
    touchedwork();
    return opaque;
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
    touchedpictures();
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
