// Saved games: everything the game keeps from frame to frame, as JSON, read back whole or not at all.
// The map and the pictures are not in it: they are read again from the game's own files.
#include <climits>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

using nlohmann::json;

constexpr size_t SAVELIMIT = 4 << 20;    // bytes a saved game may have; real ones have some 10,000
constexpr size_t SAVEDTEXTMAX = 4 * TEXTFIELDMAX;   // longest text a saved game may hold

// ---------------------------------------------------------------- what a save holds
// A whole number the game keeps, under its name in the file, with the values it may take.
struct numberglobal {
    const char *name;
    int32_t *value;
    int32_t lo, hi;
};

static const numberglobal NUMBERS[] = {
    {"camx", &camx, INT32_MIN, INT32_MAX},
    {"camy", &camy, INT32_MIN, INT32_MAX},
    {"hero", &hero, 0, CHARSLOTS - 1},
    {"workpage", &workpage, 0, 1},
    {"scriptdone", &scriptdone, INT32_MIN, INT32_MAX},
    {"condition", &condition, INT32_MIN, INT32_MAX},
    {"blockstep", &blockstep, INT32_MIN, INT32_MAX},
    {"cursor", &cursor, INT32_MIN, INT32_MAX},
    {"selected", &selected, INT32_MIN, INT32_MAX},
    {"keylatch", &keylatch, INT32_MIN, INT32_MAX},
    {"actionx", &actionx, INT32_MIN, INT32_MAX},
    {"actiony", &actiony, INT32_MIN, INT32_MAX},
    {"fighter1", &fighter1, 0, CHARSLOTS - 1},
    {"fighter2", &fighter2, 0, CHARSLOTS - 1},
    {"hp1", &hp1, INT32_MIN, INT32_MAX},
    {"hp2", &hp2, INT32_MIN, INT32_MAX},
    {"weap1", &weap1, INT32_MIN, INT32_MAX},
    {"weap2", &weap2, INT32_MIN, INT32_MAX},
    {"shield1", &shield1, INT32_MIN, INT32_MAX},
    {"shield2", &shield2, INT32_MIN, INT32_MAX},
    {"sprite1", &sprite1, INT32_MIN, INT32_MAX},
    {"sprite2", &sprite2, INT32_MIN, INT32_MAX},
    {"expgained", &expgained, INT32_MIN, INT32_MAX},
    {"escapestate", &escapestate, INT32_MIN, INT32_MAX},
    {"battleshift", &battleshift, INT32_MIN, INT32_MAX},
    {"shieldbonus1", &shieldbonus1, INT32_MIN, INT32_MAX},
    {"shieldbonus2", &shieldbonus2, INT32_MIN, INT32_MAX},
};
constexpr size_t NUMBERCOUNT = sizeof NUMBERS / sizeof NUMBERS[0];

// A text the game keeps, under its name in the file.
struct textglobal {
    const char *name;
    std::string *value;
};

static const textglobal TEXTS[] = {
    {"eventname", &eventname},     {"lastcommand", &lastcommand}, {"textline1", &textline1},
    {"textline2", &textline2},     {"textline3", &textline3},     {"actiontext1", &actiontext1},
    {"actiontext2", &actiontext2}, {"shieldname1", &shieldname1}, {"shieldname2", &shieldname2},
};
constexpr size_t TEXTCOUNT = sizeof TEXTS / sizeof TEXTS[0];

// The number fields of a character record, by name.
struct charfield {
    const char *name;
    int32_t charrecord::*value;
};

static const charfield CHARFIELDS[] = {
    {"x", &charrecord::x},         {"y", &charrecord::y},           {"dir", &charrecord::dir},
    {"frame", &charrecord::frame}, {"sprite", &charrecord::sprite}, {"roaming", &charrecord::roaming},
    {"actions", &charrecord::actions}, {"parry", &charrecord::parry}, {"hp", &charrecord::hp},
    {"maxhp", &charrecord::maxhp}, {"weapon", &charrecord::weapon}, {"shield", &charrecord::shield},
    {"exp", &charrecord::exp},     {"id", &charrecord::id},         {"stepcount", &charrecord::stepcount},
};

