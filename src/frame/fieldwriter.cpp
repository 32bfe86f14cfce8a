// The field writer: texts and numbers written so that the field reader gives them back.
#include <algorithm>
#include <climits>

#include "frame.h"

namespace vk {

// The most negative number whose field fits the reader: a field of NUMBERFIELDMAX characters
// would leave its separator to be read as an empty field.
constexpr int32_t LOWESTNUMBERFIELD = -999999999;

std::string numberfield(int32_t n) { return std::to_string(std::max(n, LOWESTNUMBERFIELD)); }

// A text that the reader cannot give back in full is written as what it would read: no line ends
// or quotes (no field holds them), no leading blanks (they are dropped), at most TEXTFIELDMAX
// characters. A comma needs quotes; a quoted text of the full length leaves its closing quote
// out, since the reader stops at the length before it would see it. (Like every field of the full
// length, such a text is followed by an empty field: the reader leaves its separator.)
std::string textfield(const std::string &text) {
    std::string t;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != '"' && !(t.empty() && (c == ' ' || c == '\t'))) t += c;
    if (t.size() > static_cast<size_t>(TEXTFIELDMAX)) t.resize(TEXTFIELDMAX);
    if (t.find(',') == std::string::npos) return t;
    return '"' + t + (t.size() < static_cast<size_t>(TEXTFIELDMAX) ? "\"" : "");
}

}  // namespace vk
