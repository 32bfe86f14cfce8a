// Pictures kept on pages: the drawing clock that tells a routine its last picture still stands.
#include "platform.h"

namespace vk {

// Numbers drawings from one rising counter, so a mark holding the count of its moment stands until
// its page or any picture gets a higher number.
drawingclock drawings;

void resetpagemarks() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    // Counting up first puts every page above older marks: one stamped 7 fails against 8.
    ++drawings.count;
    drawings.page.fill(drawings.count);
    drawings.pictures = drawings.count;
}

void touchedpictures() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    drawings.pictures = ++drawings.count;
}

unsigned long long picturesdrawn() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return drawings.pictures;
}

pagemark markworkpage() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return {drawings.count, layer.work, layer.textbg, layer.textcol, layer.textrow};
}

bool workpageasmarked(const pagemark &m) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    // Stamp 0 never matches, and markworkpage cannot give it, as count starts at 1.
    return m.stamp != 0 && m.page == layer.work && drawings.page[static_cast<size_t>(m.page)] <= m.stamp &&
           drawings.pictures <= m.stamp && m.textbg == layer.textbg && m.textcol == layer.textcol &&
           m.textrow == layer.textrow;
}

}  // namespace vk
