// The text field reader: every text data file as a stream of comma- or line-separated fields.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "frame.h"
#include "gfx.h"

namespace vk {

// ---------------------------------------------------------------- the buffer

// Takes the next chunk of the file once every byte held has been read; false when the file has
// nothing more.
static bool refill(reader &r) {
    if (!r.file || r.ended) return false;
    r.base += static_cast<long long>(r.len);
    r.pos = 0;
    r.len = std::fread(r.buffer.get(), 1, r.capacity, r.file);
    if (r.len < r.capacity) {
        r.ended = true;
        if (std::ferror(r.file)) r.failed = true;
    }
    return r.len > 0;
}

// The next byte, or EOF; nothing is consumed.
static inline int peekbyte(reader &r) {
    if (r.pos == r.len && !refill(r)) return EOF;
    return static_cast<unsigned char>(r.buffer[r.pos]);
}

// ---------------------------------------------------------------- opening and closing

// A reader with a buffer of that size and room for the longest field.
static reader emptyreader(size_t capacity) {
    reader r;
    r.open = true;
    r.capacity = capacity;
    r.buffer.reset(new char[capacity]);
    r.field.resize(TEXTFIELDMAX);
    return r;
}

reader openread(const std::string &path) {
    FILE *f = std::fopen(hostpath(path).c_str(), "rb");
    if (!f) return reader{};
    std::setvbuf(f, nullptr, _IONBF, 0);   // the reader's own buffer is the only one
    reader r = emptyreader(READCHUNK);
    r.file = f;
    return r;
}

reader openreadtext(const std::string &text) {
    reader r = emptyreader(text.size());
    r.ended = true;
    r.len = text.copy(r.buffer.get(), text.size());
    return r;
}

void closeread(reader &r) {
    if (r.file) std::fclose(r.file);
    r = reader{};
}

bool readfailed(reader &r) {
    if (!r.open) return true;
    peekbyte(r);
    return r.failed;
}

bool atend(reader &r) { return peekbyte(r) == EOF; }

long long readoffset(const reader &r) { return r.base + static_cast<long long>(r.pos); }

bool seekread(reader &r, long long offset) {
    if (!r.open || offset < 0) return false;
    if (offset >= r.base && offset <= r.base + static_cast<long long>(r.len)) {
        r.pos = static_cast<size_t>(offset - r.base);
        return true;
    }
    if (!r.file || std::fseek(r.file, offset, SEEK_SET) != 0) return false;
    r.base = offset;
    r.pos = r.len = 0;
    r.ended = false;
    return true;
}

// ---------------------------------------------------------------- the field rules

static inline bool isblank(int c) { return c == ' ' || c == '\t'; }
static inline bool islineend(int c) { return c == '\r' || c == '\n'; }

// Whether the byte is one that no rule looks at: it is collected as it is, wherever it stands.
static inline bool isplain(char c) { return !isblank(c) && !islineend(c) && c != ',' && c != '"'; }

// Skips the spaces, tabs and line ends before a field.
static void skipblanks(reader &r) {
    do {
        size_t p = r.pos;
        while (p < r.len && (isblank(r.buffer[p]) || islineend(r.buffer[p]))) ++p;
        r.pos = p;
    } while (r.pos == r.len && refill(r));
}

// After the quote that ends a text field: drops everything up to and including the next comma
// or line end. A CR reached this way leaves a following LF for the next read to skip.
static void droptoseparator(reader &r) {
    for (int c = peekbyte(r); c != EOF; c = peekbyte(r)) {
        ++r.pos;
        if (c == ',' || islineend(c)) return;
    }
}

// Reads one field of at most `limit` characters into r.field: text fields and number fields
// share every rule but two (a blank ends a number, a closing quote ends a text).
static std::string_view readfield(reader &r, size_t limit, bool number) {
    skipblanks(r);
    char *field = r.field.data();
    size_t n = 0;
    bool quoted = false;
    while (n < limit) {
        if (r.pos == r.len && !refill(r)) break;
        // A run of plain bytes is collected at once.
        const char *b = r.buffer.get();
        size_t p = r.pos, end = std::min(r.len, p + (limit - n));
        while (p < end && isplain(b[p])) field[n++] = b[p++];
        r.pos = p;
        if (p == end) continue;
        char c = b[r.pos++];
        if (c == '\n') break;
        if (c == '\r') {   // a CR, or a CR and its LF, ends the field
            if (peekbyte(r) == '\n') ++r.pos;
            break;
        }
        if (c == '"') {
            if (quoted && !number) {
                droptoseparator(r);
                break;
            }
            quoted = !quoted;
            continue;
        }
        if (c == ',' && !quoted) break;
        if (isblank(c)) {
            if (n == 0) continue;   // blanks before the first character are dropped
            if (number && !quoted) break;
        }
        field[n++] = c;
    }
    return std::string_view(field, n);
}

std::string_view readtextview(reader &r) { return readfield(r, TEXTFIELDMAX, false); }

std::string readtext(reader &r) { return std::string(readfield(r, TEXTFIELDMAX, false)); }

// Decimal with an optional sign; stops at the first other character. Values beyond 32 bits are
// clamped to the int32 range.
int32_t readnumber(reader &r) {
    std::string_view s = readfield(r, NUMBERFIELDMAX, true);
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

long long fieldoffset(reader &r) {
    if (r.open) skipblanks(r);
    return readoffset(r);
}

}  // namespace vk
