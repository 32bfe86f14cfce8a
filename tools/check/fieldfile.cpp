// vokulo-check's findings and its positioned field reader over the engine's own reader.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "check.h"
#include "gfx.h"

namespace vkcheck {

checkstate state;

void error(const std::string &file, int line, const std::string &text) {
    state.findings.push_back({file, line, severity::error, text});
}
void warning(const std::string &file, int line, const std::string &text) {
    state.findings.push_back({file, line, severity::warning, text});
}
void note(const std::string &file, int line, const std::string &text) {
    state.findings.push_back({file, line, severity::note, text});
}

bool exists(const std::string &datapath) {
    struct stat st;
    return stat(vk::hostpath(datapath).c_str(), &st) == 0;
}

std::string shown(const std::string &datapath) { return vk::hostpath(datapath); }

// ---------------------------------------------------------------- fieldfile
fieldfile::fieldfile(const std::string &datapath) : path(datapath) {
    r = vk::openread(datapath);
    if (!r.open) return;
    std::ifstream in(vk::hostpath(datapath), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    // Line ends as the field reader sees them: LF, CR LF, or a lone CR.
    linestarts.push_back(0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            linestarts.push_back(static_cast<long>(i) + 1);
    }
}

fieldfile::~fieldfile() { vk::closeread(r); }

long fieldfile::tell() { return static_cast<long>(vk::readoffset(r)); }

void fieldfile::seek(long offset) { vk::seekread(r, offset); }

bool fieldfile::end() { return vk::atend(r); }

static bool blank(char c) { return c == ' ' || c == '\t'; }
static bool lineend(char c) { return c == '\n' || c == '\r'; }

long fieldfile::fieldstart() { return static_cast<long>(vk::fieldoffset(r)); }

int fieldfile::lineof(long offset) const {
    return static_cast<int>(std::upper_bound(linestarts.begin(), linestarts.end(), offset) - linestarts.begin());
}

std::string fieldfile::text(int &line) {
    line = lineof(fieldstart());
    return vk::readtext(r);
}

int32_t fieldfile::number(int &line, long &start, long &stop) {
    start = fieldstart();
    line = lineof(start);
    int32_t v = vk::readnumber(r);
    stop = tell();
    return v;
}

// ---------------------------------------------------------------- operands
bool plainnumber(const std::string &s) {
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    return true;
}

int numberoperand(fieldfile &in, const std::string &what, int &line) {
    long start = 0, stop = 0;
    int32_t v = in.number(line, start, stop);
    // How the field ended: at a separator or a blank (consumed), at the end of the file, or at
    // the length limit (nothing consumed after it).
    std::string raw = in.bytes.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start));
    char ender = 0;
    if (!raw.empty() && (raw.back() == ',' || blank(raw.back()) || lineend(raw.back()))) {
        ender = raw.back();
        raw.pop_back();
        if (ender == '\n' && !raw.empty() && raw.back() == '\r') raw.pop_back();
    }
    std::string field;
    for (char c : raw)
        if (c != '"') field += c;
    while (!field.empty() && blank(field.back())) field.pop_back();
    if (ender == 0 && stop < static_cast<long>(in.bytes.size())) {
        error(in.path, line, what + " \"" + field + "...\" is longer than 11 characters: the engine reads the rest as the next field");
        return v;
    }
    // An empty field made by a blank before the comma is told with that blank.
    bool afterblank = start > 0 && in.bytes[static_cast<size_t>(start)] == ',' && blank(in.bytes[static_cast<size_t>(start) - 1]);
    if (field.empty()) {
        if (!afterblank) error(in.path, line, what + " is an empty field (the engine reads 0)");
    } else if (!plainnumber(field)) {
        error(in.path, line, what + " \"" + field + "\" is not a number (the engine reads " + std::to_string(v) + ")");
    } else if (blank(ender)) {
        // A blank ends a number field; what follows it up to the separator is the next field.
        size_t p = static_cast<size_t>(stop);
        while (p < in.bytes.size() && blank(in.bytes[p])) ++p;
        // Blanks before a line end are skipped with it; before a comma they leave an empty field.
        if (p < in.bytes.size() && in.bytes[p] == ',')
            error(in.path, line, what + " \"" + field +
                                     " \" has a blank before its comma: the engine reads the number and then an empty field, so every later operand shifts");
        else if (p < in.bytes.size() && !lineend(in.bytes[p]))
            error(in.path, line, what + " \"" + field + "\" is followed by a blank and more text: the engine reads that text as the next field");
    }
    return v;
}

}  // namespace vkcheck