// A saved game as read from its file, every part checked, before any of it is put in place.
struct savedgame {
    std::string map, tiles;                      // mapname and tileset
    std::vector<int32_t> numbers;                // the values of NUMBERS, in its order
    std::vector<std::string> texts;              // the values of TEXTS, in its order
    std::array<charrecord, CHARSLOTS> people{};
    std::array<int32_t, NUMFLAGS> storyflags{};
    std::array<int32_t, NUMDEFEATED> beaten{};
    std::array<int32_t, NUMMOVES> queue{};       // movecount
    std::array<weaponrecord, 2> arms;            // weapons
    std::array<moverecord, NUMMOVES> movesa, movesb;
    uint64_t random = 1;
};

// ---------------------------------------------------------------- texts
// The game's texts are 8-bit and written as their Latin-1 characters (latin1utf8, as in the dumps).
// The 8-bit text back from UTF-8; false for a character past code 255.
static bool utf8text(const std::string &s, std::string &out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- writing
static json charjson(const charrecord &c) {
    json j = {{"name", latin1utf8(getname(c))}};
    for (const charfield &f : CHARFIELDS) j[f.name] = c.*f.value;
    return j;
}

static json movesjson(const std::array<moverecord, NUMMOVES> &moves) {
    json a = json::array();
    for (const moverecord &m : moves) a.push_back({{"name", latin1utf8(m.name)}, {"miss", m.miss}, {"critical", m.critical}});
    return a;
}

// The local date and time, for the reader of the file.
static std::string savedwhen() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The game as it stands, as the JSON of a saved game.
static json savejson() {
    json j;
    j["format"] = SAVEFORMAT;
    j["game"] = latin1utf8(gamename());
    j["saved"] = savedwhen();
    j["mapname"] = latin1utf8(mapname);
    j["tileset"] = latin1utf8(tileset);
    for (const numberglobal &n : NUMBERS) j[n.name] = *n.value;
    for (const textglobal &t : TEXTS) j[t.name] = latin1utf8(*t.value);
    json people = json::array();
    for (const charrecord &c : chars) people.push_back(charjson(c));
    j["chars"] = people;
    json f = json::object();
    for (int i = 0; i < NUMFLAGS; ++i)
        if (flags[i] != 0) f[std::to_string(i)] = flags[i];
    j["flags"] = f;
    json d = json::array();
    for (int i = 0; i < NUMDEFEATED; ++i)
        if (defeated[i] != 0) d.push_back(i);
    j["defeated"] = d;
    j["movecount"] = movecount;
    json w = json::array();
    for (const weaponrecord &r : weapons)
        w.push_back({{"name", latin1utf8(r.name)}, {"id", r.id}, {"damage", r.damage}, {"spread", r.spread}, {"spare", r.spare}});
    j["weapons"] = w;
    j["moves1"] = movesjson(moves1);
    j["moves2"] = movesjson(moves2);
    char random[24];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(randomgenerator()));
    j["random"] = random;
    return j;
}

// ---------------------------------------------------------------- reading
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

// A whole number of the object within lo..hi; false when it is missing or anything else.
static bool savednumber(const json &j, const char *name, int32_t lo, int32_t hi, int32_t &out) {
    auto it = j.find(name);
    return it != j.end() && int32value(*it, lo, hi, out);
}

// A text of the object of at most `longest` characters.
static bool savedtext(const json &j, const char *name, size_t longest, std::string &out) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() && utf8text(it->get<std::string>(), out) && out.size() <= longest;
}

// An array of exactly n objects.
static bool savedobjects(const json &j, const char *name, size_t n, const json *&out) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_array() || it->size() != n) return false;
    for (const json &e : *it)
        if (!e.is_object()) return false;
    out = &*it;
    return true;
}

static bool savedchar(const json &j, charrecord &c) {
    std::string name;
    if (!savedtext(j, "name", NAMESIZE - 1, name) || name.find('\0') != std::string::npos) return false;
    c = charrecord{};
    setname(c, name);
    for (const charfield &f : CHARFIELDS)
        if (!savednumber(j, f.name, INT32_MIN, INT32_MAX, c.*f.value)) return false;
    return true;
}

