// The 5x5 bitmap font: reading FONT.DAT and drawing text with it.
#include <fstream>

#include "gfx.h"

namespace vk {

std::array<std::string, NUMGLYPHS> fontglyphs;

void loadfont() {
    fontglyphs.fill(std::string());
    std::ifstream in("FONT.DAT", std::ios::binary);
    if (!in) return;
    std::string line;
    for (int code = 0; code < NUMGLYPHS && std::getline(in, line); ++code) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        fontglyphs[code] = line;
    }
}

void drawtext(int x, int y, const std::string &text, int colour) {
    for (size_t k = 0; k < text.size(); ++k) {
        const std::string &g = fontglyphs[static_cast<unsigned char>(text[k])];
        int o = 6 * static_cast<int>(k);
        for (int row = 0; row < 5; ++row)
            for (int col = 1; col <= 5; ++col) {
                size_t pos = 5 * row + col;   // counted from 1
                if (pos <= g.size() && g[pos - 1] == '1') setpixel(x + o + col, y + row, colour);
            }
    }
}

}  // namespace vk
