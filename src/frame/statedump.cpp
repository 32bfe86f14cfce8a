// The state dump of headless runs: the game's globals as JSON.
#include <fstream>
#include <nlohmann/json.hpp>

#include "../gfx/autoplay.h"
#include "battle.h"
#include "chars.h"
#include "editor.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

using nlohmann::json;

// Turns each byte above 0x7F into a two-byte UTF-8 sequence, reading it as a Latin-1 character,
// and copies the rest as they are. The names and text lines in the dump pass through here because
// dump() in nlohmann::json throws by default on a string that is not valid UTF-8.
std::string latin1utf8(const std::string &s) {
    std::string out;
    // The loop variable must be unsigned: with a signed char, bytes above 0x7F would be negative
    // and pass the test for plain ASCII.
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The top two bits go in the first byte and the low six in the second: 0xE9 gives 0xC3
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A list of pairs that each start with a string becomes a JSON object. The default json type keeps
// its keys sorted, so the order written here does not show in the output.
static json charjson(const charrecord &c) {
    return {{"name", latin1utf8(getname(c))}, {"x", c.x},           {"y", c.y},           {"dir", c.dir},
            {"frame", c.frame},         {"sprite", c.sprite}, {"roaming", c.roaming}, {"actions", c.actions},
            {"parry", c.parry},         {"hp", c.hp},         {"maxhp", c.maxhp},   {"weapon", c.weapon},
            {"shield", c.shield},       {"exp", c.exp},       {"id", c.id},         {"stepcount", c.stepcount}};
}

// Entries stay in slot order and none is skipped, so a position in the JSON array is the index of
// the move.
static json movesjson(const std::array<moverecord, NUMMOVES> &m) {
    json a = json::array();
    for (const moverecord &r : m) a.push_back({{"name", latin1utf8(r.name)}, {"miss", r.miss}, {"critical", r.critical}});
    return a;
}

// The editor tools' state, in dumps of editor runs only: a game's dumps stay as they were.
static void edittoolsjson(json &j) {
    // Only the depth of the two histories is dumped, not what the steps hold.
    j["undosteps"] = undohistory.size();
    j["redosteps"] = redohistory.size();
    j["pickeropen"] = pickeropen;
    j["pickertile"] = pickertile;
    j["helpshown"] = helpshown;
    j["unsavedwaiting"] = unsavedwaiting;
    int mx, my;
    mouseposition(mx, my);
    j["mousex"] = mx;
    j["mousey"] = my;
}

// Gathers the globals of the subsystems into one flat object, so a key used twice would overwrite
// the earlier value.
static json statejson() {
    json j;
    j["time_ms"] = virtualms();
    j["frames"] = flipcount;
    j["currentroutine"] = latin1utf8(currentroutine);
    j["workpage"] = workpage;
    j["visiblepage"] = visiblepagenumber();
    j["camx"] = camx;
    j["camy"] = camy;
    j["mapname"] = latin1utf8(mapname);
    j["tileset"] = latin1utf8(tileset);
    j["eventname"] = latin1utf8(eventname);
    j["scriptdone"] = scriptdone;
    j["cursor"] = cursor;
    j["escapestate"] = escapestate;
    // Flags are written sparsely, keyed by index: if only flags[7] is set, to 2, the result is
    // {"7": 2}. Starting from object() makes a state without flags come out as {} and not null.
    json f = json::object();
    for (int i = 0; i < NUMFLAGS; ++i)
        if (flags[i] != 0) f[std::to_string(i)] = flags[i];
    j["flags"] = f;
    // Lists the indices of the non-zero entries, not their values: 0, 1, 0, 1 becomes [1, 3].
    json d = json::array();
    for (int i = 0; i < NUMDEFEATED; ++i)
        if (defeated[i] != 0) d.push_back(i);
    j["defeated"] = d;
    j["textline1"] = latin1utf8(textline1);
    j["textline2"] = latin1utf8(textline2);
    j["textline3"] = latin1utf8(textline3);
    json c = json::array();
    // All records go in, in index order, so chars[0], which herodefaults() fills, is the first
    // entry.
    for (const charrecord &r : chars) c.push_back(charjson(r));
    j["chars"] = c;
    // World
    j["actionx"] = actionx;
    j["actiony"] = actiony;
    j["charorder"] = charorder;
    j["quitflag"] = quitflag;
    j["keylatch"] = keylatch;
    j["selected"] = selected;
    j["blockstep"] = blockstep;
    j["mapgrid"] = mapgrid;
    // Scripts
    j["condition"] = condition;
    j["lastcommand"] = latin1utf8(lastcommand);
    j["scriptruns"] = scriptruns;
    // Battle
    j["fighter1"] = fighter1;
    j["fighter2"] = fighter2;
    j["hp1"] = hp1;
    j["hp2"] = hp2;
    j["weap1"] = weap1;
    j["weap2"] = weap2;
    j["shield1"] = shield1;
    j["shield2"] = shield2;
    j["sprite1"] = sprite1;
    j["sprite2"] = sprite2;
    j["expgained"] = expgained;
    j["battleshift"] = battleshift;
    j["actiontext1"] = latin1utf8(actiontext1);
    j["actiontext2"] = latin1utf8(actiontext2);
    j["movecount"] = movecount;
    json w = json::array();
    for (const weaponrecord &r : weapons)
        w.push_back({{"name", latin1utf8(r.name)}, {"id", r.id}, {"damage", r.damage}, {"spread", r.spread}, {"spare", r.spare}});
    j["weapons"] = w;
    j["moves1"] = movesjson(moves1);
    j["moves2"] = movesjson(moves2);
    j["shieldname1"] = latin1utf8(shieldname1);
    j["shieldname2"] = latin1utf8(shieldname2);
    j["shieldbonus1"] = shieldbonus1;
    j["shieldbonus2"] = shieldbonus2;
    // Editor
    j["editx"] = editx;
    j["edity"] = edity;
    j["viewx"] = viewx;
    j["viewy"] = viewy;
    j["edittile"] = edittile;
    j["showhit"] = showhit;
    j["edittick"] = edittick;
    j["editstatus"] = latin1utf8(editstatus);
    j["keystrokes"] = keystrokecount();
    if (editormode == 1) edittoolsjson(j);
    return j;
}

// Replaces a file already at the path. Opening empties it before the state is gathered, and a path
// that cannot be opened returns false without building the JSON.
bool writestatedump(const std::string &path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // An indent of 1 puts each value on its own line, so two dumps can be compared line by line.
    out << statejson().dump(1) << "\n";
    return static_cast<bool>(out);
}

}  // namespace vk
