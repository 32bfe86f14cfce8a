// Roaming characters.
#include "chars.h"

namespace vk {

void roam() {}
void unroamall() {}

}  // namespace vk
