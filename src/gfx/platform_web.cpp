// Web backend: the game runs on the page's own thread and sleeps through Asyncify in every wait;
// pages are presented to the canvas, the page's keys feed the keyboard, the console phase is
// written to the page's console area. The page side (web/page.js) does the DOM work.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "frame.h"
#include "platform.h"

namespace vk {

// The backend's machine: the last frame presented, the console's line input, the clock's origin.
struct webstate {
    shownframe frame;                            // the picture on the canvas
    std::array<uint32_t, PAGEBYTES> pixels{};    // the frame as RGBA bytes, for the canvas
    expandformat format;                         // RGBA in memory order, opaque
    bool readingline = false;                    // the console is reading a line
    bool linedone = false;                       // ... and Enter ended it
    std::string line;                            // the line typed so far
    int linefg = 7, linebg = 0;                  // colours of its echo
    double origin = 0;                           // the page's time origin, ms since the epoch
    bool pointershown = true;                    // the page shows the mouse pointer over the canvas
    double wheel = 0, sidewheel = 0;             // wheel movement short of a whole step
    bool ended = false;                          // the program has ended
};
static webstate web;

// ---------------------------------------------------------------- the page side
// Every call goes to the page's `Vokulo` object; text crosses as bytes (8-bit characters).

EM_JS(void, pagepresent, (const void *rgba), { Vokulo.present(HEAPU8.subarray(rgba, rgba + 256000)); });
EM_JS(void, pageconsolewrite, (const char *text, int n, int fg, int bg),
      { Vokulo.consoleWrite(Vokulo.bytesText(HEAPU8.subarray(text, text + n)), fg, bg); });
EM_JS(void, pageconsoleerase, (), { Vokulo.consoleErase(); });
EM_JS(void, pageconsoleclear, (), { Vokulo.consoleClear(); });
EM_JS(void, pageconsoleinput, (int reading), { Vokulo.consoleInput(!!reading); });
EM_JS(void, pageshowscreen, (), { Vokulo.showScreen(); });
EM_JS(void, pageended, (int status), { Vokulo.ended(status); });
EM_JS(void, pagescanfiles, (), { Vokulo.scanFiles(); });
EM_JS(void, pagefullscreen, (), { Vokulo.toggleFullscreen(); });
EM_JS(void, pagewake, (), { Vokulo.wake(); });
EM_JS(void, pagetitle, (const char *title), { document.title = UTF8ToString(title); });
EM_JS(double, pagetimeorigin, (), { return performance.timeOrigin; });
EM_JS(int, pagepicturepoint, (double x, double y), { return Vokulo.picturePoint(x, y); });
EM_JS(void, pageshowpointer, (int shown), { Vokulo.showPointer(!!shown); });
EM_ASYNC_JS(void, pagesleep, (double ms), { await Vokulo.sleep(ms); });
EM_ASYNC_JS(void, pagerestorefiles, (const char *gamedir, const char *home),
            { await Vokulo.restoreFiles([UTF8ToString(gamedir), UTF8ToString(home)]); });
EM_ASYNC_JS(void, pagehalt, (), { await new Promise(() => {}); });

// ---------------------------------------------------------------- keyboard
// Each key of the page (KeyboardEvent.code) and the scancode of the PC key it is; the PC
// keyboard's table says the rest.
struct pagekey {
    const char *code;
    uint8_t pc;
};

static const pagekey pagekeys[] = {
    {"Escape", 0x01}, {"Digit1", 0x02}, {"Digit2", 0x03}, {"Digit3", 0x04}, {"Digit4", 0x05},
    {"Digit5", 0x06}, {"Digit6", 0x07}, {"Digit7", 0x08}, {"Digit8", 0x09}, {"Digit9", 0x0A},
    {"Digit0", 0x0B}, {"Minus", 0x0C}, {"Equal", 0x0D}, {"Backspace", 0x0E}, {"Tab", 0x0F},
    {"KeyQ", 0x10}, {"KeyW", 0x11}, {"KeyE", 0x12}, {"KeyR", 0x13}, {"KeyT", 0x14}, {"KeyY", 0x15},
    {"KeyU", 0x16}, {"KeyI", 0x17}, {"KeyO", 0x18}, {"KeyP", 0x19}, {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B}, {"Enter", 0x1C}, {"NumpadEnter", 0x1C}, {"ControlLeft", 0x1D},
    {"ControlRight", 0x1D}, {"KeyA", 0x1E}, {"KeyS", 0x1F}, {"KeyD", 0x20}, {"KeyF", 0x21},
    {"KeyG", 0x22}, {"KeyH", 0x23}, {"KeyJ", 0x24}, {"KeyK", 0x25}, {"KeyL", 0x26}, {"Semicolon", 0x27},
    {"Quote", 0x28}, {"Backquote", 0x29}, {"ShiftLeft", 0x2A}, {"Backslash", 0x2B}, {"KeyZ", 0x2C},
    {"KeyX", 0x2D}, {"KeyC", 0x2E}, {"KeyV", 0x2F}, {"KeyB", 0x30}, {"KeyN", 0x31}, {"KeyM", 0x32},
    {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35}, {"NumpadDivide", 0x35}, {"ShiftRight", 0x36},
    {"NumpadMultiply", 0x37}, {"AltLeft", 0x38}, {"AltRight", 0x38}, {"Space", 0x39}, {"CapsLock", 0x3A},
    {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40}, {"F7", 0x41},
    {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"NumLock", 0x45}, {"ScrollLock", 0x46}, {"Home", 0x47},
    {"ArrowUp", 0x48}, {"PageUp", 0x49}, {"NumpadSubtract", 0x4A}, {"ArrowLeft", 0x4B},
    {"ArrowRight", 0x4D}, {"NumpadAdd", 0x4E}, {"End", 0x4F}, {"ArrowDown", 0x50}, {"PageDown", 0x51},
    {"Insert", 0x52}, {"Delete", 0x53}, {"IntlBackslash", 0x56}, {"F11", 0x57}, {"F12", 0x58},
    // The keypad shares its scancodes with the cursor block; with Num Lock off it acts as that block.
    {"Numpad7", 0x47}, {"Numpad8", 0x48}, {"Numpad9", 0x49}, {"Numpad4", 0x4B}, {"Numpad5", 0x4C},
    {"Numpad6", 0x4D}, {"Numpad1", 0x4F}, {"Numpad2", 0x50}, {"Numpad3", 0x51}, {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
};

// The PC key a page key is, or nullptr for a key the PC keyboard does not have.
static const pckey *findkey(const char *code) {
    for (const pagekey &m : pagekeys)
        if (!std::strcmp(m.code, code)) return pckeyof(m.pc);
    return nullptr;
}

// The scancode of the PC key a page key is, or 0.
static int scancodeof(const EmscriptenKeyboardEvent &e) {
    const pckey *k = findkey(e.code);
    return k ? k->scancode : 0;
}

// The 8-bit character a key types (KeyboardEvent.key of one character), or -1: names of keys
// ("Enter", "ArrowUp") and characters past 8 bits type nothing.
static int typedchar(const char *key) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(key);
    if (p[0] && p[0] < 0x80 && !p[1]) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80 && !p[2]) {
        int code = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        return code < 256 ? code : -1;
    }
    return -1;
}

