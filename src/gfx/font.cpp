// The 5x5 bitmap font: reading FONT.DAT and drawing text with it.
#include <fstream>

#include "platform.h"

namespace vk {

std::array<std::string, NUMGLYPHS> fontglyphs;
std::array<glyphbits, NUMGLYPHS> glyphmasks;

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

// The glyph of a character code as row bit masks, made again whenever its text in fontglyphs changed.
static const glyphbits &bitsof(unsigned char code) {
    glyphbits &g = glyphmasks[code];
    const std::string &text = fontglyphs[code];
    if (g.made && g.from == text) return g;
    g.from = text;
    g.made = true;
    for (int row = 0; row < 5; ++row) {
        g.rows[row] = 0;
        for (int col = 1; col <= 5; ++col) {
            size_t pos = 5 * row + col;   // counted from 1
            if (pos <= text.size() && text[pos - 1] == '1') g.rows[row] |= static_cast<uint8_t>(1 << (col - 1));
        }
    }
    return g;
}

// Inks the text's pixels in one colour, the lock taken once for the whole text. Each character
// (a UTF-8 sequence, or a byte that forms none) is one glyph, 6 pixels on from the one before.
void drawtext(int x, int y, const std::string &text, int colour) {
    std::lock_guard<std::recursive_mutex> lk(layerlock);
    uint8_t *page = layer.pages[layer.work].data();
    bool inked = false;
    long long k = 0;
    for (size_t i = 0; i < text.size(); ++k) {
        textchar c = charat(text, i);
        i += static_cast<size_t>(c.size);
        const glyphbits &g = bitsof(static_cast<unsigned char>(glyphof(c)));
        long long left = static_cast<long long>(x) + 6 * k;
        for (int row = 0; row < 5; ++row) {
            long long py = static_cast<long long>(y) + row;
            if (g.rows[row] == 0 || py < 0 || py >= SCREENH) continue;
            for (int col = 1; col <= 5; ++col) {
                long long px = left + col;
                if (!(g.rows[row] & (1 << (col - 1))) || px < 0 || px >= SCREENW) continue;
                page[py * SCREENW + px] = static_cast<uint8_t>(colour);
                inked = true;
            }
        }
    }
    if (inked) touchedwork();
}

void resetfont() {
    fontglyphs.fill(std::string());
    glyphmasks.fill(glyphbits{});
}

}  // namespace vk
