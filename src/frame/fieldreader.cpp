// The text field reader: every text data file as a stream of comma- or line-separated fields.
#include <climits>
#include <cstdio>

#include "frame.h"
#include "gfx.h"

namespace vk {

reader openread(const std::string &path) {
    reader r;
    r.file = std::fopen(hostpath(path).c_str(), "rb");
    return r;
}

// After a closing quote in a text field: drops everything up to and including the next comma or
// line end. A CR reached this way leaves a following LF for the next read to skip.
static void dropafterquote(FILE *f) {
    int c;
    while ((c = std::getc(f)) != EOF)
        if (c == ',' || c == '\n' || c == '\r') return;
}

// One field of at most `limit` characters, by the rules shared by text and number fields.
static std::string readfield(reader &r, size_t limit, bool number) {
    if (!r.file) return "";
    FILE *f = r.file;
    int c;
    do c = std::getc(f);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    if (c == EOF) return "";
    std::ungetc(c, f);
    std::string out;
    r.quoted = false;
    while (out.size() < limit) {
        c = std::getc(f);
        if (c == EOF || c == '\n') break;
        if (c == '\r') {
            int d = std::getc(f);
            if (d != '\n' && d != EOF) std::ungetc(d, f);
            break;
        }
        if (c == '"') {
            if (r.quoted && !number) {
                dropafterquote(f);
                break;
            }
            r.quoted = !r.quoted;
            continue;
        }
        if (c == ',' && !r.quoted) break;
        if (c == ' ' || c == '\t') {
            if (out.empty()) continue;            // leading blanks are dropped
            if (number && !r.quoted) break;       // a blank ends a number
        }
        out += static_cast<char>(c);
    }
    r.quoted = false;
    return out;
}

std::string readtext(reader &r) { return readfield(r, TEXTFIELDMAX, false); }

// Decimal with an optional sign; stops at the first other character. Values beyond 32 bits are
// clamped to the int32 range.
int32_t readnumber(reader &r) {
    std::string s = readfield(r, NUMBERFIELDMAX, true);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

bool atend(reader &r) {
    if (!r.file) return true;
    int c = std::getc(r.file);
    if (c == EOF) return true;
    std::ungetc(c, r.file);
    return false;
}

void closeread(reader &r) {
    if (r.file) std::fclose(r.file);
    r.file = nullptr;
}

}  // namespace vk
