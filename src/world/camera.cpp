// The camera and the composition of one world frame.
#include "world.h"

namespace vk {

int32_t camx = 0;
int32_t camy = 0;
std::array<int32_t, NUMCHARS> charorder{};

void setcamera(int) {}
void limitcamera() {}
void updatescreen() {}
void orderchars() {}

}  // namespace vk
