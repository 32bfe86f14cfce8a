// Moving, turning and facing characters.
#include <cstdlib>

#include "chars.h"
#include "frame.h"
#include "script.h"
#include "world.h"

namespace vk {

// The map cell of a world coordinate less an offset, rounded down also below 0 (a cleaned slot
// stands at -1); 64-bit so that no position overflows.
static long long talkcell(int32_t w, int offset) {
    long long a = static_cast<long long>(w) - offset;
    return a / 15 - (a % 15 < 0 ? 1 : 0);
}

// Moves character i by d pixels in a direction and advances its walking phase every third move.
void movespr(int i, int d, int direction) {
    currentroutine = "movespr";
    if (!validchar(i)) return;
    charrecord &c = chars[i];
    if (c.frame > 6) c.frame = 0;
    bool moved = true;
    switch (direction) {
        case 0: c.y -= d; break;
        case 1: c.y += d; break;
        case 2: c.x -= d; break;
        case 3: c.x += d; break;
        default: moved = false; break;
    }
    if (moved) {
        c.dir = direction;
        c.stepcount += 1;
    }
    if (c.stepcount > 2) {
        c.frame = (c.frame + 1) & 3;
        c.stepcount = 0;
    }
}

// Walks character i a number of tiles, one pixel per frame, drawing and showing every frame.
void movechar(int i, int tiles, int direction) {
    currentroutine = "movechar";
    if (!validchar(i)) return;
    long long steps = 15LL * tiles;
    for (long long k = 0; k < steps; ++k) {
        movespr(i, 1, direction);
        if (i == hero) setcamera(hero);
        updatescreen();
        pageflip();
        delayit();
    }
    chars[i].frame = 0;
}

// Character a turns to face character b, horizontally on equal distances; the frame is shown.
void lookat(int a, int b) {
    currentroutine = "lookat";
    if (!validchar(a) || !validchar(b)) return;
    charrecord &p = chars[a];
    const charrecord &q = chars[b];
    long long dx = std::llabs(static_cast<long long>(p.x) - q.x);
    long long dy = std::llabs(static_cast<long long>(p.y) - q.y);
    if (dy > dx) {
        if (p.y > q.y) p.dir = 0;
        if (p.y < q.y) p.dir = 1;
    } else {
        if (p.x > q.x) p.dir = 2;
        if (p.x < q.x) p.dir = 3;
    }
    updatescreen();
    pageflip();
}

// condition 0 when the hero faces character i in the neighbouring cell or shares its cell.
void checktalk(int i) {
    currentroutine = "checktalk";
    condition = 1;
    if (!validchar(i) || !validchar(hero)) return;
    const charrecord &h = chars[hero];
    const charrecord &c = chars[i];
    long long hx = talkcell(h.x, 8), hy = talkcell(h.y, 2);
    long long ix = talkcell(c.x, 8), iy = talkcell(c.y, 2);
    bool faced = false;
    switch (h.dir) {
        case 0: faced = ix == hx && iy + 1 == hy; break;
        case 1: faced = ix == hx && (iy - 1 == hy || iy == hy); break;
        case 2: faced = ix + 1 == hx && iy == hy; break;
        case 3: faced = ix - 1 == hx && iy == hy; break;
        default: break;
    }
    if (faced || (ix == hx && iy == hy)) condition = 0;
}

}  // namespace vk
