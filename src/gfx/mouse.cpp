// The mouse: the pointer's place, the buttons held and the ring of mouse events the backends feed.
#include "platform.h"

namespace vk {

// True when (x, y) lies on the 320x200 picture.
static bool onpicture(int x, int y) { return x >= 0 && x < SCREENW && y >= 0 && y < SCREENH; }

// The ring's last event, or nullptr when it is empty. Called with layerlock held.
static mouseinput *lastmouse() {
    if (layer.mousehead == layer.mousetail) return nullptr;
    return &layer.mousering[(layer.mousetail + MOUSERINGSIZE - 1) % MOUSERINGSIZE];
}

// Appends an event with the next input number; a full ring loses its oldest one. Called with
// layerlock held.
static void queuemouse(mouseinput m) {
    m.order = ++layer.inputorder;
    layer.mousering[layer.mousetail] = m;
    layer.mousetail = (layer.mousetail + 1) % MOUSERINGSIZE;
    if (layer.mousetail == layer.mousehead) layer.mousehead = (layer.mousehead + 1) % MOUSERINGSIZE;
}

// Records a mouse event; true when it changed what the game reads.
static bool recordmouse(int kind, int x, int y, int value) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (kind == MOUSEWHEEL || kind == MOUSESIDEWHEEL) {
        if (value == 0) return false;
        x = layer.mousex;
        y = layer.mousey;
    } else if (!onpicture(x, y)) {
        x = y = -1;
    }
    if (kind == MOUSEMOVE && x == layer.mousex && y == layer.mousey) return false;   // no new place
    if (kind == MOUSEDOWN || kind == MOUSEUP) {
        if (value != MOUSELEFT && value != MOUSERIGHT) return false;
        if (kind == MOUSEDOWN) layer.mouseheld |= value;
        if (kind == MOUSEUP) layer.mouseheld &= ~value;
    }
    layer.mousex = x;
    layer.mousey = y;
    // A move merges into a move queued last, when no other input came in between.
    mouseinput *last = lastmouse();
    if (kind == MOUSEMOVE && last && last->kind == MOUSEMOVE && last->order == layer.inputorder) {
        last->x = x;
        last->y = y;
    } else {
        queuemouse({kind, x, y, value, 0});
    }
    return true;
}

void mouseevent(int kind, int x, int y, int value) {
    if (recordmouse(kind, x, y, value)) wakeinput();
}

bool pendingmouse(mouseinput &out, long long before) {
    platform->polled();
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (layer.mousehead == layer.mousetail || layer.mousering[layer.mousehead].order >= before) return false;
    out = layer.mousering[layer.mousehead];
    layer.mousehead = (layer.mousehead + 1) % MOUSERINGSIZE;
    return true;
}

int mousecount() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return (layer.mousetail - layer.mousehead + MOUSERINGSIZE) % MOUSERINGSIZE;
}

void mouseposition(int &x, int &y) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    x = layer.mousex;
    y = layer.mousey;
}

int mousebuttons() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.mouseheld;
}

}  // namespace vk
