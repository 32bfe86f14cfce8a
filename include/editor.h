// Map editor: the editing loop, its keys and its screen.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "world.h"

namespace vk {

// ---------------------------------------------------------------- editor state
extern int32_t editx, edity;             // cursor in map pixels, multiples of 15, 0..750
extern int32_t viewx, viewy;             // view's top-left corner in map pixels
extern int32_t edittile;                 // brush tile, 0..240
extern int32_t showhit;                  // 1 draws collision pictures over the tiles
extern int32_t edittick;                 // pass counter
extern int32_t editdelay;                // passes between key reads
extern std::string editstatus;           // panel status line ("SAVED", "SAVE FAILED"), until the next key

// ---------------------------------------------------------------- tools: undo history
struct cellchange {                      // one cell of an undo step
    uint16_t cell;                       // x * MAPCELLS + y
    int32_t before, after;               // its tile before and after the change
};
struct editstep {                        // one change to the grid, undone and redone as a whole
    std::vector<cellchange> cells;
    std::string tilesetbefore, tilesetafter;
};
struct mapsnapshot {                     // the grid and its tileset at one moment
    std::array<std::array<int32_t, MAPCELLS>, MAPCELLS> grid{};
    std::string tileset;
};
constexpr int UNDOSTEPS = 10000;         // steps kept at most
constexpr int UNDOMINSTEPS = 1000;       // steps kept however many cells they hold
constexpr long UNDOCELLS = 1000L * MAPCELLS * MAPCELLS;   // cells past which only UNDOMINSTEPS are kept

extern std::deque<editstep> undohistory;   // changes Ctrl+Z takes back, oldest first
extern std::vector<editstep> redohistory;  // changes taken back, for Ctrl+Y, last undone last
extern long undocells;                   // cells held by undohistory
extern mapsnapshot stepstart;            // the map when the change in progress began
extern bool stepopen;                    // a change is in progress (a key's or a mouse stroke's)

// ---------------------------------------------------------------- tools: mouse
extern bool strokeon;                    // the left button paints a stroke
extern int32_t strokex, strokey;         // the stroke's last point in map pixels; -1 while off the map window
extern int32_t pointerx, pointery;       // the pointer on the screen as the editor last saw it; -1 off it

// ---------------------------------------------------------------- tools: tile picker, help
extern bool pickeropen;                  // Tab's tile picker is over the map window
extern int32_t pickertile;               // the framed tile, 0..239
extern bool helpshown;                   // F1's key list is over the map window
extern bool editoropen;                  // the editor's loop runs (set as it opens its map)

// ---------------------------------------------------------------- tools: unsaved work, start view
extern mapsnapshot lastsaved;            // the map as last saved or loaded
extern bool unsavedwaiting;              // "<name>.unsaved.map" was there at the open and is not loaded back
extern bool unsavedrestored;             // it was loaded back: the next save supersedes it
extern bool keepfailed;                  // the last key was an Esc that could not keep the unsaved work
extern bool viewplaced;                  // the view was put on the map's painted area at the first open

// ---------------------------------------------------------------- routines
void mapedit();
void updatescreentemp();

void reseteditor();
void resetedittools();                   // the tools' state, history included, back to its start
bool escleaveseditor();                  // an Esc typed now would leave the editor (no picker, no help over the map)

}  // namespace vk
