// Map editor: the screen's layout and the routines shared by the editor's own files.
#pragma once
#include <string>

#include "editor.h"
#include "gfx.h"
#include "world.h"

namespace vk {

// ---------------------------------------------------------------- screen layout
constexpr int WINDOWCOLS = 16;           // tiles across the map window
constexpr int WINDOWROWS = 13;           // tiles down the map window
constexpr int PANELX = 240;              // left edge of the panel
constexpr int WINDOWH = WINDOWROWS * TILESIZE;   // height of the map window, 195
constexpr int PANELCOLOUR = 255;         // the panel's fill
constexpr int INKCOLOUR = 1;             // cursor, brush marker and panel text
constexpr int BRUSHX = 260, BRUSHY = 15; // the brush tile in the palette
constexpr int CAMXMAX = 525, CAMYMAX = 570;   // the editor's camera range
constexpr int32_t EDITMAX = TILESIZE * (MAPCELLS - 1);   // cursor limit, 750: column and row 50
constexpr int32_t BRUSHMAX = 240;        // highest brush tile
constexpr char ESCKEY = 27;              // the keystroke that leaves the editor

// ---------------------------------------------------------------- the key table and the panel
void drawstatusline();                   // the panel's status line: erased, then editstatus drawn
void clearstatus();                      // erases the status line of the previous key
bool editorkey(const std::string &key);  // the key table's actions for a key; true when a redraw is due

// ---------------------------------------------------------------- the tools, as the editor loop calls them
void opentools();                        // start view, unsaved-work notice, empty history, pointer shown
bool toolkey(std::string &key);          // a key for the tools or the key table; empties a key a tool took
bool toolmouse();                        // the mouse events older than the next keystroke; true when a redraw is due
void drawtools();                        // the tools' pictures over a fresh editor screen
bool leaveeditor();                      // Esc: keeps unsaved work; false when the editor must stay

// ---------------------------------------------------------------- undo history
void takesnapshot(mapsnapshot &into);    // the grid and tileset now
bool samemap(const mapsnapshot &s);      // true when the grid and tileset equal the snapshot
void beginstep();                        // a change starts (nothing when one is in progress)
void endstep();                          // the change ends: kept as a step if the map differs
bool undostep();                         // takes the last step back; false when there is none
bool redostep();                         // makes the last undone step again; false when there is none
void clearhistory();                     // no steps to undo or redo

// ---------------------------------------------------------------- mouse, picker, fill, help, unsaved work, view
bool editmouse(const mouseinput &m);     // one mouse event in the editor; true when a redraw is due
void endstroke();                        // a stroke in progress ends as one undo step
void drawhover();                        // the dotted frame on the cell under the pointer
void openpicker();                       // shows the tile picker, the brush framed
bool pickerkey(const std::string &key);  // one key in the picker; true when a redraw is due
bool pickermouse(const mouseinput &m);   // one mouse event in the picker; true when a redraw is due
void drawpicker();                       // the picker over the map window
void areafill();                         // the cursor's area of one tile gets the brush
void drawhelp();                         // the key list over the map window
void drawunsavednotice();                // the panel's note that unsaved work is kept
void noteunsaved();                      // looks for kept unsaved work of the map
bool restoreunsaved();                   // loads the kept work back as one undo step; true when the map changed
bool keepunsaved();                      // writes the map beside its file; false on failure
void aftersaveorload(const std::string &key);   // "[" or "]" done: the map as saved or loaded
std::string unsavedfile();               // the host path of the map's kept unsaved work
void placeview();                        // the view on the map's painted area, at the first open

}  // namespace vk
