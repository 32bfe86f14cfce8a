// The text field reader: every text data file as a stream of comma- or line-separated fields.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "frame.h"
#include "gfx.h"

namespace vk {

bool widereading = true;
bool widelogic = true;
size_t scanchunk = SCANCHUNK;

// ---------------------------------------------------------------- the buffer

// Bytes after a buffer's end, kept zero, so that a compare of 16 bytes at any byte held stays
// inside the allocation (what it sees past the bytes held is masked out).
constexpr size_t BUFFERSLACK = 32;

// Room a buffer's block has beyond the buffer and its slack, to place the buffer in.
constexpr size_t PLACEROOM = 64;

// Puts the buffer where its first byte (file offset r.base) has the same place in a 64-byte line
// of memory as that offset has in the file, with the n bytes at `from` moved to its start. A read
// from the file then copies between like places, which some processors do many times quicker
// than between unlike ones (some copy about ten times slower when the destination lies 1 to 31
// bytes past the source's place in its 4 KB page).
static void placebuffer(reader &r, const char *from, size_t n) {
    char *block = r.buffer.get_deleter().block;
    size_t shift = (static_cast<size_t>(r.base) - reinterpret_cast<uintptr_t>(block)) & (PLACEROOM - 1);
    char *at = block + shift;
    if (n > 0) std::memmove(at, from, n);
    if (at == r.buffer.get()) return;
    r.buffer.release();
    r.buffer.reset(at);
    std::memset(at + r.capacity, 0, BUFFERSLACK);
}

// Takes the next chunk of the file into the buffer once every byte held has been read; false
// when the file has nothing more.
static bool refill(reader &r) {
    if (r.pos < r.len) return true;
    if (!r.file || r.ended) return false;
    r.base += static_cast<long long>(r.len);
    r.pos = r.len = 0;
    r.markedwords = 0;
    placebuffer(r, nullptr, 0);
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
    r.markedwords = 0;
    if (r.pos > 0 || r.len == 0) {   // the unread rest to the front (else nothing moves, nor the buffer)
        r.base += static_cast<long long>(r.pos);
        placebuffer(r, r.buffer.get() + r.pos, r.len - r.pos);
        r.len -= r.pos;
        r.pos = 0;
    }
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
    char *block = new char[capacity + BUFFERSLACK + PLACEROOM];
    r.buffer = std::unique_ptr<char[], bufferblock>(nullptr, bufferblock{block});
    placebuffer(r, nullptr, 0);   // places the buffer in its block and zeroes its slack
    r.stops.reset(new uint64_t[capacity / 64 + 1]);   // worked out before they are read (see markedwords)
    return r;
}

// Swaps the reader's buffer (with its stop marks) for the spare's, the unread bytes moved along;
// false, with nothing changed, when they do not fit.
static bool swapbuffers(reader &r, reader &spare) {
    size_t unread = r.len - r.pos;
    if (spare.capacity == 0 || unread > spare.capacity) return false;
    spare.base = r.base + static_cast<long long>(r.pos);
    placebuffer(spare, r.buffer.get() + r.pos, unread);
    std::swap(r.buffer, spare.buffer);
    std::swap(r.stops, spare.stops);
    std::swap(r.capacity, spare.capacity);
    r.base += static_cast<long long>(r.pos);
    r.len = unread;
    r.pos = 0;
    r.markedwords = 0;
    return true;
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
    r.markedwords = 0;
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
    for (; widereading && i + 16 <= to; i += 16) {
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
#endif

// Works out the words of stops from the first not yet done to word `upto` (and a few more).
static void markstops(reader &r, size_t upto) {
    const char *b = r.buffer.get();
    size_t words = (r.len + 63) / 64, whole = r.len / 64;
    size_t from = r.markedwords, to = std::min(words, std::max(upto + 1, from + 16));
    size_t w = from;
#if defined(__x86_64__)
    if (HAVEAVX2 && widereading && w < std::min(to, whole)) {
        markstopsavx2(b + w * 64, std::min(to, whole) - w, r.stops.get() + w);
        w = std::min(to, whole);
    }
#endif
    for (; w < to; ++w) {
        uint64_t m = 0;
        size_t n = std::min<size_t>(64, r.len - w * 64);
        for (size_t i = 0; i < n; ++i) {
            char c = b[w * 64 + i];
            if (c == ',' || c == '\n' || c == '\r' || c == '"') m |= uint64_t{1} << i;
        }
        r.stops[w] = m;
    }
    r.markedwords = to;
}

// Word w of the stops, worked out if it was not.
static inline uint64_t stopword(reader &r, size_t w) {
    if (w >= r.markedwords) markstops(r, w);
    return r.stops[w];
}

// The first marked byte at or after i in the held bytes, or the number held.
static inline size_t nextstop(reader &r, size_t i) {
    if (i >= r.len) return r.len;
    size_t w = i / 64;
    uint64_t m = stopword(r, w) >> (i % 64);
    if (m) return std::min(r.len, i + static_cast<size_t>(__builtin_ctzll(m)));
    size_t words = (r.len + 63) / 64;
    for (++w; w < words; ++w)
        if (uint64_t word = stopword(r, w)) return std::min(r.len, w * 64 + static_cast<size_t>(__builtin_ctzll(word)));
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

// ---------------------------------------------------------------- seeking a word

// Whether the word's letters stand at b[i..to), with at most one double quote between two of
// them (a field's collected text is a stretch of its line with quotes left out, and the closing
// quote of a text field ends it); `end` is where the letters end and `quote` whether one was there.
static inline bool spells(const char *b, size_t i, size_t to, std::string_view w, size_t &end, bool &quote) {
    quote = false;
    if (i + w.size() <= to && std::memcmp(b + i, w.data(), w.size()) == 0) {   // the usual case: no quote
        end = i + w.size();
        return true;
    }
    if (i + w.size() + 1 > to || std::memchr(b + i + 1, '"', w.size() - 1) == nullptr) return false;
    for (size_t j = 0; j < w.size(); ++j, ++i) {
        if (i < to && j > 0 && !quote && b[i] == '"') {
            quote = true;
            ++i;
        }
        if (i >= to || b[i] != w[j]) return false;
    }
    end = i;
    return true;
}

constexpr int MOSTWORDS = 4;   // words findfield looks for at once

// The words looked for, with what the quick compare of each needs: its letters padded to 16
// bytes, the bits of its letters and of those after its first.
struct wordlist {
    const std::string_view *w = nullptr;
    int n = 0;
    size_t longest = 0;
    uint32_t head[MOSTWORDS], headmask[MOSTWORDS];   // the first four letters, as a 4-byte load gives them
#if defined(__SSE2__)
    __m128i letters[MOSTWORDS];
    unsigned all[MOSTWORDS], inside[MOSTWORDS];
#endif
};

// The list of the n words; false when findfield takes no such words.
static bool makewordlist(const std::string_view *words, int n, wordlist &wl) {
    if (n < 1 || n > MOSTWORDS) return false;
    wl.w = words;
    wl.n = n;
    for (int k = 0; k < n; ++k) {
        if (words[k].size() < 2) return false;
        wl.longest = std::max(wl.longest, words[k].size());
        unsigned char four[4] = {}, mask[4] = {};
        for (size_t j = 0; j < 4 && j < words[k].size(); ++j) {
            four[j] = static_cast<unsigned char>(words[k][j]);
            mask[j] = 0xff;
        }
        std::memcpy(&wl.head[k], four, 4);
        std::memcpy(&wl.headmask[k], mask, 4);
#if defined(__SSE2__)
        char padded[16] = {};
        size_t len = std::min<size_t>(words[k].size(), 16);
        std::memcpy(padded, words[k].data(), len);
        wl.letters[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(padded));
        wl.all[k] = (1u << len) - 1;
        wl.inside[k] = wl.all[k] & ~1u;
#endif
    }
    return true;
}

// Whether word k's letters stand at b[c..to) as they are, no quote among them.
__attribute__((always_inline)) static inline bool plainlyat(const char *b, size_t c, size_t to, const wordlist &wl, int k) {
    std::string_view w = wl.w[k];
    if (c + w.size() > to) return false;
#if defined(__SSE2__)
    if (widereading && w.size() <= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + c));
        unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wl.letters[k])));
        return (same & wl.all[k]) == wl.all[k];
    }
