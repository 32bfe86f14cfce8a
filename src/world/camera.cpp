// The camera and the composition of one world frame.
#include <algorithm>
#include <climits>

#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

constexpr int32_t CAMERAMAXX = 540;      // game frames: last layer column at screen x 224
constexpr int32_t CAMERAMAXY = 615;      // game frames: last layer row at screen y 149
constexpr int32_t EDITORMAXX = 525;      // the editor's camera range
constexpr int32_t EDITORMAXY = 570;
constexpr int32_t ORDERLIMIT = 760;      // characters at this y or lower down are not drawn
constexpr int32_t SPRITEBOTTOM = 152;    // screen y from which other characters are not drawn

// Start values: resetworld.
int32_t camx;
int32_t camy;
std::array<int32_t, NUMCHARS> charorder;

// Places the camera so that character i would stand at screen (105, 75).
void setcamera(int i) {
    currentroutine = "setcamera";
    if (!validchar(i)) return;
    camx = chars[i].x - 105;
    camy = chars[i].y - 75;
}

// Clamps the camera to the editor's range.
void limitcamera() {
    currentroutine = "limitcamera";
    if (camx < 0) camx = 0;
    if (camy < 0) camy = 0;
    if (camx > EDITORMAXX) camx = EDITORMAXX;
    if (camy > EDITORMAXY) camy = EDITORMAXY;
}

// The sprite frame shown for a walking phase: standing, step, standing, other step.
static int spriteframe(int32_t frame) {
    switch (frame) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 0;
        case 3: return 2;
        default: return frame;
    }
}

// Draws the characters in charorder; others than the hero only when 0 < screen y < 152.
void drawchars() {
    for (int k = 0; k < NUMCHARS; ++k) {
        int32_t i = charorder[k];
        if (!validchar(i) || chars[i].sprite <= -1) continue;
        const charrecord &c = chars[i];
        // x is not limited by anything; keep the subtraction inside 32 bits.
        int sx = static_cast<int>(std::max<long long>(INT32_MIN, static_cast<long long>(c.x) - camx));
        int sy = c.y - camy;
        if (i == hero || (sy > 0 && sy < SPRITEBOTTOM)) putchar(c.sprite, sx, sy, c.dir, spriteframe(c.frame));
    }
}

// Composes the world frame on the work page: ground, characters, overlay, console.
void updatescreen() {
    currentroutine = "updatescreen";
    camx = std::clamp(camx, 0, CAMERAMAXX);
    camy = std::clamp(camy, 0, CAMERAMAXY);
    clearpage();
    int lx = TILESIZE - camx, ly = TILESIZE - camy;
    blit(SCREEN, lx, ly, lowerlayer);
    orderchars();
    drawchars();
    transblit(SCREEN, lx, ly, masklayer);
    drawconsole("all");
}

// The largest y below limit among all characters, or 0 when none has 0 < y < limit.
static int32_t largesty(int32_t limit) {
    int32_t found = 0;
    for (const charrecord &c : chars)
        if (c.y > 0 && c.y < limit && c.y > found) found = c.y;
    return found;
}

// Fills charorder from position 10 down: -1 for characters not drawn, then by ascending y,
// equal y in descending index so that the lower index is drawn later.
void orderchars() {
    currentroutine = "orderchars";
    int32_t limit = ORDERLIMIT;
    int p = NUMCHARS - 1;
    while (p >= 0) {
        int32_t y = largesty(limit);
        if (y == 0) {
            charorder[p--] = -1;
        } else {
            for (int i = 0; i < CHARSLOTS && p >= 0; ++i)
                if (chars[i].y == y) charorder[p--] = i;
        }
        limit = y;
    }
}

}  // namespace vk
