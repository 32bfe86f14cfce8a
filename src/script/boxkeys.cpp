// Space, Up and Down as the choice box and the battle menu read them: a key already held when the
// box opens (the Space that closed the message before, a person's press lasting several frames)
// counts only once it has been let go.
#include "gfx.h"
#include "script.h"

namespace vk {

// The note of the key in k, or nullptr for a key the boxes do not read.
static bool *boxkeynote(boxkeys &k, int scancode) {
    switch (scancode) {
    case KEY_SPACE: return &k.waiting[0];
    case KEY_UP: return &k.waiting[1];
    case KEY_DOWN: return &k.waiting[2];
    default: return nullptr;
    }
}

boxkeys openboxkeys() {
    boxkeys k;
    for (int scancode : {KEY_SPACE, KEY_UP, KEY_DOWN}) *boxkeynote(k, scancode) = keydown(scancode) != 0;
    return k;
}

int boxkeydown(boxkeys &k, int scancode) {
    int down = keydown(scancode);
    bool *waiting = boxkeynote(k, scancode);
    if (waiting == nullptr || !*waiting) return down;
    if (down == 0) *waiting = false;
    return 0;
}

}  // namespace vk