static bool savedmoves(const json &j, const char *name, std::array<moverecord, NUMMOVES> &out) {
    const json *a = nullptr;
    if (!savedobjects(j, name, NUMMOVES, a)) return false;
    for (size_t i = 0; i < NUMMOVES; ++i) {
        const json &m = (*a)[i];
        if (!savedtext(m, "name", SAVEDTEXTMAX, out[i].name) || !savednumber(m, "miss", INT32_MIN, INT32_MAX, out[i].miss) ||
            !savednumber(m, "critical", INT32_MIN, INT32_MAX, out[i].critical))
            return false;
    }
    return true;
}

static bool savedweapons(const json &j, std::array<weaponrecord, 2> &out) {
    const json *a = nullptr;
    if (!savedobjects(j, "weapons", out.size(), a)) return false;
    for (size_t i = 0; i < out.size(); ++i) {
        const json &w = (*a)[i];
        weaponrecord &r = out[i];
        if (!savedtext(w, "name", SAVEDTEXTMAX, r.name) || !savednumber(w, "id", INT32_MIN, INT32_MAX, r.id) ||
            !savednumber(w, "damage", INT32_MIN, INT32_MAX, r.damage) ||
            !savednumber(w, "spread", INT32_MIN, INT32_MAX, r.spread) || !savednumber(w, "spare", INT32_MIN, INT32_MAX, r.spare))
            return false;
    }
    return true;
}

