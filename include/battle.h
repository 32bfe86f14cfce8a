// Battle: weapons, shields and moves, battle flow and menus, attack resolution, battle drawing.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vk {

constexpr int NUMDEFEATED = 501;         // defeated marks, character numbers 0..500
constexpr int NUMMOVES = 3;              // moves per weapon

struct weaponrecord {
    std::string name;                    // at most 15 characters
    int32_t id = 0;                      // weapon number looked up
    int32_t damage = 0;                  // base damage of a hit
    int32_t spread = 0;                  // random extra damage 0..spread-1
    int32_t spare = 0;                   // last header number, unused
};

struct moverecord {
    std::string name;                    // at most 15 characters
    int32_t miss = 0;                    // connects when 0..99 < 60 - miss
    int32_t critical = 0;                // critical when 0..99 < critical
};

// ---------------------------------------------------------------- battle state
extern int32_t fighter1, fighter2;       // character indices
extern int32_t hp1, hp2;                 // hit points during the fight
extern int32_t weap1, weap2;             // weapon numbers
extern int32_t shield1, shield2;         // shield numbers, negative for none
extern int32_t sprite1, sprite2;         // sprite sets
extern int32_t expgained;                // experience earned in this fight
extern int32_t escapestate;              // 0, 1 escaped, 2 escape failed this turn
extern int32_t battleshift;              // sideways push, -15..15
extern std::string actiontext1, actiontext2;          // result lines
extern std::array<int32_t, NUMMOVES> movecount;       // player's move queue
extern std::array<weaponrecord, 2> weapons;           // slot 0 fighter 1, slot 1 fighter 2
extern std::array<moverecord, NUMMOVES> moves1, moves2;   // each fighter's three moves
extern std::string shieldname1, shieldname2;         // each fighter's shield name
extern int32_t shieldbonus1, shieldbonus2;           // each fighter's shield parry bonus
extern std::array<int32_t, NUMDEFEATED> defeated;     // beaten character numbers

// ---------------------------------------------------------------- routines
void setmoves();
void clearmovelist();
void fight(int a, int b);
void menu(const std::string &r0, const std::string &r1, const std::string &r2);
void startbattle();
void endbattle();
void dobattle();
void battlegra(int offset);
void streak(int unused);
void streak2(int mode);
void drawconsole(const std::string &layout);

void resetbattle();

}  // namespace vk
