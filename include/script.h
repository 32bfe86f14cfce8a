// Scripts and dialogue: the interpreter, flags and conditions, the text box, choices.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vk {

constexpr int NUMFLAGS = 501;            // story flags 0..500

// ---------------------------------------------------------------- interpreter
extern std::string eventname;            // block to run; empty after every run
extern int32_t scriptdone;               // 1 once "START" ran
extern std::string lastcommand;          // last command word executed (for dumps)
extern long long scriptruns;             // runs of readscript so far (for dumps)
extern long long scriptbusy;             // steps run since the game last waited
extern long long scriptbusywaits;        // waitpolls when that count began
extern int32_t storyover;                // 1 once "ENDGAME" ran: the title and a new game come next

// The block that ran last: its name (empty for a run from the file's start) and where it stands.
struct blockrun {
    std::string name;
    std::string path;            // the script file, basepath-style
    long long at = 0;            // byte offset of the first field after its name
};
extern blockrun lastblock;               // for the debug view

// ---------------------------------------------------------------- block index of script files
// Where the blocks of a script file start, as a search from the file's start finds them.
struct blockplace {
    std::string name;            // the field after its "TAG"
    long long tag = 0;           // byte offset of its "TAG" field
    long long after = 0;         // byte offset just after its name
};
struct filestamp {
    long long size = -1, mtime = 0, ctime = 0, inode = 0;   // size, times in ns, file number
    bool operator==(const filestamp &o) const {
        return size == o.size && mtime == o.mtime && ctime == o.ctime && inode == o.inode;
    }
};
struct blockindex {
    filestamp stamp;             // the file the index was built from
    std::vector<blockplace> blocks;   // every block, in file order
    std::unordered_map<std::string, size_t> first;   // first block of each name, by its place in blocks
    size_t beforeendscript = SIZE_MAX;   // blocks before the first "ENDSCRIPT" field; SIZE_MAX: none
};
extern std::map<std::string, blockindex> blockindexes;   // by script path
struct reader;
void buildblockindex(reader &r, blockindex &ix);   // the index of the file read from its start

// ---------------------------------------------------------------- the command set
// A command's keyword and its operands in file order, a letter each: f flag, c character, x and
// y a tile column and row (0..49), X and Y a map cell (0..50), T a tile number, d a direction,
// i a character number, n a number, t a text, b a block name, m a map name, o an operator,
// s a music name, e a sound name.
struct commandinfo {
    const char *keyword;
    const char *operands;
    bool test;                   // a conditional command: it may jump to its block
};
const commandinfo *findcommand(const std::string &word);   // nullptr for a word that is no keyword
std::vector<std::string> commandwords();                    // every keyword, in the order compared
// The candidate nearest to word (case aside, letters swapped, one or two typing slips), or "".
std::string nearestword(const std::string &word, const std::vector<std::string> &candidates);

// ---------------------------------------------------------------- flags and conditions
extern std::array<int32_t, NUMFLAGS> flags;   // story flags
extern int32_t condition;                // result of the last test
extern int32_t blockstep;                // 1 keeps the hero off a walk-on spot

// ---------------------------------------------------------------- text box and choices
extern std::string textline1;            // text box lines
extern std::string textline2;
extern std::string textline3;
extern int32_t cursor;                   // highlighted / chosen row
extern int32_t selected;                 // 1 once Space chose a row
extern int32_t keylatch;                 // 1 while keys are not read

// ---------------------------------------------------------------- routines
void readscript();                       // runs the block named by eventname
void checkflag(int flag, const std::string &op, int value);
void settext(const std::string &a, const std::string &b, const std::string &c);
void settext2(const std::string &a, const std::string &b, const std::string &c);
void showtext();
void showtext2();
void cleartext();
void choice(const std::string &a, const std::string &b, const std::string &c);
void showchoices();

// The keys of a choice box or battle menu since it opened: Space, Up and Down, each marked while
// it has been held since the opening without being let go.
struct boxkeys {
    std::array<bool, 3> waiting{};   // Space, Up, Down
};
boxkeys openboxkeys();                   // notes which of the three keys are held as the box opens
int boxkeydown(boxkeys &k, int scancode);   // keydown, but 0 for a key held since the opening

std::string uppercase(const std::string &text);   // a..z to A..Z, UTF-8 à..þ to À..Þ, nothing else changed

void resetscript();

constexpr bool validflag(int f) { return f >= 0 && f < NUMFLAGS; }

}  // namespace vk
