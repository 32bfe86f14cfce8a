// The editor's help (F1): every key and what the mouse does, over the map window until the next key.
#include "editlocal.h"

namespace vk {

// Start values: resetedittools.
bool helpshown;

constexpr int HELPKEYX = 4;              // the keys' column
constexpr int HELPTEXTX = 58;            // what they do
constexpr int HELPTOP = 3;               // the title line
constexpr int HELPTITLEX = 82;           // the title's second part
constexpr int HELPLINE = 8;              // pixels from one line to the next
constexpr int HELPCOLOUR = 240;          // the descriptions, quieter than the keys

// The help's lines: a key, or an empty key for a line that goes on with the mouse.
struct helpline {
    const char *key, *text;
};

constexpr helpline HELPLINES[] = {
    {"w s a d", "cursor up, down, left, right"},
    {"8 2 4 6", "view up, down, left, right"},
    {"z", "cursor to the view's top left"},
    {"f h", "brush tile one back, one on"},
    {"t g", "brush one sheet row back, on"},
    {"Space", "paint the brush tile"},
    {"# ;", "paint a random sea, land tile"},
    {"'", "fill the whole map with sea"},
    {"n", "clear the map as a new map"},
    {". ,", "show, hide collision pictures"},
    {"[ ]", "save the map, load it again"},
    {"Esc", "leave (unsaved work is kept)"},
    {"Ctrl+Z", "undo"},
    {"Ctrl+Y", "redo (Ctrl+Shift+Z too)"},
    {"Ctrl+F", "fill the area with the brush"},
    {"Ctrl+R", "load the unsaved work back"},
    {"Tab", "pick the brush from the sheet"},
    {"F1", "this help"},
    {"Mouse", "left: paint, drag: a stroke"},
    {"", "right: take the tile as brush"},
    {"", "wheel: view (Shift: sideways)"},
    {"", "palette: choose the brush"},
};

void drawhelp() {
    fillbox(0, 0, PANELX - 1, WINDOWH - 1, PANELCOLOUR);
    drawtext(HELPKEYX, HELPTOP, "Editor keys", INKCOLOUR);
    drawtext(HELPTITLEX, HELPTOP, "(any key closes)", HELPCOLOUR);
    int y = HELPTOP + HELPLINE + 4;
    for (const helpline &l : HELPLINES) {
        drawtext(HELPKEYX, y, l.key, INKCOLOUR);
        drawtext(HELPTEXTX, y, l.text, HELPCOLOUR);
        y += HELPLINE;
    }
}

}  // namespace vk