#endif
    return std::memcmp(b + c, w.data(), w.size()) == 0;
}

// Whether a word may begin at b[i]: its first letter followed by its second letter or a double
// quote, where a field can begin: at `from` (the read position), after a byte that ends a field or
// is skipped before one (a comma, a line end, a blank, a quote; bytes up to ',' are taken for
// them), or so far into a line that the length limit may have ended a field just before.
static inline bool maybeword(const char *b, size_t i, size_t to, size_t from, size_t linestart,
                             const std::string_view *words, int n) {
    if (i + 1 >= to) return false;
    bool fieldstart = i == from || static_cast<unsigned char>(b[i - 1]) <= ',' || i - linestart >= TEXTFIELDMAX;
    if (!fieldstart) return false;
    for (int k = 0; k < n; ++k)
        if (b[i] == words[k][0] && (b[i + 1] == words[k][1] || b[i + 1] == '"')) return true;
    return false;
}

// Whether one of the words is spelt at b[c..to) (c is a byte held, so 16 bytes from it lie in the
// buffer and its slack).
__attribute__((always_inline)) static inline bool spelt(const char *b, size_t c, size_t to, const wordlist &wl) {
    for (int k = 0; k < wl.n; ++k) {
        std::string_view w = wl.w[k];
        if (c + 1 >= to || b[c] != w[0] || (b[c + 1] != w[1] && b[c + 1] != '"')) continue;
#if defined(__SSE2__)
        if (widereading && w.size() <= 16) {   // the letters as they are, or else a quote among them
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + c));
            unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wl.letters[k])));
            if ((same & wl.all[k]) == wl.all[k]) {
                if (c + w.size() <= to) return true;
                continue;
            }
            unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
            if (!(quotes & wl.inside[k])) continue;
        }
