// The map editor: its state, the editing loop and the key table.
#include <algorithm>
#include <array>
#include <filesystem>

#include "editor.h"
#include "editlocal.h"
#include "gfx.h"
#include "frame.h"
#include "world.h"

namespace vk {

// Start values: reseteditor.
int32_t editx, edity;
int32_t viewx, viewy;
int32_t edittile;
int32_t showhit;
int32_t edittick;
int32_t editdelay;
std::string editstatus;

constexpr int NUMEDITKEYS = 24;                          // entries of the key table
constexpr int STEP = TILESIZE;                           // cursor and view move by one tile

// The map cell under the cursor, or nullptr when the cursor lies off the grid.
static int32_t *cursorcell() {
    int cx = editx / TILESIZE, cy = edity / TILESIZE;
    if (!inslot(cx, MAPCELLS) || !inslot(cy, MAPCELLS)) return nullptr;
    return &mapgrid[cx][cy];
}

// Gives the cursor's cell a tile.
static void paintcell(int32_t tile) {
    if (int32_t *cell = cursorcell()) *cell = tile;
}

// A random sea tile: 29 or 30, or 49 or 50 when the second draw says so. Three draws are made
// every time, so a run of picks always uses the generator the same way.
static int32_t seapick() {
    double r1 = randomfraction(), r2 = randomfraction(), r3 = randomfraction();
    int32_t t = static_cast<int32_t>(2 * r1) + 29;
    if (static_cast<int32_t>(2 * r2) == 0) t = static_cast<int32_t>(2 * r3) + 49;
    return t;
}

// A random land tile, 20..22 or 40..42, the pick a new "land" map is filled with.
static int32_t landpick() {
    double r1 = randomfraction(), r2 = randomfraction();
    int32_t col = static_cast<int32_t>(3 * r2);
    return static_cast<int32_t>(2 * r1) == 0 ? col + 20 : col + 40;
}

// "'": every cell of the grid, column 50 and row 50 too, gets its own sea tile.
static void fillsea(int, int) {
    for (int x = 0; x < MAPCELLS; ++x)
        for (int y = 0; y < MAPCELLS; ++y) mapgrid[x][y] = seapick();
}

// "n": the map is cleared as for a new map.
static void clearmap(int, int) {
    cleanmap();
}

// "." and ",": collision pictures over the tiles on or off.
static void setshowhit(int on, int) {
    showhit = on;
}

// "[": writes the map file and shows the outcome on the panel's status line. Only that line is
// drawn; the rest of the screen is not redrawn, since a save changes nothing on it.
static void savefromeditor(int, int) {
    editstatus = savemap(mapname) ? "SAVED" : "SAVE FAILED";
    drawstatusline();
}

// True when the map's file is there, readable or not.
static bool mapfileexists() {
    std::error_code failure;
    return std::filesystem::exists(hostpath(basepath + "\\MAPS\\" + mapname + ".map"), failure);
}

// "]": reads the map back from its file. A file that cannot be read leaves the map as it is and
// says so on the status line.
static void loadfromeditor(int, int) {
    if (!loadmap(mapname)) editstatus = "LOAD FAILED";
}

// Steps the brush tile along a row of the tileset or a row up or down.
static void movebrush(int step, int) {
    edittile += step;
}

// Keeps the brush on a tile number 0..240.
static void clampbrush(int, int) {
    edittile = std::clamp(edittile, 0, BRUSHMAX);
}

// Moves the cursor by a tile.
static void movecursor(int dx, int dy) {
    editx += dx;
    edity += dy;
}

// Keeps the cursor on columns and rows 0..50.
static void clampcursor(int, int) {
    editx = std::clamp(editx, 0, EDITMAX);
    edity = std::clamp(edity, 0, EDITMAX);
}

// "z": the cursor jumps to the top-left tile of the view.
static void cursortoview(int, int) {
    editx = camx;
    edity = camy;
}

// ";": the cursor's cell gets a random land tile.
static void paintland(int, int) {
    paintcell(landpick());
}

// "#": the cursor's cell gets a random sea tile.
static void paintsea(int, int) {
    paintcell(seapick());
}

// Space: the cursor's cell gets the brush tile.
static void paintbrush(int, int) {
    paintcell(edittile);
}

// Moves the view by a tile; the redraw keeps it inside the camera's range.
static void moveview(int dx, int dy) {
    viewx += dx;
    viewy += dy;
}

// One entry of the key table: the key (0 for a step taken after every key), its action with the
// action's two arguments, and whether the screen must be redrawn afterwards.
struct editkey {
    char key;
    void (*action)(int, int);
    int a, b;
    bool redraw;
};

// The key table in the order the keys are compared.
constexpr std::array<editkey, NUMEDITKEYS> EDITKEYS = {{
    {'\'', fillsea,         0, 0,      true},
    {'n',  clearmap,        0, 0,      true},
    {'.',  setshowhit,      1, 0,      true},
    {',',  setshowhit,      0, 0,      true},
    {'[',  savefromeditor,  0, 0,      false},
    {']',  loadfromeditor,  0, 0,      true},
    {'f',  movebrush,       -1, 0,     true},
    {'h',  movebrush,       1, 0,      true},
    {'t',  movebrush,       -20, 0,    true},
    {'g',  movebrush,       20, 0,     true},
    {0,    clampbrush,      0, 0,      false},
    {'w',  movecursor,      0, -STEP,  true},
    {'s',  movecursor,      0, STEP,   true},
    {'a',  movecursor,      -STEP, 0,  true},
    {'d',  movecursor,      STEP, 0,   true},
    {0,    clampcursor,     0, 0,      false},
    {'z',  cursortoview,    0, 0,      true},
    {';',  paintland,       0, 0,      true},
    {'#',  paintsea,        0, 0,      true},
    {' ',  paintbrush,      0, 0,      true},
    {'6',  moveview,        STEP, 0,   true},
    {'2',  moveview,        0, STEP,   true},
    {'4',  moveview,        -STEP, 0,  true},
    {'8',  moveview,        0, -STEP,  true},
}};

// A key read ends the status line of the previous one: it is erased from the panel at once.
void clearstatus() {
    if (editstatus.empty()) return;
    editstatus.clear();
    drawstatusline();
}

// Carries out every action of the table that matches the key; true when a redraw is due.
bool editorkey(const std::string &key) {
    if (key.empty()) return false;
    clearstatus();
    bool redraw = false;
    for (const editkey &k : EDITKEYS) {
        bool always = k.key == 0;
        if (!always && key != std::string(1, k.key)) continue;
        k.action(k.a, k.b);
        redraw = redraw || k.redraw;
    }
    return redraw;
}

// Opens the map to edit; a map without a file starts as a cleared map on the current tileset,
// so that new maps can be made. A file that is there but cannot be read starts the same way,
// with "LOAD FAILED" on the status line, so that a save over it is not made unawares.
static void openeditmap() {
    if (loadmap(mapname)) return;
    if (mapfileexists()) editstatus = "LOAD FAILED";
    cleanmap();
    updatemapimages();
}

// Counts a pass of the editor loop, wrapping after editdelay.
static void countpass() {
    if (++edittick > editdelay) edittick = 0;
}

// The editor: reads keys, edits the map and redraws, until Esc is typed.
void mapedit() {
    currentroutine = "mapedit";
    openeditmap();
    opentools();
    pendingkey();   // the key that ended the title picture
    std::string key = "   ";
    bool redraw = true;
    for (;;) {
        // Paced by time, not by the pass counter: every pass takes the next keystroke, and a
        // pass that finds the queues empty waits for the next key or mouse event, so each
        // keystroke is acted on exactly once, in order, and an idle editor sleeps. edittick still
        // counts passes.
        // Mouse events that came before the next keystroke are acted on first, so that clicks and
        // keys keep the order they were given in. The tools see every key first and pass the key
        // table's keys on, each as one undo step.
        countpass();
        if (toolmouse()) redraw = true;
        key = pendingkey();
        if (toolkey(key)) redraw = true;
        camx = viewx;
        camy = viewy;
        if (redraw) {
            updatescreentemp();
            drawtools();
        }
        redraw = false;
        if (key == std::string(1, ESCKEY) && leaveeditor()) return;
        if (key.empty() && mousecount() == 0) waitinput();
    }
}

void reseteditor() {
    editx = 0;
    edity = 0;
    viewx = 0;
    viewy = 0;
    edittile = 0;
    showhit = 0;
    edittick = 0;
    editdelay = 100;
    editstatus.clear();
    resetedittools();
}

}  // namespace vk
