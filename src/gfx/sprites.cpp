// Sprite sheets: cutting them into the sprite tables, and the put routines.
#include "gfx.h"

namespace vk {

spritetable charpics;
spritetable fxpics;
spritetable weappics;
spritetable shieldpics;

void loadchars() {}
void loadfx() {}
void loadweaps() {}
void loadshields() {}
void putchar(int, int, int, int, int) {}
void putfx(int, int, int, int) {}
void putweap(int, int, int) {}
void putshield(int, int, int) {}
void puttile(int, int, int) {}
void puthit(int, int, int) {}
void resetsprites() {}

}  // namespace vk
