// The editor's undo history: every change to the grid as one step of changed cells.
#include "editlocal.h"

namespace vk {

// Start values: resetedittools.
std::deque<editstep> undohistory;
std::vector<editstep> redohistory;
// The sum of cells.size() over undohistory alone; steps in redohistory are not counted. Each push
// or pop on undohistory must adjust it, because trimhistory decides by it.
long undocells;
mapsnapshot stepstart;
bool stepopen;

void takesnapshot(mapsnapshot &into) {
    into.grid = mapgrid;
    into.tileset = tileset;
}

bool samemap(const mapsnapshot &s) { return s.grid == mapgrid && s.tileset == tileset; }

// A call while a step is open keeps the first snapshot, so nested edits merge into one step, which
// the first endstep closes.
void beginstep() {
    if (stepopen) return;
    takesnapshot(stepstart);
    stepopen = true;
}

// Drops the oldest steps beyond the history's limits.
static void trimhistory() {
    auto toolong = [] {
        long n = static_cast<long>(undohistory.size());
        // The cell total drops steps only while more than UNDOMINSTEPS are held, so a few very
        // large steps can still be undone.
        return n > UNDOSTEPS || (n > UNDOMINSTEPS && undocells > UNDOCELLS);
    };
    while (toolong()) {
        undocells -= static_cast<long>(undohistory.front().cells.size());
        undohistory.pop_front();
    }
}

void endstep() {
    if (!stepopen) return;
    stepopen = false;
    // A step that changed nothing is not recorded and leaves redohistory intact.
    if (samemap(stepstart)) return;
    editstep step;
    for (int x = 0; x < MAPCELLS; ++x)
        for (int y = 0; y < MAPCELLS; ++y)
            if (stepstart.grid[x][y] != mapgrid[x][y])
                step.cells.push_back({static_cast<uint16_t>(x * MAPCELLS + y), stepstart.grid[x][y], mapgrid[x][y]});
    step.tilesetbefore = stepstart.tileset;
    step.tilesetafter = tileset;
    undocells += static_cast<long>(step.cells.size());
    undohistory.push_back(std::move(step));
    // The undone steps started from a map that this change has replaced, so they can't be
    // replayed.
    redohistory.clear();
    trimhistory();
}

// Puts the map as a step left it (after) or found it (before); the tileset's pictures follow its name.
static void applystep(const editstep &step, bool after) {
    // Reverses the packing in endstep: were MAPCELLS 100, x 3 and y 7 would pack to 307, which
    // splits back into 3 and 7.
    for (const cellchange &c : step.cells) mapgrid[c.cell / MAPCELLS][c.cell % MAPCELLS] = after ? c.after : c.before;
    const std::string &name = after ? step.tilesetafter : step.tilesetbefore;
    if (name != tileset) {
        loadtileset(name);
        tileset = name;
    }
}

bool undostep() {
    if (undohistory.empty()) return false;
    editstep step = std::move(undohistory.back());
    undohistory.pop_back();
    undocells -= static_cast<long>(step.cells.size());
    applystep(step, false);
    redohistory.push_back(std::move(step));
    return true;
}

bool redostep() {
    if (redohistory.empty()) return false;
    editstep step = std::move(redohistory.back());
    redohistory.pop_back();
    applystep(step, true);
    undocells += static_cast<long>(step.cells.size());
    undohistory.push_back(std::move(step));
    trimhistory();
    return true;
}

void clearhistory() {
    undohistory.clear();
    redohistory.clear();
    undocells = 0;
    // An open step is abandoned unrecorded; an endstep that follows returns at once.
    stepopen = false;
}

}  // namespace vk
