// The keyboard: keys held, the times each went down, the ring of keystrokes.
#include "platform.h"

namespace vk {

// ---------------------------------------------------------------- held keys
// A key told again in the state it has (a held key's repeat) changes nothing, and wakes nothing.
void keyevent(int scancode, bool down) {
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        if (scancode < 0 || scancode >= NUMSCANCODES) return;
        // The stored -1 or 0 is reduced to held or up before comparing, so presses counts only
        // changes from up to held, and a repeat returns before the wake below.
        if ((layer.keys[scancode] != 0) == down) return;
        if (down) ++layer.presses[scancode];
        layer.keys[scancode] = down ? -1 : 0;
    }
    wakeinput();
}

void setkeystate(int scancode, bool down) { keyevent(scancode, down); }

// The count outlives the release, so a key pressed and let go between two looks still shows as a
// higher number.
long long keypresses(int scancode) {
    if (scancode < 0 || scancode >= NUMSCANCODES) return 0;
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.presses[scancode];
}

int keydown(int scancode) {
    platform->polled();
    if (scancode < 0 || scancode >= NUMSCANCODES) return 0;
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.keys[scancode];
}

// ---------------------------------------------------------------- keystroke ring
void queuekeystroke(int code) {
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        layer.ring[layer.tail] = code;
        // The number comes from the counter queuemouse also advances, which makes keystrokes and
        // mouse events comparable by age.
        layer.ringorder[layer.tail] = ++layer.inputorder;
        layer.tail = (layer.tail + 1) % KEYRINGSIZE;
        // Equal indices mean empty, so the ring holds at most KEYRINGSIZE - 1 keystrokes.
        if (layer.tail == layer.head) layer.head = (layer.head + 1) % KEYRINGSIZE;   // oldest is lost
    }
    wakeinput();
}

long long keystrokeorder() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.head == layer.tail ? NOINPUTORDER : layer.ringorder[layer.head];
}

int keystrokecount() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    // Adding KEYRINGSIZE keeps the difference from going negative after a wrap: head KEYRINGSIZE -
    // 1 and tail 2 give 3.
    return (layer.tail - layer.head + KEYRINGSIZE) % KEYRINGSIZE;
}

std::string pendingkey() {
    platform->polled();
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (layer.head == layer.tail) return "";
    int code = layer.ring[layer.head];
    layer.head = (layer.head + 1) % KEYRINGSIZE;
    // A plain code becomes one character; up, queued as 256 + 72 = 328, becomes character 255
    // followed by character 72.
    if (code < 256) return std::string(1, static_cast<char>(code));
    std::string s(1, static_cast<char>(255));
    s += static_cast<char>(code - 256);
    return s;
}

}  // namespace vk
