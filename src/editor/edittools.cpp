// The editor's tools as the editing loop meets them: their keys, the mouse, their pictures, leaving.
#include <algorithm>

#include "editlocal.h"

namespace vk {

// Start values: resetedittools.
bool editoropen;

constexpr char UNDOKEY = 26;             // Ctrl+Z; with Shift held, redo
constexpr char REDOKEY = 25;             // Ctrl+Y
constexpr char FILLKEY = 6;              // Ctrl+F
constexpr char RESTOREKEY = 18;          // Ctrl+R
constexpr char PICKERKEY = 9;            // Tab
const std::string HELPKEY = {static_cast<char>(255), static_cast<char>(KEY_F1)};   // F1, a special key

void opentools() {
    editoropen = true;
    clearhistory();
    strokeon = false;
    strokex = strokey = -1;
    pickeropen = false;
    helpshown = false;
    noteunsaved();
    placeview();
    // The mouse counts from the editor's first mouse event, as keys do from the one after the
    // title's: a click on the title paints nothing, and a pointer resting where the window opened
    // frames no cell until it moves.
    mouseinput before;
    while (pendingmouse(before)) {
    }
    pointerx = pointery = -1;
    setpointer(0, 0, true);
}

// Ctrl+Z and Ctrl+Y: a step taken back or made again; the status line says when there is none.
static bool historykey(bool redo) {
    if (redo ? redostep() : undostep()) return true;
    editstatus = redo ? "NO MORE REDO" : "NO MORE UNDO";
    drawstatusline();
    return false;
}

// One of the tools' own keys; false when the key is none of them.
static bool ownkey(const std::string &key, bool &redraw) {
    redraw = true;
    if (key == HELPKEY) {
        helpshown = true;
    } else if (key.size() != 1) {
        return false;
    } else if (key[0] == UNDOKEY) {
        redraw = historykey(keydown(KEY_SHIFT) || keydown(KEY_RSHIFT));
    } else if (key[0] == REDOKEY) {
        redraw = historykey(true);
    } else if (key[0] == FILLKEY) {
        beginstep();
        areafill();
        endstep();
    } else if (key[0] == RESTOREKEY) {
        redraw = restoreunsaved();
    } else if (key[0] == PICKERKEY) {
        openpicker();
    } else {
        return false;
    }
    return true;
}

bool toolkey(std::string &key) {
    if (key.empty()) return false;
    endstroke();   // a key ends a mouse stroke: it is one step, the key's change another
    if (key != std::string(1, ESCKEY)) keepfailed = false;
    if (helpshown || pickeropen) {
        // The help goes with any key, which does nothing else; the picker takes every key.
        bool redraw = helpshown || pickerkey(key);
        helpshown = false;
        key.clear();
        return redraw;
    }
    clearstatus();
    bool redraw = false;
    if (ownkey(key, redraw)) return redraw;
    beginstep();
    redraw = editorkey(key);
    endstep();
    aftersaveorload(key);
    return redraw;
}

bool toolmouse() {
    bool redraw = false;
    mouseinput m;
    while (pendingmouse(m, keystrokeorder())) {
        if (helpshown) {
            pointerx = m.x;
            pointery = m.y;
            if (m.kind == MOUSEDOWN) {
                helpshown = false;   // a click closes the help and does nothing else
                redraw = true;
            }
        } else if (pickeropen) {
            pointerx = m.x;
            pointery = m.y;
            if (pickermouse(m)) redraw = true;
        } else if (editmouse(m)) {
            redraw = true;
        }
    }
    return redraw;
}

void drawtools() {
    if (pickeropen)
        drawpicker();
    else if (helpshown)
        drawhelp();
    else
        drawhover();
    drawunsavednotice();
}

bool escleaveseditor() { return editoropen && !helpshown && !pickeropen; }

bool leaveeditor() {
    endstroke();
    if (samemap(lastsaved) || keepunsaved()) return true;
    if (keepfailed) return true;   // the second Esc after a failed keep leaves without it
    keepfailed = true;
    editstatus = "KEEP FAILED";
    drawstatusline();
    return false;
}

void resetedittools() {
    editoropen = false;
    clearhistory();
    stepstart = mapsnapshot{};
    strokeon = false;
    strokex = strokey = -1;
    pointerx = pointery = -1;
    pickeropen = false;
    pickertile = 0;
    helpshown = false;
    lastsaved = mapsnapshot{};
    unsavedwaiting = false;
    unsavedrestored = false;
    keepfailed = false;
    viewplaced = false;
}

}  // namespace vk
