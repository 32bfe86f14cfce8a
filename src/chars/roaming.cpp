// Roaming characters.
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

// One roaming step for every roaming character, then now and then a new roaming state.
void roam() {
    currentroutine = "roam";
    for (int i = 0; i < CHARSLOTS; ++i) {
        int s = chars[i].roaming;
        if (s <= -1) continue;
        if (s <= 3 && checkhit(i, s) == 0) movespr(i, 1, s);   // 4 and above stand still
        int t = static_cast<int>(15 * randomfraction());
        if (t == 1) chars[i].roaming = static_cast<int32_t>(10 * randomfraction());
    }
}

// No character roams any more.
void unroamall() {
    currentroutine = "unroamall";
    for (charrecord &c : chars) c.roaming = -1;
}

}  // namespace vk
