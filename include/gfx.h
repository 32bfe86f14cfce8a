// Graphics, text and sprites: the screen/keyboard/clock layer, the 5x5 font, sprite sheets.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>

#include "image.h"

namespace vk {

// ---------------------------------------------------------------- sizes
constexpr int SCREENW = 320;            // screen width in pixels
constexpr int SCREENH = 200;            // screen height in pixels
constexpr int NUMPAGES = 3;             // video pages
constexpr int PALETTESIZE = 256;        // palette entries
constexpr int NUMSCANCODES = 128;       // key state table size (PC set 1)
constexpr int KEYRINGSIZE = 16;         // keystroke ring; holds at most 15
constexpr int SPRITESLOTS = 301;        // slots 0..300 of every sprite table
constexpr int NUMGLYPHS = 256;          // font glyphs, one per character code

// ---------------------------------------------------------------- scancodes the game reads
constexpr int KEY_ESC = 0x01;
constexpr int KEY_O = 0x18;
constexpr int KEY_SPACE = 0x39;
constexpr int KEY_UP = 0x48;
constexpr int KEY_LEFT = 0x4B;
constexpr int KEY_RIGHT = 0x4D;
constexpr int KEY_DOWN = 0x50;
// ---------------------------------------------------------------- further keys (the tools' keys)
constexpr int KEY_TAB = 0x0F;
constexpr int KEY_CTRL = 0x1D;
constexpr int KEY_SHIFT = 0x2A;
constexpr int KEY_RSHIFT = 0x36;
constexpr int KEY_ALT = 0x38;
constexpr int KEY_ENTER = 0x1C;
constexpr int KEY_BACKSPACE = 0x0E;
constexpr int KEY_F1 = 0x3B;             // F1 to F10 follow one another: 0x3B + n - 1
constexpr int KEY_F3 = 0x3D;             // the debug view
constexpr int KEY_F5 = 0x3F;             // saves the game
constexpr int KEY_F7 = 0x41;             // turns all sound off and on
constexpr int KEY_F9 = 0x43;             // loads it
constexpr int KEY_F11 = 0x57;
constexpr int KEY_F12 = 0x58;

using spritetable = std::array<spriteimage, SPRITESLOTS>;

// ---------------------------------------------------------------- screen and pages
void openscreen();                       // opens the 320x200 screen, pages cleared
void setpages(int work, int visible);    // chooses work and visible page (0..2)
void clearpage();                        // fills the work page (or the console) with the background
void setcolor(int fg);                   // text foreground
void setcolor(int fg, int bg);           // text foreground and background
void printtext(const std::string &text, bool endline);   // console or 8x8 screen text
bool promptfield(const std::string &prompt, std::string &field);   // console line input, first field; false at its end
void setpointer(int x, int y, bool visible);            // mouse pointer
[[noreturn]] void endprogram(int status);               // closes the screen and exits

// ---------------------------------------------------------------- images and drawing
void blit(imageref target, int x, int y, imageref img);       // opaque copy, clipped
void transblit(imageref target, int x, int y, imageref img);  // colour 0 see-through
void cutimage(int x1, int y1, int x2, int y2, imageref dest); // work page rectangle to image
void loadbitmap(const std::string &path, imageref dest);      // 8-bit BMP to page or image
int getpixel(imageref img, int x, int y);                     // -1 outside the image
void setpixel(int x, int y, int colour);                      // one work-page pixel
void drawline(int x1, int y1, int x2, int y2, int colour);    // Bresenham line
void drawbox(int x1, int y1, int x2, int y2, int colour);     // rectangle outline
void fillbox(int x1, int y1, int x2, int y2, int colour);     // filled rectangle

// ---------------------------------------------------------------- keyboard (keyboard.cpp)
int keydown(int scancode);               // -1 while held, else 0
long long keypresses(int scancode);      // times the key has gone down since the layer's reset
std::string pendingkey();                // oldest keystroke or empty text

// ---------------------------------------------------------------- clock (clock.cpp)
double seconds();                        // monotonic seconds

// ---------------------------------------------------------------- random generator (random.cpp)
void seedrandom(double seed);            // seeds with the whole part
double randomfraction();                 // next draw, a multiple of 1/32768 in [0,1)
uint64_t randomgenerator();              // the generator's state, for a saved game
void setrandomgenerator(uint64_t state); // puts back a state randomgenerator gave

// ---------------------------------------------------------------- waits (waits.cpp)
// Waiting loops: each call lets time pass (headless: one millisecond) and may return early,
// so callers test their condition again. Input means a key going down or up or a keystroke.
constexpr double NODEADLINE = std::numeric_limits<double>::infinity();   // wait for input alone
void waitkey();                          // empties the queue, waits for a new keystroke
void waituntil(double deadline);         // until the seconds() clock reaches deadline, or input
void waitinput();                        // until input arrives
void waitkeystroke();                    // until a keystroke is queued; one poll when one is
void yieldpoll();                        // one poll of a millisecond

// Work that does not wait.
extern long long waitpolls;              // polls of waiting loops so far: time passes only in them
extern std::string busynote;             // what the game is busy with, for a stall message; may be empty
void countbusy(int n);                   // n steps of work without a wait: as n polls for the stall check

// ---------------------------------------------------------------- mouse (the editor's tools)
constexpr int MOUSERINGSIZE = 64;        // mouse events held between reads
constexpr int MOUSEMOVE = 0;             // kinds of mouse event: the pointer moved
constexpr int MOUSEDOWN = 1;             // a button went down
constexpr int MOUSEUP = 2;               // a button went up
constexpr int MOUSEWHEEL = 3;            // the wheel turned
constexpr int MOUSESIDEWHEEL = 4;        // the wheel (or a touchpad) scrolled sideways
constexpr int MOUSELEFT = 1;             // buttons, as bits of the held state
constexpr int MOUSERIGHT = 2;

// One mouse event, where the pointer was when it happened.
struct mouseinput {
    int kind = MOUSEMOVE;                // MOUSEMOVE ... MOUSESIDEWHEEL
    int x = -1, y = -1;                  // pointer on the 320x200 picture; -1, -1 off it
    int value = 0;                       // the button; wheel steps (away from the user, or right, > 0)
    long long order = 0;                 // its place in the order of all input, keystrokes included
};

// Keystrokes and mouse events are numbered as they arrive, so that a reader of both can take them
// in the order they happened.
constexpr long long NOINPUTORDER = std::numeric_limits<long long>::max();   // no input waits
long long keystrokeorder();              // the oldest keystroke's number; NOINPUTORDER when none waits
// Takes the oldest mouse event if it came before `before`; false when none did.
bool pendingmouse(mouseinput &out, long long before = NOINPUTORDER);
int mousecount();                        // mouse events waiting
void mouseposition(int &x, int &y);      // the pointer now; -1, -1 off the picture
int mousebuttons();                      // buttons held now, a bit mask of MOUSELEFT and MOUSERIGHT

// ---------------------------------------------------------------- files
std::string hostpath(const std::string &path);   // data path with "\" made the host separator
bool writeimagepng(const std::string &path, imageref img);   // indexed PNG with the current palette

// ---------------------------------------------------------------- test hooks
extern std::deque<double> scripteddraws;  // when not empty, randomfraction takes draws from here
extern long long randomdrawcount;         // draws made since the last reset
extern std::function<void(int)> endprogramhook;   // when set, endprogram calls it instead of exiting

// Reads of the layer's state, for tests, dumps and screenshots (each takes the lock).
int visiblepagenumber();
int workpagenumber();
uint8_t pagepixel(int page, int x, int y);   // one pixel of a page
void copypage(int page, uint8_t *out);       // 64,000 bytes of a page
void copypalette(uint8_t *out);              // 768 bytes, red green blue per entry
void setpaletteentry(int i, int r, int g, int b);
void queuekeystroke(int code);               // code 0..255, or 256 + scancode for a special key
void setkeystate(int scancode, bool down);   // held-key state
int keystrokecount();                        // keystrokes waiting in the ring

void resetgfx();                             // pages, palette, keys, ring, text state, tables, font

// ---------------------------------------------------------------- the characters of a text
// A text's bytes are UTF-8 where they form a well-formed sequence; any other byte is a character
// of its own, the 8-bit character of its code, as texts were before UTF-8.
struct textchar {
    uint32_t code;                       // the code point of a UTF-8 sequence, or the byte's code
    int size;                            // bytes it takes: 2 to 4 for a UTF-8 sequence, else 1
    bool utf8;                           // a sequence of 2 bytes or more
};
textchar charat(const std::string &text, size_t i);   // the character starting at byte i
// The font glyph that draws it: U+00A0 to U+00FF the glyphs 160 to 255 (Latin-1 order), a byte
// that is no UTF-8 its own, any other character "?".
int glyphof(const textchar &c);
size_t drawnlength(const std::string &text);   // the characters drawn, each 6 pixels wide
// The longest start of the text of at most `bytes` bytes that leaves no UTF-8 character in halves.
std::string wholeprefix(const std::string &text, size_t bytes);
std::string utf8of(uint32_t code);       // the UTF-8 bytes of a code point

// ---------------------------------------------------------------- font
extern std::array<std::string, NUMGLYPHS> fontglyphs;   // 5x5 glyphs as read from FONT.DAT

// A glyph as bit masks, kept with the text it was made from: row r's mask has bit c - 1 set
// where column c (1..5) is inked.
struct glyphbits {
    std::string from;
    std::array<uint8_t, 5> rows{};
    bool made = false;
};
extern std::array<glyphbits, NUMGLYPHS> glyphmasks;      // made from fontglyphs as text is drawn

void loadfont();                                         // reads FONT.DAT of the working directory
void resetfont();                                        // empty glyphs
void drawtext(int x, int y, const std::string &text, int colour);   // 6-pixel advance, no background

// A note over the frame for the player (a line that tells of a save or a screenshot), which the
// player's own screenshots (F12) leave out: notearea before drawing it on the work page keeps what
// the rectangle covers, notedrawn after drawing it.
void notearea(int x, int y, int w, int h);
void notedrawn();
void resetscreennotes();

// ---------------------------------------------------------------- the screen's own text
constexpr int SYSTEMTEXTADVANCE = 6;     // pixels from one character to the next
constexpr int SYSTEMTEXTHEIGHT = 8;      // rows a line of it takes, descenders included
void drawsystemtext(int x, int y, const std::string &text, int colour);   // the 8x8 font's letters

// ---------------------------------------------------------------- sprite sheets
extern spritetable charpics;     // character sprites, 48 per set
extern spritetable fxpics;       // battle effects, 4 per group
extern spritetable weappics;     // weapon pictures by weapon number
extern spritetable shieldpics;   // shield pictures by shield number

void loadchars();                // character sheets 0..N into charpics
void loadfx();                   // effect sheet into fxpics
void loadweaps();                // weapon sheet into weappics
void loadshields();              // shield sheet into shieldpics
void putchar(int set, int x, int y, int dir, int frame);
void putfx(int group, int x, int y, int frame);
void putweap(int n, int x, int y);
void putshield(int n, int x, int y);
void puttile(int n, int x, int y);
void puthit(int n, int x, int y);

void resetsprites();             // empties the four sprite tables

// Slot helper: true when n indexes a table of `size` entries.
constexpr bool inslot(int n, int size) { return n >= 0 && n < size; }

}  // namespace vk