// The keystroke a key press queues, or -1: its character, a control character, or a special key.
static int keystrokeof(const EmscriptenKeyboardEvent &e, const pckey *k) {
    if (k && k->control()) return k->character;
    int ch = typedchar(e.key);
    // Ctrl with a letter gives the letter's control character (Ctrl+Z is 26), as a keyboard does;
    // Ctrl with Alt is AltGr on some layouts and types its character.
    bool ctrl = e.ctrlKey && !e.altKey;
    if (ctrl) {
        int lower = (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch;
        return (lower >= 'a' && lower <= 'z') ? lower - 'a' + 1 : -1;
    }
    if (e.metaKey) return -1;
    if (ch >= 0) return ch;   // a keypad digit with Num Lock on comes here as its character
    if (k && k->special) return k->keystroke();
    return -1;
}

// Releases every held key, so that none stays down while the page cannot see its release.
static void releaseallkeys() {
    for (int sc = 0; sc < NUMSCANCODES; ++sc) keyevent(sc, false);
}

// A key typed while the console reads a line: the line is edited and echoed, nothing is queued.
static void lineinput(const EmscriptenKeyboardEvent &e) {
    int pc = scancodeof(e);
    if (pc == KEY_ENTER) {
        pageconsolewrite("\n", 1, web.linefg, web.linebg);
        web.linedone = true;
        pagewake();
        return;
    }
    if (pc == KEY_BACKSPACE) {
        if (!web.line.empty()) {
            web.line.pop_back();
            pageconsoleerase();
        }
        return;
    }
    int ch = typedchar(e.key);
    if (ch < 32 || ch == 127 || (e.ctrlKey && !e.altKey) || e.metaKey) return;
    web.line += static_cast<char>(ch);
    char c = static_cast<char>(ch);
    pageconsolewrite(&c, 1, web.linefg, web.linebg);
}

// Whether the page keeps a key for itself: browser shortcuts with the system key, and F11 (the
// browser's full screen; the game sees its held state only).
static bool pagekeeps(const EmscriptenKeyboardEvent &e) {
    return e.metaKey || scancodeof(e) == KEY_F11;
}

// A key going down: held state, keystroke, Alt+Enter. Returns whether the page should not act on
// the key itself (so the game's keys never scroll the page).
static EM_BOOL onkeydown(int, const EmscriptenKeyboardEvent *e, void *) {
    if (web.ended) return EM_FALSE;
    pagewake();
    if (web.readingline) {
        lineinput(*e);
        return !pagekeeps(*e);
    }
    const pckey *k = findkey(e->code);
    int pc = k ? k->scancode : 0;
    if (pc == KEY_ENTER && e->altKey) {
        if (!e->repeat) pagefullscreen();
        return EM_TRUE;
    }
    if (pc == KEY_F12 && !e->repeat && screenisopen()) takescreenshot();   // as the window does
    // With the system key held some browsers never send the key's release: such a key is not held.
    if (k && !e->metaKey) keyevent(pc, true);
    int code = keystrokeof(*e, k);
    if (code >= 0) queuekeystroke(code);
    return (k || code >= 0) && !pagekeeps(*e);
}

static EM_BOOL onkeyup(int, const EmscriptenKeyboardEvent *e, void *) {
    if (web.ended) return EM_FALSE;
    const pckey *k = findkey(e->code);
    if (k) keyevent(k->scancode, false);
    pagewake();
    return k && !pagekeeps(*e);
}

// Focus left the page, or the page was hidden: no key stays held.

// ---------------------------------------------------------------- mouse
// The page's mouse is followed on the whole window, so that a drag that ends off the canvas still
// lets go; positions are places on the 320x200 picture, -1, -1 off it.
static void picturepoint(const EmscriptenMouseEvent &e, int &x, int &y) {
    int packed = pagepicturepoint(e.clientX, e.clientY);
    x = packed < 0 ? -1 : packed % SCREENW;
    y = packed < 0 ? -1 : packed / SCREENW;
}

// The layer's button for a page button, or 0 for one the game does not use.
static int buttonof(unsigned short button) {
    if (button == 0) return MOUSELEFT;
    if (button == 2) return MOUSERIGHT;
    return 0;
}

// A move or a button: fed to the layer once the screen is open. The page keeps its own use of
// the mouse (links, selection) off the picture.
static EM_BOOL onmouse(int type, const EmscriptenMouseEvent *e, void *) {
    if (web.ended || !screenisopen()) return EM_FALSE;
    int x, y;
    picturepoint(*e, x, y);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        mouseevent(MOUSEMOVE, x, y, 0);
    } else if (int button = buttonof(e->button)) {
        bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (down && x < 0) return EM_FALSE;                         // a press off the picture is the page's
        if (!down && !(mousebuttons() & button)) return EM_FALSE;   // ... and so is its release
        mouseevent(down ? MOUSEDOWN : MOUSEUP, x, y, button);
    }
    pagewake();
    return x >= 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

// Wheel movement in whole steps, positive away from the user (up) or to the right; the page's
// pixels and lines are turned into the steps of a wheel's notches.
static int wheelsteps(double delta, unsigned long mode, double &rest) {
    constexpr double PIXELSPERSTEP = 100, LINESPERSTEP = 3;
    double per = mode == DOM_DELTA_PIXEL ? PIXELSPERSTEP : mode == DOM_DELTA_LINE ? LINESPERSTEP : 1;
    rest += delta / per;
    double whole = rest < 0 ? std::ceil(rest) : std::floor(rest);
    rest -= whole;
    return static_cast<int>(whole);
}

static EM_BOOL onwheel(int, const EmscriptenWheelEvent *e, void *) {
    if (web.ended || !screenisopen()) return EM_FALSE;
    int x, y;
    picturepoint(e->mouse, x, y);
    if (x < 0) return EM_FALSE;   // the page scrolls as it likes off the picture
    int up = -wheelsteps(e->deltaY, e->deltaMode, web.wheel);
    int right = wheelsteps(e->deltaX, e->deltaMode, web.sidewheel);
    if (up) mouseevent(MOUSEWHEEL, x, y, up);
    if (right) mouseevent(MOUSESIDEWHEEL, x, y, right);
    pagewake();
    return EM_TRUE;
}

// Lets go of the buttons held, so that none stays down while the page cannot see its release.
static void releaseallbuttons() {
    int held = mousebuttons();
    for (int b : {MOUSELEFT, MOUSERIGHT})
        if (held & b) mouseevent(MOUSEUP, -1, -1, b);
}

// ---------------------------------------------------------------- focus
static void releaseall() {
    releaseallkeys();
    releaseallbuttons();
}

// Focus left the page, or the page was hidden: no key or button stays held.
static EM_BOOL onblur(int, const EmscriptenFocusEvent *, void *) {
    releaseall();
    return EM_FALSE;
}

static EM_BOOL onvisibility(int, const EmscriptenVisibilityChangeEvent *v, void *) {
    if (v->hidden) releaseall();
    return EM_FALSE;
}

static void listen(bool on) {
    const char *target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(target, nullptr, EM_TRUE, on ? onkeydown : nullptr);
    emscripten_set_keyup_callback(target, nullptr, EM_TRUE, on ? onkeyup : nullptr);
    emscripten_set_mousemove_callback(target, nullptr, EM_TRUE, on ? onmouse : nullptr);
    emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, on ? onmouse : nullptr);
    emscripten_set_mouseup_callback(target, nullptr, EM_TRUE, on ? onmouse : nullptr);
    emscripten_set_wheel_callback(target, nullptr, EM_TRUE, on ? onwheel : nullptr);
    emscripten_set_blur_callback(target, nullptr, EM_TRUE, on ? onblur : nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on ? onvisibility : nullptr);
}