#endif
        size_t end = 0;
        bool quote = false;
        if (spells(b, c, to, w, end, quote)) return true;
    }
    return false;
}

#if defined(__x86_64__)
// The 32 bytes at p below ',' + 1 as signed bytes (from 0x80 on among them): all ones there.
// Written out so that it stays one compare (the compiler's own form takes two); `limit` is
// commalimit(), made once by the caller (made here, the compiler makes it anew for every compare).
__attribute__((target("avx2"))) static inline __m256i belowcomma(const char *p, __m256i limit) {
    __m256i below;
    asm("vpcmpgtb %2, %1, %0" : "=x"(below) : "x"(limit), "m"(*reinterpret_cast<const __m256i *>(p)));
    return below;
}
// belowcomma of 32 bytes held in a register.
__attribute__((target("avx2"))) static inline __m256i belowcommain(__m256i v, __m256i limit) {
    __m256i below;
    asm("vpcmpgtb %2, %1, %0" : "=x"(below) : "x"(limit), "x"(v));
    return below;
}
// ',' + 1 in every byte, the limit belowcomma compares with, hidden from the compiler so that it
// keeps it in a register instead of making it again.
__attribute__((target("avx2"))) static inline __m256i commalimit() {
    __m256i limit = _mm256_set1_epi8(',' + 1);
    asm("" : "+x"(limit));
    return limit;
}

// The three-input logic of a, b and c by the truth table `TABLE`, in one instruction
// (vpternlogd, which processors with AVX-512VL have).
template <int TABLE>
__attribute__((target("avx2"))) static inline __m256i logic3(__m256i a, __m256i b, __m256i c) {
    asm("vpternlogd %3, %2, %1, %0" : "+x"(a) : "x"(b), "x"(c), "i"(TABLE));
    return a;
}
constexpr int AANDBORC = 0xe0;   // a & (b | c)
constexpr int AORBANDC = 0xa8;   // (a | b) & c

// The places among 32 bytes where a word may begin: first letter, then second letter or quote,
// after a byte up to ',' (or anywhere, with `anywhere`). Bytes from 0x80 on are taken for ones a
// field may begin after too: more places to look at, never fewer. With `LOGIC3` the masks are
// put together by three-input logic, in fewer instructions. With `TABLE`, first[0] and second[0]
// are the words' letters by the low four bits of their first letters (see lettertables), looked
// up for every byte at once: one lookup and one compare for each letter, whatever N is.
template <int N, bool LOGIC3, bool TABLE = false>
__attribute__((target("avx2"))) static inline unsigned placesat32(const char *p, const __m256i *first, const __m256i *second,
                                                                  bool anywhere, __m256i limit) {
    const __m256i quote = _mm256_set1_epi8('"');
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
    __m256i quoted = _mm256_cmpeq_epi8(next, quote);
    if (TABLE) {
        __m256i lead = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(first[0], v), v);
        __m256i then = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(second[0], v), next);
        __m256i hit = LOGIC3 ? logic3<AANDBORC>(lead, then, quoted) : _mm256_and_si256(lead, _mm256_or_si256(then, quoted));
        if (!anywhere) hit = _mm256_and_si256(hit, belowcomma(p - 1, limit));
        return static_cast<unsigned>(_mm256_movemask_epi8(hit));
    }
    __m256i hit[N];   // word k may begin there
    for (int k = 0; k < N; ++k) {
        __m256i a = _mm256_cmpeq_epi8(v, first[k]), b = _mm256_cmpeq_epi8(next, second[k]);
        hit[k] = LOGIC3 ? logic3<AANDBORC>(a, b, quoted) : _mm256_and_si256(a, _mm256_or_si256(b, quoted));
    }
    __m256i some = hit[0];   // one of the words but the last may begin there
    for (int k = 1; k + 1 < N; ++k) some = _mm256_or_si256(some, hit[k]);
    __m256i any;
    if (N == 1)
        any = anywhere ? hit[0] : _mm256_and_si256(hit[0], belowcomma(p - 1, limit));
    else if (anywhere)
        any = _mm256_or_si256(some, hit[N - 1]);
    else if (LOGIC3)
        any = logic3<AORBANDC>(some, hit[N - 1], belowcomma(p - 1, limit));
    else
        any = _mm256_and_si256(_mm256_or_si256(some, hit[N - 1]), belowcomma(p - 1, limit));
    return static_cast<unsigned>(_mm256_movemask_epi8(any));
}

