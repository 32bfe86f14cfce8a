// The game's clock: the backend's monotonic seconds (the headless one virtual), read as a poll.
#include "platform.h"

namespace vk {

double seconds() {
    platform->polled();
    return platform->clock();
}

}  // namespace vk
