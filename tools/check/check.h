// vokulo-check's shared state: the findings, the game's records, a field reader that knows positions.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame.h"

namespace vkcheck {

// ---------------------------------------------------------------- findings
enum class severity { error, warning, note };

struct finding {
    std::string file;            // data path ("\" separated) of the file the finding is in
    int line;                    // 1 for findings about a whole file
    severity level;
    std::string text;
};

void error(const std::string &file, int line, const std::string &text);
void warning(const std::string &file, int line, const std::string &text);
void note(const std::string &file, int line, const std::string &text);

// ---------------------------------------------------------------- what the checks learn
// Where a record or a command was read, for findings that point back at it.
struct place {
    std::string file;
    int line = 1;
};

struct charinfo {                // a "CHAR" record of chars.scr
    int weapon = 0, shield = -1, exp = 0;
    place at;
};

struct weaponinfo {              // the "WEAPON" records of one number in weap.scr
    std::vector<std::pair<int, int>> exps;   // their experience ranges, -1 high for no bound
};

// A map's collision layer as the engine renders it, cell by cell.
struct mapcells {
    bool loaded = false;                                     // the map file could be read
    bool collision = false;                                  // ... and its collision sheet too
    std::string tileset;                                     // the tileset it names
    int tilesetline = 1;                                     // line of its "TILESET" field
    std::array<std::array<int, 50>, 50> feet{};              // colour under a character's feet
    std::array<std::array<bool, 50>, 50> spot{};             // holds a pixel of colour 3, 4 or 7
    std::set<int> tiles;                                     // tile numbers its cells 0..49 show
};

struct checkstate {
    std::vector<finding> findings;
    std::map<int, charinfo> chars;                  // by character number
    std::map<int, weaponinfo> weapons;              // by weapon number
    std::set<int> shields;                          // shield numbers
    int sheets = 0;                                 // last character sheet (CHARFILES)
    place charfiles;                                // where CHARFILES stands
    std::map<std::string, mapcells> maps;           // maps checked so far, by name
    std::set<int> flagswritten;                     // flags a SETFLAG or ADDTOFLAG names somewhere
    bool tilesstarted = false;                      // the start-up tileset is in the engine's tables
    bool fontread = false;                          // FONT.DAT was read and inks some glyph
    std::array<bool, 256> glyphinked{};             // ... and which of its glyphs ink a pixel
};
extern checkstate state;

// ---------------------------------------------------------------- reading fields with positions
// A text data file read through the engine's own field reader, field by field from any byte
// offset, knowing the line each field starts on.
struct fieldfile {
    std::string path;                // data path
    std::string bytes;               // the whole file
    std::vector<long> linestarts;    // byte offset of each line
    vk::reader r;

    explicit fieldfile(const std::string &datapath);
    ~fieldfile();
    fieldfile(const fieldfile &) = delete;
    fieldfile &operator=(const fieldfile &) = delete;

    bool opened() const { return r.open; }
    long tell();
    void seek(long offset);
    bool end();
    long fieldstart();               // passes what the next read skips first; the offset then
    int lineof(long offset) const;   // 1-based line of a byte offset

    // Reads of the next field, as the engine makes them; `line` is the field's line.
    std::string text(int &line);
    int32_t number(int &line, long &start, long &stop);
};

// A number operand read as the engine reads it, with a finding when its field is no plain number
// directly before its separator.
int numberoperand(fieldfile &in, const std::string &what, int &line);
bool plainnumber(const std::string &s);

bool exists(const std::string &datapath);
bool bitmapreadable(const std::string &datapath);   // the engine loads the bitmap
std::string shown(const std::string &datapath);   // the path as findings print it

// ---------------------------------------------------------------- the font
void readfont(const std::string &path);  // which glyphs of FONT.DAT ink a pixel
// A warning for the characters of a text that the font draws blank, or that it has no glyph for.
void checkglyphs(const std::string &path, int line, const std::string &what, const std::string &text);

// ---------------------------------------------------------------- the checks, in the order they run
void checkchars();
void checkweapons();
void checkshields();
void checkmapfile(const std::string &name, bool reached);
void checkscripts(const std::string &firstmap);   // every script reached from the first map
void checkpictures(const std::string &firstmap);
// "MUSIC" or "SOUND" naming a file that is missing (a warning) or that the engine cannot play.
void checksoundoperand(const std::string &file, int line, const std::string &word, const std::string &name);
void checkenginesounds();                         // the engine's own sounds that are there but cannot play
void checkgamesettings();                     // game.ini, when the game has one

}  // namespace vkcheck