// placesat32, and whether a line ends among the 32 bytes.
struct candidates32 {
    unsigned mask;
    bool lineend;
};
template <int N>
__attribute__((target("avx2"))) static inline candidates32 lookat32(const char *p, const __m256i *first, const __m256i *second,
                                                                    bool anywhere, __m256i limit) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')));
    return {placesat32<N, false>(p, first, second, anywhere, limit), !_mm256_testz_si256(ends, ends)};
}

// firstspelt 32 bytes at a time from i on (i > 0, a place where a field may begin) for N words;
// SIZE_MAX with i moved on when the rest is left for the byte-by-byte look, and `linestart` then
// no later than the start of i's line.
template <int N>
__attribute__((target("avx2"))) static size_t firstspeltavx2(const char *b, size_t &i, size_t to, size_t &linestart,
                                                               const wordlist &wl) {
    __m256i first[N], second[N];
    for (int k = 0; k < N; ++k) {
        first[k] = _mm256_set1_epi8(wl.w[k][0]);
        second[k] = _mm256_set1_epi8(wl.w[k][1]);
    }
    const __m256i limit = commalimit();
    // sinceend: no less than the bytes from the start of the line to i. A line long enough for
    // the length limit to end a field inside it lets a field begin after any byte: such a stretch
    // is looked at without the test of the byte before.
    size_t sinceend = i - linestart;
    // The read position itself may begin a field, whatever stands before it.
    uint64_t atread = 0;
    for (int k = 0; k < N; ++k)
        if (i + 1 < to && b[i] == wl.w[k][0] && (b[i + 1] == wl.w[k][1] || b[i + 1] == '"')) atread = 1;
    for (; i + 65 <= to; i += 64) {
        bool anywhere = sinceend + 64 > TEXTFIELDMAX;
        candidates32 low = lookat32<N>(b + i, first, second, anywhere, limit);
        candidates32 high = lookat32<N>(b + i + 32, first, second, anywhere, limit);
        uint64_t mask = (static_cast<uint64_t>(high.mask) << 32 | low.mask) | atread;
        atread = 0;
        for (; mask; mask &= mask - 1) {
            size_t c = i + static_cast<size_t>(__builtin_ctzll(mask));
            if (spelt(b, c, to, wl)) return c;
        }
        sinceend = low.lineend || high.lineend ? 64 : sinceend + 64;
    }
    if (atread && spelt(b, i, to, wl)) return i;
    linestart = i - std::min(i, sinceend);
    return SIZE_MAX;
}

// firstspeltavx2 for the number of words given.
static size_t firstspeltwide(const char *b, size_t &i, size_t to, size_t &linestart, const wordlist &wl) {
    switch (wl.n) {
        case 1: return firstspeltavx2<1>(b, i, to, linestart, wl);
        case 2: return firstspeltavx2<2>(b, i, to, linestart, wl);
        case 3: return firstspeltavx2<3>(b, i, to, linestart, wl);
        default: return firstspeltavx2<4>(b, i, to, linestart, wl);
    }
}
#endif

// The index of the word the field equals, or -1.
static int wordof(std::string_view field, const wordlist &wl) {
    for (int k = 0; k < wl.n; ++k)
        if (field == wl.w[k]) return k;
    return -1;
}

// Reads one field exactly; its word's index or -1, `start` where it began.
static int exactfield(reader &r, const wordlist &wl, long long &start) {
    start = fieldoffset(r);
    return wordof(readtextview(r), wl);
}

// Whether the word found at c of a line stands there as a whole field with only blanks or quote-
// free fields before it; if so it is read past and its index given, else -1.
static int wholeword(reader &r, size_t linestart, size_t c, const wordlist &wl, long long &start) {
    const char *b = r.buffer.get();
    bool blanks = true;
    for (size_t i = linestart; i < c; ++i) {
        if (b[i] == '"') return -1;
        if (b[i] != ' ' && b[i] != '\t') blanks = false;
    }
    if (!blanks && b[c - 1] != ',') return -1;
    for (int k = 0; k < wl.n; ++k) {
        if (!plainlyat(b, c, r.len, wl, k)) continue;
        size_t end = c + wl.w[k].size();
        if (end == r.len) {   // the file's end ends the field
            if (!r.ended) return -1;
            r.pos = end;
        } else if (b[end] == ',' || b[end] == '\n') {
            r.pos = end + 1;
        } else if (b[end] == '\r') {
            if (end + 1 == r.len && !r.ended) return -1;   // an LF may follow in the next chunk
            r.pos = end + 1 + static_cast<size_t>(end + 1 < r.len && b[end + 1] == '\n');
        } else {
            continue;
        }
        start = r.base + static_cast<long long>(c);
        return k;
    }
    return -1;
}

