// The character table and the character file.
#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "world.h"

namespace vk {

// Start values: resetchars (the hero's record: resetall).
std::array<charrecord, CHARSLOTS> chars;
int32_t hero;

// True for the map's cells 0..49, whose world positions 15 * (c + 1) are tilepos entries 1..50.
// Any other cell is refused: a character placed there would stand off the map.
static bool validcell(int c) { return c >= 0 && c < MAPTILES; }

// Copies one matching record of the character file into a slot, placed on a cell and facing dir.
static void readcharrecord(reader &r, charrecord &c, int n, int cx, int cy, int dir) {
    std::string name = readtext(r);
    int32_t a[7];
    for (int32_t &v : a) v = readnumber(r);
    c.id = n;
    setname(c, name);
    c.actions = a[0];
    c.parry = a[1];
    c.hp = a[2];
    c.maxhp = a[2];
    c.sprite = a[3];
    c.weapon = a[4];
    c.shield = a[5];
    c.exp = a[6];
    c.x = tilepos[cx + 1];
    c.y = tilepos[cy + 1];
    c.dir = dir;
    c.frame = 0;
}

// Loads character number id from the character file into a slot, placed on cell (cx, cy).
// A slot outside the table, a number without a defeated entry (outside 0..500), a defeated
// number or a cell off the map loads nothing and leaves the slot as it was.
void loadchar(int slot, int cx, int cy, int dir, int id) {
    currentroutine = "loadchar";
    if (!validchar(slot) || !inslot(id, NUMDEFEATED)) return;
    if (defeated[id] != 0) return;
    if (!validcell(cx) || !validcell(cy)) return;
    reader r = openread(basepath + "\\SCRIPTS\\chars.scr");
    do {
        if (readtext(r) != "CHAR") continue;
        int32_t n = readnumber(r);
        if (n == id) readcharrecord(r, chars[slot], n, cx, cy, dir);
    } while (!atend(r));
    closeread(r);
}

// The fields of an empty slot; id and stepcount are left as they are.
static void emptyrecord(charrecord &c) {
    c.x = -1;
    c.y = -1;
    c.dir = -1;
    c.frame = 0;
    c.name.fill(0);
    c.actions = 0;
    c.parry = 0;
    c.roaming = -1;
    c.sprite = -1;
    c.hp = 0;
    c.maxhp = 0;
    c.weapon = -1;
    c.shield = -1;
    c.exp = 0;
}

// Empties a slot; its id and step count stay for whoever reads them afterwards.
void cleanchar(int i) {
    currentroutine = "cleanchar";
    if (validchar(i)) emptyrecord(chars[i]);
}

// Empties slots 1..10; the hero's slot is left alone.
void cleanchars() {
    currentroutine = "cleanchars";
    for (int i = 1; i < CHARSLOTS; ++i) emptyrecord(chars[i]);
}

// Takes a character off the map: not drawn, standing at world (0, 0); the rest of it stays.
void delchar(int i) {
    currentroutine = "delchar";
    if (!validchar(i)) return;
    chars[i].sprite = -1;
    chars[i].x = 0;
    chars[i].y = 0;
    chars[i].dir = 0;
}

// Turns a character to face d and shows the frame at once.
void chardir(int i, int d) {
    currentroutine = "chardir";
    if (!validchar(i)) return;
    chars[i].dir = d;
    updatescreen();
    pageflip();
}

// The table as at program start: slots 1..10 empty, slot 0 zero, nobody roaming.
void resetchars() {
    for (int i = 0; i < CHARSLOTS; ++i) {
        chars[i] = charrecord{};
        if (i > 0) emptyrecord(chars[i]);
        chars[i].roaming = -1;
    }
    hero = 0;
    quitflag = 0;
    resetescapehold();
}

}  // namespace vk