// ---------------------------------------------------------------- presentation
// Presents the visible page to the canvas if the picture changed; the pointer as the game wants it.
static void presentframe() {
    if (pointerchanged(web.pointershown)) pageshowpointer(web.pointershown);
    if (!screenisopen() || !takeframe(web.frame)) return;
    expandpage(web.frame.page.data(), web.frame.palette.data(), web.pixels.data(), SCREENW, web.format);
    pagepresent(web.pixels.data());
    web.frame.shown = true;
}

// ---------------------------------------------------------------- console
static void webconsoleclear() { pageconsoleclear(); }

static void webconsolewrite(const std::string &text, int fg, int bg) {
    pageconsolewrite(text.data(), static_cast<int>(text.size()), fg & 15, bg & 15);
    web.linefg = fg & 15;
    web.linebg = bg & 15;
}

// Reads a line typed on the page: the key handler edits and echoes it until Enter.
static bool webconsolereadline(std::string &line) {
    web.line.clear();
    web.linedone = false;
    web.readingline = true;
    pageconsoleinput(1);
    while (!web.linedone) pagesleep(-1);   // every key wakes it
    web.readingline = false;
    pageconsoleinput(0);
    line = web.line;
    return true;
}

// The screen opens: the page shows the canvas in place of the console.
static void webconsoleclose() { pageshowscreen(); }