// The first place in [from, to) where one of the words is spelt where a field can begin, or
// `to`; `from` is where a field may begin.
static size_t firstspelt(const char *b, size_t from, size_t to, const wordlist &wl) {
    size_t linestart = from, i = from;
    auto look = [&](size_t until) {
        for (; i < until; ++i) {
            if (maybeword(b, i, to, from, linestart, wl.w, wl.n) && spelt(b, i, to, wl)) return true;
            if (b[i] == '\n' || b[i] == '\r') linestart = i + 1;
        }
        return false;
    };
    if (from == 0) {   // no byte before the buffer's first: looked at on its own
        if (look(std::min<size_t>(to, 1))) return i;
    }
#if defined(__x86_64__)
    if (HAVEAVX2 && widereading && i > 0) {
        size_t found = firstspeltwide(b, i, to, linestart, wl);
        if (found != SIZE_MAX) return found;
    }
#endif
    return look(to) ? i : to;
}

// findfield for a list of words made.
static int findnext(reader &r, const wordlist &wl, long long &start) {
    // The read position is always where a field may begin: at the file's start or just after a
    // field. A word is looked for where the buffer holds all of it, quote included.
    for (;;) {
        if (r.pos == r.len && atend(r)) return -1;
        if (!r.ended && r.len - r.pos <= wl.longest + 2) holdahead(r, r.capacity);
        const char *b = r.buffer.get();
        size_t safe = r.ended ? r.len : r.len - (wl.longest + 2);
        size_t c = firstspelt(b, r.pos, safe, wl);
        if (c >= safe) {
            // No word begins before `safe`: the whole lines up to there are passed over, and
            // the buffer takes the rest of the file after them.
            if (r.ended) {
                r.pos = r.len;
                return -1;
            }
            size_t end = safe;
            while (end > r.pos && b[end - 1] != '\n' && b[end - 1] != '\r') --end;
            if (end > r.pos || r.pos > 0) {
                r.pos = end;
                holdahead(r, r.capacity);
                continue;
            }
            int k = exactfield(r, wl, start);   // a line longer than the buffer
            if (k >= 0) return k;
            continue;
        }
        size_t linestart = c;
        while (linestart > r.pos && b[linestart - 1] != '\n' && b[linestart - 1] != '\r') --linestart;
        r.pos = linestart;
        int k = wholeword(r, linestart, c, wl, start);
        if (k >= 0) return k;
        // Else field by field until past the place: it was in a field that is no word.
        long long place = r.base + static_cast<long long>(c);
        do {
            if (atend(r)) return -1;
            k = exactfield(r, wl, start);
            if (k >= 0) return k;
        } while (readoffset(r) <= place);
    }
}

int findfield(reader &r, const std::string_view *words, int n, long long &start) {
    wordlist wl;
    return makewordlist(words, n, wl) ? findnext(r, wl, start) : -1;
}

// The next field as readtextview gives it, for a short field such as a name after a word found:
// where the field and its line end lie in the buffer, by a look at its own bytes only, without
// marking the stops of the bytes ahead.
static std::string_view shorttext(reader &r) {
    if (r.pos < r.len && !isblank(r.buffer[r.pos]) && (r.ended || r.len - r.pos >= TEXTFIELDMAX + 2)) {
        std::string_view quick;
        if (quickfield(r, TEXTFIELDMAX, false, quick)) return quick;
    }
    return readtextview(r);
}

// Room the text of the names keeps past the bytes used while the scan runs: the quick find
// stores a name of up to 31 bytes by one 32-byte copy.
constexpr size_t NAMEROOM = 32;

// The finds being made: their list, and the text of the names with `used` of its bytes taken
// (the text is kept at least NAMEROOM bytes longer than that).
struct finding {
    fieldfinds &out;
    size_t used;
    // Adds the n bytes at p as a name; where it begins.
    size_t addname(const char *p, size_t n) {
        if (used + n + NAMEROOM > out.names.size()) out.names.resize(std::max(out.names.size() * 2, used + n + 4096));
        if (n > 0) std::memcpy(&out.names[used], p, n);   // an empty name may have no bytes to point at
        used += n;
        return used - n;
    }
};

// Notes word k found at `start`, the read position just after it: with its following field
// read when `follow` asks for it. False when the buffer no longer holds what it held.
static bool notefind(reader &r, int k, long long start, unsigned follow, finding &fs) {
    long long base = r.base;
    size_t len = r.len;
    fieldfind &f = fs.out.list.emplace_back();
    f.word = k;
    f.start = start;
    if (follow >> k & 1) {
        std::string_view next = shorttext(r);
        f.nextat = fs.addname(next.data(), next.size());
        f.nextsize = static_cast<uint32_t>(next.size());
    }
    f.after = readoffset(r);
    f.ended = r.pos == r.len && atend(r);
    return r.base == base && r.len == len;
}

