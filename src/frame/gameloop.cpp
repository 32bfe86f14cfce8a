// The game loop and the small routines that pace every animation.
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

int32_t workpage = 1;
long long flipcount = 0;

void main() {
    currentroutine = "main";
    if (scriptdone == 0) readscript();
    workpage = 1;
    do {
        roam();
        checkinput();
        setcamera(hero);
        updatescreen();
        pageflip();
        delayit();
    } while (quitflag != 1);
}

void pageflip() {
    currentroutine = "pageflip";
    setpages(workpage, workpage ^ 1);
    workpage ^= 1;
    ++flipcount;
}

// Sleeps most of the delay and polls the clock for the rest, so a still game costs little.
void delayit() {
    currentroutine = "delayit";
    double t0 = seconds();
    while (seconds() <= t0 + FRAMEDELAY) yieldpoll();
}

void pause(int n) {
    currentroutine = "pause";
    for (int i = 0; i <= n; ++i) delayit();
}

void waitforspace() {
    currentroutine = "waitforspace";
    while (!pendingkey().empty()) {
    }
    while (pendingkey() != " ") yieldpoll();
    while (!pendingkey().empty()) {
    }
}

}  // namespace vk
