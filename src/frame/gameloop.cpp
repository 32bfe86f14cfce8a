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

constexpr double DELAYPOLLED = 0.001;    // the last part of a frame delay, polled
constexpr double DELAYPOLL = 0.0002;     // one poll of it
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

// Waits until the clock is more than 0.02 s past the start: asleep for all of it but the last
// millisecond, which is polled in short sleeps, so that a late wake-up from the long sleep
// cannot stretch the frame.
void delayit() {
    currentroutine = "delayit";
    double end = seconds() + FRAMEDELAY;
    for (double t = seconds(); t <= end; t = seconds())
        waituntil(t < end - DELAYPOLLED ? end - DELAYPOLLED : std::min(end, t + DELAYPOLL));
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
