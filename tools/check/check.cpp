// vokulo-check: reads a game's data folder the way the engine does and reports likely mistakes.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame.h"
#include "gfx.h"

namespace {

using namespace vk;

// ---------------------------------------------------------------- findings

struct finding {
    std::string file;
    int line;
    bool error;
    std::string text;
};

struct checkstate {
    std::vector<finding> findings;
    std::set<int> charnumbers;       // numbers of the "CHAR" records
    std::set<int> weaponnumbers;     // numbers of the "WEAPON" records
    std::set<int> shieldnumbers;     // numbers of the "SHIELD" records
    std::vector<std::pair<int, std::string>> charweapons;   // weapon numbers the characters carry
    std::set<std::string> mapsreached;                      // map names named by "CHANGEMAP"
};
checkstate state;

void report(const std::string &file, int line, bool error, const std::string &text) {
    state.findings.push_back({file, line, error, text});
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(hostpath(path).c_str(), &st) == 0;
}

// ---------------------------------------------------------------- reading with line numbers

// A field reader that also knows the line each field starts on.
struct linereader {
    reader r;
    std::string path;
    std::vector<long> linestarts;   // byte offset of each line
    int line = 1;                   // line of the last field read

    explicit linereader(const std::string &p) : path(p) {
        r = openread(p);
        std::ifstream in(hostpath(p), std::ios::binary);
        linestarts.push_back(0);
        long pos = 0;
        char c, prev = 0;
        while (in.get(c)) {
            ++pos;
            if (c == '\n' || (prev == '\r' && c != '\n')) linestarts.push_back(c == '\n' ? pos : pos - 1);
            prev = c;
        }
    }
    ~linereader() { closeread(r); }
    bool opened() const { return r.file != nullptr; }
    bool end() { return atend(r); }
    // The next field as text; remembers the line it started on.
    std::string next() {
        if (r.file) {
            long at = std::ftell(r.file);
            // Skip the blanks the reader will skip, so the line is that of the field itself.
            int c;
            while ((c = std::getc(r.file)) == ' ' || c == '\t' || c == '\r' || c == '\n') ++at;
            if (c != EOF) std::ungetc(c, r.file);
            line = static_cast<int>(std::upper_bound(linestarts.begin(), linestarts.end(), at) - linestarts.begin());
        }
        return readtext(r);
    }
};

// A number field as the engine reads it: sign and digits; anything else reads as 0 or stops early.
bool numeric(const std::string &s, int &value) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    if (s.size() > 11) return false;
    long long v = std::stoll(s);
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = static_cast<int>(v);
    return true;
}

// Reads a number operand and says what is wrong with it; returns the value the engine would use.
int numberoperand(linereader &in, const std::string &what) {
    std::string s = in.next();
    int v = 0;
    if (numeric(s, v)) return v;
    std::string trimmed = s;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    if (trimmed != s && numeric(trimmed, v)) {
        report(in.path, in.line, true,
               what + " \"" + s + "\" has a blank before its comma: the engine reads the number and then an empty field, so every later operand shifts");
        return v;
    }
    report(in.path, in.line, true, what + " \"" + s + "\" is not a number (the engine reads 0)");
    return 0;
}

// ---------------------------------------------------------------- the character, weapon, shield files

void checkchars() {
    linereader in(basepath + "\\SCRIPTS\\chars.scr");
    if (!in.opened()) {
        report(in.path, 0, true, "the character file is missing: no character can be loaded");
        return;
    }
    int sheets = -1;
    while (!in.end()) {
        std::string k = in.next();
        if (k == "CHARFILES") {
            sheets = numberoperand(in, "CHARFILES");
        } else if (k == "CHAR") {
            int line = in.line;
            int n = numberoperand(in, "character number");
            std::string name = in.next();
            numberoperand(in, "actions");
            numberoperand(in, "parry");
            int hp = numberoperand(in, "hit points");
            int sprite = numberoperand(in, "sprite set");
            int weapon = numberoperand(in, "weapon");
            numberoperand(in, "shield");
            numberoperand(in, "experience");
            if (n < 0 || n > 500) report(in.path, line, true, "character number " + std::to_string(n) + " is outside 0..500");
            if (name.size() > 15) report(in.path, line, false, "the name \"" + name + "\" is cut to 15 characters");
            if (hp <= 0) report(in.path, line, false, "character " + std::to_string(n) + " starts with no hit points");
            if (sprite < 0 || sprite > 5)
                report(in.path, line, false, "sprite set " + std::to_string(sprite) + " is past the sets the sprite table holds (0..5): it draws nothing");
            state.charnumbers.insert(n);
            state.charweapons.push_back({weapon, in.path + ":" + std::to_string(line)});
        }
    }
    if (sheets < 0) {
        report(in.path, 0, false, "no \"CHARFILES\" entry: only char0.bmp is loaded");
        sheets = 0;
    }
    for (int s = 0; s <= sheets && s < 100; ++s) {
        std::string sheet = basepath + "\\GRA\\char" + std::to_string(s) + ".bmp";
        if (!exists(sheet)) report(sheet, 0, true, "character sheet is missing");
    }
}

