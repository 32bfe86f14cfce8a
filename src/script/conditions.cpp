// Story flags, the flag test and the five conditional commands with their shared gate.
#include "battle.h"
#include "chars.h"
#include "scriptlocal.h"

namespace vk {

// Start values: resetscript.
std::array<int32_t, NUMFLAGS> flags;
int32_t condition;
int32_t blockstep;

// condition = 1 when flags(flag) compares to value as the operator says, else 0. A flag number
// outside the table never holds, like an unknown operator.
void checkflag(int flag, const std::string &op, int value) {
    currentroutine = "checkflag";
    condition = 0;
    if (!validflag(flag)) return;
    int32_t f = flags[flag];
    if (op == "EQ" && f == value) condition = 1;
    if (op == "LT" && f < value) condition = 1;
    if (op == "GT" && f > value) condition = 1;
    if (op == "NE" && f != value) condition = 1;
}

// A test that goes: "NULL" ends the run, any other name jumps to that block (or ends the run when
// the file has none).
scriptstep gototarget(scriptrun &run, const std::string &target) {
    if (target == "NULL") return scriptstep::endrun;
    return gotoblock(run, target) ? scriptstep::next : scriptstep::endrun;
}

// The gate of the four "go when it matches" commands: condition 0 goes.
static scriptstep gatematch(scriptrun &run, const std::string &target) {
    if (condition != 0) return scriptstep::next;
    return gototarget(run, target);
}

// "CHECK" flag, operator, value, block: goes on only while the test holds.
scriptstep commandcheck(scriptrun &run) {
    blockstep = 1;
    int flag = readnumber(run.file);
    std::string op = readtext(run.file);
    int value = readnumber(run.file);
    std::string target = readtext(run.file);
    checkflag(flag, op, value);
    if (condition == 1) return scriptstep::next;
    if (target == "NULL") blockstep = 0;   // a failed guard that ends the run lets the hero step on
    return gototarget(run, target);
}

// "OUTCOME" value, block: goes when the last battle ended that way.
scriptstep commandoutcome(scriptrun &run) {
    int value = readnumber(run.file);
    std::string target = readtext(run.file);
    condition = escapestate == value ? 0 : 1;
    return gatematch(run, target);
}

// "CHECKACTION" x, y, block: goes when the event's action spot is that tile.
scriptstep commandcheckaction(scriptrun &run) {
    int x = readnumber(run.file);
    int y = readnumber(run.file);
    std::string target = readtext(run.file);
    checkcoord(x, y);
    return gatematch(run, target);
}

// "IFTALK" character, block: goes when the hero faces the character. A character number
// outside the table is never faced.
scriptstep commandiftalk(scriptrun &run) {
    int c = readnumber(run.file);
    std::string target = readtext(run.file);
    if (validchar(c))
        checktalk(c);
    else
        condition = 1;
    return gatematch(run, target);
}

// "CHOSE" row, block: goes when the last choice (or battle menu) left that row in cursor.
scriptstep commandchose(scriptrun &run) {
    int row = readnumber(run.file);
    std::string target = readtext(run.file);
    condition = cursor == row ? 0 : 1;
    return gatematch(run, target);
}

}  // namespace vk
