// Battle flow: the fight, its menus, the opening and closing animations.
#include "battle.h"

namespace vk {

void fight(int, int) {}
void menu(const std::string &, const std::string &, const std::string &) {}
void startbattle() {}
void endbattle() {}

}  // namespace vk