void checkweapons() {
    linereader in(basepath + "\\SCRIPTS\\weap.scr");
    if (!in.opened()) {
        report(in.path, 0, true, "the weapon file is missing: fighters carry nothing");
        return;
    }
    while (!in.end()) {
        std::string k = in.next();
        if (k != "WEAPON") continue;
        int line = in.line;
        int n = numberoperand(in, "weapon number");
        std::string name = in.next();
        for (const char *f : {"damage", "spread", "spare"}) numberoperand(in, f);
        if (name.size() > 15) report(in.path, line, false, "the weapon name \"" + name + "\" is cut to 15 characters");
        state.weaponnumbers.insert(n);
        int lines = 0;
        bool closed = false;
        while (!in.end()) {
            std::string f = in.next();
            if (f == "ENDWEAPON") {
                closed = true;
                break;
            }
            if (f == "WEAPON") {
                report(in.path, in.line, true, "\"WEAPON\" inside weapon " + std::to_string(n) + ": its \"ENDWEAPON\" is missing");
                break;
            }
            if (f != "EXP") continue;
            ++lines;
            int lo = numberoperand(in, "lowest experience");
            int hi = numberoperand(in, "highest experience");
            if (hi != -1 && hi < lo) report(in.path, in.line, true, "experience line " + std::to_string(lo) + ".." + std::to_string(hi) + " covers nothing");
            for (int m = 0; m < 3; ++m) {
                std::string move = in.next();
                if (move.size() > 15) report(in.path, in.line, false, "the move name \"" + move + "\" is cut to 15 characters");
                numberoperand(in, "miss");
                numberoperand(in, "critical");
            }
        }
        if (!closed && in.end()) report(in.path, line, true, "weapon " + std::to_string(n) + " has no \"ENDWEAPON\"");
        if (lines == 0) report(in.path, line, true, "weapon " + std::to_string(n) + " has no \"EXP\" line: it offers no moves");
    }
    for (auto &w : state.charweapons)
        if (!state.weaponnumbers.count(w.first))
            report(w.second.substr(0, w.second.rfind(':')), std::stoi(w.second.substr(w.second.rfind(':') + 1)), false,
                   "weapon " + std::to_string(w.first) + " is not in weap.scr");
}

void checkshields() {
    linereader in(basepath + "\\SCRIPTS\\shield.scr");
    if (!in.opened()) {
        report(in.path, 0, false, "the shield file is missing: no shield gives a parry bonus");
        return;
    }
    while (!in.end()) {
        if (in.next() != "SHIELD") continue;
        int n = numberoperand(in, "shield number");
        if (state.shieldnumbers.count(n)) report(in.path, in.line, false, "shield " + std::to_string(n) + " appears twice: the later one counts");
        state.shieldnumbers.insert(n);
        in.next();
        numberoperand(in, "bonus");
    }
}

// ---------------------------------------------------------------- maps

void checkmap(const std::string &name) {
    if (name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos) {
        report(basepath + "\\MAPS", 0, true, "map name \"" + name + "\" is not allowed (no /, \\, : or ..)");
        return;
    }
    linereader in(basepath + "\\MAPS\\" + name + ".map");
    if (!in.opened()) {
        report(in.path, 0, true, "map file is missing");
        return;
    }
    std::string tileset;
    bool sawmap = false, sawend = false;
    while (!in.end()) {
        std::string k = in.next();
        if (k == "TILESET") {
            tileset = in.next();
        } else if (k == "MAP") {
            sawmap = true;
            for (int i = 0; i < 51 * 51; ++i) {
                if (in.end()) {
                    report(in.path, in.line, true, "the \"MAP\" section ends after " + std::to_string(i) + " of 2601 numbers: the rest read as 0");
                    break;
                }
                int v = numberoperand(in, "tile number");
                if ((v < 0 || v > 239) && i % 51 != 50 && i / 51 != 50)
                    report(in.path, in.line, false, "tile number " + std::to_string(v) + " has no picture");
            }
        } else if (k == "END") {
            sawend = true;
            break;
        }
    }
    if (!sawmap) report(in.path, 0, true, "no \"MAP\" section");
    if (!sawend) report(in.path, 0, false, "no \"END\" field");
    if (tileset.empty()) report(in.path, 0, true, "no \"TILESET\": the empty tileset is loaded");
    for (const char *suffix : {"", "c", "m"}) {
        std::string sheet = basepath + "\\GRA\\" + tileset + suffix + ".bmp";
        if (!tileset.empty() && !exists(sheet)) report(sheet, 0, true, "tile sheet of tileset \"" + tileset + "\" is missing");
    }
}

