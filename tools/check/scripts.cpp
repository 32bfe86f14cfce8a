// vokulo-check: event scripts: blocks, commands and their operands, what runs and what never does.
#include <algorithm>
#include <cstring>

#include "script.h"
#include "scriptscan.h"
#include "world.h"

namespace vkcheck {

using vk::basepath;

std::map<std::string, script> scripts;

// The events the engine raises; each runs the first block of its name before "ENDSCRIPT".
static const std::vector<std::string> events = {"ACTION", "AUTO", "EXITUP", "EXITDOWN", "EXITLEFT", "EXITRIGHT"};

constexpr int TEXTBOXWIDTH = 50;         // characters a text-box line shows

static bool textkind(char k) { return k == 't' || k == 'b' || k == 'm' || k == 'o' || k == 's' || k == 'e'; }
static bool validchar(int c) { return c >= 0 && c <= 10; }
static bool validtile(int t) { return t >= 0 && t < vk::MAPTILES; }
static bool validdir(int d) { return d >= 0 && d <= 3; }
static bool validflag(int f) { return f >= 0 && f <= 500; }
static std::string cell(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// ---------------------------------------------------------------- decoding
// Whether a text operand of "SAY" or "CHOICE" follows a comma and a blank on the line of an
// unquoted text before it: the sign of one text split by an unquoted comma.
static bool afterblankcomma(const fieldfile &in, const operand &before, const operand &o) {
    const std::string &b = in.bytes;
    if (o.line != before.line || b[static_cast<size_t>(o.start)] == '"' || b[static_cast<size_t>(before.start)] == '"') return false;
    long p = o.start - 1;
    if (p < 0 || (b[static_cast<size_t>(p)] != ' ' && b[static_cast<size_t>(p)] != '\t')) return false;
    while (p >= 0 && (b[static_cast<size_t>(p)] == ' ' || b[static_cast<size_t>(p)] == '\t')) --p;
    return p >= 0 && b[static_cast<size_t>(p)] == ',';
}

node &nodeat(script &s, long at) {
    auto found = s.nodes.find(at);
    if (found != s.nodes.end()) return found->second;
    node n;
    n.at = at;
    fieldfile &in = *s.file;
    in.seek(at);
    n.start = in.fieldstart();
    n.line = in.lineof(n.start);
    if (in.end()) return s.nodes[at] = n;
    n.word = in.text(n.line);
    if (n.word.empty() && in.end()) return s.nodes[at] = n;   // only line ends were left
    if (n.word[0] != ';') n.command = findcommand(n.word);
    if (n.command)
        for (const char *k = n.command->operands; *k; ++k) {
            operand o;
            o.start = in.fieldstart();
            if (textkind(*k))
                o.text = in.text(o.line);
            else
                o.value = numberoperand(in, n.word + " operand", o.line);
            n.ops.push_back(o);
        }
    n.next = in.tell();
    if (n.command && (n.word == "SAY" || n.word == "CHOICE"))
        for (size_t k = 1; k < n.ops.size() && n.blankafter < 0; ++k)
            if (afterblankcomma(in, n.ops[k - 1], n.ops[k])) n.blankafter = static_cast<int>(k);
    return s.nodes[at] = n;
}

// ---------------------------------------------------------------- where a run goes
const blockinfo *blockof(const script &s, long at) {
    const blockinfo *b = nullptr;
    for (const blockinfo &k : s.blocks)
        if (k.body <= at) b = &k;
    return b;
}

int staticoutcome(const node &n) {
    if (!n.command || !n.command->test) return -1;
    std::string w = n.word;
    if (w == "CHECK" || w == "IFFLAG") {
        int f = n.ops[0].value, v = n.ops[2].value;
        const std::string &op = n.ops[1].text;
        if (!validflag(f) || (op != "EQ" && op != "LT" && op != "GT" && op != "NE")) return 0;
        if (state.flagswritten.count(f)) return -1;
        // A flag no script ever writes stays 0 for the whole game.
        bool holds = (op == "EQ" && 0 == v) || (op == "LT" && 0 < v) || (op == "GT" && 0 > v) || (op == "NE" && 0 != v);
        return holds ? 1 : 0;
    }
    if (w == "OUTCOME" || w == "CHOSE") return n.ops[0].value >= 0 && n.ops[0].value <= 2 ? -1 : 0;
    if (w == "IFTALK") return validchar(n.ops[0].value) ? -1 : 0;
    if (w == "CHECKACTION") {
        int x = n.ops[0].value, y = n.ops[1].value;
        return (validtile(x) && validtile(y)) || (x == -1 && y == -1) ? -1 : 0;
    }
    return -1;
}

std::vector<edge> successors(script &s, const node &n, bool pruned) {
    if (n.next < 0) return {};
    if (!n.command) return {{s.map, n.next, -1, false}};
    std::string w = n.word;
    if (w == "ENDTAG" || w == "ENDGAME") return {};
    if (w == "CHANGEMAP") {
        // The run ends; the engine then runs the new map's "AUTO" block.
        auto t = scripts.find(n.ops[0].text);
        if (t == scripts.end() || !t->second.eventat.count("AUTO")) return {};
        return {{t->first, t->second.eventat.at("AUTO"), -1, true}};
    }
    if (!n.command->test) return {{s.map, n.next, -1, false}};
    // "CHECK" goes on while its test holds; the other tests jump when theirs does.
    int fixed = pruned ? staticoutcome(n) : -1;
    int goeson = w == "CHECK" ? 1 : 0, jumps = 1 - goeson;
    const std::string &target = n.ops.back().text;
    std::vector<edge> out;
    if (fixed < 0 || fixed == goeson) out.push_back({s.map, n.next, goeson, false});
    if ((fixed < 0 || fixed == jumps) && target != "NULL" && s.jumpto.count(target))
        out.push_back({s.map, s.jumpto.at(target), jumps, true});
    return out;
}

bool waits(const node &n) {
    if (!n.command) return false;
    std::string w = n.word;
    auto v = [&](size_t i) { return n.ops[i].value; };
    if (w == "SAY" || w == "CHOICE" || w == "ENDGAME") return true;
    if (w == "MOVECHAR") return validchar(v(0)) && v(1) > 0 && validdir(v(2));
    if (w == "FRAME") return validchar(v(0)) && validdir(v(1));
    if (w == "JUMPCHAR") return validchar(v(0)) && validtile(v(1)) && validtile(v(2)) && validdir(v(3));
    if (w == "PAUSE") return v(0) >= 0;
    if (w == "FIGHT") return validchar(v(0)) && validchar(v(1));
    return false;
}

// Every node reachable from the entries, following the run inside one script.
static void explore(script &s, std::vector<long> entries, bool pruned, std::set<long> &into) {
    while (!entries.empty()) {
        long at = entries.back();
        entries.pop_back();
        if (!into.insert(at).second) continue;
        node &n = nodeat(s, at);
        // The name after a "TAG" that a run passes over is no command word of its own.
        if (n.word == "TAG" && !n.command && n.next >= 0) nodeat(s, n.next).aftertag = true;
        for (const edge &e : successors(s, n, pruned)) {
            if (e.map != s.map) continue;
            node &next = nodeat(s, e.to);
            if (!e.jump && next.line == n.line) next.before = n.at;
            entries.push_back(e.to);
        }
    }
}

// ---------------------------------------------------------------- reading a script
// The blocks as the engine's searches see them: its own index of the file.
static void findblocks(script &s) {
    fieldfile &in = *s.file;
    in.seek(0);
    vk::blockindex ix;
    vk::buildblockindex(in.r, ix);
    for (size_t i = 0; i < ix.blocks.size(); ++i) {
        const vk::blockplace &p = ix.blocks[i];
        blockinfo b;
        b.name = p.name;
        b.line = in.lineof(static_cast<long>(p.tag));
        b.body = static_cast<long>(p.after);
        b.afterend = i >= ix.beforeendscript;
        s.blocks.push_back(b);
        s.jumpto.emplace(b.name, b.body);
        if (!b.afterend) s.eventat.emplace(b.name, b.body);
    }
    s.endscript = ix.beforeendscript != SIZE_MAX;
}

// Where the game can start runs of this script: its events, and for the first map the file's start.
static std::vector<long> entries(const script &s, bool first) {
    std::vector<long> out;
    for (const std::string &e : events)
        if (s.eventat.count(e)) out.push_back(s.eventat.at(e));
    if (first) out.push_back(0);
    return out;
}

// Opens and decodes one map's script; false when it has none.
static bool loadscript(const std::string &map, bool first) {
    script &s = scripts[map];
    s.map = map;
    s.file = std::make_unique<fieldfile>(basepath + "\\SCRIPTS\\" + map + ".scr");
    if (!s.file->opened()) {
        if (first)
            error(s.file->path, 1, "the first map has no event script: nothing happens in the game");
        else
            warning(s.file->path, 1, "no event script for map \"" + map + "\": nothing happens there");
        scripts.erase(map);
        return false;
    }
    findblocks(s);
    std::vector<long> from = entries(s, first);
    for (const blockinfo &b : s.blocks) from.push_back(b.body);
    explore(s, from, false, s.scanned);
    // A text with an unquoted comma leaves fields on its line that the engine reads as commands.
    for (long at : s.scanned) {
        node &n = nodeat(s, at);
        if (!n.command || (n.word != "SAY" && n.word != "CHOICE") || n.ops.empty()) continue;
        for (long m = n.next; m >= 0;) {
            node &f = nodeat(s, m);
            if (f.next < 0 || f.command || f.line != n.ops.back().line || f.word == "TAG" || f.word == "ENDSCRIPT" ||
                (!f.word.empty() && f.word[0] == ';'))
                break;
            f.inmistake = true;
            n.leftover.push_back(f.word);
            m = f.next;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the checks of one command
// A number operand outside what the command can use, and what the engine then does.
static void checkrange(const script &s, const node &n, char kind, const operand &o) {
    struct range {
        char kind;
        int lo, hi;
        const char *what;
    };
    static const range ranges[] = {{'f', 0, 500, "flag"},        {'c', 0, 10, "character"}, {'x', 0, 49, "tile column"},
                                   {'y', 0, 49, "tile row"},     {'d', 0, 3, "direction"},  {'i', 0, 500, "character number"},
                                   {'X', 0, 50, "cell column"},  {'Y', 0, 50, "cell row"},  {'T', 0, 300, "tile"}};
    const std::string &w = n.word;
    for (const range &r : ranges) {
        if (r.kind != kind || (o.value >= r.lo && o.value <= r.hi)) continue;
        // CHECKACTION -1, -1 asks for "no spot": Space with nothing in front of the hero.
        if (w == "CHECKACTION" && n.ops[0].value == -1 && n.ops[1].value == -1) return;
        std::string then = "the command does nothing";
        if (w == "CHANGEMAP") then = kind == 'd' ? "the hero keeps his facing" : "the hero is put on the nearest edge tile";
        if (w == "CHECK" || w == "IFFLAG") then = "the test never holds";
        if (w == "IFTALK" || w == "CHECKACTION") then = "it never matches";
        error(s.file->path, o.line, w + ": " + r.what + " " + std::to_string(o.value) + " is outside " + std::to_string(r.lo) + ".." +
                                        std::to_string(r.hi) + " (" + then + ")");
    }
}

// The collision colour under the feet of a character put on a cell, or -1 when it is not known.
static int feetcolour(const std::string &map, int x, int y) {
    auto m = state.maps.find(map);
    if (m == state.maps.end() || !m->second.collision || !validtile(x) || !validtile(y)) return -1;
    return m->second.feet[x][y];
}

// "LOADCHAR", "JUMPCHAR" and "CHANGEMAP" put a character on a cell: it should not be a wall.
static void checkplacement(const script &s, const node &n, const std::string &map, int x, int y, const std::string &who) {
    int c = feetcolour(map, x, y);
    if (c <= 0 || c == 7) return;
    warning(s.file->path, n.line, n.word + ": cell " + cell(x, y) + " of map \"" + map + "\" is blocked (collision colour " +
                                      std::to_string(c) + " under the feet): " + who + " stands on a wall");
}

// A text operand: texts, block names, map names and operators.
static void checktext(const script &s, const node &n, char kind, const operand &o) {
    const std::string &path = s.file->path, &w = n.word, &t = o.text;
    if (kind == 't' && vk::drawnlength(t) > TEXTBOXWIDTH) warning(path, o.line, w + ": the text \"" + t + "\" is wider than the text box");
    if (kind == 't') checkglyphs(path, o.line, w, vk::uppercase(t));   // drawn in upper case
    if (kind == 'm') {
        if (!vk::validmapname(t))
            error(path, o.line, "CHANGEMAP: map name \"" + t + "\" is not allowed");
        else if (!exists(basepath + "\\MAPS\\" + t + ".map"))
            error(path, o.line, "CHANGEMAP: there is no map \"" + t + "\"");
    }
    if (kind == 's' || kind == 'e') checksoundoperand(path, o.line, w, t);
    if (kind == 'o' && t != "EQ" && t != "LT" && t != "GT" && t != "NE")
        error(path, o.line, w + ": operator \"" + t + "\" is none of EQ, LT, GT, NE: the test never holds");
    if (kind == 'b' && t != "NULL" && !s.jumpto.count(t)) {
        std::vector<std::string> names;
        for (const blockinfo &b : s.blocks) names.push_back(b.name);
        std::string near = vk::nearestword(t, names);
        error(path, o.line, "there is no block \"" + t + "\" to jump to: the run ends there" + (near.empty() ? "" : " (did you mean " + near + "?)"));
    }
    if (findcommand(t) && kind != 'b') warning(path, o.line, w + ": the operand \"" + t + "\" is a command word; are operands missing?");
}

// "SAY" and "CHOICE": a text with a comma that is not in quotes becomes two texts.
static void checkcommas(const script &s, const node &n) {
    if (!n.leftover.empty()) {
        std::string rest;
        for (const std::string &f : n.leftover) rest += (rest.empty() ? "\"" : ", \"") + f + "\"";
        warning(s.file->path, n.line, n.word + ": a text holds an unquoted comma: after its three texts the line goes on with " + rest +
                                          ", which the engine reads as commands; put texts with commas in double quotes");
    } else if (n.blankafter > 0) {
        const operand &a = n.ops[static_cast<size_t>(n.blankafter) - 1], &b = n.ops[static_cast<size_t>(n.blankafter)];
        warning(s.file->path, n.line, n.word + ": a text holds an unquoted comma? \"" + a.text + "\" and \"" + b.text +
                                          "\" are two texts; if \"" + a.text + ", " + b.text + "\" is one, put it in double quotes");
    }
}

// Whether a word stands on its line after a comment's comma (a comment lasts to the next comma).
static bool aftercomment(const fieldfile &in, const node &n) {
    long start = n.start;
    long linestart = in.linestarts[static_cast<size_t>(in.lineof(start) - 1)];
    std::string before = in.bytes.substr(static_cast<size_t>(linestart), static_cast<size_t>(start - linestart));
    size_t p = 0;
    while (p < before.size()) {
        size_t q = before.find(',', p);
        std::string piece = before.substr(p, q == std::string::npos ? std::string::npos : q - p);
        size_t f = piece.find_first_not_of(" \t");
        if (f != std::string::npos && piece[f] == ';') return true;
        if (q == std::string::npos) break;
        p = q + 1;
    }
    return false;
}

// A word the engine passes over: a typing slip, a keyword spoilt by a blank, a comment's tail.
static void checkword(const script &s, const node &n) {
    const std::string &w = n.word;
    if (n.command || n.aftertag || n.inmistake || n.next < 0 || w.empty() || w == "TAG" || w == "ENDSCRIPT" || w[0] == ';') return;
    const std::string &path = s.file->path;
    // A word after another unknown word or after a mistake on its line is most likely an operand
    // of it: the first finding of the line says what went wrong.
    if (n.before >= 0) {
        const node &b = s.nodes.at(n.before);
        bool told = std::any_of(state.findings.begin(), state.findings.end(), [&](const finding &f) {
            return f.file == path && f.line == n.line && f.level == severity::error;
        });
        bool unknown = !b.command && !b.word.empty() && b.word[0] != ';' && b.word != "TAG" && !b.aftertag;
        if (told || unknown) return;
    }
    std::string t = w;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    if (t != w && findcommand(t)) {
        error(path, n.line, "\"" + w + "\" has a blank before its comma: it is not the command " + t);
    } else if (aftercomment(*s.file, n)) {
        error(path, n.line, "\"" + w + "\" is no command: the comma in the comment before it on this line starts a new field (a comment lasts only to the next comma)");
    } else {
        std::string near = vk::nearestword(w, commandwords());
        error(path, n.line, "\"" + w + "\" is no command: the engine passes over it" + (near.empty() ? "" : " (did you mean " + near + "?)"));
    }
}

static void checknode(const script &s, const node &n) {
    checkword(s, n);
    if (!n.command) return;
    for (size_t i = 0; i < std::strlen(n.command->operands) && i < n.ops.size(); ++i) {
        char kind = n.command->operands[i];
        if (textkind(kind))
            checktext(s, n, kind, n.ops[i]);
        else
            checkrange(s, n, kind, n.ops[i]);
        if (kind == 'i' && !state.chars.empty() && !state.chars.count(n.ops[i].value) && n.ops[i].value >= 0 && n.ops[i].value <= 500)
            error(s.file->path, n.ops[i].line, "LOADCHAR: character number " + std::to_string(n.ops[i].value) + " is not in chars.scr");
    }
    const std::string &w = n.word;
    auto v = [&](size_t i) { return n.ops[i].value; };
    if (w == "SAY" || w == "CHOICE") checkcommas(s, n);
    // Flag 0 is by custom never set: a test of it is a constant (CHECK,0,EQ,0 always holds).
    if ((w == "CHECK" || w == "IFFLAG") && validflag(v(0)) && v(0) != 0 && !state.flagswritten.count(v(0)))
        warning(s.file->path, n.ops[0].line, w + ": flag " + std::to_string(v(0)) +
                                                  " is tested here, but no script sets it or adds to it: it is always 0");
    if (w == "LOADCHAR") checkplacement(s, n, s.map, v(1), v(2), "the character");
    if (w == "JUMPCHAR") checkplacement(s, n, s.map, v(1), v(2), "the character");
    if (w == "CHANGEMAP") checkplacement(s, n, n.ops[0].text, v(1), v(2), "the hero");
    if (w == "CHECKACTION" && validtile(v(0)) && validtile(v(1))) {
        auto m = state.maps.find(s.map);
        if (m != state.maps.end() && m->second.collision && !m->second.spot[v(0)][v(1)])
            warning(s.file->path, n.line, "CHECKACTION: cell " + cell(v(0), v(1)) + " of map \"" + s.map +
                                              "\" is no action, touch or walk-on spot (no collision colour 3, 4 or 7): the test never matches");
    }
}

// ---------------------------------------------------------------- the checks of the blocks
static void checkblocks(script &s, bool first) {
    const std::string &path = s.file->path;
    std::set<std::string> seen;
    std::vector<std::string> eventnames(events.begin(), events.end());
    for (size_t i = 0; i < s.blocks.size(); ++i) {
        const blockinfo &b = s.blocks[i];
        bool again = !seen.insert(b.name).second;
        bool event = std::find(events.begin(), events.end(), b.name) != events.end();
        if (again) {
            warning(path, b.line, "a second block \"" + b.name + "\": only the first one is ever run");
            continue;
        }
        if (findcommand(b.name))
            warning(path, b.line, "block \"" + b.name + "\" is named like a command: a run that passes over its \"TAG\" executes it");
        if (b.afterend && event) {
            warning(path, b.line, "block \"" + b.name + "\" stands after \"ENDSCRIPT\": no event reaches it");
            continue;
        }
        if (s.reached.count(b.body) || (first && i == 0)) continue;
        std::string near = event ? "" : vk::nearestword(b.name, eventnames);
        warning(path, b.line, "block \"" + b.name + "\" never runs: no event starts it and no jump that runs leads to it" +
                                  (near.empty() ? "" : " (did you mean the event " + near + "?)"));
    }
    if (!s.endscript) warning(path, 1, "no \"ENDSCRIPT\": every event searches the whole file");
}

// Blocks that end without "ENDTAG": a run goes on into the next block, or to the end of the file.
static void checkendings(script &s) {
    std::set<const blockinfo *> told;
    for (long at : s.scanned) {
        node &n = nodeat(s, at);
        if (n.next < 0 || n.word == "TAG" || (n.command && (n.word == "ENDTAG" || n.word == "CHANGEMAP" || n.word == "ENDGAME"))) continue;
        const blockinfo *b = blockof(s, at);
        if (!b || told.count(b)) continue;
        bool goeson = false;
        for (const edge &e : successors(s, n, true)) goeson = goeson || !e.jump;
        if (!goeson) continue;
        node &next = nodeat(s, n.next);
        if (next.word == "TAG" && !next.command) {
            told.insert(b);
            node &name = nodeat(s, next.next < 0 ? next.at : next.next);
            warning(s.file->path, b->line, "block \"" + b->name + "\" has no \"ENDTAG\": it runs on into \"" + name.word + "\"");
        } else if (next.next < 0) {
            told.insert(b);
            warning(s.file->path, b->line, "block \"" + b->name + "\" has no \"ENDTAG\": it runs to the end of the file");
        }
    }
}

// Commands no run reaches: outside every block, or in a block after a command that ends the run or
// jumps away. Nothing ever runs them.
static void checkoutside(script &s) {
    size_t before = state.findings.size();
    std::vector<finding> found;
    bool instretch = false;
    bool inblock = false;   // between a "TAG" and the "ENDTAG" or "ENDSCRIPT" after it, in the text
    bool afterendgame = false;   // the command a run reads last before the stretch is "ENDGAME"
    for (long at = 0; at >= 0;) {
        const std::string &word = nodeat(s, at).word;
        if (word == "TAG") inblock = true;
        if (word == "ENDTAG" || word == "ENDSCRIPT") inblock = false;
        if (s.scanned.count(at)) {
            instretch = false;
            afterendgame = nodeat(s, at).command && word == "ENDGAME";
            at = nodeat(s, at).next;
            continue;
        }
        node &n = nodeat(s, at);
        // A block's "ENDTAG" after a command that ends the run is no mistake.
        bool quiet = n.next < 0 || n.word.empty() || n.word == "TAG" || n.word == "ENDSCRIPT" || n.word == "ENDTAG" ||
                     n.word[0] == ';' || n.aftertag;
        if (n.word == "TAG" && n.next >= 0) {
            at = nodeat(s, n.next).next;   // a block's name
            continue;
        }
        std::string why = inblock ? "is never reached: what comes before it in its block ends the run or jumps away"
                                  : "stands outside every block: nothing ever runs it";
        if (inblock && afterendgame) why = "never runs: \"ENDGAME\" before it ends the story";
        if (!quiet && !instretch) found.push_back({s.file->path, n.line, severity::warning, "\"" + n.word + "\" " + why});
        instretch = instretch || !quiet;
        at = n.next;
    }
    // Decoding the dead text reports its operands too; only the one finding per stretch is kept.
    state.findings.resize(before);
    state.findings.insert(state.findings.end(), found.begin(), found.end());
}

// The start-up run: the first map's script from its first field to its first "ENDTAG".
static void checkstartup(script &s) {
    std::set<long> run;
    explore(s, {0}, true, run);
    for (long at : run)
        if (nodeat(s, at).word == "START") return;
    note(s.file->path, 1, "the start-up run (from the first field to the first \"ENDTAG\") has no \"START\": the game runs it once all the same, "
                          "\"START\" only marks it as run");
}

// ---------------------------------------------------------------- the scripts of the game
void checkscripts(const std::string &firstmap) {
    std::vector<std::string> todo = {firstmap};
    for (size_t i = 0; i < todo.size(); ++i) {
        const std::string name = todo[i];
        if (state.maps.count(name)) continue;
        checkmapfile(name, name == firstmap);
        if (!loadscript(name, name == firstmap)) continue;
        script &s = scripts[name];
        for (long at : s.scanned) {
            node &n = nodeat(s, at);
            if (n.word == "CHANGEMAP" && n.command && vk::validmapname(n.ops[0].text) && exists(basepath + "\\MAPS\\" + n.ops[0].text + ".map"))
                todo.push_back(n.ops[0].text);
            if ((n.word == "SETFLAG" || n.word == "ADDTOFLAG") && n.command) state.flagswritten.insert(n.ops[0].value);
        }
    }
    for (auto &kv : scripts) {
        script &s = kv.second;
        explore(s, entries(s, kv.first == firstmap), true, s.reached);
    }
    for (auto &kv : scripts) {
        script &s = kv.second;
        for (long at : s.scanned) checknode(s, nodeat(s, at));
        checkblocks(s, kv.first == firstmap);
        checkendings(s);
        checkoutside(s);
        if (kv.first == firstmap) checkstartup(s);
    }
    checkloops();
}

}  // namespace vkcheck
