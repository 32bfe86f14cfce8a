// A world frame composed by spans: the console picture is looked at once for where the world can
// show through it, and the frame draws ground, overlay and console only where each can be seen.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "battle.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

consolelook consolespans;
std::array<composedframe, NUMPAGES> lastframes;
bool keepframes = true;
long long framesleftstanding = 0;

// The character records compared as bytes: they hold no padding and nothing outside themselves.
static_assert(std::has_unique_object_representations_v<charrecord>);

// Whether the work page still holds the last frame composed on it, which this one would repeat.
static bool framestands() {
    int page = workpagenumber();
    if (!keepframes || page < 0 || page >= NUMPAGES) return false;
    const composedframe &lastframe = lastframes[static_cast<size_t>(page)];
    return lastframe.camx == camx && lastframe.camy == camy && lastframe.hero == hero &&
           std::memcmp(lastframe.chars.data(), chars.data(), sizeof chars) == 0 && workpageasmarked(lastframe.page);
}

// Width and height of an image that drawing would copy; 0 by 0 for one it would leave alone.
static void drawnsize(imageref img, int &w, int &h) {
    w = imagewidth(img);
    h = imageheight(img);
    if (w <= 0 || h <= 0 || 4 + static_cast<size_t>(w) * h > img.capacity) w = h = 0;
}

// For each screen row, the columns from the first to the last one that the console picture,
// drawn at (0, 0) with colour 0 see-through, leaves open; every pixel outside that span is one
// of the picture's opaque pixels.
static void lookatconsole() {
    int w, h;
    drawnsize(consolepic, w, h);
    consolespans.width = imagewidth(consolepic);
    consolespans.height = imageheight(consolepic);
    int cw = std::min(w, SCREENW), rows = std::min(h, SCREENH);
    rowspans &s = consolespans.spans;
    for (int row = 0; row < SCREENH; ++row) {
        if (row >= rows) {   // below the picture the world shows across the whole row
            s.from[row] = 0;
            s.to[row] = SCREENW;
            continue;
        }
        const uint8_t *p = consolepic.bytes.data() + 4 + static_cast<size_t>(row) * w;
        int first = 0, last = cw - 1;
        while (first < cw && p[first] != 0) ++first;
        while (last >= first && p[last] != 0) --last;
        if (cw < SCREENW) {   // right of the picture the world shows too
            s.from[row] = static_cast<int16_t>(first);
            s.to[row] = SCREENW;
        } else {
            s.from[row] = static_cast<int16_t>(first < cw ? first : 0);
            s.to[row] = static_cast<int16_t>(first < cw ? last + 1 : 0);
        }
    }
    consolespans.looked = true;
}

bool composebyspans() {
    if (framestands()) {
        orderchars();   // what the frame leaves behind, as drawing it would
        currentroutine = "drawconsole";
        ++framesleftstanding;
        return true;
    }
    int lx = TILESIZE - camx, ly = TILESIZE - camy;
    int gw, gh;
    drawnsize(lowerlayer, gw, gh);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!consolespans.looked || consolespans.width != imagewidth(consolepic) ||
            consolespans.height != imageheight(consolepic))
            lookatconsole();
        const rowspans &s = consolespans.spans;
        if (!clearspans(s, lx, ly, lx + gw, ly + gh)) return false;
        blitspans(s, lx, ly, lowerlayer);
        orderchars();
        drawchars();
        currentroutine = "drawconsole";
        // A picture changed since it was looked at shows as a see-through pixel outside the
        // spans: look again and draw the frame anew.
        if (!blitoutsidespans(s, consolepic)) {
            consolespans.looked = false;
            continue;
        }
        transblit2spans(s, lx, ly, masklayer, 0, 0, consolepic);   // the overlay, the console over it
        composedframe &lastframe = lastframes[static_cast<size_t>(workpagenumber())];
        lastframe.page = markworkpage();
        lastframe.camx = camx;
        lastframe.camy = camy;
        lastframe.hero = hero;
        lastframe.chars = chars;
        return true;
    }
    return false;
}

}  // namespace vk