// ---------------------------------------------------------------- event scripts

// Operand kinds: f flag, c character, x/y tile, d direction, i character number, b block, m map,
// t text, n number, o operator.
const std::map<std::string, std::string> commands = {
    {"CHECK", "fonb"},    {"OUTCOME", "nb"},     {"CHECKACTION", "xyb"}, {"IFTALK", "cb"},   {"CHOICE", "ttt"},
    {"CHOSE", "nb"},      {"LOOKAT", "cc"},      {"MOVECHAR", "cnd"},    {"DELCHAR", "c"},   {"START", ""},
    {"SETFLAG", "fn"},    {"ADDTOFLAG", "fn"},   {"CHANGEMAP", "mxyd"},  {"SAY", "ttt"},    {"UPDATESCREEN", ""},
    {"LOADCHAR", "cxydi"}, {"CHARDIR", "cd"},    {"ROAMCHAR", "c"},      {"FIGHT", "cc"},    {"FRAME", "cdn"},
    {"PAUSE", "n"},       {"JUMPCHAR", "cxyd"},  {"ENDTAG", ""},
};

struct use {
    std::string target;
    int line;
};

void checkrange(linereader &in, const std::string &cmd, char kind, int v) {
    struct range {
        char kind;
        int lo, hi;
        const char *what;
    };
    static const range ranges[] = {{'f', 0, 500, "flag"}, {'c', 0, 10, "character"}, {'x', 0, 49, "tile column"},
                                   {'y', 0, 49, "tile row"}, {'d', 0, 3, "direction"}, {'i', 0, 500, "character number"}};
    for (const range &r : ranges)
        if (r.kind == kind && (v < r.lo || v > r.hi))
            report(in.path, in.line, true, cmd + ": " + r.what + " " + std::to_string(v) + " is outside " + std::to_string(r.lo) + ".." +
                                               std::to_string(r.hi) + " (the engine ignores it)");
}

// What a pass over one event script has seen so far.
struct scriptscan {
    linereader &in;
    std::map<std::string, int> blocks;   // first line of each block name
    std::vector<use> jumps;              // jump targets and where they are named
    bool afterend = false;               // past "ENDSCRIPT"
    bool inblock = false;                // a "TAG" without its "ENDTAG" yet
    bool started = false;                // "START" seen
    int blockline = 0;                   // line of the open block's "TAG"
    std::string blockname;               // name of the open block
};

// A "TAG" and its name: duplicates, blocks that run on, event blocks no event reaches.
void scantag(scriptscan &sc) {
    linereader &in = sc.in;
    std::string name = in.next();
    if (sc.inblock)
        report(in.path, sc.blockline, false, "block \"" + sc.blockname + "\" has no \"ENDTAG\": it runs on into \"" + name + "\"");
    if (sc.blocks.count(name))
        report(in.path, in.line, false, "a second block \"" + name + "\": only the first one is ever run");
    else
        sc.blocks[name] = in.line;
    if (sc.afterend && (name == "ACTION" || name == "AUTO" || name.rfind("EXIT", 0) == 0))
        report(in.path, in.line, false, "block \"" + name + "\" stands after \"ENDSCRIPT\": no event reaches it");
    sc.inblock = true;
    sc.blockline = in.line;
    sc.blockname = name;
}

// A word that is no command: a keyword spoilt by a blank, or a word the engine passes over.
void scanunknown(scriptscan &sc, const std::string &w) {
    std::string t = w;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    if (t != w && commands.count(t))
        report(sc.in.path, sc.in.line, true, "\"" + w + "\" has a blank before its comma: it is not the command " + t);
    else
        report(sc.in.path, sc.in.line, false, "\"" + w + "\" is no command and is passed over");
}

// A text operand: texts, block names, map names and operators.
void textoperand(scriptscan &sc, const std::string &cmd, char kind) {
    linereader &in = sc.in;
    std::string s = in.next();
    if (kind == 't' && s.size() > 50) report(in.path, in.line, false, cmd + ": the text \"" + s + "\" is wider than the text box");
    if (kind == 'b' && s != "NULL") sc.jumps.push_back({s, in.line});
    if (kind == 'm') {
        state.mapsreached.insert(s);
        if (s.find_first_of("/\\:") != std::string::npos || s.find("..") != std::string::npos)
            report(in.path, in.line, true, "CHANGEMAP: map name \"" + s + "\" is not allowed");
        else if (!exists(basepath + "\\MAPS\\" + s + ".map"))
            report(in.path, in.line, true, "CHANGEMAP: there is no map \"" + s + "\"");
    }
    if (kind == 'o' && s != "EQ" && s != "LT" && s != "GT" && s != "NE")
        report(in.path, in.line, true, "CHECK: operator \"" + s + "\" is none of EQ, LT, GT, NE: the test never holds");
    if (commands.count(s) && kind != 'b')
        report(in.path, in.line, false, cmd + ": the operand \"" + s + "\" is a command word; are operands missing?");
}

