// Moving, turning and facing characters.
#include "chars.h"

namespace vk {

void movespr(int, int, int) {}
void movechar(int, int, int) {}
void lookat(int, int) {}
void checktalk(int) {}

}  // namespace vk
