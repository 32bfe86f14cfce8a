// Battle state, weapons, shields and moves: the look-ups in the weapon and shield files.
#include "battle.h"
#include "gfx.h"
#include "chars.h"
#include "frame.h"

namespace vk {

// Start values: resetbattle.
int32_t fighter1, fighter2;
int32_t hp1, hp2;
int32_t weap1, weap2;
int32_t shield1, shield2;
int32_t sprite1, sprite2;
int32_t expgained;
int32_t escapestate;
int32_t battleshift;
std::string actiontext1, actiontext2;
std::array<int32_t, NUMMOVES> movecount;
std::array<weaponrecord, 2> weapons;
std::array<moverecord, NUMMOVES> moves1, moves2;
std::string shieldname1, shieldname2;
int32_t shieldbonus1, shieldbonus2;
std::array<int32_t, NUMDEFEATED> defeated;

constexpr size_t EQUIPNAMEMAX = 15;      // weapon and move names keep this many bytes

// A weapon or move name as stored: the field cut to its first 15 bytes, no UTF-8 character in
// halves.
static std::string equipname(const std::string &field) {
    return wholeprefix(field, EQUIPNAMEMAX);
}

// Experience of a fighter's record; 0 for an index outside the character table.
static int32_t fighterexp(int32_t index) {
    return validchar(index) ? chars[index].exp : 0;
}

// Reads the three moves of a matching experience line.
static void readmoves(reader &r, std::array<moverecord, NUMMOVES> &moves) {
    for (moverecord &m : moves) {
        m.name = equipname(readtext(r));
        m.miss = readnumber(r);
        m.critical = readnumber(r);
    }
}

// Scans the experience lines of a matching weapon record; true when one covered `experience`.
static bool scanexplines(reader &r, int32_t experience, std::array<moverecord, NUMMOVES> &moves) {
    do {
        std::string field = readtext(r);
        if (field == "EXP") {
            int32_t low = readnumber(r);
            int32_t high = readnumber(r);
            if (experience >= low && (experience <= high || high == -1)) {
                readmoves(r, moves);
                return true;
            }
        } else if (field == "ENDWEAPON") {
            return false;
        }
    } while (!atend(r));
    return false;
}

// Finds weapon `wanted` for a fighter of `experience`: header into `slot`, moves into `moves`.
// Whatever the file does not supply stays empty and zero, never a previous fight's values.
static void lookupweapon(int32_t wanted, int32_t experience, weaponrecord &slot,
                         std::array<moverecord, NUMMOVES> &moves) {
    slot = weaponrecord{};
    moves.fill(moverecord{});
    bool found = false;
    reader r = openread(basepath + "\\SCRIPTS\\weap.scr");
    do {
        if (readtext(r) != "WEAPON") continue;
        int32_t number = readnumber(r);
        if (number != wanted) continue;
        slot.id = number;
        slot.name = equipname(readtext(r));
        slot.damage = readnumber(r);
        slot.spread = readnumber(r);
        slot.spare = readnumber(r);
        found = scanexplines(r, experience, moves);
    } while (!found && !atend(r));
    closeread(r);
}

// Finds shield `wanted`; the whole file is read, so the last record with the number counts.
// A negative number reads nothing; then, as when no record matches, the shield is empty and 0.
static void lookupshield(int32_t wanted, std::string &name, int32_t &bonus) {
    name.clear();
    bonus = 0;
    if (wanted < 0) return;
    reader r = openread(basepath + "\\SCRIPTS\\shield.scr");
    while (!atend(r)) {
        if (readtext(r) != "SHIELD") continue;
        if (readnumber(r) != wanted) continue;
        name = readtext(r);
        bonus = readnumber(r);
    }
    closeread(r);
}

// Looks up both fighters' weapons (moves by experience) and shields.
void setmoves() {
    currentroutine = "setmoves";
    lookupweapon(weap1, fighterexp(fighter1), weapons[0], moves1);
    lookupweapon(weap2, fighterexp(fighter2), weapons[1], moves2);
    lookupshield(shield1, shieldname1, shieldbonus1);
    lookupshield(shield2, shieldname2, shieldbonus2);
}

// Empties the player's move queue.
void clearmovelist() {
    currentroutine = "clearmovelist";
    movecount.fill(0);
}

// Every battle global back to its start value. Leaves `currentroutine` alone: resets run before
// start-up, which wants it empty.
void resetbattle() {
    fighter1 = fighter2 = 0;
    hp1 = hp2 = 0;
    weap1 = weap2 = 0;
    shield1 = shield2 = 0;
    sprite1 = sprite2 = 0;
    expgained = 0;
    escapestate = 0;
    battleshift = 0;
    actiontext1.clear();
    actiontext2.clear();
    movecount.fill(0);
    weapons.fill(weaponrecord{});
    moves1.fill(moverecord{});
    moves2.fill(moverecord{});
    shieldname1.clear();
    shieldname2.clear();
    shieldbonus1 = shieldbonus2 = 0;
    defeated.fill(0);
}

}  // namespace vk
