// The character table and the character file.
#include "chars.h"

namespace vk {

std::array<charrecord, CHARSLOTS> chars{};
int32_t hero = 0;

void loadchar(int, int, int, int, int) {}
void cleanchar(int) {}
void cleanchars() {}
void delchar(int) {}
void chardir(int, int) {}
void resetchars() {}

}  // namespace vk
