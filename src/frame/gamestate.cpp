// The game's state as JSON: one list of its fields, written by saved games and state dumps alike,
// read back by loads. A new field is one line of that list.
#include "gamestate.h"

#include <climits>
#include <functional>
#include <vector>

#include "../gfx/autoplay.h"
#include "battle.h"
#include "chars.h"
#include "editor.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "sound.h"
#include "world.h"

namespace vk {

using nlohmann::json;

constexpr size_t SAVEDTEXTMAX = 4 * TEXTFIELDMAX;   // longest text a saved game may hold

// ---------------------------------------------------------------- texts
// The game's texts are UTF-8 where their bytes form it; every other byte is written as the
// character of its code (Latin-1).
std::string textutf8(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        textchar c = charat(s, i);
        out += c.utf8 ? s.substr(i, static_cast<size_t>(c.size)) : utf8of(c.code);
        i += static_cast<size_t>(c.size);
    }
    return out;
}

// The text of a JSON string: its UTF-8 as it is, or, where that is longer than `longest` bytes and
// every character is one of the first 256, one byte per character (a text of bytes that were no
// UTF-8 comes back so whole). False when it fits neither way.
static bool textback(const std::string &s, size_t longest, std::string &out) {
    if (s.size() <= longest) {
        out = s;
        return true;
    }
    out.clear();
    for (size_t i = 0; i < s.size(); i += static_cast<size_t>(charat(s, i).size)) {
        textchar c = charat(s, i);
        if (c.code > 0xFF) return false;
        out += static_cast<char>(c.code);
    }
    return out.size() <= longest;
}

static json textjson(const std::string &t) { return textutf8(t); }

// ---------------------------------------------------------------- saved values
// A JSON whole number as a long long (those past its range as its largest); false for anything else.
static bool wholevalue(const json &n, long long &v) {
    if (!n.is_number_integer()) return false;
    if (n.is_number_unsigned()) {
        uint64_t u = n.get<uint64_t>();
        v = u > static_cast<uint64_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    } else {
        v = n.get<long long>();
    }
    return true;
}