// The operands of one command, read in file order as the engine reads them.
void scanoperands(scriptscan &sc, const std::string &cmd, const std::string &kinds) {
    for (char kind : kinds) {
        if (kind == 't' || kind == 'b' || kind == 'm' || kind == 'o') {
            textoperand(sc, cmd, kind);
            continue;
        }
        int v = numberoperand(sc.in, cmd + " operand");
        checkrange(sc.in, cmd, kind, v);
        if (kind == 'i' && !state.charnumbers.empty() && !state.charnumbers.count(v))
            report(sc.in.path, sc.in.line, true, "LOADCHAR: character number " + std::to_string(v) + " is not in chars.scr");
    }
}

void checkscript(const std::string &map, bool firstmap) {
    linereader in(basepath + "\\SCRIPTS\\" + map + ".scr");
    if (!in.opened()) {
        report(in.path, 0, firstmap, "no event script for map \"" + map + "\": nothing happens there");
        return;
    }
    scriptscan sc{in, {}, {}, false, false, false, 0, ""};
    while (!in.end()) {
        std::string w = in.next();
        if (w.empty() && in.end()) break;
        if (!w.empty() && w[0] == ';') continue;
        auto c = commands.find(w);
        if (w == "ENDSCRIPT")
            sc.afterend = true;
        else if (w == "TAG")
            scantag(sc);
        else if (c == commands.end())
            scanunknown(sc, w);
        else if (w == "ENDTAG")
            sc.inblock = false;
        else {
            sc.started = sc.started || w == "START";
            scanoperands(sc, w, c->second);
        }
    }
    if (!sc.afterend) report(in.path, 0, false, "no \"ENDSCRIPT\": every event searches the whole file");
    if (sc.inblock) report(in.path, sc.blockline, false, "block \"" + sc.blockname + "\" has no \"ENDTAG\": it runs to the end of the file");
    for (const use &j : sc.jumps)
        if (!sc.blocks.count(j.target)) report(in.path, j.line, true, "there is no block \"" + j.target + "\" to jump to");
    if (firstmap && !sc.started) report(in.path, 0, true, "the first map's script never runs \"START\": its first block runs again and again");
}

}  // namespace

int main(int argc, char **argv) {
    std::string root = ".", first = "map1";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--help") {
            std::printf("usage: vokulo-check [--root DIR]\nChecks the game data folder DIR/KARVELT as the engine reads it.\n");
            return 0;
        } else {
            std::fprintf(stderr, "usage: vokulo-check [--root DIR]\n");
            return 2;
        }
    }
    basepath = root + "/KARVELT";
    if (!exists(basepath)) {
        std::fprintf(stderr, "vokulo-check: no KARVELT folder in %s\n", root.c_str());
        return 2;
    }
    if (!exists(root + "/FONT.DAT")) report(root + "/FONT.DAT", 0, false, "no font: every text is invisible");
    for (const char *pic : {"Vokulo.bmp", "console.bmp", "effect.bmp", "weap.bmp", "shield.bmp"})
        if (!exists(basepath + "\\GRA\\" + pic)) report(basepath + "\\GRA\\" + pic, 0, false, "picture is missing");
    checkchars();
    checkweapons();
    checkshields();
    std::set<std::string> done;
    std::vector<std::string> todo = {first};
    while (!todo.empty()) {
        std::string m = todo.back();
        todo.pop_back();
        if (!done.insert(m).second) continue;
        checkmap(m);
        state.mapsreached.clear();
        checkscript(m, m == first);
        for (const std::string &n : state.mapsreached)
            if (!done.count(n) && exists(basepath + "\\MAPS\\" + n + ".map")) todo.push_back(n);
    }
    int errors = 0;
    for (const finding &f : state.findings) {
        std::string where = hostpath(f.file) + (f.line > 0 ? ":" + std::to_string(f.line) : "");
        std::printf("%s: %s: %s\n", where.c_str(), f.error ? "error" : "warning", f.text.c_str());
        errors += f.error;
    }
    int warnings = static_cast<int>(state.findings.size()) - errors;
    std::printf("%d error%s, %d warning%s; maps checked: %zu\n", errors, errors == 1 ? "" : "s", warnings,
                warnings == 1 ? "" : "s", done.size());
    return errors ? 1 : 0;
}
