// The platform boundary: the layer's shared state and the few routines a backend supplies.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "gfx.h"

namespace vk {

// The text console of the start-up phase, before the screen opens: a terminal, or the page's own.
struct consoleio {
    void (*clear)();                                         // empties the console
    void (*write)(const std::string &text, int fg, int bg);  // text in console colours; '\n' ends a line
    bool (*readline)(std::string &line);                     // a typed line, without its end; false at the end of input
    void (*waitkey)();                                       // waits for one key; nullptr: the keystroke queue serves
    void (*close)();                                         // the screen opens: the console phase is over
};

// The terminal as that console (terminal.cpp); its routines serve the headless console too.
extern const consoleio terminalconsole;
void terminalclear();
void terminalwrite(const std::string &text, int fg, int bg);
void terminalclose();
void resetterminal();

// A backend's sound device. The sound subsystem finds each file and checks its kind (PCM WAV or
// OGG Vorbis) first; paths are host paths. Called on the game's thread only.
struct audiodevice {
    // Opens the device: 44.1 kHz stereo, effects starting within about 25 ms; false, with the
    // reason, when none can be had (the game then runs silent).
    bool (*open)(std::string &why);
    // Plays the music in a loop in place of any music before, `from` seconds into it (0: from its
    // start); false, with the reason, when the file cannot be played (the music has then stopped).
    bool (*playmusic)(const std::string &path, double from, std::string &why);
    void (*stopmusic)();
    // Seconds into the music playing, counted within its loop; 0 when none plays or it cannot tell.
    double (*musicplace)();
    // Plays the effect once, over the music and the other effects; false, with the reason, when
    // the file cannot be played.
    bool (*playeffect)(const std::string &path, std::string &why);
    // The volume of all sound, 0 (silent) to 100.
    void (*setvolume)(int volume);
};

// What a backend does for the layer. One is chosen at start-up: the display or headless.
struct backend {
    const char *name;
    // Runs the game; returns the exit status.
    int (*run)(int (*game)());
    // Opens the display; false when none can be had.
    bool (*open)();
    // The visible picture may have changed: the backend presents it soon.
    void (*changed)();
    // Lets time pass for a waiting loop of the game. Returns once clock() has reached `deadline`
    // (seconds on that clock; NODEADLINE waits for input alone), or sooner when the input wake
    // signal is given (wakeinput, below), or for no reason: callers test their condition and
    // wait again. A deadline already past makes it a single poll. Real backends sleep meanwhile,
    // and show a picture the game drew on the visible page since the last wait. The headless
    // backend lets exactly one millisecond of virtual time pass per call, whatever the deadline,
    // and runs the autoplay commands due then: every headless run keeps its timing to the
    // millisecond.
    void (*wait)(double deadline);
    // Monotonic seconds.
    double (*clock)();
    // A state read that did not wait (stall detection).
    void (*polled)();
    // Closes the display and ends the process; never returns.
    void (*end)(int status);
    // The console of the start-up phase.
    const consoleio *console;
    // The sound device; nullptr where nothing is played (headless).
    const audiodevice *audio;
};

// The line said on standard error when no display can be opened; the program then ends with status 1.
constexpr const char *NODISPLAYLINE = "vokulo: no display could be opened (try --headless)\n";

extern const backend headlessbackend;
extern const audiodevice displayaudio;   // the display's sound: SDL_mixer in the window, Web Audio on the page
extern const backend &displaybackend;    // the display of this build: the SDL window, or the web page's canvas
extern const backend *platform;          // the backend of this run

// ---------------------------------------------------------------- layer state (guarded by layerlock)
constexpr int PAGEBYTES = SCREENW * SCREENH;

struct layerstate {
    std::array<std::array<uint8_t, PAGEBYTES>, NUMPAGES> pages{};   // the three pages
    std::array<uint8_t, PALETTESIZE * 3> palette{};                  // red, green, blue
    int work = 0;                        // work page
    int visible = 0;                     // visible page
    std::array<int8_t, NUMSCANCODES> keys{};   // -1 held, 0 up
    std::array<long long, NUMSCANCODES> presses{};   // times each key went down
    std::array<int, KEYRINGSIZE> ring{}; // keystrokes: 0..255 or 256 + scancode
    int head = 0, tail = 0;              // ring indices; equal means empty
    std::array<long long, KEYRINGSIZE> ringorder{};   // each keystroke's place in the order of all input
    long long inputorder = 0;            // keystrokes and mouse events queued so far
    long long version = 0;               // bumped whenever the visible picture may change
    bool screenopen = false;             // openscreen has run
    int textfg = 15, textbg = 0;         // text colours
    int textcol = 0, textrow = 0;        // text cursor cell (screen: 40x25)
    bool pointervisible = true;          // mouse pointer shown over the screen
    int mousex = -1, mousey = -1;        // pointer on the picture; -1, -1 off it
    int mouseheld = 0;                   // buttons held, a bit mask of MOUSELEFT and MOUSERIGHT
    std::array<mouseinput, MOUSERINGSIZE> mousering{};   // mouse events in order
    int mousehead = 0, mousetail = 0;    // ring indices; equal means empty
};

extern layerstate layer;
extern std::recursive_mutex layerlock;

// Whether the screen is open (openscreen has run): before it, on the console, there is no picture.
bool screenisopen();

// Called with layerlock held after drawing on the work page.
inline void touchedwork() {
    if (layer.work == layer.visible) ++layer.version;
}

// ---------------------------------------------------------------- the PC keyboard (pckeyboard.cpp)
// The keys the game knows are those of a PC keyboard; each backend maps only its own keys to their
// scancodes, and this one table says the rest for backends and autoplay files alike.
constexpr int NOKEYSTROKE = -1;          // a key that queues no keystroke (Ctrl, Shift, Alt, F11, F12)

struct pckey {
    int scancode;                        // PC set 1
    const char *name;                    // its name in autoplay files and recordings
    int character;                       // what its press queues unless special: a character, or NOKEYSTROKE
    bool special;                        // its press queues 256 + scancode
    // The keystroke its press queues: 0..255, 256 + scancode, or NOKEYSTROKE.
    int keystroke() const { return special ? 256 + scancode : character; }
    // Enter, Esc, Backspace and Tab queue their control character whatever the modifiers.
    bool control() const { return character >= 0 && character < 32; }
};
const pckey *pckeyof(int scancode);                  // nullptr for a scancode no key has
const pckey *pckeynamed(const std::string &name);    // nullptr for a name no key has

// Backends feed the keyboard through these (they take the lock and give the wake signal).
void keyevent(int scancode, bool down);   // held state; does not queue a keystroke

// Backends feed the mouse through this one routine (it takes the lock and gives the wake signal).
// kind is MOUSEMOVE, MOUSEDOWN or MOUSEUP with value the button (MOUSELEFT, MOUSERIGHT), or
// MOUSEWHEEL or MOUSESIDEWHEEL with value the steps (> 0 away from the user, or to the right).
// x, y is the pointer's place in the 320x200 picture, whatever the window's scale and black bars;
// a place off the picture (the bars, outside the window) counts as -1, -1. A wheel event takes the
// place where the pointer is. Moves that follow one another are merged into the last one, and a
// full ring loses its oldest event, so a backend may feed every motion it sees.
void mouseevent(int kind, int x, int y, int value);

// ---------------------------------------------------------------- the wake signal of waits
// Every input source gives the signal after it changed what the game reads: keyevent and
// queuekeystroke give it themselves; a mouse or a pad calls wakeinput after its own change. The
// signal ends the game's wait that is sleeping, or else its next one: it is kept until a wait
// takes it, so input that arrives between the game's look and its wait is never slept through.
void wakeinput();
// For backends: takes the signal; true when it was given since it was last taken.
bool takewake();
// For backends with threads: sleeps the calling thread until the signal is given or the steady
// clock (std::chrono::steady_clock, seconds since its origin) reaches `until`, then takes the
// signal. NODEADLINE sleeps until the signal.
void sleepforwake(double until);

// The visible page through the palette as an indexed PNG: its bytes, or written to a file (whole,
// through the save folder's file access); false on failure, with the reason in error. Without
// notes, a note the page still shows (notearea) is left out: the player's own screenshot.
bool encodescreenshot(std::string &out, bool withnotes);
bool writescreenshot(const std::string &path, bool withnotes, std::string &error);

// The kept rectangle of a note on each page (screennotes.cpp).
constexpr int NOTEW = SCREENW, NOTEH = 16;   // the largest note
constexpr int NOTEBYTES = NOTEW * NOTEH;
struct screennote {
    bool kept = false;                   // a note was drawn on the page
    int x = 0, y = 0, w = 0, h = 0;      // its rectangle
    std::array<uint8_t, NOTEBYTES> under{};   // the page there before the note
    std::array<uint8_t, NOTEBYTES> drawn{};   // ... and with it
};
extern std::array<screennote, NUMPAGES> screennotes;
// In a copy of a page's pixels: the note put back to what it covers, where the page still shows
// it. Called with layerlock held.
void leaveoutnote(int page, uint8_t *pixels);

// ---------------------------------------------------------------- presentation (palette expansion)
// Where the channels of a 32-bit display pixel sit, and the colour table built from the last palette.
struct expandformat {
    uint32_t rmask = 0x00FF0000, gmask = 0x0000FF00, bmask = 0x000000FF, amask = 0xFF000000;
    std::array<uint8_t, PALETTESIZE * 3> palette{};   // palette the table was built from
    std::array<uint32_t, PALETTESIZE> table{};        // display pixel of each colour index
    bool built = false;                               // table is valid; clear after changing a mask
};

// Where the 320x200 picture goes in a display output of w by h pixels: the largest whole multiple
// that fits, centred (black bars around it); an output too small for one shows it shrunk to fit.
struct picturearea {
    int x = 0, y = 0, w = SCREENW, h = SCREENH;
};
picturearea placepicture(int w, int h);

// The picture a display shows: the copy of the visible page and palette it was made from.
struct shownframe {
    long long version = -1;                          // layer.version of the last copy taken
    bool shown = false;                              // the display holds a picture made from the copy
    std::array<uint8_t, PAGEBYTES> page{};
    std::array<uint8_t, PALETTESIZE * 3> palette{};
};
// Copies the visible page and palette into `frame` when the layer changed since the last copy and
// they differ from the picture shown (or none is); false when there is nothing new to show.
bool takeframe(shownframe &frame);
// Notes in `shown` whether the game wants the mouse pointer shown over the picture; true when
// that changed.
bool pointerchanged(bool &shown);

// Expands a 320x200 page of colour indices to 32-bit pixels, `outpitch` pixels per output row;
// the colour table is rebuilt only when the palette differs from the one it was built from.
void expandpage(const uint8_t *page, const uint8_t *palette768, uint32_t *out, int outpitch, expandformat &format);
// The same at a whole-number scale (1 or more), for the page's rows `first` to `last`: each page
// pixel becomes a square of scale x scale display pixels, at its place in the picture at `out`.
// Each row is expanded once and copied to the scale - 1 rows below it.
void expandscaled(const uint8_t *page, const uint8_t *palette768, uint32_t *out, int outpitch, int scale, int first,
                  int last, expandformat &format);

// The 8x8 font of the screen's own text output: a bit mask per row, 8 rows per character, bit 7 leftmost.
extern const uint8_t font8x8[256][8];

}  // namespace vk
