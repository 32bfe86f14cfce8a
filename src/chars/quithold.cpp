// Esc held to quit: where the game's settings ask for it, Esc must stay down for that long in the
// game before the game ends, and meanwhile a line in the text box area says how to quit. A tap of
// Esc (also the browser's key for leaving full screen) then ends nothing.
#include <cmath>

#include "chars.h"
#include "frame.h"
#include "gfx.h"

namespace vk {

escapehold eschold;

void resetescapehold() { eschold = escapehold{}; }

bool escapequits(int held) {
    if (held == 0) {
        eschold = escapehold{};
        return false;
    }
    if (settings.quithold <= 0) return true;
    // The hold starts at the first look that sees Esc down, and again at each new press of it.
    long long presses = keypresses(KEY_ESC);
    double now = seconds();
    if (!eschold.holding || presses != eschold.presses) {
        eschold.holding = true;
        eschold.since = now;
        eschold.presses = presses;
    }
    return std::llround((now - eschold.since) * 1000) >= settings.quithold;
}

std::string escapeholdline() { return eschold.holding && settings.quithold > 0 ? "HOLD ESC TO QUIT" : ""; }

}  // namespace vk
