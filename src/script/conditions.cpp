// Story flags and the flag test.
#include "script.h"

namespace vk {

std::array<int32_t, NUMFLAGS> flags{};
int32_t condition = 0;
int32_t blockstep = 0;

void checkflag(int, const std::string &, int) {}

}  // namespace vk
