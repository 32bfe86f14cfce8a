// The text field reader: every text data file as a stream of comma- or line-separated fields.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "frame.h"
#include "gfx.h"

namespace vk {

// ---------------------------------------------------------------- the buffer

static void markstops(reader &r);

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
    markstops(r);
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
    markstops(r);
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
    r.stops.reset(new uint64_t[capacity / 64 + 1]());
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
    markstops(r);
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

// Whether the byte is one of those skipped before a field: a space, a tab, a CR or an LF.
static inline bool isblank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

// The first index in [from, to) whose byte is one of the characters C..., or `to`; sixteen
// bytes at a time where the machine can.
template <char... C>
static size_t findstop(const char *b, size_t from, size_t to) {
    size_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= to; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(C)))), ...);
        if (int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < to; ++i)
        if (((b[i] == C) || ...)) return i;
    return to;
}

// Marks the commas, CRs, LFs and double quotes of the held bytes, 64 to a word, so that the
// end of a text field is found with a bit scan instead of a look at every byte.
#if defined(__x86_64__)
__attribute__((target("avx2"))) static void markstopsavx2(const char *b, size_t words, uint64_t *out) {
    const __m256i comma = _mm256_set1_epi8(','), lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'),
                  quote = _mm256_set1_epi8('"');
    for (size_t w = 0; w < words; ++w) {
        uint64_t m = 0;
        for (int half = 0; half < 2; ++half) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + w * 64 + half * 32));
            __m256i hit = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, comma), _mm256_cmpeq_epi8(v, lf)),
                                          _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, quote)));
            m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit))) << (half * 32);
        }
        out[w] = m;
    }
}
static bool haveavx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
static const bool HAVEAVX2 = haveavx2();
#endif

static void markstops(reader &r) {
    const char *b = r.buffer.get();
    size_t whole = r.len / 64;
    size_t w = 0;
#if defined(__x86_64__)
    if (HAVEAVX2) {
        markstopsavx2(b, whole, r.stops.get());
        w = whole;
    }
#endif
    for (; w <= whole; ++w) {
        uint64_t m = 0;
        size_t n = std::min<size_t>(64, r.len - w * 64);
        for (size_t i = 0; i < n; ++i) {
            char c = b[w * 64 + i];
            if (c == ',' || c == '\n' || c == '\r' || c == '"') m |= uint64_t{1} << i;
        }
        r.stops[w] = m;
    }
}

// The first marked byte at or after i in the held bytes, or the number held.
static inline size_t nextstop(const reader &r, size_t i) {
    if (i >= r.len) return r.len;
    size_t w = i / 64;
    uint64_t m = r.stops[w] >> (i % 64);
    if (m) return std::min(r.len, i + static_cast<size_t>(__builtin_ctzll(m)));
    size_t words = (r.len + 63) / 64;
    for (++w; w < words; ++w)
        if (r.stops[w]) return std::min(r.len, w * 64 + static_cast<size_t>(__builtin_ctzll(r.stops[w])));
    return r.len;
}

// The common text fields, read without a copy: an unquoted field that ends at its separator,
// and a quoted text whose closing quote comes before the limit. Every other case is left to the
// general reading; on success the field is in `out` and the read position after it.
static bool quicktext(reader &r, std::string_view &out) {
    const char *b = r.buffer.get();
    size_t start = r.pos, limit = TEXTFIELDMAX;
    if (b[start] == '"') {
        size_t s = start + 1;
        while (s < r.len && (b[s] == ' ' || b[s] == '\t')) ++s;   // blanks after the opening quote
        size_t q = nextstop(r, s);
        while (q < r.len && b[q] == ',') q = nextstop(r, q + 1);     // commas are text inside quotes
        if (q >= r.len || b[q] != '"' || q - s >= limit) return false;
        size_t d = nextstop(r, q + 1);                              // dropped after the closing quote
        while (d < r.len && b[d] == '"') d = nextstop(r, d + 1);
        if (d == r.len && !r.ended) return false;
        r.pos = d < r.len ? d + 1 : d;
        out = std::string_view(b + s, q - s);
        return true;
    }
    size_t p = nextstop(r, start);
    if (p - start >= limit) {   // the limit ends the field; nothing more is consumed
        r.pos = start + limit;
    } else if (p + 1 < r.len) {
        char c = b[p];
        if (c == '"') return false;
        // A comma, an LF, or a CR with the LF that follows it.
        r.pos = p + 1 + static_cast<size_t>((c == '\r') & (b[p + 1] == '\n'));
    } else if (p == r.len) {   // no separator held: the end of the file ends the field
        if (!r.ended) return false;
        r.pos = p;
    } else {   // the separator is the last byte held
        if (b[p] == '"' || (b[p] == '\r' && !r.ended)) return false;
        r.pos = p + 1;
    }
    out = std::string_view(b + start, std::min(p - start, limit));
    return true;
}

// The common fields, read without a copy: an unquoted field that ends at its separator, and in a
// text field a quoted text whose closing quote comes before the limit. Every other case (a quote
// inside, quotes in a number, a line end at the buffer's edge) is left to the general reading.
// On success the field is in `out` and the read position after it.
static bool quickfield(reader &r, size_t limit, bool number, std::string_view &out) {
    const char *b = r.buffer.get();
    size_t start = r.pos, end = std::min(r.len, start + limit);
    bool fileend = r.ended && end == r.len;   // the held bytes are the rest of the file
    if (b[start] == '"') {
        if (number) return false;
        size_t s = start + 1;
        while (s < r.len && (b[s] == ' ' || b[s] == '\t')) ++s;   // blanks after the opening quote
        size_t q = findstop<'"', '\n', '\r'>(b, s, std::min(r.len, s + limit));
        if (q >= r.len || b[q] != '"' || q - s >= limit) return false;
        size_t d = findstop<',', '\n', '\r'>(b, q + 1, r.len);   // dropped after the closing quote
        if (d == r.len && !r.ended) return false;
        r.pos = d < r.len ? d + 1 : d;
        out = std::string_view(b + s, q - s);
        return true;
    }
    size_t p = number ? findstop<',', '\n', '\r', '"', ' ', '\t'>(b, start, end) : findstop<',', '\n', '\r', '"'>(b, start, end);
    if (p < end && p + 1 < r.len) {   // the usual case: a separator with a byte after it
        char c = b[p];
        if (c == '"') return false;
        // A comma, an LF, the blank that ends a number, or a CR with the LF that follows it.
        r.pos = p + 1 + static_cast<size_t>((c == '\r') & (b[p + 1] == '\n'));
    } else if (p == end) {   // no separator: the limit, or the end of the file, ends the field
        if (p - start < limit && !fileend) return false;
        r.pos = p;
    } else {   // the separator is the last byte held
        if (b[p] == '"' || (b[p] == '\r' && !r.ended)) return false;
        r.pos = p + 1;
    }
    out = std::string_view(b + start, p - start);
    return true;
}

// One field of at most `limit` characters, by the rules shared by text and number fields.
static std::string_view readfield(reader &r, size_t limit, bool number) {
    if (r.pos == r.len || isblank(r.buffer[r.pos]))
        if (!r.open || !skipblanks(r)) return {};
    if (r.len - r.pos < limit + 2) holdahead(r, limit + 2);   // a whole field and its line end, mostly, lie in the buffer
    std::string_view quick;
    if (number ? quickfield(r, limit, number, quick) : quicktext(r, quick)) return quick;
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
