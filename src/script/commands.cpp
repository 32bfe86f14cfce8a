// The script commands: the keyword table and the commands that are not tests.
#include <array>
#include <climits>

#include "battle.h"
#include "chars.h"
#include "scriptlocal.h"

namespace vk {

// Operands outside their tables (character 0..10, flag 0..500, tile 0..49, direction 0..3,
// character file number 0..500): the command does nothing at all, except "CHANGEMAP" (below).

// "CHOICE" option 0, 1, 2: offers the options; the row chosen is left in cursor.
static scriptstep commandchoice(scriptrun &run) {
    std::string a = readtext(run.file);
    std::string b = readtext(run.file);
    std::string c = readtext(run.file);
    choice(a, b, c);
    return scriptstep::next;
}

// "LOOKAT" a, b: character a turns to face character b.
static scriptstep commandlookat(scriptrun &run) {
    int a = readnumber(run.file);
    int b = readnumber(run.file);
    if (validchar(a) && validchar(b)) lookat(a, b);
    return scriptstep::next;
}

// "MOVECHAR" character, tiles, direction: an animated walk.
static scriptstep commandmovechar(scriptrun &run) {
    int c = readnumber(run.file);
    int tiles = readnumber(run.file);
    int d = readnumber(run.file);
    if (validchar(c) && validdir(d)) movechar(c, tiles, d);
    return scriptstep::next;
}

// "DELCHAR" character: empties the slot.
static scriptstep commanddelchar(scriptrun &run) {
    int c = readnumber(run.file);
    if (validchar(c)) delchar(c);
    return scriptstep::next;
}

// "START": the start-up script has run.
static scriptstep commandstart(scriptrun &) {
    scriptdone = 1;
    return scriptstep::next;
}

// "SETFLAG" flag, value.
static scriptstep commandsetflag(scriptrun &run) {
    int f = readnumber(run.file);
    int value = readnumber(run.file);
    if (validflag(f)) flags[f] = value;
    return scriptstep::next;
}

// "ADDTOFLAG" flag, value. A sum beyond the 32-bit range stops at its end instead of wrapping.
static scriptstep commandaddtoflag(scriptrun &run) {
    int f = readnumber(run.file);
    int value = readnumber(run.file);
    if (!validflag(f)) return scriptstep::next;
    long long sum = static_cast<long long>(flags[f]) + value;
    if (sum > INT32_MAX) sum = INT32_MAX;
    if (sum < INT32_MIN) sum = INT32_MIN;
    flags[f] = static_cast<int32_t>(sum);
    return scriptstep::next;
}

// Puts a tile coordinate onto the map: the nearest column or row 0..49.
static int ontomap(int t) { return t < 0 ? 0 : (t >= MAPTILES ? MAPTILES - 1 : t); }

// "CHANGEMAP" name, x, y, direction: loads the other map, empties slots 1..10 and ends the run so
// that the new map's "AUTO" block runs. So that a door always leads somewhere, a tile outside the
// map is moved to the nearest edge tile and a direction outside 0..3 keeps the hero's facing. A
// map that cannot be read is not gone to: the author is told, and the game stays as it was on the
// map it was on (the run ends all the same).
static scriptstep commandchangemap(scriptrun &run) {
    std::string before = mapname;
    mapname = readtext(run.file);
    int x = ontomap(readnumber(run.file));
    int y = ontomap(readnumber(run.file));
    int d = readnumber(run.file);
    if (!validdir(d)) d = validdir(chars[hero].dir) ? chars[hero].dir : 1;
    if (!changemap(mapname, x, y, d)) {
        tellunreadablemap(run, mapname);
        mapname = before;
        return scriptstep::endrun;
    }
    for (int i = 1; i < CHARSLOTS; ++i) delchar(i);
    eventname = "AUTO";
    return scriptstep::endrun;
}

// "SAY" line 1, 2, 3: a message in upper case; waits for Space.
static scriptstep commandsay(scriptrun &run) {
    std::string a = readtext(run.file);
    std::string b = readtext(run.file);
    std::string c = readtext(run.file);
    settext(uppercase(a), uppercase(b), uppercase(c));
    return scriptstep::next;
}

// "UPDATESCREEN": draws the frame and shows it.
static scriptstep commandupdatescreen(scriptrun &) {
    updatescreen();
    pageflip();
    return scriptstep::next;
}

// "LOADCHAR" slot, x, y, direction, character number: a character from the character file.
static scriptstep commandloadchar(scriptrun &run) {
    int slot = readnumber(run.file);
    int x = readnumber(run.file);
    int y = readnumber(run.file);
    int d = readnumber(run.file);
    int id = readnumber(run.file);
    if (validchar(slot) && validtile(x) && validtile(y) && validdir(d) && inslot(id, CHARNUMBERS))
        loadchar(slot, x, y, d, id);
    return scriptstep::next;
}

// "CHARDIR" character, direction: turns the character.
static scriptstep commandchardir(scriptrun &run) {
    int c = readnumber(run.file);
    int d = readnumber(run.file);
    if (validchar(c) && validdir(d)) chardir(c, d);
    return scriptstep::next;
}

// "ROAMCHAR" character: the character starts roaming, walking up first.
static scriptstep commandroamchar(scriptrun &run) {
    int c = readnumber(run.file);
    if (validchar(c)) chars[c].roaming = 0;
    return scriptstep::next;
}

// "FIGHT" fighter 1, fighter 2: a battle; returns when it is over.
static scriptstep commandfight(scriptrun &run) {
    int a = readnumber(run.file);
    int b = readnumber(run.file);
    if (validchar(a) && validchar(b)) fight(a, b);
    return scriptstep::next;
}

// Draws the frame, waits one tick and shows it; the camera stays where it is.
static void showstep() {
    updatescreen();
    delayit();
    pageflip();
}

// "FRAME" character, direction, frame: sets facing and sprite frame and shows them. The frame
// number is kept as given; drawing picks whatever cell it names.
static scriptstep commandframe(scriptrun &run) {
    int c = readnumber(run.file);
    int d = readnumber(run.file);
    int frame = readnumber(run.file);
    if (!validchar(c) || !validdir(d)) return scriptstep::next;
    chars[c].dir = d;
    chars[c].frame = frame;
    showstep();
    return scriptstep::next;
}

// "PAUSE" ticks: ticks + 1 pacing ticks pass.
static scriptstep commandpause(scriptrun &run) {
    pause(readnumber(run.file));
    return scriptstep::next;
}

// "JUMPCHAR" character, x, y, direction: puts the character on the tile at once.
static scriptstep commandjumpchar(scriptrun &run) {
    int c = readnumber(run.file);
    int x = readnumber(run.file);
    int y = readnumber(run.file);
    int d = readnumber(run.file);
    if (!validchar(c) || !validtile(x) || !validtile(y) || !validdir(d)) return scriptstep::next;
    chars[c].dir = d;
    chars[c].x = tilepos[x + 1];
    chars[c].y = tilepos[y + 1];
    showstep();
    return scriptstep::next;
}

// "ENDTAG": the end of the block ends the run.
static scriptstep commandendtag(scriptrun &) {
    return scriptstep::endrun;
}

// A keyword, its operands and the routine that reads them and carries the command out.
struct scriptcommand {
    commandinfo info;                    // the keyword is compared exactly with the command word
    scriptstep (*run)(scriptrun &);      // the command
};

// Every keyword with its command, in the order a command word is compared with them; the
// commands of sound, then those that change the world and end the story, come after the others.
static const std::array<scriptcommand, 29> commandtable = {{
    {{"CHECK", "fonb", true}, commandcheck},
    {{"OUTCOME", "nb", true}, commandoutcome},
    {{"CHECKACTION", "xyb", true}, commandcheckaction},
    {{"IFTALK", "cb", true}, commandiftalk},
    {{"CHOICE", "ttt", false}, commandchoice},
    {{"CHOSE", "nb", true}, commandchose},
    {{"LOOKAT", "cc", false}, commandlookat},
    {{"MOVECHAR", "cnd", false}, commandmovechar},
    {{"DELCHAR", "c", false}, commanddelchar},
    {{"START", "", false}, commandstart},
    {{"SETFLAG", "fn", false}, commandsetflag},
    {{"ADDTOFLAG", "fn", false}, commandaddtoflag},
    {{"CHANGEMAP", "mxyd", false}, commandchangemap},
    {{"SAY", "ttt", false}, commandsay},
    {{"UPDATESCREEN", "", false}, commandupdatescreen},
    {{"LOADCHAR", "cxydi", false}, commandloadchar},
    {{"CHARDIR", "cd", false}, commandchardir},
    {{"ROAMCHAR", "c", false}, commandroamchar},
    {{"FIGHT", "cc", false}, commandfight},
    {{"FRAME", "cdn", false}, commandframe},
    {{"PAUSE", "n", false}, commandpause},
    {{"JUMPCHAR", "cxyd", false}, commandjumpchar},
    {{"ENDTAG", "", false}, commandendtag},
    {{"MUSIC", "s", false}, commandmusic},
    {{"SOUND", "e", false}, commandsound},
    {{"SETTILE", "XYT", false}, commandsettile},
    {{"HEAL", "cn", false}, commandheal},
    {{"IFFLAG", "fonb", true}, commandifflag},
    {{"ENDGAME", "", false}, commandendgame},
}};

const commandinfo *findcommand(const std::string &word) {
    for (const scriptcommand &c : commandtable)
        if (word == c.info.keyword) return &c.info;
    return nullptr;
}

std::vector<std::string> commandwords() {
    std::vector<std::string> out;
    for (const scriptcommand &c : commandtable) out.push_back(c.info.keyword);
    return out;
}

// Carries out the command named by word, reading its operands; a word that is no keyword is
// passed over.
scriptstep docommand(scriptrun &run, const std::string &word) {
    for (const scriptcommand &c : commandtable) {
        if (word != c.info.keyword) continue;
        lastcommand = word;
        return c.run(run);
    }
    return scriptstep::passed;
}

}  // namespace vk
