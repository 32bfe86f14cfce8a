// The mouse in the editor: painting strokes, taking a cell's tile, the palette, the wheel, the hover frame.
#include <algorithm>
#include <cstdlib>

#include "editlocal.h"

namespace vk {

// Start values: resetedittools.
bool strokeon;
int32_t strokex, strokey;
int32_t pointerx, pointery;

constexpr int PALETTEX = BRUSHX - TILESIZE;     // left edge of the 4 by 4 palette, 245
constexpr int PALETTEY = BRUSHY - TILESIZE;     // its top edge, 0
constexpr int PALETTESIDE = 4 * TILESIZE;       // its width and height

// True when a screen point lies in the map window.
static bool inwindow(int x, int y) { return x >= 0 && x < PANELX && y >= 0 && y < WINDOWH; }

// The map cell shown at a point of the map window (the view as last drawn), or false off the window.
static bool cellat(int x, int y, int &cx, int &cy) {
    if (!inwindow(x, y)) return false;
    cx = camx / TILESIZE + x / TILESIZE;
    cy = camy / TILESIZE + y / TILESIZE;
    return inslot(cx, MAPCELLS) && inslot(cy, MAPCELLS);
}

// The brush goes on a cell, and the cursor with it.
static void paintat(int cx, int cy) {
    if (!inslot(cx, MAPCELLS) || !inslot(cy, MAPCELLS)) return;
    mapgrid[cx][cy] = edittile;
    editx = TILESIZE * cx;
    edity = TILESIZE * cy;
}

// Paints every cell a straight drag from one map pixel to another crosses, up to the edge of the
// map window where the drag leaves it. Where the line passes a cell's corner, the cell beside it is
// painted too, so that a stroke is always joined edge to edge.
static void paintline(int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int cx = x0 / TILESIZE, cy = y0 / TILESIZE;
    for (;;) {
        if (!inwindow(x0 - camx, y0 - camy)) return;
        int nx = x0 / TILESIZE, ny = y0 / TILESIZE;
        if (nx != cx && ny != cy) paintat(nx, cy);
        if (nx != cx || ny != cy) paintat(nx, ny);
        cx = nx;
        cy = ny;
        if (x0 == x1 && y0 == y1) return;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// A left press in the map window: a stroke begins with the cell under the pointer.
static void beginstroke(int x, int y) {
    endstroke();
    int cx, cy;
    if (!cellat(x, y, cx, cy)) return;
    beginstep();
    strokeon = true;
    strokex = camx + x;
    strokey = camy + y;
    paintat(cx, cy);
}

// The pointer moved with the stroke going on: the cells on the way are painted. Off the map window
// the stroke pauses; it goes on from where the pointer comes back. A pointer off the picture has no
// place to draw a line to.
static void continuestroke(int x, int y) {
    bool in = inwindow(x, y);
    int mx = camx + x, my = camy + y;
    if (x >= 0 && strokex >= 0)
        paintline(strokex, strokey, mx, my);
    else if (in)
        paintat(mx / TILESIZE, my / TILESIZE);
    strokex = in ? mx : -1;
    strokey = in ? my : -1;
}

void endstroke() {
    if (!strokeon) return;
    strokeon = false;
    strokex = strokey = -1;
    endstep();
}

// A click on the panel's palette: the tile shown there becomes the brush. True when one was hit.
static bool palettepick(int x, int y) {
    if (x < PALETTEX || x >= PALETTEX + PALETTESIDE || y < PALETTEY || y >= PALETTEY + PALETTESIDE) return false;
    int i = (x - PALETTEX) / TILESIZE - 1, j = (y - PALETTEY) / TILESIZE - 1;
    int n = edittile + i + 20 * j;
    if (edittile + i < 0 || n < 0 || n > BRUSHMAX) return false;   // an empty place of the palette
    edittile = n;
    return true;
}

// A right click in the map window: the cell's tile becomes the brush.
static bool takecelltile(int x, int y) {
    int cx, cy;
    if (!cellat(x, y, cx, cy)) return false;
    edittile = std::clamp(mapgrid[cx][cy], 0, BRUSHMAX);
    return true;
}

// Wheel steps move the view a tile each: up for steps away from the user, sideways with Shift held
// or for a sideways scroll. The camera follows at once, so that later clicks meet the new view.
// A stroke going on takes up again at the pointer's next move.
static void wheelview(int kind, int steps) {
    bool sideways = kind == MOUSESIDEWHEEL || keydown(KEY_SHIFT) || keydown(KEY_RSHIFT);
    if (kind == MOUSESIDEWHEEL)
        viewx += TILESIZE * steps;
    else if (sideways)
        viewx -= TILESIZE * steps;
    else
        viewy -= TILESIZE * steps;
    viewx = std::clamp(viewx, 0, CAMXMAX);
    viewy = std::clamp(viewy, 0, CAMYMAX);
    camx = viewx;
    camy = viewy;
    if (strokeon) strokex = strokey = -1;   // the map moved under the pointer: go on from the next move
}

// The cell the hover frame marks: under the pointer in the map window, or -1.
static int hovercell() {
    int cx, cy;
    return cellat(pointerx, pointery, cx, cy) ? cx * MAPCELLS + cy : -1;
}

bool editmouse(const mouseinput &m) {
    int hovered = hovercell();
    pointerx = m.x;
    pointery = m.y;
    bool changed = false;
    switch (m.kind) {
    case MOUSEMOVE:
        if (strokeon) {
            continuestroke(m.x, m.y);
            changed = true;
        }
        break;
    case MOUSEDOWN:
        if (palettepick(m.x, m.y)) {
            changed = true;
        } else if (m.value == MOUSELEFT && inwindow(m.x, m.y)) {
            beginstroke(m.x, m.y);
            changed = true;
        } else if (m.value == MOUSERIGHT) {
            changed = takecelltile(m.x, m.y);
        }
        break;
    case MOUSEUP:
        if (m.value == MOUSELEFT) endstroke();
        break;
    case MOUSEWHEEL:
    case MOUSESIDEWHEEL:
        wheelview(m.kind, m.value);
        changed = true;
        break;
    default: break;
    }
    return changed || hovercell() != hovered;
}

void drawhover() {
    int cx, cy;
    if (!cellat(pointerx, pointery, cx, cy)) return;
    int x = TILESIZE * (cx - camx / TILESIZE), y = TILESIZE * (cy - camy / TILESIZE);
    for (int i = 0; i < TILESIZE; i += 2) {
        setpixel(x + i, y, INKCOLOUR);
        setpixel(x + i, y + TILESIZE - 1, INKCOLOUR);
        setpixel(x, y + i, INKCOLOUR);
        setpixel(x + TILESIZE - 1, y + i, INKCOLOUR);
    }
}

}  // namespace vk
