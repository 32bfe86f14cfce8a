// The player's input pass: walking, Space, the test battle and Esc.
#include "chars.h"

namespace vk {

int32_t quitflag = 0;

void checkinput() {}
void testfight() {}

}  // namespace vk
