// Battle graphics: arena scenery, streaks, flash, and the console panel.
#include "battle.h"

namespace vk {

void battlegra(int) {}
void streak(int) {}
void streak2(int) {}
void drawconsole(const std::string &) {}

}  // namespace vk