#if defined(__x86_64__)
// The index after the last line end in [from, to), or `none` when there is none.
static size_t afterlastend(const char *b, size_t from, size_t to, size_t none) {
    for (size_t i = to; i > from; --i)
        if (b[i - 1] == '\n' || b[i - 1] == '\r') return i;
    return none;
}
#endif

// Whether one of the N words may be spelt at p, by its first four letters (or all of a shorter
// one): false where none stands there plainly and no quote among the bytes after the first lets
// one be spelt across it.
template <int N>
__attribute__((always_inline)) static inline bool mayspell(const char *p, const wordlist &wl) {
    uint32_t x;
    std::memcpy(&x, p, 4);
    bool plain = false;
    for (int k = 0; k < N; ++k) plain |= (x & wl.headmask[k]) == wl.head[k];
    uint32_t y = (x ^ 0x22222222u) | 0xffu;   // a zero byte where a quote stands, never the first
    return plain || ((y - 0x01010101u) & ~y & 0x80808080u) != 0;
}

#if defined(__x86_64__)
// Where the scan stands while it runs, held apart from the reader and the list of finds so that
// the compiler keeps it in registers (as far as it knows, a store into the names' text could
// change anything else in memory).
struct scanplace {
    size_t pos;                // the read position
    fieldfind *put, *full;     // where the next find goes in the list's room, and the room's end
    char *names;               // the text of the names
    size_t used, size;         // its bytes taken, and all its bytes
};

// The usual find of a script, taken without the general look, for a list of N words in the
// bytes b[0, len) at file offset `base` (`limit` as belowcomma takes it): word k's letters
// plainly at c, where a field begins, ended by a comma or a line end, and a plain name of up to
// 31 bytes after it where `follow` asks for one, all inside the bytes held, with room for the
// find in the list and for its name in the text. 1 when it was noted (the read position after
// it), 3 when no word is spelt there, 0 when the place is left to the general look (nothing
// changed). It calls nothing, so that the scan's loop keeps its values in registers.
template <int N>
__attribute__((always_inline, target("avx2"))) static inline int quickfind(const char *b, size_t len, long long base,
                                                                         size_t c, const wordlist &wl, unsigned follow,
                                                                         __m256i limit, scanplace &st) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + c));
    for (int k = 0; k < N; ++k) {
        unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wl.letters[k])));
        if (wl.w[k].size() > 16 || (same & wl.all[k]) != wl.all[k]) continue;
        size_t end = c + wl.w[k].size();
        if (end + 1 >= len) return 0;
        char sep = b[end];
        size_t after = end + 1;
        if (sep == '\r')
            after += b[after] == '\n';
        else if (sep != ',' && sep != '\n')
            return 0;
        if (st.put == st.full) return 0;
        size_t nextat = 0, nextsize = 0;
        if (follow >> k & 1) {
            // The name's end: the first of its 32 bytes up to ',' (a comma, a line end, a quote,
            // or a blank or other sign), taken where it is a comma or a line end. One found past
            // the bytes held fails the test below, as one that ends them does; a name that starts
            // with a blank or a line end is left to the general look, which passes them over.
            size_t pos = after;
            if (pos >= len || st.used + NAMEROOM > st.size) return 0;
            __m256i name = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + pos));
            unsigned low = static_cast<unsigned>(_mm256_movemask_epi8(belowcommain(name, limit)));
            if (!low) return 0;
            size_t p = pos + static_cast<size_t>(__builtin_ctz(low));
            if (p + 1 >= len || (b[p] != ',' && (p == pos || (b[p] != '\n' && b[p] != '\r')))) return 0;
            after = p + 1 + static_cast<size_t>((b[p] == '\r') & (b[p + 1] == '\n'));
            if (after >= len) return 0;   // nothing after it held: the general look sees whether the file ends there
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(st.names + st.used), name);
            nextat = st.used;
            nextsize = p - pos;
            st.used += nextsize;
        } else if (after >= len) {
            return 0;
        }
        ::new (static_cast<void *>(st.put++)) fieldfind{base + static_cast<long long>(c), base + static_cast<long long>(after),
                                                         nextat, static_cast<uint32_t>(nextsize), k, false};
        st.pos = after;
        return 1;
    }
    // No word plainly there: one may still be spelt across a quote.
    unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
    for (int k = 0; k < N; ++k)
        if (wl.w[k].size() > 16 || (quotes & wl.inside[k]) != 0) return 0;
    return 3;
}
#endif