static const consoleio webconsole = {webconsoleclear, webconsolewrite, webconsolereadline, nullptr, webconsoleclose};

// ---------------------------------------------------------------- the backend
// Puts the files kept from earlier runs (IndexedDB) back into the game's folders, where the page
// then looks for the files the game writes while it sleeps; listens to the page; runs the game.
static int webrun(int (*game)()) {
    web = webstate{};
    web.format.rmask = 0x000000FF;   // canvas pixels are R, G, B, A bytes in memory
    web.format.gmask = 0x0000FF00;
    web.format.bmask = 0x00FF0000;
    web.format.amask = 0xFF000000;
    web.origin = pagetimeorigin();
    // This C library starts with a file mode mask of 0777, which would make every file the game
    // creates with a mode from the mask unreadable; a session's usual mask instead.
    umask(022);
    char cwd[4096];
    const char *home = std::getenv("HOME");
    pagerestorefiles(getcwd(cwd, sizeof cwd) ? cwd : "/", home ? home : "");
    pagetitle(settings.title.c_str());   // the game's own name on the browser's tab
    listen(true);
    return game();
}

// The canvas is part of the page: it can always be had.
static bool webopen() {
    presentframe();
    return true;
}

// The picture is presented at the game's next wait: the page shows nothing new before then anyway.
static void webchanged() {}

// Seconds since the epoch on the page's monotonic clock, so that the whole part differs from run to
// run for the start-up seed.
static double webclock() { return (web.origin + emscripten_get_now()) / 1000.0; }

// A wait of the game: the picture is presented if it changed, then the page runs until the deadline
// or the input wake signal. Even a deadline already past lets the page run once, so that no loop of
// the game can hold the page's thread.
static void webwait(double deadline) {
    presentframe();
    if (takewake()) {
        pagesleep(0);
        return;
    }
    double ms = deadline == NODEADLINE ? -1 : std::max(0.0, (deadline - webclock()) * 1000.0);
    pagesleep(ms);
    takewake();
}

static void webpolled() {}

// The program ends: the last picture and the files are kept, the page shows the console with the
// report, and nothing of the game runs again (a reload starts anew).
static void webend(int status) {
    std::fflush(nullptr);
    presentframe();
    pagescanfiles();
    web.ended = true;
    listen(false);
    releaseall();
    pageended(status);
    for (;;) pagehalt();
}

static const backend webbackend = {"web",    webrun,    webopen, webchanged,   webwait,
                                   webclock, webpolled, webend,  &webconsole, &displayaudio};
const backend &displaybackend = webbackend;

}  // namespace vk
