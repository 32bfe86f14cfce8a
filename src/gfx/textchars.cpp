// The characters of a text: UTF-8 where its bytes form it, every other byte a character of its own.
#include "gfx.h"

namespace vk {

constexpr int QUESTIONGLYPH = '?';       // drawn for a character the font's 256 glyphs do not hold

// Whether byte i of the text exists and continues a UTF-8 sequence.
static bool continues(const std::string &text, size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

// A well-formed UTF-8 sequence: no overlong forms, no surrogates, nothing past U+10FFFF.
textchar charat(const std::string &text, size_t i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    textchar own{b, 1, false};
    if (b < 0x80) return own;
    int size = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (size == 0) return own;
    uint32_t code = b & (0xFF >> (size + 1));
    for (int k = 1; k < size; ++k) {
        if (!continues(text, i + k)) return own;
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    bool shortest = (size == 2 && code >= 0x80) || (size == 3 && code >= 0x800) || (size == 4 && code >= 0x10000);
    if (!shortest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return own;
    return {code, size, true};
}

int glyphof(const textchar &c) {
    if (!c.utf8) return static_cast<int>(c.code);
    return c.code >= 0xA0 && c.code <= 0xFF ? static_cast<int>(c.code) : QUESTIONGLYPH;
}

size_t drawnlength(const std::string &text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(charat(text, i).size)) ++n;
    return n;
}

std::string wholeprefix(const std::string &text, size_t bytes) {
    size_t n = 0;
    while (n < text.size()) {
        size_t size = static_cast<size_t>(charat(text, n).size);
        if (n + size > bytes) break;
        n += size;
    }
    return text.substr(0, n);
}

std::string utf8of(uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

}  // namespace vk
