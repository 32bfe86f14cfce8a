// vokulo-check: the characters of the game's texts that its font cannot draw.
#include <fstream>

#include "check.h"
#include "gfx.h"

namespace vkcheck {

// Reads which glyphs of FONT.DAT ink a pixel: a line's first 25 positions, "1" inked, as the
// engine reads them.
void readfont(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    state.fontread = true;
    std::string line;
    bool any = false;
    for (int code = 0; code < vk::NUMGLYPHS && std::getline(in, line); ++code) {
        bool inked = line.substr(0, 25).find('1') != std::string::npos;
        state.glyphinked[static_cast<size_t>(code)] = inked;
        any = any || inked;
    }
    if (!any) {
        warning(path, 1, "the font has no glyph that inks a pixel: every text is invisible");
        state.fontread = false;   // one finding for them all
    }
}

// A character as a finding shows it: itself and its code point, or a byte that is no UTF-8.
static std::string named(const std::string &text, size_t at, const vk::textchar &c) {
    char code[16];
    if (!c.utf8 && c.code >= 0x80) {
        std::snprintf(code, sizeof code, "byte 0x%02X", c.code);
        return std::string(code) + " (no UTF-8)";
    }
    std::snprintf(code, sizeof code, "U+%04X", c.code);
    std::string shown = c.code < 0x20 ? "" : "\"" + text.substr(at, static_cast<size_t>(c.size)) + "\" ";
    return shown + "(" + code + ")";
}

void checkglyphs(const std::string &path, int line, const std::string &what, const std::string &text) {
    if (!state.fontread) return;
    std::vector<std::string> blank, questioned;
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(vk::charat(text, i).size)) {
        vk::textchar c = vk::charat(text, i);
        int glyph = vk::glyphof(c);
        std::string name = named(text, i, c);
        std::vector<std::string> &list = c.utf8 && glyph == '?' ? questioned : blank;
        bool drawn = glyph == ' ' || glyph == 0xA0 || state.glyphinked[static_cast<size_t>(glyph)];
        if (&list == &blank && drawn) continue;
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
    auto joined = [](const std::vector<std::string> &l) {
        std::string s;
        for (const std::string &n : l) s += (s.empty() ? "" : ", ") + n;
        return s;
    };
    if (!blank.empty())
        warning(path, line, what + ": the font has no glyph for " + joined(blank) + (blank.size() == 1 ? ": it is" : ": they are") + " drawn blank");
    if (!questioned.empty())
        warning(path, line, what + ": " + joined(questioned) + (questioned.size() == 1 ? " is" : " are") +
                                " not among the font's 256 glyphs (only U+00A0 to U+00FF are, besides ASCII): drawn as \"?\"");
}

}  // namespace vkcheck
