// vokulo-check: event scripts decoded as the engine executes them, one command per byte offset.
#pragma once
#include <memory>

#include "check.h"
#include "script.h"

namespace vkcheck {

// The engine's own command table: each keyword with its operand kinds (include/script.h).
using vk::commandinfo;
using vk::commandwords;
using vk::findcommand;

struct operand {
    std::string text;            // text operands as read
    int value = 0;               // number operands as the engine reads them
    int line = 0;
    long start = 0;              // offset of the field's first character
};

// One command word read at one byte offset, with its operands, as the engine reads it there.
struct node {
    long at = 0;                 // offset the engine starts reading the word at
    long start = 0;              // offset of the word's first character
    int line = 0;
    std::string word;
    const commandinfo *command = nullptr;   // nullptr: a word the engine passes over
    std::vector<operand> ops;
    long next = -1;              // offset after the operands; -1 when the file has ended
    bool aftertag = false;       // the field after a "TAG": the name of a block run into
    bool inmistake = false;      // left over from a text with an unquoted comma
    long before = -1;            // the node a run reads just before this one on the same line
    std::vector<std::string> leftover;   // for "SAY" and "CHOICE": further fields on the line
    int blankafter = -1;         // for "SAY" and "CHOICE": a text that follows a comma and a blank
};

// A "TAG" and its name as the engine's block searches see them.
struct blockinfo {
    std::string name;
    int line = 0;
    long body = 0;               // offset just after the name, where a run of the block starts
    bool afterend = false;       // after "ENDSCRIPT": no event search reaches it
};

// Where the run goes after a node: the offset of the next node of the same script, or another
// map's "AUTO" block. A test's outcome is given when only one of its outcomes leads there.
struct edge {
    std::string map;             // the script it leads into
    long to = 0;
    int outcome = -1;            // -1 any; 1 the test holds ("goes" for the four matching tests,
                                 // "continues" for CHECK); 0 it does not
    bool jump = false;           // a test's jump or a map change
};

struct script {
    std::string map;
    std::unique_ptr<fieldfile> file;
    std::vector<blockinfo> blocks;           // every block, in file order
    std::map<std::string, long> jumpto;      // body of the first block of each name
    std::map<std::string, long> eventat;     // body of the first block of each name before "ENDSCRIPT"
    bool endscript = false;                  // the file has an "ENDSCRIPT" field
    std::map<long, node> nodes;              // decoded commands by offset
    std::set<long> scanned;                  // nodes read from any block's start (and the start-up run)
    std::set<long> reached;                  // nodes the game's events can reach
};
extern std::map<std::string, script> scripts;   // by map name

node &nodeat(script &s, long at);                      // decodes the command at an offset once
std::vector<edge> successors(script &s, const node &n, bool pruned);   // where the run may go next
const blockinfo *blockof(const script &s, long at);    // the block a node stands in
bool waits(const node &n);                             // the command lets time pass
int staticoutcome(const node &n);                      // a test's fixed outcome (1 holds, 0 not), or -1

void checkloops();                                      // loops that never wait or end

}  // namespace vkcheck
