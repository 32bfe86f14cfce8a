// The 5x5 font: read from its text source, written as FONT.DAT, and drawn into pictures.
#include <fstream>

#include "art.h"

namespace art {

std::array<std::array<std::string, 5>, 256> glyphs;

// The character code a glyph header "[c]" names: c is a character of ASCII, or one of Latin-1
// (U+00A0 to U+00FF) in UTF-8, whose code is its glyph's.
static int glyphcode(const std::string &head) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(head[i]); };
    if (head.size() == 3 && head[0] == '[' && head[2] == ']' && byte(1) < 0x80) return byte(1);
    if (head.size() == 4 && head[0] == '[' && head[3] == ']' && (byte(1) == 0xC2 || byte(1) == 0xC3) && (byte(2) & 0xC0) == 0x80) {
        int code = ((byte(1) & 0x1F) << 6) | (byte(2) & 0x3F);
        if (code >= 0xA0) return code;
    }
    fail("bad glyph header: " + head);
}

// Reads font5x5.txt: "[c]" headers each followed by five rows of "#" and ".".
void loadglyphs() {
    for (auto &g : glyphs) g.fill(".....");
    std::ifstream in(srcdir + "/font5x5.txt");
    if (!in) fail("cannot read font5x5.txt");
    for (std::string head; std::getline(in, head);) {
        if (!head.empty() && head.back() == '\r') head.pop_back();
        if (head.empty() || head[0] == '#') continue;
        auto &g = glyphs[static_cast<size_t>(glyphcode(head))];
        for (auto &row : g) {
            if (!std::getline(in, row)) fail("glyph cut short: " + head);
            if (!row.empty() && row.back() == '\r') row.pop_back();
            if (row.size() != 5 || row.find_first_not_of("#.") != std::string::npos) fail("bad glyph row in " + head);
        }
    }
}

// Writes FONT.DAT: 256 lines of 25 "0"/"1", one per character code, CR LF line ends.
void makefont() {
    std::ofstream out(outdir + "/FONT.DAT", std::ios::binary);
    for (const auto &g : glyphs) {
        std::string bits;
        for (const auto &row : g)
            for (char ch : row) bits += ch == '#' ? '1' : '0';
        out << bits << "\r\n";
    }
    if (!out) fail("cannot write FONT.DAT");
}

// Draws a text with the 5x5 font, 6 pixels to a character, each pixel a scale-by-scale block.
void drawword(canvas &c, int x, int y, const std::string &text, int colour, int scale) {
    for (size_t k = 0; k < text.size(); k++) {
        const auto &g = glyphs[static_cast<unsigned char>(text[k])];
        for (int r = 0; r < 5; r++)
            for (int q = 0; q < 5; q++)
                if (g[r][q] == '#') fillrect(c, x + int(k) * 6 * scale + q * scale, y + r * scale, scale, scale, colour);
    }
}

// The width in pixels of a text drawn by drawword, without the trailing gap.
int wordwidth(const std::string &text, int scale) { return text.empty() ? 0 : (int(text.size()) * 6 - 1) * scale; }

}  // namespace art
