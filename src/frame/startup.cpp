// Start-up: the run's own first values, the console banner, the screen, init, the closing report, and
// the reset routines that give every global its start value.
#include <cstdio>
#include <exception>

#include "battle.h"
#include "chars.h"
#include "editor.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "world.h"

namespace vk {

// Start values: resetframe.
std::string basepath;
int32_t editormode;
std::string currentroutine;
std::array<int32_t, TABLEPOSITIONS> tilepos;
std::array<int32_t, TABLEPOSITIONS> cellpos;
screenimage consolepic;
runoptions options;   // the command line of this run, set by startrun

// The hero's record as a new game starts it.
static void herodefaults() {
    charrecord &h = chars[0];
    setname(h, "Vadudi");
    h.maxhp = 60;
    h.hp = 60;
    h.weapon = 3;
    h.shield = 1;
    h.actions = 6;
    h.parry = 3;
    h.sprite = 0;
    h.exp = 0;
}

// Steps 1 to 10 of start-up. Every global has held its first value since the program's start
// (resetall, the one place that gives them); here the font, the editor mode, the seed and the
// sound's volume and mute of this run, and the table emptied by the routines start-up calls, so
// that the routine entered last is theirs.
static void initialvalues() {
    loadfont();
    editormode = options.editor ? 1 : 0;
    seedrandom(options.seeded ? options.seed : seconds());
    startsound();
    cleanchars();
    unroamall();
}

// The console banner: the title centred in a blue bar of 80 columns.
void startup() {
    const std::string s = "Vokulo v1.1 Startup";
    int n = static_cast<int>(s.size());
    clearpage();
    setcolor(15, 1);
    printtext(std::string(40 - n / 2, ' ') + s + std::string(39 - n / 2, ' '), false);
    setcolor(7, 0);
}

// The console panel, the sprite sheets and the tileset, in the order start-up loads them; the
// palette is then the last sheet's.
void loadpictures() {
    loadbitmap(basepath + "\\GRA\\console.bmp", consolepic);
    loadchars();
    loadfx();
    loadweaps();
    loadshields();
    loadtileset(tileset);
}

// The title picture until a key.
void showtitle() {
    loadbitmap(basepath + "\\GRA\\Vokulo.bmp", SCREEN);
    waitkey();
}

// The console panel, the sprite sheets and the tileset, drawn on the work page cleared before and
// after.
void loadgamepictures() {
    clearpage();
    loadpictures();
    clearpage();
}

// The title picture until a key, then the console panel, the sprite sheets and the tileset.
void init() {
    currentroutine = "init";
    showtitle();
    loadgamepictures();
}

// A line of the report, on the screen and on standard output (the screen closes right after).
static void reportline(const std::string &text) {
    printtext(text, true);
    std::printf("%s\n", text.c_str());
}

// The closing report on the screen, then the end of the program.
void terminationreport() {
    bool failed = !currentroutine.empty();
    clearpage();
    setcolor(7);
    reportline("Vokulo v1.0 Terminated");
    if (failed) {
        setcolor(15);
        reportline("*** Error occured in " + currentroutine + " ***");
    } else {
        reportline("Execution Successful");
    }
    setcolor(7, 0);
    // A fatal failure ends with status 1 so that scripts and shells can see it.
    endprogram(failed ? 1 : 0);
}

// The editor's map: the name from the command line, or asked for until one stays inside the
// map folder. An input that ends before that ends the program: there is no map to edit.
static void editormapname() {
    if (!options.editormap.empty()) {
        mapname = options.editormap;   // named on the command line: no question
        return;
    }
    std::string answer;
    while (promptfield("Enter Map:", answer)) {
        if (validmapname(answer)) {
            mapname = answer;
            return;
        }
        std::printf("A map name must stay inside the maps folder (not empty, no empty, \".\" or \"..\" part, "
                    "no \"\\\" or \"/\" or drive at the start, no NUL); try again.\n");
    }
    std::fprintf(stderr, "vokulo: the input ended before a map name was given\n");
    endprogram(2);
}

// Everything of the run before the closing report: first values, the editor's map, the banner,
// the screen, init, then the game or the editor.
static void runsequence() {
    initialvalues();
    if (editormode == 1) editormapname();
    startup();
    setcolor(15);
    printtext("Ready... ", false);
    setcolor(8);
    printtext("Press Space", true);
    waitkey();
    openscreen();
    setpointer(1, 1, false);
    init();
    if (editormode == 1) {
        mapedit();
    } else {
        startgame();
        gameloop();
    }
    while (!pendingkey().empty()) {
    }
    setpointer(1, 1, true);
    currentroutine.clear();
}

// The whole run, then the closing report. A failure that escapes a routine ends the run there
// and the report names the routine entered last.
void startupsequence() {
    try {
        runsequence();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vokulo: %s\n", e.what());
        if (currentroutine.empty()) currentroutine = "startupsequence";
    }
    terminationreport();
}

// This subsystem's globals back to their start values.
void resetframe() {
    basepath = "KARVELT";
    editormode = 0;
    currentroutine.clear();
    for (int i = 0; i < TABLEPOSITIONS; ++i) {
        tilepos[i] = 15 * i;
        cellpos[i] = 16 * i;
    }
    consolepic = screenimage{};
    workpage = 1;
    flipcount = 0;
    resetquicksave();
    resetdebugview();
    toldlines.clear();
    errorlineson = true;
    resetgamesettings();
    resetscreenshots();
}

// The game's state as a new game starts it: the map store and layers, the characters with the
// hero's record, the scripts and story flags, the battle and the beaten characters.
void resetgame() {
    resetworld();
    resetchars();
    resetscript();
    resetbattle();
    herodefaults();
}

// Every subsystem's globals back to their start values, the hero's record included.
void resetall() {
    resetgfx();
    resetframe();
    resetgame();
    reseteditor();
    resetsound();
}

}  // namespace vk
