// What the script files share among themselves: the open run, command dispatch, jumps, operand checks.
#pragma once
#include <string>

#include "frame.h"
#include "script.h"
#include "world.h"

namespace vk {

// One script run in progress: the open file and its path (a jump reopens the same file). The
// file is closed however the run ends.
struct scriptrun {
    reader file;                 // the script file, read as a stream of fields
    std::string path;            // basepath-style path of the file
    long long wordat = 0;        // byte offset the current command word was read from
    scriptrun() = default;
    scriptrun(const scriptrun &) = delete;
    scriptrun &operator=(const scriptrun &) = delete;
    ~scriptrun() { closeread(file); }
};

// What a command leaves the execution loop to do next; `passed` is a word that is no command,
// passed over like any other that lets the run go on.
enum class scriptstep { next, endrun, passed };

// ---------------------------------------------------------------- interpreter (interpreter.cpp)
bool gotoblock(scriptrun &run, const std::string &name);   // false when the file has no such block

// ---------------------------------------------------------------- block index (blockindex.cpp)
// Puts the run's read position just after the name of the first block called `name`, as a scan
// from the file's start would; with stopatendscript, only a block before the first "ENDSCRIPT"
// field counts. The file's index is built by that scan, again whenever the file has changed.
bool seekblock(scriptrun &run, const std::string &name, bool stopatendscript);

// ---------------------------------------------------------------- commands (commands.cpp)
scriptstep docommand(scriptrun &run, const std::string &word);   // runs the command if word is one

// ---------------------------------------------------------------- conditional commands (conditions.cpp)
scriptstep commandcheck(scriptrun &run);
scriptstep commandoutcome(scriptrun &run);
scriptstep commandcheckaction(scriptrun &run);
scriptstep commandiftalk(scriptrun &run);
scriptstep commandchose(scriptrun &run);
scriptstep gototarget(scriptrun &run, const std::string &target);   // "NULL" ends the run, a name jumps

// ---------------------------------------------------------------- world and story commands (worldcommands.cpp)
scriptstep commandsettile(scriptrun &run);
scriptstep commandheal(scriptrun &run);
scriptstep commandifflag(scriptrun &run);
scriptstep commandendgame(scriptrun &run);

// ---------------------------------------------------------------- error lines (scripterrors.cpp)
// Each said once per script line on standard error, so that a loop does not repeat it.
void tellunknownword(const scriptrun &run, const std::string &word);   // no command: passed over
void tellmissingblock(const scriptrun &run, const std::string &name);  // a jump to no block
void tellunreadablemap(const scriptrun &run, const std::string &name); // a map change that did not happen

// ---------------------------------------------------------------- sound commands (soundcommands.cpp)
scriptstep commandmusic(scriptrun &run);
scriptstep commandsound(scriptrun &run);

// ---------------------------------------------------------------- operand checks
constexpr bool validtile(int t) { return t >= 0 && t < MAPTILES; }   // a map column or row
constexpr bool validdir(int d) { return d >= 0 && d <= 3; }          // up, down, left, right

}  // namespace vk
