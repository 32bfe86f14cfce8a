// Collision probes, exits, the action spot and map changes.
#include <climits>

#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

constexpr int PROBEREACH = 3;            // probe distance ahead of the feet, pixels
constexpr int SPOTTOUCH = 3;             // touch event spot, solid
constexpr int SPOTACTION = 4;            // action spot for Space, solid
constexpr int SPOTWALKON = 7;            // walk-on event spot
constexpr int EDGEHIT = 1;               // checkhit's result at the map edge

// Start values: resetworld.
int32_t actionx;
int32_t actiony;

// A layer pixel in 64 bits, so that far-off characters cannot overflow the arithmetic.
struct probepoint {
    long long x, y;
};

// The probe point of character i for a direction 0..3: 3 pixels beyond the feet point.
static probepoint probe(int i, int direction) {
    long long fx = static_cast<long long>(chars[i].x) - 8, fy = static_cast<long long>(chars[i].y) - 1;
    switch (direction) {
        case 0: return {fx, fy - PROBEREACH};
        case 1: return {fx, fy + PROBEREACH};
        case 2: return {fx - PROBEREACH, fy};
        default: return {fx + PROBEREACH, fy};
    }
}

// The collision colour at a layer pixel, -1 outside the layer.
static int hitcolour(probepoint p) {
    if (p.x < 0 || p.y < 0 || p.x >= LAYERSIZE || p.y >= LAYERSIZE) return -1;
    return getpixel(hitlayer, static_cast<int>(p.x), static_cast<int>(p.y));
}

// The exit event of the edge a probe crossed in its direction, or empty text when none.
static const char *exitcrossed(probepoint p, int direction) {
    switch (direction) {
        case 0: return p.y < 0 ? "EXITUP" : "";
        case 1: return p.y > LAYERSIZE - 1 ? "EXITDOWN" : "";
        case 2: return p.x < 0 ? "EXITLEFT" : "";
        default: return p.x > LAYERSIZE - 1 ? "EXITRIGHT" : "";
    }
}

// Probes in front of character i: the collision colour there (0 free), -1 outside the layer,
// 1 at the map edge, where the hero also runs the exit event. Event colours leave their pixel
// in the action spot for the hero. An index outside the table is blocked and changes nothing.
int checkhit(int i, int direction) {
    currentroutine = "checkhit";
    if (!validchar(i)) return -1;
    eventname.clear();
    actionx = -1;
    actiony = -1;
    int r = 0;
    if (direction >= 0 && direction <= 3) {
        probepoint p = probe(i, direction);
        r = hitcolour(p);
        if (r == SPOTTOUCH || r == SPOTACTION || r == SPOTWALKON) {
            actionx = static_cast<int32_t>(p.x);
            actiony = static_cast<int32_t>(p.y);
        }
        std::string exitname = exitcrossed(p, direction);
        if (!exitname.empty()) {
            r = EDGEHIT;
            if (i == hero) {
                eventname = exitname;
                readscript();
            }
        }
    }
    if (i != hero) {
        actionx = -1;
        actiony = -1;
    }
    return r;
}

// Sets the action spot to the cell of an action spot (colour 4) in front of character i, or
// to (-1, -1).
void checkaction(int i, int direction) {
    currentroutine = "checkaction";
    actionx = -1;
    actiony = -1;
    if (validchar(i) && direction >= 0 && direction <= 3) {
        probepoint p = probe(i, direction);
        if (hitcolour(p) == SPOTACTION) {
            actionx = static_cast<int32_t>(p.x);
            actiony = static_cast<int32_t>(p.y);
        }
    }
    mapcood(actionx, actiony);
}

// Floor division by a positive divisor.
static int32_t floordiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-static_cast<long long>(a) + b - 1) / b); }

// Turns a layer pixel into its map cell, stored in the action spot.
void mapcood(int px, int py) {
    currentroutine = "mapcood";
    actionx = floordiv(px, TILESIZE);
    actiony = floordiv(py, TILESIZE);
}

// condition = 0 when (cx, cy) is the action spot, else 1.
void checkcoord(int cx, int cy) {
    currentroutine = "checkcoord";
    condition = (cx == actionx && cy == actiony) ? 0 : 1;
}

// World position of map cell index c: the tile position table, plain arithmetic beyond it.
static int32_t cellworld(int c) {
    long long i = static_cast<long long>(c) + 1;
    if (i >= 0 && i < TABLEPOSITIONS) return tilepos[static_cast<size_t>(i)];
    long long v = TILESIZE * i;
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Moves the hero to cell (cx, cy) of map `name`, facing `direction`, and shows the new map. A map
// that cannot be read is not gone to: false, and the hero stays where he was on the map he was on.
bool changemap(const std::string &name, int cx, int cy, int direction) {
    currentroutine = "changemap";
    if (!validchar(hero) || !loadmap(name)) return false;
    chars[hero].x = cellworld(cx);
    chars[hero].y = cellworld(cy);
    chars[hero].dir = direction;
    setcamera(hero);
    updatescreen();
    unroamall();
    pageflip();
    return true;
}

}  // namespace vk