// The story flags: an object of flag numbers (as written, "0" to "500") and their values.
static bool savedflags(const json &j, std::array<int32_t, NUMFLAGS> &out) {
    auto it = j.find("flags");
    if (it == j.end() || !it->is_object()) return false;
    out.fill(0);
    for (auto f = it->begin(); f != it->end(); ++f) {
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
static bool saveddefeated(const json &j, std::array<int32_t, NUMDEFEATED> &out) {
    auto it = j.find("defeated");
    if (it == j.end() || !it->is_array()) return false;
    out.fill(0);
    for (const json &n : *it) {
        int32_t v = 0;
        if (!int32value(n, 0, NUMDEFEATED - 1, v)) return false;
        out[v] = 1;
    }
    return true;
}

static bool savedmovecount(const json &j, std::array<int32_t, NUMMOVES> &out) {
    auto it = j.find("movecount");
    if (it == j.end() || !it->is_array() || it->size() != NUMMOVES) return false;
    for (size_t i = 0; i < NUMMOVES; ++i)
        if (!int32value((*it)[i], INT32_MIN, INT32_MAX, out[i])) return false;
    return true;
}

// The generator's state, 16 hexadecimal digits.
static bool savedrandom(const json &j, uint64_t &out) {
    std::string hex;
    if (!savedtext(j, "random", 16, hex) || hex.size() != 16 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    out = std::stoull(hex, nullptr, 16);
    return out != 0;
}

// Every part of a saved game after its format and game were accepted; false when any is missing,
// of the wrong kind or out of range.
static bool savedparts(const json &j, savedgame &g) {
    if (!savedtext(j, "mapname", TEXTFIELDMAX, g.map) || g.map.empty() || !validmapname(g.map)) return false;
    // A map without a TILESET field names the empty tileset; any other name stays inside the folders.
    if (!savedtext(j, "tileset", TEXTFIELDMAX, g.tiles) || (!g.tiles.empty() && !validmapname(g.tiles))) return false;
    g.numbers.resize(NUMBERCOUNT);
    for (size_t i = 0; i < NUMBERCOUNT; ++i)
        if (!savednumber(j, NUMBERS[i].name, NUMBERS[i].lo, NUMBERS[i].hi, g.numbers[i])) return false;
    g.texts.resize(TEXTCOUNT);
    for (size_t i = 0; i < TEXTCOUNT; ++i)
        if (!savedtext(j, TEXTS[i].name, SAVEDTEXTMAX, g.texts[i])) return false;
    const json *people = nullptr;
    if (!savedobjects(j, "chars", CHARSLOTS, people)) return false;
    for (size_t i = 0; i < CHARSLOTS; ++i)
        if (!savedchar((*people)[i], g.people[i])) return false;
    return savedflags(j, g.storyflags) && saveddefeated(j, g.beaten) && savedmovecount(j, g.queue) &&
           savedweapons(j, g.arms) && savedmoves(j, "moves1", g.movesa) && savedmoves(j, "moves2", g.movesb) &&
           savedrandom(j, g.random);
}

// Reads and checks a saved game. On refusal `line` is what the player is told, `why` the longer
// reason for the console.
static bool readsavedgame(const std::string &path, savedgame &g, std::string &line, std::string &why) {
    std::string bytes, error;
    int r = readuserfile(path, bytes, SAVELIMIT, error);
    if (r == 0) {
        line = "NO SAVED GAME";
        why = "there is no saved game " + path;
        return false;
    }
    if (r < 0) {
        line = "THE SAVED GAME CANNOT BE READ";
        why = path + ": " + error;
        return false;
    }
    json j = json::parse(bytes, nullptr, false);
    int32_t format = 0;
    if (j.is_discarded() || !j.is_object() || !savednumber(j, "format", 1, INT32_MAX, format)) {
        line = "THE SAVED GAME IS DAMAGED";
        why = path + " is not a saved game";
        return false;
    }
    if (format > SAVEFORMAT) {
        line = "SAVED BY A NEWER VOKULO";
        why = path + " has format " + std::to_string(format) + "; this program reads format " +
              std::to_string(SAVEFORMAT);
        return false;
    }
    std::string game;
    if (!savedtext(j, "game", TEXTFIELDMAX, game)) {
        line = "THE SAVED GAME IS DAMAGED";
        why = path + " names no game";
        return false;
    }
    if (game != gamename()) {
        line = "SAVED FROM ANOTHER GAME";
        why = path + " was saved from the game \"" + game + "\", not \"" + gamename() + "\"";
        return false;
    }
    if (!savedparts(j, g)) {
        line = "THE SAVED GAME IS DAMAGED";
        why = path + " is damaged: a part is missing or out of range";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- putting it in place
// Every global from the saved game; the map is already loaded.
static void putsaved(const savedgame &g) {
    mapname = g.map;
    if (tileset != g.tiles) {
        tileset = g.tiles;
        loadtileset(tileset);
        updatemapimages();
    }
    for (size_t i = 0; i < NUMBERCOUNT; ++i) *NUMBERS[i].value = g.numbers[i];
    for (size_t i = 0; i < TEXTCOUNT; ++i) *TEXTS[i].value = g.texts[i];
    chars = g.people;
    flags = g.storyflags;
    defeated = g.beaten;
    movecount = g.queue;
    weapons = g.arms;
    moves1 = g.movesa;
    moves2 = g.movesb;
    setrandomgenerator(g.random);
    // Drawing goes to the page the saved game drew on, so that the pages alternate as they did.
    setpages(workpage, workpage ^ 1);
}

// ---------------------------------------------------------------- the routines
std::string savefilepath() {
    std::string folder = savefolder();
    return folder.empty() ? "" : folder + "/" + SAVEFILENAME;
}

bool savegame(std::string &line) {
    std::string path = savefilepath(), error;
    if (path.empty()) {
        line = "CANNOT SAVE: NO SAVE FOLDER";
        std::fprintf(stderr, "vokulo: cannot save the game: no save folder (HOME is not set; give --save-dir DIR)\n");
        return false;
    }
    if (!writeuserfile(path, savejson().dump(1) + "\n", error)) {
        line = "CANNOT SAVE THE GAME";
        std::fprintf(stderr, "vokulo: cannot save the game: %s\n", error.c_str());
        return false;
    }
    line = "GAME SAVED";
    return true;
}

bool loadgame(const std::string &path, std::string &line) {
    savedgame g;
    std::string why;
    bool ok = readsavedgame(path, g, line, why);
    // The map is read before anything else changes; a map that cannot be read leaves all as it was.
    if (ok && !loadmap(g.map)) {
        line = "THE SAVED MAP CANNOT BE READ";
        why = "the map \"" + g.map + "\" of " + path + " cannot be read";
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "vokulo: the game was not loaded: %s\n", why.c_str());
        return false;
    }
    putsaved(g);
    line = "GAME LOADED";
    return true;
}

bool checksavedgame(const std::string &path, std::string &why) {
    savedgame g;
    std::string line;
    if (!readsavedgame(path, g, line, why)) return false;
    FILE *f = std::fopen(hostpath(basepath + "\\MAPS\\" + g.map + ".map").c_str(), "rb");
    if (!f) {
        why = "its map \"" + g.map + "\" is not in the game";
        return false;
    }
    std::fclose(f);
    return true;
}

}  // namespace vk