#if defined(__x86_64__)
// Whether placesat32's TABLE form fits the words: no two of their first letters share their low
// four bits, and none is from 0x80 on.
static bool tablesfit(const wordlist &wl) {
    unsigned used = 0;
    for (int k = 0; k < wl.n; ++k) {
        unsigned char c = static_cast<unsigned char>(wl.w[k][0]);
        if (c >= 0x80 || (used >> (c & 15) & 1)) return false;
        used |= 1u << (c & 15);
    }
    return true;
}

// The tables of placesat32's TABLE form for words that fit it, in both halves of each: at the
// low four bits of each word's first letter, that letter and the word's second; elsewhere a first
// letter that no byte with those low bits has below 0x80 (the lookup gives 0 for bytes from 0x80
// on, which then differ too).
__attribute__((target("avx2"))) static void lettertables(const wordlist &wl, __m256i &first, __m256i &second) {
    alignas(16) unsigned char lead[16], then[16] = {};
    for (int n = 0; n < 16; ++n) lead[n] = static_cast<unsigned char>(0x80 | n);
    for (int k = 0; k < wl.n; ++k) {
        unsigned char c = static_cast<unsigned char>(wl.w[k][0]);
        lead[c & 15] = c;
        then[c & 15] = static_cast<unsigned char>(wl.w[k][1]);
    }
    first = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(lead)));
    second = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(then)));
}
#endif

#if defined(__x86_64__)
// findfields over the bytes held, 64 at a time, for N words: the candidates of each stretch are
// worked out once, and every word that stands as a whole field on its line is noted there and
// then. Returns at the first case left to findnext (a word whose line needs reading field by
// field, a read position that no field separator precedes, a buffer that moved), or where the
// bytes held that can be looked at end; the read position is then where findnext goes on.
template <int N, bool LOGIC3, bool TABLE>
__attribute__((always_inline, target("avx2"))) static inline void collectin(const reader &r, const wordlist &wl,
                                                                          unsigned follow, scanplace &st) {
    __m256i first[N], second[N];
    for (int k = 0; k < N; ++k) {
        first[k] = _mm256_set1_epi8(wl.w[k][0]);
        second[k] = _mm256_set1_epi8(wl.w[k][1]);
    }
    if (TABLE) lettertables(wl, first[0], second[0]);
    const __m256i limit = commalimit();
    const char *b = r.buffer.get();
    const size_t len = r.len;
    const long long base = r.base;
    size_t to = r.ended ? len : len - std::min(len, wl.longest + 2);
    // A field begins no earlier than `floor`: the read position, or the start of a line. Only a
    // stretch so far from it that the length limit may end a field inside lets a field begin
    // after any byte; the line ends before the stretch are then looked for, once each byte. The
    // scan keeps `near`, the last start of a stretch not so far: floor plus the limit less a stretch.
    constexpr size_t REACH = TEXTFIELDMAX - 64;
    size_t i = st.pos, near = st.pos + REACH, looked = st.pos;
    uint64_t atread = 0;
    for (int k = 0; k < N; ++k)
        if (i + 1 < to && b[i] == wl.w[k][0] && (b[i + 1] == wl.w[k][1] || b[i + 1] == '"')) atread = 1;
    while (i + 65 <= to) {
        uint64_t mask;
        if (i <= near) {   // the usual stretch, near where a field began
            mask = static_cast<uint64_t>(placesat32<N, LOGIC3, TABLE>(b + i + 32, first, second, false, limit)) << 32 |
                   placesat32<N, LOGIC3, TABLE>(b + i, first, second, false, limit);
        } else {
            size_t floor = near - REACH;
            floor = afterlastend(b, std::max(floor, looked), i, floor);
            near = floor + REACH;
            looked = i;
            bool anywhere = i > near;
            mask = static_cast<uint64_t>(placesat32<N, LOGIC3, TABLE>(b + i + 32, first, second, anywhere, limit)) << 32 |
                   placesat32<N, LOGIC3, TABLE>(b + i, first, second, anywhere, limit);
        }
        mask |= atread;
        atread = 0;
        bool moved = false;
        while (mask) {
            size_t c = i + static_cast<size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (c < st.pos || !mayspell<N>(b + c, wl)) continue;
            // Words mostly stand at a line's start: noted there and then, as they are after
            // blanks or quote-free fields on their line (as wholeword takes them). Any other place
            // is left to findnext, so that this loop calls nothing and keeps its values in registers.
            if (c > st.pos && b[c - 1] != '\n' && b[c - 1] != '\r') {
                bool blanks = true;
                for (size_t s = c; s > st.pos && b[s - 1] != '\n' && b[s - 1] != '\r'; --s) {
                    if (b[s - 1] == '"') return;
                    if (b[s - 1] != ' ' && b[s - 1] != '\t') blanks = false;
                }
                if (!blanks && b[c - 1] != ',') return;
            }
            int noted = quickfind<N>(b, len, base, c, wl, follow, limit, st);
            if (noted == 3) continue;
            if (noted == 0) return;
            if (st.pos >= i + 64) {
                moved = true;
                break;
            }
            looked = st.pos;   // a field begins there
            near = st.pos + REACH;
        }
        if (moved && st.pos < i + 128) {   // just after a separator in the next stretch: on with it as it is
            i += 64;
            looked = i;
            near = i + REACH;
            continue;
        }
        if (moved) {   // on from the read position, as a fresh look from there would go
            i = looked = st.pos;
            near = i + REACH;
            for (int k = 0; k < N; ++k)
                if (i + 1 < to && b[i] == wl.w[k][0] && (b[i + 1] == wl.w[k][1] || b[i + 1] == '"')) atread = 1;
            continue;
        }
        i += 64;
    }
    // The whole lines looked at since the last word are passed over (none when the last word's
    // field ends past the stretches looked at).
    size_t end = i;
    while (end > st.pos && b[end - 1] != '\n' && b[end - 1] != '\r') --end;
    st.pos = std::max(st.pos, end);
}

