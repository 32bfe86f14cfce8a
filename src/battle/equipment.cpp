// Battle state, weapons, shields and moves.
#include "battle.h"

namespace vk {

int32_t fighter1 = 0, fighter2 = 0;
int32_t hp1 = 0, hp2 = 0;
int32_t weap1 = 0, weap2 = 0;
int32_t shield1 = 0, shield2 = 0;
int32_t sprite1 = 0, sprite2 = 0;
int32_t expgained = 0;
int32_t escapestate = 0;
int32_t battleshift = 0;
std::string actiontext1, actiontext2;
std::array<int32_t, NUMMOVES> movecount{};
std::array<weaponrecord, 2> weapons;
std::array<moverecord, NUMMOVES> moves1, moves2;
std::string shieldname1, shieldname2;
int32_t shieldbonus1 = 0, shieldbonus2 = 0;
std::array<int32_t, NUMDEFEATED> defeated{};

void setmoves() {}
void clearmovelist() {}
void resetbattle() {}

}  // namespace vk
