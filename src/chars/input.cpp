// The player's input pass: walking, Space, the test battle and Esc.
#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

// Start values: resetchars.
int32_t quitflag;

// The direction keys in the order a pass looks at them, with their directions.
static constexpr int WALKKEYS[4][2] = {{KEY_RIGHT, 3}, {KEY_UP, 0}, {KEY_DOWN, 1}, {KEY_LEFT, 2}};

// Space: drops typed keys, runs the "ACTION" event for the spot ahead, waits for the release.
static void spaceaction() {
    while (!pendingkey().empty()) {
    }
    eventname = "ACTION";
    selected = 1;
    checkaction(hero, chars[hero].dir);
    readscript();
    while (keydown(KEY_SPACE) != 0) waitinput();
}

// One held direction key: turn, probe, run a spot's event, step unless blocked.
static void walkkey(int dir) {
    chars[hero].dir = dir;
    int r = checkhit(hero, dir);
    if (r == 3 || r == 7) {
        mapcood(actionx, actiony);
        eventname = "ACTION";
        readscript();
    }
    if (r == 0) movespr(hero, 2, dir);
    if (r == 7 && blockstep == 0) movespr(hero, 2, dir);
    keylatch = 1;
}

// One input pass of the game loop: test battle (unless the game turned it off), Space, at most one
// direction, Esc (held as long as the game asks).
void checkinput() {
    currentroutine = "checkinput";
    selected = 0;
    blockstep = 0;
    keylatch = 0;
    if (keydown(KEY_O) != 0 && settings.testbattle) testfight();
    if (keydown(KEY_SPACE) != 0) spaceaction();
    for (const auto &k : WALKKEYS)
        if (keydown(k[0]) != 0 && keylatch == 0) walkkey(k[1]);
    quitflag = keydown(KEY_ESC);
    if (escapequits(quitflag)) endprogram(0);
}

// The test battle: character 0 against character 1.
void testfight() { fight(0, 1); }

}  // namespace vk
