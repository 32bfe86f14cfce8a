// The map editor's screen: map window, cursor, and the panel with palette, legend and status.
#include <algorithm>
#include <string>

#include "editlocal.h"
#include "editor.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

constexpr int STATUSY = 135;             // status line, in the free space below the coordinates

// The tile at a map cell, or -1 (an empty slot, nothing drawn) off the grid.
static int32_t gridtile(int cx, int cy) {
    if (!inslot(cx, MAPCELLS) || !inslot(cy, MAPCELLS)) return -1;
    return mapgrid[cx][cy];
}

// The 16 by 13 tiles of the view, with their collision pictures when showhit is on. The window
// is cleared first so that see-through pixels of a tile never show what was drawn before there
// (an old collision picture, an old cursor, a tile of an empty slot).
static void drawmapwindow() {
    fillbox(0, 0, PANELX - 1, SCREENH - 1, 0);
    int c0 = camx / TILESIZE, r0 = camy / TILESIZE;
    for (int c = c0; c < c0 + WINDOWCOLS; ++c)
        for (int r = r0; r < r0 + WINDOWROWS; ++r) {
            int x = TILESIZE * (c - c0), y = TILESIZE * (r - r0);
            puttile(gridtile(c, r), x, y);
            if (showhit == 1) puthit(gridtile(c, r), x, y);
        }
}

// The box around the cursor's tile, wherever it lies relative to the view.
static void drawcursorbox() {
    int px = TILESIZE * (editx / TILESIZE) - camx;
    int py = TILESIZE * (edity / TILESIZE) - camy;
    drawbox(px, py, px + TILESIZE - 1, py + TILESIZE - 1, INKCOLOUR);
}

// The brush tile among its neighbours in the tileset, 4 by 4 tiles, with a box around the brush.
static void drawtilepalette() {
    for (int i = -1; i <= 2; ++i)
        for (int j = -1; j <= 2; ++j) {
            int n = edittile + i + 20 * j;
            if (edittile + i < 0 || n < 0) continue;
            puttile(n, BRUSHX + TILESIZE * i, BRUSHY + TILESIZE * j);
        }
    drawbox(BRUSHX, BRUSHY, BRUSHX + TILESIZE - 1, BRUSHY + TILESIZE - 1, INKCOLOUR);
}

// The brush number, the key legend and the cursor's tile column and row.
static void drawpaneltext() {
    drawtext(BRUSHX, 70, std::to_string(edittile), INKCOLOUR);
    drawtext(PANELX, 80, "[ = Save", INKCOLOUR);
    drawtext(PANELX, 90, "] = Load", INKCOLOUR);
    drawtext(PANELX, 100, "# = Sea", INKCOLOUR);
    drawtext(PANELX, 110, "X=" + std::to_string(editx / TILESIZE), INKCOLOUR);
    drawtext(PANELX, 120, "Y=" + std::to_string(edity / TILESIZE), INKCOLOUR);
}

void drawstatusline() {
    fillbox(PANELX, STATUSY, SCREENW - 1, STATUSY + 4, PANELCOLOUR);
    drawtext(PANELX, STATUSY, editstatus, INKCOLOUR);
}

// Draws the whole editor screen on the visible page; the editor never flips pages.
void updatescreentemp() {
    currentroutine = "updatescreentemp";
    limitcamera();
    viewx = std::clamp(viewx, 0, CAMXMAX);
    viewy = std::clamp(viewy, 0, CAMYMAX);
    drawmapwindow();
    drawcursorbox();
    fillbox(PANELX, 0, SCREENW - 1, SCREENH - 1, PANELCOLOUR);
    drawtilepalette();
    drawpaneltext();
    drawstatusline();
}

}  // namespace vk
