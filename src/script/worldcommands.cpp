// The commands that change the world and end the story, and the flag test that jumps when it holds.
#include <algorithm>

#include "chars.h"
#include "scriptlocal.h"

namespace vk {

constexpr int TILENUMBERS = SPRITESLOTS;  // tile numbers 0..300, the slots of the tile tables

// "SETTILE" x, y, tile: cell (x, y) of the current map (0..50) takes the tile, and the layers
// show it at once, walls and spots included. The map file is not changed. Nothing is drawn:
// the next frame or "UPDATESCREEN" shows it. A saved game keeps the cell.
scriptstep commandsettile(scriptrun &run) {
    int x = readnumber(run.file);
    int y = readnumber(run.file);
    int tile = readnumber(run.file);
    if (!inslot(x, MAPCELLS) || !inslot(y, MAPCELLS) || !inslot(tile, TILENUMBERS)) return scriptstep::next;
    mapgrid[x][y] = tile;
    changedcells[x][y] = true;
    rendercell(x, y);
    return scriptstep::next;
}

// "HEAL" character, amount: adds to the hit points, at most up to the maximum; an amount of 0 or
// less heals fully. Hit points already at or above the maximum stay as they are.
scriptstep commandheal(scriptrun &run) {
    int c = readnumber(run.file);
    int amount = readnumber(run.file);
    if (!validchar(c)) return scriptstep::next;
    charrecord &r = chars[c];
    if (r.hp >= r.maxhp) return scriptstep::next;
    long long healed = amount <= 0 ? r.maxhp : static_cast<long long>(r.hp) + amount;
    r.hp = static_cast<int32_t>(std::min<long long>(healed, r.maxhp));
    return scriptstep::next;
}

// "IFFLAG" flag, operator, value, block: jumps to the block (or ends the run for "NULL") when the
// flag test holds, else goes on; the hero's walk-on gate is left alone.
scriptstep commandifflag(scriptrun &run) {
    int flag = readnumber(run.file);
    std::string op = readtext(run.file);
    int value = readnumber(run.file);
    std::string target = readtext(run.file);
    checkflag(flag, op, value);
    if (condition != 1) return scriptstep::next;
    return gototarget(run, target);
}

// "ENDGAME": the story is over. The run ends; the game loop then shows the title and starts a
// new game.
scriptstep commandendgame(scriptrun &) {
    storyover = 1;
    return scriptstep::endrun;
}

}  // namespace vk
