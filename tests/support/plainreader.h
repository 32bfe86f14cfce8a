// The plain field reader that the tests and the fuzz targets check the engine's reader against
// (one getc at a time, ungetc to look ahead), the blocks of a script as it reads them, and random
// files of fields.
#pragma once
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "frame.h"

namespace vkt::plain {

struct reader {
    FILE *file = nullptr;
};

// Drops everything up to and including the next comma or line end.
inline void dropafterquote(FILE *f) {
    int c;
    while ((c = std::getc(f)) != EOF)
        if (c == ',' || c == '\n' || c == '\r') return;
}

// Skips the blanks and line ends before a field; the file offset then.
inline long long fieldstart(reader &r) {
    int c;
    while ((c = std::getc(r.file)) == ' ' || c == '\t' || c == '\r' || c == '\n') {
    }
    if (c != EOF) std::ungetc(c, r.file);
    return std::ftell(r.file);
}

inline std::string readfield(reader &r, size_t limit, bool number) {
    if (!r.file) return "";
    FILE *f = r.file;
    fieldstart(r);
    std::string out;
    bool quoted = false;
    while (out.size() < limit) {
        int c = std::getc(f);
        if (c == EOF || c == '\n') break;
        if (c == '\r') {
            int d = std::getc(f);
            if (d != '\n' && d != EOF) std::ungetc(d, f);
            break;
        }
        if (c == '"') {
            if (quoted && !number) {
                dropafterquote(f);
                break;
            }
            quoted = !quoted;
            continue;
        }
        if (c == ',' && !quoted) break;
        if (c == ' ' || c == '\t') {
            if (out.empty()) continue;
            if (number && !quoted) break;
        }
        out += static_cast<char>(c);
    }
    return out;
}

inline std::string readtext(reader &r) { return readfield(r, vk::TEXTFIELDMAX, false); }

inline int32_t readnumber(reader &r) {
    std::string s = readfield(r, vk::NUMBERFIELDMAX, true);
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

inline bool atend(reader &r) {
    if (!r.file) return true;
    int c = std::getc(r.file);
    if (c == EOF) return true;
    std::ungetc(c, r.file);
    return false;
}

// A block as a search from the file's start finds it: its name, where its "TAG" field begins
// and the offset just after the name.
struct block {
    std::string name;
    long long tag = 0, after = 0;
    bool operator==(const block &o) const { return name == o.name && tag == o.tag && after == o.after; }
};

// Every block of the file at that host path, field by field; `beforeendscript` counts the blocks
// before the first "ENDSCRIPT" field (SIZE_MAX: none).
inline std::vector<block> readblocks(const std::string &hostpath, size_t &beforeendscript) {
    std::vector<block> blocks;
    beforeendscript = SIZE_MAX;
    reader r{std::fopen(hostpath.c_str(), "rb")};
    while (!atend(r)) {
        long long tag = fieldstart(r);
        std::string field = readtext(r);
        if (field == "ENDSCRIPT" && beforeendscript == SIZE_MAX) beforeendscript = blocks.size();
        if (field != "TAG") continue;
        std::string name = readtext(r);
        if (name.empty() && atend(r)) break;
        blocks.push_back({name, tag, std::ftell(r.file)});
    }
    if (r.file) std::fclose(r.file);
    return blocks;
}

// Random text made of the characters the field rules care about, with runs of letters and digits
// around the 1024 and 11 character limits.
inline std::string randomfields(std::mt19937 &gen, size_t size) {
    static const char alphabet[] = "aab7-+  \t,,,\"\"\r\n\nTAG";
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2), kind(0, 99), run(1, 40);
    std::string s;
    while (s.size() < size) {
        int k = kind(gen);
        if (k < 2)
            s.append(1018 + run(gen) % 12, 'x');   // a text field near the 1024 limit
        else if (k < 6)
            s.append(8 + run(gen) % 6, '9');       // a number field near the 11 limit
        else if (k < 20)
            s.append(run(gen), 'q');
        else
            s += alphabet[pick(gen)];
    }
    s.resize(size);
    return s;
}

// Script keywords in every disguise a field can give them: whole, quoted, spelt across a quote,
// with letters, blanks or NUL bytes around, split by the length limit.
inline std::string wordyfields(std::mt19937 &gen, size_t size) {
    static const std::string pieces[] = {"TAG", "ENDSCRIPT", "\"TAG\"", "T\"AG\"", "TA\"G", "xTAG", "TAGx", " TAG",
                                         "TAG ", "\"  ENDSCRIPT\"", "END\"SCRIPT", "ENDSCRIP", "TA", "STAGE",
                                         "\"a,TAG,b\"", "\"\"", std::string("TAG\0", 4), std::string("\0TAG", 4),
                                         "TAG\r\n", "TAG,TAG,", "ENDTAG\r\n"};
    std::uniform_int_distribution<int> pick(0, std::size(pieces) - 1), kind(0, 99);
    std::string s;
    while (s.size() < size) {
        int k = kind(gen);
        if (k < 40)
            s += pieces[pick(gen)];
        else if (k < 41)
            s += std::string(1021 + k % 4, 'x') + "TAG";   // the limit splits before the word
        else
            s += randomfields(gen, 1 + k % 6);
    }
    s.resize(size);
    return s;
}

}  // namespace vkt::plain
