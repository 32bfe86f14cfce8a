// Notes over the frame: a short line drawn for the player (the line of a save or a screenshot)
// that the player's own screenshots leave out. What a note covers is kept with its page, and so is
// the note as drawn, to know the page still shows it.
#include <algorithm>
#include <cstring>

#include "platform.h"

namespace vk {

std::array<screennote, NUMPAGES> screennotes;   // guarded by layerlock

void resetscreennotes() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    screennotes = {};
}

// Copies the note's rectangle of a page into `rows`.
static void copyrect(const screennote &n, const uint8_t *page, std::array<uint8_t, NOTEBYTES> &rows) {
    for (int r = 0; r < n.h; ++r) std::memcpy(&rows[static_cast<size_t>(r) * n.w], page + (n.y + r) * SCREENW + n.x, static_cast<size_t>(n.w));
}

void notearea(int x, int y, int w, int h) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    screennote &n = screennotes[static_cast<size_t>(layer.work)];
    n.x = std::clamp(x, 0, SCREENW);
    n.y = std::clamp(y, 0, SCREENH);
    n.w = std::clamp(w, 0, std::min(SCREENW - n.x, NOTEW));
    n.h = std::clamp(h, 0, std::min(SCREENH - n.y, NOTEH));
    n.kept = false;
    copyrect(n, layer.pages[static_cast<size_t>(layer.work)].data(), n.under);
}

void notedrawn() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    screennote &n = screennotes[static_cast<size_t>(layer.work)];
    copyrect(n, layer.pages[static_cast<size_t>(layer.work)].data(), n.drawn);
    n.kept = true;
}

void leaveoutnote(int page, uint8_t *pixels) {
    const screennote &n = screennotes[static_cast<size_t>(page)];
    if (!n.kept) return;
    std::array<uint8_t, NOTEBYTES> now{};
    copyrect(n, pixels, now);
    if (std::memcmp(now.data(), n.drawn.data(), static_cast<size_t>(n.w) * n.h) != 0) return;   // drawn over since
    for (int r = 0; r < n.h; ++r) std::memcpy(pixels + (n.y + r) * SCREENW + n.x, &n.under[static_cast<size_t>(r) * n.w], static_cast<size_t>(n.w));
}

}  // namespace vk
