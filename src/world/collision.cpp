// Collision probes, exits, the action spot and map changes.
#include "world.h"

namespace vk {

int32_t actionx = 0;
int32_t actiony = 0;

int checkhit(int, int) { return 0; }
void checkaction(int, int) {}
void mapcood(int, int) {}
void checkcoord(int, int) {}
void changemap(const std::string &, int, int, int) {}

}  // namespace vk
