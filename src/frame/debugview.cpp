// The debug view for authors (F3): a panel over the picture with the map, the hero's cell and the
// action spot, the block that ran last with its line, the flags that are not 0 and the frame rate.
#include <cmath>

#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

debugviewstate debugview;

constexpr int PANELCOLUMNS = SCREENW / SYSTEMTEXTADVANCE - 1;   // characters a line of the panel holds
constexpr int PANELMARGIN = 2;           // pixels around the text
constexpr int PANELLINE = SYSTEMTEXTHEIGHT + 1;   // pixels from one line to the next
constexpr int FLAGLINES = 3;             // lines the flags may take

void resetdebugview() { debugview = debugviewstate{}; }

// Floor division by a positive divisor.
static long long floordiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The palette entry nearest to a colour, by the sum of squared differences.
static int nearestcolour(int r, int g, int b) {
    uint8_t pal[PALETTESIZE * 3];
    copypalette(pal);
    int best = 0;
    long long bestd = -1;
    for (int i = 0; i < PALETTESIZE; ++i) {
        long long dr = pal[3 * i] - r, dg = pal[3 * i + 1] - g, db = pal[3 * i + 2] - b;
        long long d = dr * dr + dg * dg + db * db;
        if (bestd < 0 || d < bestd) {
            best = i;
            bestd = d;
        }
    }
    return best;
}

// "12,7", or "-" for no spot.
static std::string cellname(long long x, long long y) {
    if (x == -1 && y == -1) return "-";
    return std::to_string(x) + "," + std::to_string(y);
}

// The map, the hero's cell (that of his feet, which the collision tests) and the action spot.
static std::string placeline() {
    std::string line = "map " + mapname.substr(0, 20) + " (" + tileset.substr(0, 12) + ")";
    if (validchar(hero)) {
        const charrecord &h = chars[hero];
        line += "  hero " + cellname(floordiv(static_cast<long long>(h.x) - 8, TILESIZE), floordiv(static_cast<long long>(h.y) - 1, TILESIZE));
    }
    return line + "  spot " + cellname(actionx, actiony);
}

// The block that ran last: its name, file and line (the line worked out once for each block).
static std::string blockline() {
    if (lastblock.path.empty()) return "block -";
    if (lastblock.path != debugview.blockpath || lastblock.at != debugview.blockat) {
        debugview.blockpath = lastblock.path;
        debugview.blockat = lastblock.at;
        debugview.blockline = lineat(lastblock.path, lastblock.at > 0 ? lastblock.at - 1 : 0);
    }
    std::string file = lastblock.path.substr(lastblock.path.find_last_of("\\/") + 1);
    std::string name = lastblock.name.empty() ? "(start)" : lastblock.name.substr(0, 24);
    return "block " + name + " at " + file + ":" + std::to_string(debugview.blockline);
}

// "flags 1=1 5=-2 ...", wrapped to the panel's width under the first flag; past FLAGLINES lines
// the rest is counted.
static std::vector<std::string> flaglines() {
    const std::string indent = "     ";   // continued lines start under the first flag
    const size_t countroom = 10;          // " +500 more"
    std::vector<std::string> lines = {"flags"};
    int left = 0;
    for (int i = 0; i < NUMFLAGS; ++i) {
        if (flags[i] == 0) continue;
        std::string item = " " + std::to_string(i) + "=" + std::to_string(flags[i]);
        bool last = static_cast<int>(lines.size()) == FLAGLINES;
        if (left > 0 || lines.back().size() + item.size() > PANELCOLUMNS - (last ? countroom : 0)) {
            if (last) {
                ++left;
                continue;
            }
            lines.push_back(indent);
        }
        lines.back() += item;
    }
    if (lines.size() == 1 && lines[0] == "flags") lines[0] += " none";
    if (left > 0) lines.back() += " +" + std::to_string(left) + " more";
    return lines;
}

// Notes the time of a flip while the view is open.
static void noteflip() {
    debugview.flips[static_cast<size_t>(debugview.nextflip)] = seconds();
    debugview.nextflip = (debugview.nextflip + 1) % FPSFLIPS;
    if (debugview.flipsheld < FPSFLIPS) ++debugview.flipsheld;
}

// The frames per second over the last flips noted.
static std::string fpsline() {
    if (debugview.flipsheld < 2) return "fps -";
    int newest = (debugview.nextflip + FPSFLIPS - 1) % FPSFLIPS;
    int oldest = (debugview.nextflip + FPSFLIPS - debugview.flipsheld) % FPSFLIPS;
    double span = debugview.flips[static_cast<size_t>(newest)] - debugview.flips[static_cast<size_t>(oldest)];
    if (span <= 0) return "fps -";
    return "fps " + std::to_string(std::lround((debugview.flipsheld - 1) / span));
}

std::vector<std::string> debugviewlines() {
    std::vector<std::string> lines = {placeline(), blockline()};
    for (const std::string &f : flaglines()) lines.push_back(f);
    lines.push_back(fpsline());
    for (std::string &l : lines) l = l.substr(0, PANELCOLUMNS);
    return lines;
}

void drawdebugview() {
    long long presses = keypresses(KEY_F3);
    if ((presses - debugview.presses) % 2 != 0 && editormode == 0) {
        debugview.open = !debugview.open;
        debugview.flipsheld = 0;
    }
    debugview.presses = presses;
    if (!debugview.open) return;
    noteflip();
    std::vector<std::string> lines = debugviewlines();
    int bottom = 2 * PANELMARGIN + PANELLINE * static_cast<int>(lines.size()) - 2;
    fillbox(0, 0, SCREENW - 1, bottom, nearestcolour(0, 0, 0));
    int ink = nearestcolour(255, 255, 255);
    for (size_t i = 0; i < lines.size(); ++i) drawsystemtext(PANELMARGIN, PANELMARGIN + PANELLINE * static_cast<int>(i), lines[i], ink);
}

}  // namespace vk