template <int N, bool LOGIC3, bool TABLE>
__attribute__((target("avx2"))) static void collectavx2(reader &r, const wordlist &wl, unsigned follow,
                                                        finding &fs) {
    if (r.pos == 0) return;
    findlist &list = fs.out.list;
    scanplace st{r.pos, list.room(), list.data() + list.capacity(), fs.out.names.data(), fs.used, fs.out.names.size()};
    collectin<N, LOGIC3, TABLE>(r, wl, follow, st);
    list.took(static_cast<size_t>(st.put - list.room()));
    fs.used = st.used;
    r.pos = st.pos;
}

// collectavx2 for the number of words given, with three-input logic where the processor has it.
template <bool LOGIC3>
static void collectwidewith(reader &r, const wordlist &wl, unsigned follow, finding &fs) {
    if (wl.n > 1 && tablesfit(wl)) {   // the words' letters by table, as a script's keywords fit it
        switch (wl.n) {
            case 2: return collectavx2<2, LOGIC3, true>(r, wl, follow, fs);
            case 3: return collectavx2<3, LOGIC3, true>(r, wl, follow, fs);
            default: return collectavx2<4, LOGIC3, true>(r, wl, follow, fs);
        }
    }
    switch (wl.n) {
        case 1: return collectavx2<1, LOGIC3, false>(r, wl, follow, fs);
        case 2: return collectavx2<2, LOGIC3, false>(r, wl, follow, fs);
        case 3: return collectavx2<3, LOGIC3, false>(r, wl, follow, fs);
        default: return collectavx2<4, LOGIC3, false>(r, wl, follow, fs);
    }
}
static void collectwide(reader &r, const wordlist &wl, unsigned follow, finding &fs) {
    if (HAVEAVX512VL && widelogic)
        collectwidewith<true>(r, wl, follow, fs);
    else
        collectwidewith<false>(r, wl, follow, fs);
}
#endif

void findfields(reader &r, const std::string_view *words, int n, unsigned follow, fieldfinds &out) {
    wordlist wl;
    if (!makewordlist(words, n, wl)) return;
    // Room for a find every 160 bytes or so, as scripts have them, so that the list seldom grows;
    // for a file of more than 10 MB, only as much as for one of 10 MB (it grows from there).
    struct stat st {};
    long long size = r.file && fstat(fileno(r.file), &st) == 0 ? static_cast<long long>(st.st_size) : static_cast<long long>(r.len);
    size_t room = static_cast<size_t>(std::clamp(size - readoffset(r), 0LL, 10000000LL)) / 160 + 16;
    // A file that one chunk of either size does not hold is read in chunks of the scan's size;
    // meanwhile `spare` keeps the reader's own buffer, given back at the end.
    reader spare;
    bool chunked = false;
    if (r.file && r.capacity != scanchunk && size - readoffset(r) > static_cast<long long>(std::min(r.capacity, scanchunk))) {
        spare = emptyreader(scanchunk);
        chunked = swapbuffers(r, spare);
    }
    out.list.reserve(out.list.size() + room);
    finding fs{out, out.names.size()};
    if (follow) out.names.resize(fs.used + room * 12);
    for (;;) {
#if defined(__x86_64__)
        if (HAVEAVX2 && widereading) collectwide(r, wl, follow, fs);
#endif
        long long start = 0;
        int k = findnext(r, wl, start);
        if (k < 0) break;
        notefind(r, k, start, follow, fs);
    }
    out.names.resize(fs.used);
    if (chunked) swapbuffers(r, spare);
}

long long fieldoffset(reader &r) {
    if (r.open) skipblanks(r);
    return readoffset(r);
}

}  // namespace vk
