// The text field reader: every text data file as a stream of comma- or line-separated fields.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

#include "frame.h"
#include "gfx.h"

namespace vk {

// ---------------------------------------------------------------- the buffer

// Takes the next chunk of the file into the buffer once every byte held has been read; false
// when the file has nothing more.
static bool refill(reader &r) {
    if (r.pos < r.len) return true;
    if (!r.file || r.ended) return false;
    r.base += static_cast<long long>(r.len);
    r.pos = r.len = 0;
    r.len = std::fread(r.buffer.get(), 1, r.capacity, r.file);
    if (r.len < r.capacity) {
        r.ended = true;
        if (std::ferror(r.file)) r.failed = true;
    }
    return r.len > 0;
}

// Makes at least `need` bytes from the read position lie in the buffer, as far as the file has
// them, by moving the unread rest to the front and reading on behind it.
static void holdahead(reader &r, size_t need) {
    if (r.len - r.pos >= need || !r.file || r.ended) return;
    std::memmove(r.buffer.get(), r.buffer.get() + r.pos, r.len - r.pos);
    r.base += static_cast<long long>(r.pos);
    r.len -= r.pos;
    r.pos = 0;
    while (!r.ended && r.len < r.capacity) {
        size_t got = std::fread(r.buffer.get() + r.len, 1, r.capacity - r.len, r.file);
        r.len += got;
        if (got == 0) {
            r.ended = true;
            if (std::ferror(r.file)) r.failed = true;
        }
    }
}

// The next byte, or EOF; nothing is consumed.
static inline int peekbyte(reader &r) {
    if (r.pos == r.len && !refill(r)) return EOF;
    return static_cast<unsigned char>(r.buffer[r.pos]);
}

// ---------------------------------------------------------------- opening and closing

static reader emptyreader(size_t capacity) {
    reader r;
    r.capacity = capacity;
    r.buffer.reset(new char[capacity > 0 ? capacity : 1]);
    return r;
}

reader openread(const std::string &path) {
    reader r;
    FILE *f = std::fopen(hostpath(path).c_str(), "rb");
    if (!f) return r;
    std::setvbuf(f, nullptr, _IONBF, 0);   // the reader's own buffer is the only one
    r = emptyreader(READCHUNK);
    r.file = f;
    r.open = true;
    return r;
}

reader openreadtext(const std::string &text) {
    reader r = emptyreader(text.size());
    std::memcpy(r.buffer.get(), text.data(), text.size());
    r.len = text.size();
    r.open = true;
    r.ended = true;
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

// ---------------------------------------------------------------- fields

// What stops a run of collected characters, by reading mode: bit 0 a number field, bit 1 quoting
// on, bit 2 nothing collected yet (blanks are then dropped).
using stopset = std::array<bool, 256>;
static std::array<stopset, 8> makestops() {
    std::array<stopset, 8> t{};
    for (int mode = 0; mode < 8; ++mode) {
        bool number = mode & 1, quoted = mode & 2, empty = mode & 4;
        stopset &s = t[mode];
        s['\n'] = s['\r'] = s['"'] = true;
        if (!quoted) s[','] = true;
        if (empty || (number && !quoted)) s[' '] = s['\t'] = true;
    }
    return t;
}
static const std::array<stopset, 8> STOPS = makestops();

// Skips spaces, tabs and line ends before a field; false at the end of the file.
static bool skipblanks(reader &r) {
    for (;;) {
        while (r.pos < r.len) {
            char c = r.buffer[r.pos];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
            ++r.pos;
        }
        if (!refill(r)) return false;
    }
}

// After a closing quote in a text field: drops everything up to and including the next comma or
// line end. A CR reached this way leaves a following LF for the next read to skip.
static void dropafterquote(reader &r) {
    while (peekbyte(r) != EOF) {
        char c = r.buffer[r.pos++];
        if (c == ',' || c == '\n' || c == '\r') return;
    }
}

// A field being collected: a run of the buffer while nothing has been left out of it, else the
// reader's scratch text.
struct collecting {
    reader &r;
    size_t start;          // buffer index of the run
    size_t count = 0;      // characters collected
    bool inplace = true;   // the field is buffer[start .. start + count)

    // Copies the run out before the buffer moves or a character is left out of the middle.
    void detach() {
        if (!inplace) return;
        r.scratch.assign(r.buffer.get() + start, count);
        inplace = false;
    }
    void add(size_t from, size_t n) {
        if (inplace && from == start + count) {
            count += n;
            return;
        }
        detach();
        r.scratch.append(r.buffer.get() + from, n);
        count += n;
    }
    std::string_view text() const {
        return inplace ? std::string_view(r.buffer.get() + start, count) : std::string_view(r.scratch);
    }
};

// One field of at most `limit` characters, by the rules shared by text and number fields.
static std::string_view readfield(reader &r, size_t limit, bool number) {
    if (!r.open || !skipblanks(r)) return {};
    holdahead(r, limit + 2);   // a whole field and its line end, mostly, lie in the buffer
    r.quoted = false;
    collecting f{r, r.pos};
    r.scratch.clear();
    while (f.count < limit) {
        // The run of characters that are simply collected.
        const stopset &stop = STOPS[(number ? 1 : 0) | (r.quoted ? 2 : 0) | (f.count == 0 ? 4 : 0)];
        size_t from = r.pos, end = std::min(r.len, r.pos + (limit - f.count));
        const unsigned char *b = reinterpret_cast<const unsigned char *>(r.buffer.get());
        size_t p = from;
        while (p < end && !stop[b[p]]) ++p;
        if (p > from) {
            f.add(from, p - from);
            r.pos = p;
            continue;
        }
        if (r.pos == r.len) {   // the buffer is read out: on with the file, if it has more
            f.detach();
            if (!refill(r)) break;
            continue;
        }
        // The character that stopped the run.
        char c = r.buffer[r.pos++];
        if (c == '\n') break;
        if (c == '\r') {
            if (r.pos == r.len) f.detach();
            if (peekbyte(r) == '\n') ++r.pos;
            break;
        }
        if (c == '"') {
            f.detach();
            if (r.quoted && !number) {
                dropafterquote(r);
                break;
            }
            r.quoted = !r.quoted;
            continue;
        }
        if (c == ',') break;                   // only stops the run when quoting is off
        if (f.count == 0) {                    // a blank before the first character is dropped
            if (f.inplace) f.start = r.pos;
            continue;
        }
        break;                                 // a blank ends a number
    }
    r.quoted = false;
    return f.text();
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
