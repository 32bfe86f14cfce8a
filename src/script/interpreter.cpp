// The event-script interpreter: block search, execution, jumps, the end of a run.
#include "chars.h"
#include "scriptlocal.h"

namespace vk {

// Start values: resetscript.
std::string eventname;
int32_t scriptdone;
std::string lastcommand;
long long scriptruns;
long long scriptbusy;
long long scriptbusywaits;
int32_t storyover;
blockrun lastblock;

// A script that runs this many steps without the game waiting is a loop that never waits.
constexpr long long BUSYSTEPS = 100000;
constexpr int MAPCHANGESTEPS = 100;      // a map change loads and draws a whole map
// What the steps count toward a headless run's stall check (a million polls): a command one poll,
// a jump ten, a map change a thousand. Only jumps and map changes repeat commands, so a loop
// reaches the check after some 80,000 jumps or 1,000 map changes, while a script that runs
// straight to its end is taken for one only past half a million commands without a wait.
constexpr int JUMPPOLLS = 10;
constexpr int MAPCHANGEPOLLS = 1000;

// The current map's script file.
static std::string scriptpath() { return basepath + "\\SCRIPTS\\" + mapname + ".scr"; }

// Names the script and the block that runs, for a stall message.
static void notebusy(const scriptrun &run, const std::string &block) {
    busynote = "script " + run.path + (block.empty() ? ", from its start" : ", block " + block);
}

// Counts steps of the run that did not wait, and their polls toward the stall check. Past
// BUSYSTEPS of them the run is a loop that never waits: each further step looks at the keyboard
// as the game loop does, and a held Esc ends the program as it does in the game.
static void countstep(int steps, int polls) {
    if (waitpolls != scriptbusywaits) {
        scriptbusywaits = waitpolls;
        scriptbusy = 0;
    }
    scriptbusy += steps;
    if (scriptbusy >= BUSYSTEPS && escapequits(keydown(KEY_ESC))) endprogram(0);
    countbusy(polls);
}

// Notes the block a run starts, at the read position just after its name.
static void noteblock(const scriptrun &run, const std::string &name) {
    lastblock.name = name;
    lastblock.path = run.path;
    lastblock.at = readoffset(run.file);
}

// Reopens the script and continues after the first block of that name; ENDSCRIPT does not stop it.
// The end of the file ends the search without success, which the author is told of.
bool gotoblock(scriptrun &run, const std::string &name) {
    closeread(run.file);
    run.file = openread(run.path);
    notebusy(run, name);
    countstep(1, JUMPPOLLS);
    if (!seekblock(run, name, false)) {
        tellmissingblock(run, name);
        return false;
    }
    noteblock(run, name);
    return true;
}

// Whether a word that is no command is one a run passes over by design: the marks of blocks and
// of the end of the events, and empty fields.
static bool passedbydesign(const std::string &word) { return word.empty() || word == "TAG" || word == "ENDSCRIPT"; }

// Executes commands from the read position until a command ends the run or the file ends. A word
// that is no command is passed over; unless it is a block's name after its "TAG", or a mark, the
// author is told.
static void executeblock(scriptrun &run) {
    bool name = false;   // the word read next is the name of a block the run runs into
    while (!atend(run.file)) {
        run.wordat = fieldoffset(run.file);
        std::string word = readtext(run.file);
        countstep(1, 1);
        bool aftertag = name;
        name = word == "TAG";
        if (!word.empty() && word[0] == ';') continue;   // a comment is this one field
        scriptstep step = docommand(run, word);
        if (step == scriptstep::endrun) return;
        if (step == scriptstep::passed && !aftertag && !passedbydesign(word)) tellunknownword(run, word);
    }
}

// One run of the current map's script: the event's block, or the file from its start.
static void runscript() {
    scriptrun run;
    run.path = scriptpath();
    // A missing file reads as empty: nothing runs. So does the script of a map name that would
    // leave the folders (a map change to it loaded nothing either).
    if (validmapname(mapname)) run.file = openread(run.path);
    notebusy(run, eventname);
    bool found = true;
    if (!eventname.empty()) {
        found = seekblock(run, eventname, true);   // "ENDSCRIPT" ends an event's search
        if (found) noteblock(run, eventname);
        eventname.clear();
    } else {
        noteblock(run, "");
    }
    if (found) executeblock(run);
    closeread(run.file);
}

// Runs the block named by eventname, then the new map's "AUTO" block after every map change.
void readscript() {
    currentroutine = "readscript";
    ++scriptruns;
    runscript();
    while (eventname == "AUTO") {
        countstep(MAPCHANGESTEPS, MAPCHANGEPOLLS);
        runscript();
    }
    eventname.clear();
    busynote.clear();
}

// Every global of the script subsystem back to its start-up value.
void resetscript() {
    eventname.clear();
    scriptdone = 0;
    lastcommand.clear();
    scriptruns = 0;
    scriptbusy = 0;
    scriptbusywaits = 0;
    storyover = 0;
    lastblock = blockrun{};
    blockindexes.clear();
    flags.fill(0);
    condition = 0;
    blockstep = 0;
    textline1.clear();
    textline2.clear();
    textline3.clear();
    cursor = 0;
    selected = 0;
    keylatch = 0;
}

}  // namespace vk
