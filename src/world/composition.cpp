// A world frame composed by spans: the console picture is looked at once for where the world can
// show through it, and the frame draws ground, overlay and console only where each can be seen.
#include <algorithm>

#include "battle.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

consolelook consolespans;
framekeeping keptframes;

// The frame's own two character steps, with the copies they make listed in `out` (and made only
// when `drawing`), so that the list is exactly what the frame draws.
static void listcharacters(std::vector<listeddraw> &out, bool drawing) {
    struct listing {
        listing(std::vector<listeddraw> &l, bool d) { drawlisting = {&l, d}; }
        ~listing() { drawlisting = drawlist{}; }
    };
    out.clear();
    listing on(out, drawing);
    orderchars();
    drawchars();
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
    consolespans.pictures = picturesdrawn();
    rowspans &s = consolespans.spans;
    for (int row = 0; row < SCREENH; ++row) {
        bool open = true;   // nothing of the picture within the row's span
        if (row >= rows) {   // below the picture the world shows across the whole row
            s.from[row] = 0;
            s.to[row] = SCREENW;
        } else {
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
            // The picture's columns within the span: to its last open one, or to its right edge
            // where the span goes on past the picture.
            int end = cw < SCREENW ? cw : last + 1;
            for (int x = first; x < end && open; ++x) open = p[x] == 0;
        }
        rowspans &mine = open ? consolespans.open : consolespans.covered;
        rowspans &other = open ? consolespans.covered : consolespans.open;
        mine.from[row] = s.from[row];
        mine.to[row] = s.to[row];
        other.from[row] = other.to[row] = 0;
    }
    consolespans.looked = true;
}

bool composebyspans() {
    // The frame last composed on this page, when frames are kept: left standing if this one would
    // repeat it (the steps that leave state behind have run in the listing, as drawing runs them).
    int page = workpagenumber();
    composedframe *last = keptframes.keep && page >= 0 && page < NUMPAGES ? &keptframes.pages[static_cast<size_t>(page)] : nullptr;
    if (last && last->camx == camx && last->camy == camy && workpageasmarked(last->page)) {
        listcharacters(keptframes.listed, false);
        if (keptframes.listed == last->characters) {
            currentroutine = "drawconsole";
            ++keptframes.stood;
            return true;
        }
    }
    int lx = TILESIZE - camx, ly = TILESIZE - camy;
    int gw, gh;
    drawnsize(lowerlayer, gw, gh);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!consolespans.looked || consolespans.width != imagewidth(consolepic) ||
            consolespans.height != imageheight(consolepic) || consolespans.pictures != picturesdrawn())
            lookatconsole();
        const rowspans &s = consolespans.spans;
        if (!clearspans(s, lx, ly, lx + gw, ly + gh)) return false;
        blitspans(s, lx, ly, lowerlayer);
        if (last) {
            listcharacters(keptframes.listed, true);   // drawn, and kept for the next frame's look
        } else {
            orderchars();
            drawchars();
        }
        currentroutine = "drawconsole";
        // A picture changed since it was looked at shows as a see-through pixel outside the
        // spans: look again and draw the frame anew.
        if (!blitoutsidespans(s, consolepic)) {
            consolespans.looked = false;
            continue;
        }
        // The overlay, and the console over it on the rows where it shows within the spans.
        transblit2spans(consolespans.covered, lx, ly, masklayer, 0, 0, consolepic);
        transblitspans(consolespans.open, lx, ly, masklayer);
        if (last) {
            last->page = markworkpage();
            last->camx = camx;
            last->camy = camy;
            last->characters.swap(keptframes.listed);
        }
        return true;
    }
    return false;
}

}  // namespace vk
