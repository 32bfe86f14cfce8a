// The game loop and the small routines that pace every animation.
#include <algorithm>

#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

// Start values: resetframe.
int32_t workpage;

long long flipcount;

// The first map's start-up script before the first frame. After "ENDGAME" the title and a new
// game come first, then its start-up script (again, while that script ends the story at once).
static void beginstory() {
    do {
        if (storyover != 0) newgame();
        if (scriptdone == 0) readscript();
    } while (storyover != 0);
    workpage = 1;
}

// The game: the first map's start-up script once, then one frame after another. Its routine name,
// the one the closing report and the dumps give, is the game's own: "main".
void gameloop() {
    currentroutine = "main";
    beginstory();
    do {
        roam();
        checkinput();
        if (storyover != 0) {   // "ENDGAME" ran: no frame of the ended story is drawn
            beginstory();
            continue;
        }
        setcamera(hero);
        updatescreen();
        savekeys();
        pageflip();
        delayit();
    } while (quitflag != 1);
}

// Shows the page just drawn and moves drawing to the other page.
void pageflip() {
    currentroutine = "pageflip";
    drawdebugview();
    setpages(workpage, workpage ^ 1);
    workpage ^= 1;
    ++flipcount;
}

// Waits until the clock is more than 0.02 s past the start, asleep until then.
void delayit() {
    currentroutine = "delayit";
    double end = seconds() + FRAMEDELAY;
    while (seconds() <= end) waituntil(end);
}

// n + 1 frame delays; none when n is negative.
void pause(int n) {
    currentroutine = "pause";
    for (int i = 0; i <= n; ++i) delayit();
}

// Returns once Space is typed during the wait; keystrokes before and after it are dropped.
void waitforspace() {
    currentroutine = "waitforspace";
    while (!pendingkey().empty()) {
    }
    while (pendingkey() != " ") waitkeystroke();
    while (!pendingkey().empty()) {
    }
}

}  // namespace vk