// A 32-bit whole number within lo..hi.
static bool int32value(const json &n, int32_t lo, int32_t hi, int32_t &out) {
    long long v = 0;
    if (!wholevalue(n, v) || v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A text of at most `longest` bytes.
static bool textvalue(const json &t, size_t longest, std::string &out) {
    return t.is_string() && textback(t.get<std::string>(), longest, out);
}

// A map or tileset name that stays inside the game's folders; the empty tileset is a map's
// without a TILESET field.
static bool mapvalue(const json &t, std::string &out) {
    return textvalue(t, TEXTFIELDMAX, out) && !out.empty() && validmapname(out);
}

static bool tilesetvalue(const json &t, std::string &out) {
    return textvalue(t, TEXTFIELDMAX, out) && (out.empty() || validmapname(out));
}

// A fixed number of whole numbers, as an array.
template <size_t N>
static bool numbersvalue(const json &a, std::array<int32_t, N> &out) {
    if (!a.is_array() || a.size() != N) return false;
    for (size_t i = 0; i < N; ++i)
        if (!int32value(a[i], INT32_MIN, INT32_MAX, out[i])) return false;
    return true;
}

// ---------------------------------------------------------------- records
// A record is an object of its name and its whole numbers, each under its member's name.
template <class R>
struct member {
    const char *name;
    int32_t R::*value;
};

static const member<charrecord> CHARMEMBERS[] = {
    {"x", &charrecord::x},         {"y", &charrecord::y},           {"dir", &charrecord::dir},
    {"frame", &charrecord::frame}, {"sprite", &charrecord::sprite}, {"roaming", &charrecord::roaming},
    {"actions", &charrecord::actions}, {"parry", &charrecord::parry}, {"hp", &charrecord::hp},
    {"maxhp", &charrecord::maxhp}, {"weapon", &charrecord::weapon}, {"shield", &charrecord::shield},
    {"exp", &charrecord::exp},     {"id", &charrecord::id},         {"stepcount", &charrecord::stepcount},
};
static const member<weaponrecord> WEAPONMEMBERS[] = {
    {"id", &weaponrecord::id}, {"damage", &weaponrecord::damage}, {"spread", &weaponrecord::spread},
    {"spare", &weaponrecord::spare},
};
static const member<moverecord> MOVEMEMBERS[] = {{"miss", &moverecord::miss}, {"critical", &moverecord::critical}};

static const std::string &recordname(const weaponrecord &w) { return w.name; }
static const std::string &recordname(const moverecord &m) { return m.name; }
static std::string recordname(const charrecord &c) { return getname(c); }

// The longest name a record holds, in bytes.
static size_t namelimit(const weaponrecord &) { return SAVEDTEXTMAX; }
static size_t namelimit(const moverecord &) { return SAVEDTEXTMAX; }
static size_t namelimit(const charrecord &) { return NAMESIZE - 1; }

// A saved name put in a record; false when the record cannot hold it.
static bool setrecordname(weaponrecord &w, const std::string &name) {
    w.name = name;
    return true;
}
static bool setrecordname(moverecord &m, const std::string &name) {
    m.name = name;
    return true;
}
static bool setrecordname(charrecord &c, const std::string &name) {
    setname(c, name);
    return name.size() <= NAMESIZE - 1 && name.find('\0') == std::string::npos;
}

// A table of records as an array of objects.
template <class R, size_t N, size_t M>
static json recordsjson(const std::array<R, N> &records, const member<R> (&members)[M]) {
    json a = json::array();
    for (const R &r : records) {
        json o = {{"name", textutf8(recordname(r))}};
        for (const member<R> &m : members) o[m.name] = r.*m.value;
        a.push_back(o);
    }
    return a;
}

// A table of records back from exactly as many objects, each with every member.
template <class R, size_t N, size_t M>
static bool recordsvalue(const json &a, const member<R> (&members)[M], std::array<R, N> &out) {
    if (!a.is_array() || a.size() != N) return false;
    for (size_t i = 0; i < N; ++i) {
        const json &o = a[i];
        if (!o.is_object()) return false;
        std::string name;
        auto n = o.find("name");
        if (n == o.end() || !textvalue(*n, namelimit(out[i]), name)) return false;
        out[i] = R{};
        if (!setrecordname(out[i], name)) return false;
        for (const member<R> &m : members) {
            auto v = o.find(m.name);
            if (v == o.end() || !int32value(*v, INT32_MIN, INT32_MAX, out[i].*m.value)) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- flags and beaten characters
// The story flags that are set: an object of their numbers (as text, "0" to "500") and values.
static json flagsjson(const std::array<int32_t, NUMFLAGS> &f) {
    json o = json::object();
    for (int i = 0; i < NUMFLAGS; ++i)
        if (f[i] != 0) o[std::to_string(i)] = f[i];
    return o;
}

static bool flagsvalue(const json &o, std::array<int32_t, NUMFLAGS> &out) {
    if (!o.is_object()) return false;
    out.fill(0);
    for (auto f = o.begin(); f != o.end(); ++f) {
        const std::string &key = f.key();
        if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos ||
            (key.size() > 1 && key[0] == '0'))
            return false;
        int n = std::stoi(key);
        if (!validflag(n) || !int32value(*f, INT32_MIN, INT32_MAX, out[n])) return false;
    }
    return true;
}

// The beaten characters: an array of their numbers.
static json defeatedjson(const std::array<int32_t, NUMDEFEATED> &d) {
    json a = json::array();
    for (int i = 0; i < NUMDEFEATED; ++i)
        if (d[i] != 0) a.push_back(i);
    return a;
}

static bool defeatedvalue(const json &a, std::array<int32_t, NUMDEFEATED> &out) {
    if (!a.is_array()) return false;
    out.fill(0);
    for (const json &n : a) {
        int32_t v = 0;
        if (!int32value(n, 0, NUMDEFEATED - 1, v)) return false;
        out[v] = 1;
    }
    return true;
}

// ---------------------------------------------------------------- cells SETTILE changed
// The changed cells of the map as [x, y, tile], column by column.
static json changedcellsjson() {
    json a = json::array();
    for (int x = 0; x < MAPCELLS; ++x)
        for (int y = 0; y < MAPCELLS; ++y)
            if (changedcells[x][y]) a.push_back({x, y, mapgrid[x][y]});
    return a;
}

// Saved changed cells, each on the map (0..50) with a tile number 0..300; put in place on the
// map just loaded, rendered into its layers as "SETTILE" does.
static bool changedcellsvalue(const json &a, bool put) {
    if (!a.is_array() || a.size() > static_cast<size_t>(MAPCELLS * MAPCELLS)) return false;
    for (const json &c : a) {
        int32_t x = 0, y = 0, tile = 0;
        if (!c.is_array() || c.size() != 3 || !int32value(c[0], 0, MAPCELLS - 1, x) || !int32value(c[1], 0, MAPCELLS - 1, y) ||
            !int32value(c[2], 0, SPRITESLOTS - 1, tile))
            return false;
    }
    if (!put) return true;
    for (const json &c : a) {
        int x = c[0], y = c[1];
        mapgrid[x][y] = c[2];
        changedcells[x][y] = true;
        rendercell(x, y);
    }
    return true;
}

// ---------------------------------------------------------------- the random generator
// Its state as 16 hexadecimal digits.
static json randomjson() {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(randomgenerator()));
    return hex;
}

static bool randomvalue(const json &t, uint64_t &out) {
    std::string hex;
    if (!textvalue(t, 16, hex) || hex.size() != 16 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    out = std::stoull(hex, nullptr, 16);
    return out != 0;
}

// ---------------------------------------------------------------- sound
// The last effects started, oldest first, each with the virtual time it started at.
static json soundsjson() {
    json a = json::array();
    for (const soundstarted &e : sound.started) a.push_back({{"name", textutf8(e.name)}, {"ms", e.ms}});
    return a;
}

// The music of a saved game: none, or a name inside the music folder.
static bool musicvalue(const json &t, std::string &out) {
    return textvalue(t, TEXTFIELDMAX, out) && (out.empty() || validsoundname(out));
}

// ---------------------------------------------------------------- the fields
// One field of the state: its name, where it is written, its value as it stands and, for a field of
// saved games, the reading of a saved value: false when it is of the wrong kind or out of range;
// put in place only when `put` is set.
struct statefield {
    const char *name;
    int in;
    std::function<json()> value;
    std::function<bool(const json &saved, bool put)> read;
    json absent = nullptr;               // read in its place from a saved game without the field
                                         // (one written before the field was); null: none may lack it
};

// A field kept in a global: written by `write`, a saved value read by `parse` into a value of its
// own and, when put, given to the global.
template <class T>
static statefield kept(const char *name, int in, T &global, std::function<json(const T &)> write,
                       std::function<bool(const json &, T &)> parse) {
    return {name, in, [&global, write] { return write(global); }, [&global, parse](const json &saved, bool put) {
                T v{};
                if (!parse(saved, v)) return false;
                if (put) global = std::move(v);
                return true;
            }};
}

// A whole number; a saved game may give it lo..hi.
static statefield number(const char *name, int in, int32_t &global, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX) {
    return kept<int32_t>(name, in, global, [](const int32_t &n) { return json(n); },
                         [lo, hi](const json &saved, int32_t &n) { return int32value(saved, lo, hi, n); });
}

// A text; a saved one has at most SAVEDTEXTMAX characters.
static statefield text(const char *name, int in, std::string &global) {
    return kept<std::string>(name, in, global, textjson,
                             [](const json &saved, std::string &t) { return textvalue(saved, SAVEDTEXTMAX, t); });
}

// A table of records.
template <class R, size_t N, size_t M>
static statefield records(const char *name, int in, std::array<R, N> &global, const member<R> (&members)[M]) {
    return kept<std::array<R, N>>(
        name, in, global, [&members](const std::array<R, N> &r) { return recordsjson(r, members); },
        [&members](const json &saved, std::array<R, N> &r) { return recordsvalue(saved, members, r); });
}

// A value dumps show that saved games do not hold.
static statefield shown(const char *name, int in, std::function<json()> value) { return {name, in, value, nullptr}; }

constexpr int BOTH = SAVES | DUMPS;

// Every field, in the order a load puts them in place: the map's name first, its tileset loaded
// next when it differs from the one the map loaded (the map itself is loaded before any field).
static const std::vector<statefield> &statefields() {
    static const std::vector<statefield> fields = {
        kept<std::string>("mapname", BOTH, mapname, textjson, mapvalue),
        {"tileset", BOTH, [] { return textjson(tileset); },
         [](const json &saved, bool put) {
             std::string name;
             if (!tilesetvalue(saved, name)) return false;
             if (put && name != tileset) {
                 tileset = name;
                 loadtileset(tileset);
                 updatemapimages();
             }
             return true;
         }},
        // The cells scripts changed, on the map and tileset now in place (a game saved before
        // there was SETTILE has none)
        {"changedcells", BOTH | WHENSET, changedcellsjson, changedcellsvalue, json::array()},
        // The world, the hero and the characters
        number("camx", BOTH, camx),
        number("camy", BOTH, camy),
        number("hero", SAVES, hero, 0, CHARSLOTS - 1),
        number("workpage", BOTH, workpage, 0, 1),
        number("actionx", BOTH, actionx),
        number("actiony", BOTH, actiony),
        records("chars", BOTH, chars, CHARMEMBERS),
        shown("charorder", DUMPS, [] { return json(charorder); }),
        number("quitflag", DUMPS, quitflag),
        shown("mapgrid", DUMPS, [] { return json(mapgrid); }),
        // Scripts, the text box and choices
        text("eventname", BOTH, eventname),
        number("scriptdone", BOTH, scriptdone),
        number("condition", BOTH, condition),
        number("blockstep", BOTH, blockstep),
        text("lastcommand", BOTH, lastcommand),
        shown("scriptruns", DUMPS, [] { return json(scriptruns); }),
        kept<std::array<int32_t, NUMFLAGS>>("flags", BOTH, flags, flagsjson, flagsvalue),
        text("textline1", BOTH, textline1),
        text("textline2", BOTH, textline2),
        text("textline3", BOTH, textline3),
        number("cursor", BOTH, cursor),
        number("selected", BOTH, selected),
        number("keylatch", BOTH, keylatch),
        // Battle
        number("fighter1", BOTH, fighter1, 0, CHARSLOTS - 1),
        number("fighter2", BOTH, fighter2, 0, CHARSLOTS - 1),
        number("hp1", BOTH, hp1),
        number("hp2", BOTH, hp2),
        number("weap1", BOTH, weap1),
        number("weap2", BOTH, weap2),
        number("shield1", BOTH, shield1),
        number("shield2", BOTH, shield2),
        number("sprite1", BOTH, sprite1),
        number("sprite2", BOTH, sprite2),
        number("expgained", BOTH, expgained),
        number("escapestate", BOTH, escapestate),
        number("battleshift", BOTH, battleshift),
        text("actiontext1", BOTH, actiontext1),
        text("actiontext2", BOTH, actiontext2),
        kept<std::array<int32_t, NUMMOVES>>("movecount", BOTH, movecount, [](const auto &m) { return json(m); },
                                            numbersvalue<NUMMOVES>),
        records("weapons", BOTH, weapons, WEAPONMEMBERS),
        records("moves1", BOTH, moves1, MOVEMEMBERS),
        records("moves2", BOTH, moves2, MOVEMEMBERS),
        text("shieldname1", BOTH, shieldname1),
        text("shieldname2", BOTH, shieldname2),
        number("shieldbonus1", BOTH, shieldbonus1),
        number("shieldbonus2", BOTH, shieldbonus2),
        kept<std::array<int32_t, NUMDEFEATED>>("defeated", BOTH, defeated, defeatedjson, defeatedvalue),
        {"random", SAVES, randomjson,
         [](const json &saved, bool put) {
             uint64_t state = 0;
             if (!randomvalue(saved, state)) return false;
             if (put) setrandomgenerator(state);
             return true;
         }},
        // Sound: the music playing, which a load brings back (a game saved before there was sound
        // plays none), whether all sound is off, the last effects started
        {"music", BOTH, [] { return textjson(sound.music); },
         [](const json &saved, bool put) {
             std::string name;
             if (!musicvalue(saved, name)) return false;
             if (put) setmusic(name);
             return true;
         },
         ""},
        shown("muted", DUMPS, [] { return json(sound.muted); }),
        shown("sounds", DUMPS, soundsjson),
        // The run: its clock, frames, the routine entered last, pages and keystrokes waiting
        shown("time_ms", DUMPS, [] { return json(virtualms()); }),
        shown("frames", DUMPS, [] { return json(flipcount); }),
        shown("currentroutine", DUMPS, [] { return textjson(currentroutine); }),
        shown("visiblepage", DUMPS, [] { return json(visiblepagenumber()); }),
        shown("keystrokes", DUMPS, [] { return json(keystrokecount()); }),
        // The editor (its tools in editor runs only, so that a game's dumps stay as they were)
        number("editx", DUMPS, editx),
        number("edity", DUMPS, edity),
        number("viewx", DUMPS, viewx),
        number("viewy", DUMPS, viewy),
        number("edittile", DUMPS, edittile),
        number("showhit", DUMPS, showhit),
        number("edittick", DUMPS, edittick),
        text("editstatus", DUMPS, editstatus),
        shown("undosteps", EDITORDUMPS, [] { return json(undohistory.size()); }),
        shown("redosteps", EDITORDUMPS, [] { return json(redohistory.size()); }),
        shown("pickeropen", EDITORDUMPS, [] { return json(pickeropen); }),
        shown("pickertile", EDITORDUMPS, [] { return json(pickertile); }),
        shown("helpshown", EDITORDUMPS, [] { return json(helpshown); }),
        shown("unsavedwaiting", EDITORDUMPS, [] { return json(unsavedwaiting); }),
        shown("mousex", EDITORDUMPS, [] {
            int x, y;
            mouseposition(x, y);
            return json(x);
        }),
        shown("mousey", EDITORDUMPS, [] {
            int x, y;
            mouseposition(x, y);
            return json(y);
        }),
    };
    return fields;
}

// ---------------------------------------------------------------- the routines
json statejson(int in) {
    json j = json::object();
    for (const statefield &f : statefields()) {
        if (!(f.in & in)) continue;
        json v = f.value();
        if ((f.in & WHENSET) && !(in & SAVES) && v.empty()) continue;
        j[f.name] = v;
    }
    return j;
}

// Reads every field of saved games from j, putting them in place when `put` is set; false at the
// first that is missing or cannot be read.
static bool readsavedstate(const json &j, bool put) {
    for (const statefield &f : statefields()) {
        if (!(f.in & SAVES)) continue;
        auto it = j.find(f.name);
        if (it == j.end() ? f.absent.is_null() || !f.read(f.absent, put) : !f.read(*it, put)) return false;
    }
    return true;
}

bool savedstateok(const json &j) { return j.is_object() && readsavedstate(j, false); }

void putsavedstate(const json &j) { readsavedstate(j, true); }

bool savednumber(const json &j, const char *name, int32_t lo, int32_t hi, int32_t &out) {
    auto it = j.find(name);
    return it != j.end() && int32value(*it, lo, hi, out);
}

bool savedtext(const json &j, const char *name, size_t longest, std::string &out) {
    auto it = j.find(name);
    return it != j.end() && textvalue(*it, longest, out);
}

}  // namespace vk
