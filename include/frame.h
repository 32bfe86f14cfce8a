// Start-up, shutdown report, game loop and pacing, the text field reader, run options.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image.h"
#include "sound.h"

namespace vk {

constexpr int TABLEPOSITIONS = 51;       // entries of tilepos and cellpos
constexpr double FRAMEDELAY = 0.02;      // seconds of one delay step
constexpr int TEXTFIELDMAX = 1024;       // longest text field
constexpr int NUMBERFIELDMAX = 11;       // longest number field

// ---------------------------------------------------------------- start-up globals
extern std::string basepath;                     // data folder, "KARVELT"
extern int32_t editormode;                       // 1 runs the map editor, 0 the game
extern std::string currentroutine;               // routine entered last
extern std::array<int32_t, TABLEPOSITIONS> tilepos;   // 15*i
extern std::array<int32_t, TABLEPOSITIONS> cellpos;   // 16*i
extern screenimage consolepic;                   // console panel overlay

// ---------------------------------------------------------------- game loop
extern int32_t workpage;                         // page that pageflip makes the work page next
extern long long flipcount;                      // page flips so far

// ---------------------------------------------------------------- run options (command line)
struct runoptions {
    std::string root;            // directory holding FONT.DAT and KARVELT; empty: current
    bool editor = false;         // start in the map editor
    std::string editormap;       // the map the editor opens without asking; empty: ask "Enter Map:"
    bool window = false;         // a window instead of full screen
    bool fullscreen = false;     // --fullscreen: full screen whatever the game's settings say
    int scale = 3;               // window scale
    std::string renderer = "auto";   // how the window presents: "auto", "gpu" or "software"
    bool seeded = false;         // a seed was given
    double seed = 0;             // the seed
    bool headless = false;       // no window, virtual clock, autoplay
    std::string input;           // autoplay file (absolute after parsing)
    std::string startdir;        // directory the program was started in
    std::string rendermap;       // --render-map: the map to write as a picture; empty: play
    std::string renderfile;      // ... the PNG file it goes to
    std::string renderlayer;     // ... the layer: ground, overlay, collision or all (empty: all)
    std::string savedir;         // folder of saves and screenshots (absolute); empty: the default
    std::string load;            // saved game the game starts from after the title (absolute)
    std::string gamefolder;      // the game's folder (absolute), whose name marks its saves
    std::string record;          // --record: the autoplay file the run's input is written to; empty: none
    int volume = DEFAULTVOLUME;  // the volume of all sound, 0 to 100
    bool mute = false;           // all sound off from the start (F7 turns it on)
};
extern runoptions options;                       // the options of this run

// ---------------------------------------------------------------- game settings (KARVELT/game.ini)
struct gamesettings {
    std::string title = "Vokulo";    // the window's title and the page's
    bool testbattle = true;          // the O key starts a test battle
    int quithold = 0;                // ms Esc must be held in the game before it ends; 0: at once
    bool fullscreen = true;          // the window starts in full screen (--window, --fullscreen win)
    std::string version = "1.0";     // the game's version, in the names of its packages (make dist)
};
extern gamesettings settings;                    // the settings of this game

// A line of the settings file the game cannot take: a key it does not know, a bad value.
struct settingsfinding {
    int line;
    std::string text;
};
// The settings a file's text gives, over those already in s; what cannot be taken is passed over
// and said in the findings.
std::vector<settingsfinding> parsegamesettings(const std::string &text, gamesettings &s);
bool settingtaken(const std::string &key, const std::string &value, std::string &why);   // a line "key = value" would be taken
std::string gamesettingspath();          // the settings file of the game in the current directory
bool readgamesettingsfile(const std::string &path, std::string &text);   // false: no file
void readgamesettings(const std::string &gamefolder);   // the file into settings (defaults without it); findings to stderr
void resetgamesettings();

// ---------------------------------------------------------------- error lines for game authors
// What went wrong in the game's data, said on standard error: each line once, however often the
// game meets the fault again.
extern std::set<std::string> toldlines;          // the keys of the lines said so far
extern bool errorlineson;                        // false: none is said (vokulo-check has findings of its own)
void tellonce(const std::string &key, const std::string &line);   // "vokulo: " + line, the first time key comes
int lineat(const std::string &path, long long offset);            // the line (from 1) of a byte offset of a data file

// ---------------------------------------------------------------- routines
int runprogram(int argc, char **argv);   // parses options, runs the start-up sequence
int parseoptions(int argc, char **argv, runoptions &out, std::string &error);   // 0 ok, 1 help/version shown, 2 bad
void startupsequence();                  // initial values, banner, screen, init, game or editor, report
void startup();                          // the console banner
void init();                             // title, console picture, sprite sheets, tileset
void loadpictures();                     // console picture, sprite sheets, tileset (init's loads)
void showtitle();                        // the title picture until a key
void loadgamepictures();                 // loadpictures on the work page, cleared before and after
void terminationreport();                // the closing report; ends the program
void gameloop();                         // the game: the first map's start-up script, then frame after frame
void pageflip();                         // shows the page just drawn, draws on the other
void delayit();                          // waits a little over 0.02 s
void pause(int n);                       // n + 1 delay steps
void waitforspace();                     // returns when Space is typed

void newgame();                          // after "ENDGAME": the title, then a new game as at start-up
void resetframe();                       // start-up globals to their initial values
void resetgame();                        // the game's state as a new game starts it
void resetall();                         // every global at its start value: the program starts so, and every test

// ---------------------------------------------------------------- text field reader
constexpr size_t READCHUNK = 65536;      // bytes a reader takes from its file at a time

// One file (or text) read as a stream of fields through a buffer of the reader's own.
struct reader {
    FILE *file = nullptr;                // nullptr when the open failed, or for a text in memory
    bool open = false;                   // a file was opened, or a text is held
    bool ended = false;                  // the file has nothing more to give
    bool failed = false;                 // a read from the file failed
    std::unique_ptr<char[]> buffer;      // bytes taken from the file
    size_t capacity = 0;                 // size of buffer
    size_t pos = 0, len = 0;             // next byte to read, bytes held
    long long base = 0;                  // file offset of buffer[0]
    std::string field;                   // room for the longest field: the one read last
};

reader openread(const std::string &path);   // path is basepath-style, "\" separated
reader openreadtext(const std::string &text);   // the fields of a text in memory
std::string readtext(reader &r);
int32_t readnumber(reader &r);
bool atend(reader &r);
void closeread(reader &r);

// The next field exactly as readtext gives it, without a copy; valid until the next operation
// on the reader.
std::string_view readtextview(reader &r);
bool readfailed(reader &r);              // the open, or a read of the file, failed
long long readoffset(const reader &r);   // byte offset of the read position in the file
long long fieldoffset(reader &r);        // skips what the next read skips first; the offset then
bool seekread(reader &r, long long offset);   // reading goes on at that byte offset of the file

// ---------------------------------------------------------------- field writer
std::string textfield(const std::string &text);   // a field readtext gives back as text
std::string numberfield(int32_t n);              // a field readnumber gives back: n, or the nearest it can

// Writes the game state as JSON (autoplay "dump").
bool writestatedump(const std::string &path);
// A text as JSON's UTF-8 holds it: its UTF-8 as it is, each byte that is no UTF-8 the character
// of that code.
std::string textutf8(const std::string &s);

// ---------------------------------------------------------------- saved games and screenshots
constexpr int SAVEFORMAT = 1;                    // format version of the saved games written
constexpr const char *SAVEFILENAME = "save1.json";   // the saved game in the save folder
constexpr double STATUSSECONDS = 2.0;            // how long the line of a save or load stays

// F5 and F9 as the game loop sees them between its frames, and the line they leave on the screen.
struct quicksavestate {
    long long flips = 0;                         // page flips at the last look
    long long savepresses = 0;                   // F5 presses at the last look
    long long loadpresses = 0;                   // F9 presses at the last look
    std::string status;                          // the line shown in the text box area; empty: none
    double statusuntil = 0;                      // seconds() until which it is shown
};
extern quicksavestate quicksave;

std::string gamename();                  // the game folder's name, which marks its saves
std::string savefolder();                // folder of saves and screenshots; empty when none can be named
std::string savefilepath();              // the saved game in the save folder; empty when there is none
bool writeuserfile(const std::string &path, const std::string &bytes, std::string &error);   // whole, atomic
int readuserfile(const std::string &path, std::string &bytes, size_t limit, std::string &error);   // 1, 0 missing, -1
bool userfileexists(const std::string &path);

bool savegame(std::string &line);        // writes the saved game; line: what to tell the player
bool loadgame(const std::string &path, std::string &line);   // refused saves change nothing
bool checksavedgame(const std::string &path, std::string &why);   // whether --load can start from it
void startgame();                        // before the game loop: --load, and the keys' first look
void lookatsavekeys();                   // the save keys' first look, their line cleared
void savekeys();                         // between frames: F5 saves, F9 loads, their line is drawn
void showstatus(const std::string &line);   // puts up a line like F5's for STATUSSECONDS
void takescreenshot();                   // F12: the visible picture into the screenshots folder
void resetquicksave();

// The line an F12 leaves for the game loop to put up ("SCREENSHOT SAVED", or why not). F12 is
// taken at any time, on the display's own thread; the loop takes the line between its frames.
struct screenshotnews {
    std::mutex lock;
    std::string line;                            // empty: nothing new since the loop last took it
};
extern screenshotnews shotnews;
std::string takescreenshotline();        // the line of the last F12 not taken yet, or ""
void resetscreenshots();

// ---------------------------------------------------------------- the debug view (F3)
constexpr int FPSFLIPS = 50;                     // flips the frame rate is measured over
// A panel over the picture for authors: where the hero is, the block that ran last, the flags set,
// the frame rate. F3 opens and closes it; it is drawn at every flip while open and changes nothing
// of the game.
struct debugviewstate {
    bool open = false;
    long long presses = 0;                       // F3 presses at the last look
    std::array<double, FPSFLIPS> flips{};        // seconds() at the last flips while open, a ring
    int flipsheld = 0;                           // how many of them are held
    int nextflip = 0;                            // where the next one goes
    std::string blockpath;                       // the block whose line was worked out ...
    long long blockat = -1;
    int blockline = 0;                           // ... and its line
};
extern debugviewstate debugview;
void drawdebugview();                    // at a flip: F3 opens or closes it, and it is drawn while open
std::vector<std::string> debugviewlines();   // the panel's lines of text, as it would show them now
void resetdebugview();

// ---------------------------------------------------------------- new games and a game's own tests
int startergamecommand(int argc, char **argv);   // "vokulo new DIR [--title TEXT]": the starter game in DIR
int gametestscommand(int argc, char **argv);     // "vokulo test [--accept] DIR": the game's scenes; 1 when one fails
std::string programfile();               // the running program's file; empty when it cannot be told
// One line for each way a dump differs from an expected JSON file ("FIELD: expected E, got G"),
// looking only at the fields the expected one holds; arrays element by element, of one length.
// `why` says when either is not JSON.
std::vector<std::string> jsondifferences(const std::string &expected, const std::string &got, std::string &why);
// The expected JSON file --accept writes: its own fields with the dump's values (the text as it
// was when none changed); the whole dump when it is no JSON.
std::string acceptedjson(const std::string &expected, const std::string &got);
// The pixels in which two PNG files differ (-1 with the reason when they cannot be held side by
// side); where some do, `diff` (unless empty) is written: the shot faded, those pixels in magenta.
long long picturedifferences(const std::string &expected, const std::string &got, const std::string &diff, std::string &why);

}  // namespace vk
