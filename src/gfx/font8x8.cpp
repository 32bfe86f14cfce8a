// The screen's built-in 8x8 text font (termination report).
#include "platform.h"

namespace vk {

const uint8_t font8x8[256][8] = {};

}  // namespace vk
