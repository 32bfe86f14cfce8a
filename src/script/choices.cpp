// The choice box.
#include "script.h"

namespace vk {

int32_t cursor = 0;
int32_t selected = 0;
int32_t keylatch = 0;

void choice(const std::string &, const std::string &, const std::string &) {}
void showchoices() {}

}  // namespace vk
