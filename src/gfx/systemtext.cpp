// The screen's own 8x8 font drawn anywhere on the work page: text of the engine itself (the debug
// view), readable whatever font the game brings.
#include "platform.h"

namespace vk {

constexpr int SYSTEMGLYPHROWS = 8;        // rows of a glyph of the screen's font

// Inks the glyphs' columns 1 to 5, 6 pixels to a character: the screen font's letters set as
// closely as the game's own text.
void drawsystemtext(int x, int y, const std::string &text, int colour) {
    std::lock_guard<std::recursive_mutex> lk(layerlock);
    uint8_t *page = layer.pages[layer.work].data();
    for (size_t k = 0; k < text.size(); ++k) {
        const uint8_t *glyph = font8x8[static_cast<unsigned char>(text[k])];
        long long left = static_cast<long long>(x) + SYSTEMTEXTADVANCE * static_cast<long long>(k);
        for (int row = 0; row < SYSTEMGLYPHROWS; ++row) {
            long long py = static_cast<long long>(y) + row;
            if (py < 0 || py >= SCREENH) continue;
            for (int col = 1; col <= 5; ++col) {
                long long px = left + col - 1;
                if (!(glyph[row] & (0x80 >> col)) || px < 0 || px >= SCREENW) continue;
                page[py * SCREENW + px] = static_cast<uint8_t>(colour);
            }
        }
    }
    touchedwork();
}

}  // namespace vk
