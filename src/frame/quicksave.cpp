// F5 and F9 between the game loop's frames: the game is saved or loaded, and a line in the text
// box area says what happened. In a message, choice, battle or scripted walk they do nothing. The
// same line tells of an F12 screenshot, taken at any time, from the loop's next frame on.
#include <cstdio>

#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

quicksavestate quicksave;

constexpr int STATUSCOLOUR = 230;        // drawn as the first line of the text box
constexpr int STATUSSHADOW = 245;
constexpr int STATUSX = 15, STATUSY = 169, STATUSH = 7;   // the rectangle the line and its shadow take

void resetquicksave() { quicksave = quicksavestate{}; }

void showstatus(const std::string &line) {
    quicksave.status = line;
    quicksave.statusuntil = seconds() + STATUSSECONDS;
}

// Notes the flips and the key presses as they are now; what comes later is new at the next look.
static void lookatkeys() {
    quicksave.flips = flipcount;
    quicksave.savepresses = keypresses(KEY_F5);
    quicksave.loadpresses = keypresses(KEY_F9);
}

// The line over the frame on the work page, while its time lasts; while Esc is held to quit,
// the line that says so instead.
static void drawstatus() {
    if (!quicksave.status.empty() && seconds() >= quicksave.statusuntil) quicksave.status.clear();
    std::string hold = escapeholdline();
    const std::string &line = hold.empty() ? quicksave.status : hold;
    if (line.empty()) return;
    notearea(STATUSX, STATUSY, SCREENW - STATUSX, STATUSH);   // the player's screenshots leave it out
    drawtext(16, 170, line, STATUSSHADOW);
    drawtext(15, 169, line, STATUSCOLOUR);
    notedrawn();
}

void lookatsavekeys() {
    quicksave.status.clear();
    lookatkeys();
}

void startgame() {
    currentroutine = "startgame";
    lookatkeys();
    if (options.load.empty()) return;
    std::string line;
    // The saved game was checked before the banner; one that has gone bad since ends the run.
    if (!loadgame(options.load, line)) endprogram(1);
    showstatus(line);
}

void savekeys() {
    currentroutine = "savekeys";
    // Presses count by the times the keys went down, so a press shorter than a frame is seen and
    // a long one acts once. A frame of the loop flips once; more flips since the last look mean a
    // message, choice, battle or scripted walk ran, and what was pressed meanwhile is dropped.
    bool plain = flipcount - quicksave.flips <= 1;
    bool save = keypresses(KEY_F5) != quicksave.savepresses;
    bool load = keypresses(KEY_F9) != quicksave.loadpresses;
    lookatkeys();
    std::string shot = takescreenshotline();
    if (!plain) {
        quicksave.status.clear();
        if (!shot.empty()) showstatus(shot);
        drawstatus();
        return;
    }
    if (!shot.empty()) showstatus(shot);
    std::string line;
    if (save) {
        savegame(line);
        showstatus(line);
    }
    if (load) {
        std::string path = savefilepath();
        if (path.empty()) {
            line = "NO SAVED GAME";
        } else if (loadgame(path, line)) {
            updatescreen();   // the frame of the loaded game replaces the one drawn before
        }
        showstatus(line);
    }
    drawstatus();
}

}  // namespace vk
