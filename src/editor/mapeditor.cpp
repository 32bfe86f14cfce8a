// The map editor: its loop, keys and screen.
#include "editor.h"

namespace vk {

int32_t editx = 0, edity = 0;
int32_t viewx = 0, viewy = 0;
int32_t edittile = 0;
int32_t showhit = 0;
int32_t edittick = 0;
int32_t editdelay = 100;
std::string editstatus;

void mapedit() {}
void updatescreentemp() {}
void reseteditor() {}

}  // namespace vk
