// Attack resolution: one turn's exchange of blows.
#include "battle.h"

namespace vk {

void dobattle() {}

}  // namespace vk
