// SDL2 backend: window, events and presentation on the main thread, the game on a second one.
#include <SDL.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "frame.h"
#include "platform.h"
#include "recorder.h"
#include "platform_x11.h"

namespace vk {

constexpr int WAKEINTERVAL = 50;   // ms the main thread sleeps at most between looks at the pages

constexpr int MAXPADS = 8;               // gamepads served at once
constexpr int PADCONTROLS = 12;          // inputs of a pad the table below maps, buttons and stick directions

// One plugged-in gamepad: its controller and which of its mapped inputs are down.
struct gamepad {
    SDL_GameController *controller = nullptr;
    SDL_JoystickID id = -1;              // joystick instance, as events name it
    std::array<bool, PADCONTROLS> down{};
};

// The backend's machine: the window, the hand-over between the two threads, the last frame shown.
struct sdlstate {
    std::thread::id mainthread;                  // the thread that owns SDL
    int (*game)() = nullptr;                     // the game, run on the second thread

    std::mutex handshake;                        // guards the requests below
    std::condition_variable answer;              // signals a request or an answer
    bool openasked = false;                      // the game wants the screen
    bool openanswered = false;                   // the main thread has tried to open it
    bool openok = false;                         // ... and got a window
    bool endasked = false;                       // the game has ended
    int endstatus = 0;                           // ... with this exit status

    std::mutex pushlock;                         // keeps SDL alive while the game thread pushes an event
    bool live = false;                           // SDL is up: events may be pushed (under pushlock)
    std::atomic<bool> wakepending{false};        // a wake-up event is already queued
    Uint32 wakeevent = 0;                        // the user event type that wakes the main thread
    shownframe woken;                            // the picture the game thread last woke it for

    bool videoinit = false;                      // SDL_Init has succeeded
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    bool onsurface = false;                      // the picture is drawn in the window's own surface, not a renderer's
    SDL_Surface *surface = nullptr;              // ... the surface it was last drawn in
    int surfacew = 0, surfaceh = 0;              // ... and that surface's size
    SDL_Surface *shrunk = nullptr;               // ... the page at 1x, for a window too small for the picture
    std::array<uint8_t, PAGEBYTES> drawnpage{};  // ... the page the surface's picture was made from
    std::array<uint8_t, PALETTESIZE * 3> drawnpalette{};   // ... and its palette
    bool fullscreen = false;                     // full screen is wanted
    bool softwarepath = false;                   // presents through SDL's software path, on the processor
    bool covering = false;                       // ... and had by a borderless window over the display
    picturearea picture;                         // where the last present put the picture
    bool pointervisible = true;                  // mouse pointer shown over the window

    std::array<bool, NUMSCANCODES> keyboardheld{};   // keys held on the keyboard, by PC scancode
    std::array<int, NUMSCANCODES> padholds{};    // gamepad controls holding each key down
    std::array<bool, NUMSCANCODES> recordheld{};   // keys a recorded run was told are down
    int recordx = -1, recordy = -1;              // the pointer's place a recorded run was told
    int recordbuttons = 0;                       // the buttons a recorded run was told are down
    bool closeasked = false;                     // a recorded run was asked to end by closing the window
    std::array<gamepad, MAXPADS> pads;           // the gamepads plugged in

    shownframe frame;                            // the picture in the texture
    expandformat format;                         // the texture's pixel layout and colour table
};
static sdlstate sdl;

// ---------------------------------------------------------------- keyboard
// Each SDL key and the scancode of the PC key it is; the PC keyboard's table says the rest.
struct sdlkey {
    SDL_Scancode key;
    uint8_t pc;
};

static const sdlkey sdlkeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_RCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_RALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48}, {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_LEFT, 0x4B}, {SDL_SCANCODE_RIGHT, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_END, 0x4F}, {SDL_SCANCODE_DOWN, 0x50}, {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52}, {SDL_SCANCODE_DELETE, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    // The keypad shares its scancodes with the cursor block; with Num Lock off it acts as that block.
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
};

// The PC key an SDL key is, or nullptr for a key the PC keyboard does not have.
static const pckey *findkey(SDL_Scancode key) {
    for (const sdlkey &m : sdlkeys)
        if (m.key == key) return pckeyof(m.pc);
    return nullptr;
}

// Whether a key is one of the keypad's digits or its decimal point.
static bool keypaddigit(SDL_Scancode key) {
    return (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_0) || key == SDL_SCANCODE_KP_PERIOD;
}

// The keystroke a key press queues besides its text, or -1: control characters and special keys.
static int keystrokeof(const SDL_Keysym &sym, const pckey *k) {
    if (k && k->control()) return k->character;
    // Ctrl with a letter gives the letter's control character (Ctrl+Z is 26), as a keyboard does;
    // Ctrl with Alt is AltGr on some layouts and is left to the typed text.
    bool ctrl = (sym.mod & KMOD_CTRL) && !(sym.mod & KMOD_ALT);
    if (ctrl && sym.sym >= SDLK_a && sym.sym <= SDLK_z) return static_cast<int>(sym.sym - SDLK_a) + 1;
    if (!k || !k->special) return -1;
    if (keypaddigit(sym.scancode) && (sym.mod & KMOD_NUM)) return -1;   // a digit: it comes as text
    return k->keystroke();
}

// A key is down while the keyboard or a gamepad holds it. A recorded run gets the change as the
// press or release of the key's name, which the machine runs at its next millisecond with the
// key's keystroke and its repeats (every device's input reaches a recorded run as such commands).
static void holdkey(int pc) {
    bool held = sdl.keyboardheld[pc] || sdl.padholds[pc] > 0;
    if (!recordinglive()) {
        keyevent(pc, held);
        return;
    }
    const pckey *k = pckeyof(pc);
    if (held == sdl.recordheld[pc] || !k) return;
    sdl.recordheld[pc] = held;
    autoplaycommand c;
    c.verb = held ? "press" : "release";
    c.arg = k->name;
    c.scancode = pc;
    c.keystroke = k->keystroke();
    recordinput(c);
}

// A key of the keyboard going down or up.
static void keyboardkey(int pc, bool down) {
    sdl.keyboardheld[pc] = down;
    holdkey(pc);
}

// Queues the characters of typed text that have an 8-bit code; others have no keystroke.
static void typedtext(const char *utf8) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
    while (*p) {
        if (*p < 0x80) {
            queuekeystroke(*p++);
        } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            int code = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            if (code < 256) queuekeystroke(code);
            p += 2;
        } else {
            ++p;
            while ((*p & 0xC0) == 0x80) ++p;   // a longer sequence: past 8 bits, skipped
        }
    }
}

// Whether Ctrl (without Alt) is held: typed text then comes as a control character from the key.
static bool controlheld() {
    SDL_Keymod mod = SDL_GetModState();
    return (mod & KMOD_CTRL) && !(mod & KMOD_ALT);
}

// ---------------------------------------------------------------- presentation through a renderer
// Sets up the expansion for a texture or surface of the given pixel format.
static void useformat(Uint32 fmt) {
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    SDL_PixelFormatEnumToMasks(fmt, &bpp, &r, &g, &b, &a);
    sdl.format.rmask = r;
    sdl.format.gmask = g;
    sdl.format.bmask = b;
    sdl.format.amask = a;
    sdl.format.built = false;
}

// A 32-bit pixel format the expansion can write: the window's own when it is one, else ARGB8888.
static Uint32 textureformat() {
    Uint32 fmt = SDL_GetWindowPixelFormat(sdl.window);
    bool usable = fmt != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(fmt) &&
                  !SDL_ISPIXELFORMAT_INDEXED(fmt) && SDL_BYTESPERPIXEL(fmt) == 4;
    return usable ? fmt : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
}

// Creates the streaming texture the pages are expanded into.
static bool createtexture() {
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    Uint32 fmt = textureformat();
    sdl.texture = SDL_CreateTexture(sdl.renderer, fmt, SDL_TEXTUREACCESS_STREAMING, SCREENW, SCREENH);
    if (!sdl.texture && fmt != SDL_PIXELFORMAT_ARGB8888) {
        fmt = SDL_PIXELFORMAT_ARGB8888;
        sdl.texture = SDL_CreateTexture(sdl.renderer, fmt, SDL_TEXTUREACCESS_STREAMING, SCREENW, SCREENH);
    }
    useformat(fmt);
    sdl.frame.shown = false;
    return sdl.texture != nullptr;
}

// Expands the copied frame into the texture.
static void filltexture() {
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdl.texture, nullptr, &pixels, &pitch) != 0) return;
    expandpage(sdl.frame.page.data(), sdl.frame.palette.data(), static_cast<uint32_t *>(pixels), pitch / 4, sdl.format);
    SDL_UnlockTexture(sdl.texture);
    sdl.frame.shown = true;
}

// Draws the texture into the renderer's output as it is now, at the largest whole scale that fits,
// centred, black around it, and shows it. The size is asked at every present: the window may have
// been resized, or given another size than asked for, at any time.
static void showtexture() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl.renderer, &w, &h) != 0) SDL_GetWindowSize(sdl.window, &w, &h);
    sdl.picture = placepicture(w, h);
    SDL_Rect dest = {sdl.picture.x, sdl.picture.y, sdl.picture.w, sdl.picture.h};
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    if (sdl.frame.shown) SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &dest);
    SDL_RenderPresent(sdl.renderer);
}

// ---------------------------------------------------------------- presentation on the window's surface
// SDL's software path draws the picture into the window's own surface: each row expanded once at
// the whole scale and copied below itself, where a renderer would clear the window, expand the
// page into a texture and stretch that, every frame. A new frame is drawn and sent to the display
// from its first row that changed to its last (the hero walks, the text box below stays); the
// black around the picture is painted when the surface is new, resized or exposed.

// The rows of the copied frame that differ from the picture on the surface: from `first` to
// `last`, none when first > last. All of them after a change of palette.
static void changedrows(int &first, int &last) {
    first = 0;
    last = SCREENH - 1;
    if (sdl.frame.palette != sdl.drawnpalette) return;
    auto same = [](int y) {
        return std::memcmp(sdl.frame.page.data() + y * SCREENW, sdl.drawnpage.data() + y * SCREENW, SCREENW) == 0;
    };
    while (first <= last && same(first)) ++first;
    while (last >= first && same(last)) --last;
}

// Draws rows `first` to `last` of the copied frame into the surface where the picture goes. A
// window too small for the picture at 1x has all of it shrunk by SDL, from the page expanded at 1x.
static void drawonsurface(SDL_Surface *s, int first, int last) {
    const picturearea &p = sdl.picture;
    sdl.drawnpage = sdl.frame.page;
    sdl.drawnpalette = sdl.frame.palette;
    uint32_t *at = static_cast<uint32_t *>(s->pixels) + static_cast<size_t>(p.y) * (s->pitch / 4) + p.x;
    if (p.w >= SCREENW) {
        expandscaled(sdl.frame.page.data(), sdl.frame.palette.data(), at, s->pitch / 4, p.w / SCREENW, first, last,
                     sdl.format);
        return;
    }
    if (sdl.shrunk && sdl.shrunk->format->format != s->format->format) {
        SDL_FreeSurface(sdl.shrunk);
        sdl.shrunk = nullptr;
    }
    if (!sdl.shrunk) sdl.shrunk = SDL_CreateRGBSurfaceWithFormat(0, SCREENW, SCREENH, 32, s->format->format);
    if (!sdl.shrunk) return;
    SDL_SetSurfaceBlendMode(sdl.shrunk, SDL_BLENDMODE_NONE);
    expandpage(sdl.frame.page.data(), sdl.frame.palette.data(), static_cast<uint32_t *>(sdl.shrunk->pixels),
               sdl.shrunk->pitch / 4, sdl.format);
    SDL_Rect dest = {p.x, p.y, p.w, p.h};
    SDL_BlitScaled(sdl.shrunk, nullptr, s, &dest);
}

// Shows the picture on the window's surface: a fresh frame where it changed, or the whole window
// again with its black bars (`whole`: asked for, or the surface is not the one last drawn in).
static void showonsurface(bool fresh, bool whole) {
    SDL_Surface *s = SDL_GetWindowSurface(sdl.window);
    if (!s) return;
    if (s != sdl.surface || s->w != sdl.surfacew || s->h != sdl.surfaceh) {
        whole = true;
        sdl.surface = s;
        sdl.surfacew = s->w;
        sdl.surfaceh = s->h;
        useformat(s->format->format);
        sdl.picture = placepicture(s->w, s->h);
    }
    const picturearea &p = sdl.picture;
    int first = 0, last = SCREENH - 1;
    if (!whole && sdl.frame.shown && p.w >= SCREENW) changedrows(first, last);
    if (first > last) return;
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    if (fresh || sdl.frame.shown) {
        drawonsurface(s, first, last);
        sdl.frame.shown = true;
    }
    if (whole) {
        SDL_UpdateWindowSurface(sdl.window);
        return;
    }
    SDL_Rect band = {p.x, p.y, p.w, p.h};
    if (p.w >= SCREENW) {
        int scale = p.w / SCREENW;
        band.y += first * scale;
        band.h = (last - first + 1) * scale;
    }
    SDL_UpdateWindowSurfaceRects(sdl.window, &band, 1);
}

// ---------------------------------------------------------------- presenting
// Shows the picture as the window is now: `fresh`, a new frame was copied; `redraw`, the window
// must be drawn again whole (at its opening, exposed or resized).
static void showpicture(bool fresh, bool redraw) {
    if (sdl.onsurface) {
        showonsurface(fresh, redraw);
        return;
    }
    if (fresh) filltexture();
    showtexture();
}

// Presents the visible page if it changed; `redraw` shows the last frame again (window exposed).
// Nothing is presented while the window cannot be seen (a present could then block the events).
static void presentframe(bool redraw) {
    if (!(sdl.texture || sdl.onsurface) || (SDL_GetWindowFlags(sdl.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
        return;
    if (pointerchanged(sdl.pointervisible)) SDL_ShowCursor(sdl.pointervisible ? SDL_ENABLE : SDL_DISABLE);
    bool fresh = takeframe(sdl.frame);
    if (fresh || redraw) showpicture(fresh, redraw);
}

// The size in pixels of what the picture was last placed in.
static bool outputsize(int &w, int &h) {
    if (!sdl.onsurface) return SDL_GetRendererOutputSize(sdl.renderer, &w, &h) == 0;
    w = sdl.surfacew;
    h = sdl.surfaceh;
    return w > 0 && h > 0;
}

// ---------------------------------------------------------------- window
// Creates the window: full screen on the desktop unless a window was asked for or none can be had.
static bool createwindow() {
    int w = SCREENW * options.scale, h = SCREENH * options.scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (!options.window)
        sdl.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                      flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    sdl.fullscreen = sdl.window != nullptr;
    if (!sdl.window)
        sdl.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    return sdl.window != nullptr;
}

// Whether OpenGL here is done in software, on the processor: Mesa's llvmpipe, softpipe or swrast,
// where no GPU is to be had. SDL's accelerated renderer would draw through it, and SDL's own
// software path costs far less. Asked of a hidden window of its own.
static bool openglinsoftware() {
    SDL_Window *probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    bool soft = false;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using glgetstring = const unsigned char *(*)(unsigned int);
        auto getstring = reinterpret_cast<glgetstring>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned int GLRENDERER = 0x1F01;
        const unsigned char *name = getstring ? getstring(GLRENDERER) : nullptr;
        std::string lower(name ? reinterpret_cast<const char *>(name) : "");
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
            if (lower.find(software) != std::string::npos) soft = true;
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return soft;
}

// Creates the renderer, scaling with nearest pixels; showtexture places the picture: SDL's
// software renderer when the software path was chosen, else the accelerated renderer (the
// software one when none).
static bool createrenderer() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!sdl.softwarepath) {
        sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    return sdl.renderer != nullptr;
}

// The software path draws in the window's own surface where its pixels are 32-bit; elsewhere the
// picture goes through a renderer and its texture.
static bool createpresentation() {
    if (sdl.softwarepath) {
        SDL_Surface *s = SDL_GetWindowSurface(sdl.window);
        sdl.onsurface = s && s->format->BytesPerPixel == 4;
        if (sdl.onsurface) return true;
    }
    return createrenderer() && createtexture();
}

// ---------------------------------------------------------------- full screen
constexpr Uint32 FULLSCREENWAIT = 500;   // ms a window manager gets to grant full screen

// Full screen without a window manager to grant it: the window, without its border, is placed and
// sized over the whole display itself.
static void coverdisplay() {
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(sdl.window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_SetWindowFullscreen(sdl.window, 0);
    SDL_SetWindowBordered(sdl.window, SDL_FALSE);
    SDL_SetWindowPosition(sdl.window, bounds.x, bounds.y);
    SDL_SetWindowSize(sdl.window, bounds.w, bounds.h);
    sdl.covering = true;
}

// Whether SDL's idea of the window's size is the one the X server has (or there is none to ask).
static bool sizeagrees() {
    int w = 0, h = 0, realw = 0, realh = 0;
    SDL_GetWindowSize(sdl.window, &w, &h);
    return !x11windowsize(sdl.window, realw, realh) || (w == realw && h == realh);
}

// After a request for full screen: SDL takes the window for the display's size at once, whether or
// not it got it. Where no window manager grants it, or none does within FULLSCREENWAIT, the window
// covers the display itself, so that the picture is placed for the size the window really has.
static void settlefullscreen() {
    if (x11withoutwindowmanager(sdl.window)) {
        coverdisplay();
        return;
    }
    Uint32 until = SDL_GetTicks() + FULLSCREENWAIT;
    while (!sizeagrees()) {
        if (SDL_TICKS_PASSED(SDL_GetTicks(), until)) {
            coverdisplay();
            return;
        }
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

static void enterfullscreen() {
    sdl.fullscreen = true;
    SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    settlefullscreen();
}

// Back to a window: the size of --scale, centred, when the window had covered the display itself.
static void leavefullscreen() {
    sdl.fullscreen = false;
    if (!sdl.covering) {
        SDL_SetWindowFullscreen(sdl.window, 0);
        return;
    }
    sdl.covering = false;
    SDL_SetWindowBordered(sdl.window, SDL_TRUE);
    SDL_SetWindowSize(sdl.window, SCREENW * options.scale, SCREENH * options.scale);
    SDL_SetWindowPosition(sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Alt+Enter: between full screen on the desktop and a window.
static void togglefullscreen() {
    if (sdl.fullscreen)
        leavefullscreen();
    else
        enterfullscreen();
}

// Whether a video driver shows a picture to someone. SDL falls back to drivers that show nothing;
// those are used only when SDL_VIDEODRIVER names them. Wayland is skipped where it cannot connect
// (its library would print a message of its own).
static bool visibledriver(const char *name) {
    if (!std::strcmp(name, "offscreen") || !std::strcmp(name, "dummy") || !std::strcmp(name, "evdev")) return false;
    if (!std::strcmp(name, "wayland")) return SDL_getenv("WAYLAND_DISPLAY") || SDL_getenv("XDG_RUNTIME_DIR");
    return true;
}

// Starts SDL's video on the driver SDL_VIDEODRIVER names, or else on the first visible one that works.
static bool startvideo() {
    if (SDL_getenv("SDL_VIDEODRIVER")) return SDL_Init(SDL_INIT_VIDEO) == 0;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char *name = SDL_GetVideoDriver(i);
        if (!name || !visibledriver(name)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    }
    return false;
}

// Whether the window goes through SDL's software path: asked for, or chosen by `auto` where OpenGL
// would be drawn on the processor. An X server without direct rendering tells that without a GL
// driver being loaded; elsewhere a GL context is asked, and where its driver is a software one the
// video starts again, so that the driver's threads end with the display connection it was loaded
// for (its libraries stay mapped).
static bool choosesoftwarepath() {
    if (options.renderer != "auto") return options.renderer == "software";
    if (x11withoutdirectrendering()) return true;
    if (!openglinsoftware()) return false;
    SDL_VideoQuit();
    return SDL_VideoInit(nullptr) == 0;
}

// Opens the window, the renderer and the texture on the started video; false when any cannot be had.
static bool opendisplay() {
    // Decided before the window exists: SDL makes a window anew, at its old place, for a software
    // renderer after an OpenGL one.
    sdl.softwarepath = choosesoftwarepath();
    if (!SDL_GetCurrentVideoDriver()) return false;   // the video did not start again
    sdl.wakeevent = SDL_RegisterEvents(1);
    if (sdl.wakeevent == static_cast<Uint32>(-1)) return false;
    // The software path straight to the window: SDL would otherwise show the window's surface
    // through an OpenGL texture of its own, and make the window anew for it.
    if (sdl.softwarepath) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!createwindow() || !createpresentation()) return false;
    if (sdl.fullscreen) settlefullscreen();
    // Gamepads are a bonus: without the subsystem the game is played with the keyboard. The pads
    // already plugged in come as events of their own.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_StartTextInput();
    showpicture(false, true);
    std::lock_guard<std::mutex> g(sdl.pushlock);
    sdl.live = true;
    return true;
}

// Closes whatever of SDL is open.
static void closedisplay() {
    {
        std::lock_guard<std::mutex> g(sdl.pushlock);
        sdl.live = false;
    }
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.shrunk) SDL_FreeSurface(sdl.shrunk);
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    sdl.texture = nullptr;
    sdl.renderer = nullptr;
    sdl.shrunk = nullptr;
    sdl.surface = nullptr;
    sdl.onsurface = false;
    sdl.window = nullptr;
    if (sdl.videoinit) SDL_Quit();
    sdl.videoinit = false;
}

// Ends the process from the main thread: display closed, output flushed.
[[noreturn]] static void finish(int status) {
    closedisplay();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Wakes the main thread from the game thread; one wake-up event at a time is enough.
static void wakemain() {
    if (sdl.wakepending) return;
    std::lock_guard<std::mutex> g(sdl.pushlock);
    if (!sdl.live || sdl.wakepending.exchange(true)) return;
    SDL_Event e{};
    e.type = sdl.wakeevent;
    if (SDL_PushEvent(&e) != 1) sdl.wakepending = false;
}

// ---------------------------------------------------------------- gamepads
// SDL game controllers, plugged in and out while the game runs. Their controls hold keys down as the
// keyboard does, each press with the key's keystroke; the Back button toggles full screen.
constexpr int PADFULLSCREEN = -1;        // a control that toggles full screen instead of holding a key
constexpr Sint16 STICKPRESS = 16000;     // stick deflection that holds its direction's key
constexpr Sint16 STICKLETGO = 12000;     // ... and below which it lets go again

struct padbutton {
    SDL_GameControllerButton button;
    int key;                             // PC scancode, or PADFULLSCREEN
};

static const padbutton padbuttons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KEY_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KEY_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KEY_LEFT},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KEY_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, KEY_SPACE},          {SDL_CONTROLLER_BUTTON_B, KEY_SPACE},
    {SDL_CONTROLLER_BUTTON_START, KEY_ESC},        {SDL_CONTROLLER_BUTTON_BACK, PADFULLSCREEN},
};

// A stick axis: the key of each direction.
struct padstick {
    SDL_GameControllerAxis axis;
    int lesskey, morekey;                // held below -STICKPRESS, above +STICKPRESS
};

static const padstick padsticks[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, KEY_LEFT, KEY_RIGHT},
    {SDL_CONTROLLER_AXIS_LEFTY, KEY_UP, KEY_DOWN},
};

constexpr int PADBUTTONS = sizeof padbuttons / sizeof padbuttons[0];
constexpr int PADINPUTS = PADBUTTONS + 2 * static_cast<int>(sizeof padsticks / sizeof padsticks[0]);
static_assert(PADINPUTS == PADCONTROLS, "a pad's input states cover the table");

// One of a pad's inputs (a button of the table, or a stick direction) going down or up.
static void padinput(gamepad &pad, int input, int key, bool down) {
    if (pad.down[input] == down) return;
    pad.down[input] = down;
    if (key == PADFULLSCREEN) {
        if (down) togglefullscreen();
        return;
    }
    sdl.padholds[key] += down ? 1 : -1;
    holdkey(key);
    if (down && !recordinglive()) queuekeystroke(pckeyof(key)->keystroke());   // as the keyboard's
}

// Lets go of everything the pad holds.
static void releasepad(gamepad &pad) {
    for (int i = 0; i < PADBUTTONS; ++i) padinput(pad, i, padbuttons[i].key, false);
    for (size_t a = 0; a < sizeof padsticks / sizeof padsticks[0]; ++a) {
        padinput(pad, PADBUTTONS + 2 * static_cast<int>(a), padsticks[a].lesskey, false);
        padinput(pad, PADBUTTONS + 2 * static_cast<int>(a) + 1, padsticks[a].morekey, false);
    }
}

// The open pad with that joystick instance, or nullptr.
static gamepad *findpad(SDL_JoystickID id) {
    for (gamepad &pad : sdl.pads)
        if (pad.controller && pad.id == id) return &pad;
    return nullptr;
}

// A controller plugged in (or there at start): opened into a free slot.
static void padadded(int deviceindex) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceindex);
    if (findpad(id)) return;
    for (gamepad &pad : sdl.pads)
        if (!pad.controller) {
            pad.controller = SDL_GameControllerOpen(deviceindex);
            pad.id = pad.controller ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.controller)) : -1;
            pad.down.fill(false);
            return;
        }
}

// A controller pulled out: whatever it held is let go.
static void padremoved(SDL_JoystickID id) {
    gamepad *pad = findpad(id);
    if (!pad) return;
    releasepad(*pad);
    SDL_GameControllerClose(pad->controller);
    *pad = gamepad{};
}

static void padbuttonevent(const SDL_ControllerButtonEvent &b) {
    gamepad *pad = findpad(b.which);
    if (!pad) return;
    for (int i = 0; i < PADBUTTONS; ++i)
        if (padbuttons[i].button == b.button) padinput(*pad, i, padbuttons[i].key, b.state == SDL_PRESSED);
}

// A stick's direction holds its key past STICKPRESS and lets go within STICKLETGO of the middle.
static void padaxisevent(const SDL_ControllerAxisEvent &m) {
    gamepad *pad = findpad(m.which);
    if (!pad) return;
    for (size_t a = 0; a < sizeof padsticks / sizeof padsticks[0]; ++a) {
        if (padsticks[a].axis != m.axis) continue;
        int less = PADBUTTONS + 2 * static_cast<int>(a), more = less + 1;
        if (m.value <= -STICKPRESS) padinput(*pad, less, padsticks[a].lesskey, true);
        if (m.value > -STICKLETGO) padinput(*pad, less, padsticks[a].lesskey, false);
        if (m.value >= STICKPRESS) padinput(*pad, more, padsticks[a].morekey, true);
        if (m.value < STICKLETGO) padinput(*pad, more, padsticks[a].morekey, false);
    }
}

// Releases every held key and pad control, so that none stays down while the window cannot see
// its release.
static void releaseallkeys() {
    for (gamepad &pad : sdl.pads) releasepad(pad);
    for (int sc = 0; sc < NUMSCANCODES; ++sc) keyboardkey(sc, false);
}

// ---------------------------------------------------------------- mouse
// The picture pixel under a point of the window (in the window's own units, which may differ from
// the pixels the picture is drawn in); -1, -1 on the black bars. The picture is where the last
// present put it: a click goes where the person saw the picture, even when a resize waits behind
// it in the events.
static void picturepoint(int wx, int wy, int &px, int &py) {
    int ww = 0, wh = 0, rw = 0, rh = 0;
    SDL_GetWindowSize(sdl.window, &ww, &wh);
    px = py = -1;
    if (ww <= 0 || wh <= 0 || !outputsize(rw, rh)) return;
    double ox = (wx + 0.5) * rw / ww - sdl.picture.x, oy = (wy + 0.5) * rh / wh - sdl.picture.y;
    int x = static_cast<int>(std::floor(ox * SCREENW / sdl.picture.w));
    int y = static_cast<int>(std::floor(oy * SCREENH / sdl.picture.h));
    if (x < 0 || x >= SCREENW || y < 0 || y >= SCREENH) return;
    px = x;
    py = y;
}

// The layer's button for an SDL button, or 0 for one the game does not use.
static int buttonof(Uint8 button) {
    if (button == SDL_BUTTON_LEFT) return MOUSELEFT;
    if (button == SDL_BUTTON_RIGHT) return MOUSERIGHT;
    return 0;
}

// The mouse as a recorded run gets it: the autoplay file's mouse commands, for the machine's next
// millisecond. A button goes down or up where the pointer was last said to be, so a place of its
// own is said first.
static void recordmouse(int kind, int px, int py, int value) {
    autoplaycommand c;
    if (kind == MOUSEWHEEL || kind == MOUSESIDEWHEEL) {
        if (value == 0) return;
        c.verb = kind == MOUSEWHEEL ? "wheel" : "sidewheel";
        c.value = value;
        recordinput(c);
        return;
    }
    if (px != sdl.recordx || py != sdl.recordy) {
        autoplaycommand move;
        move.verb = "mouse";
        move.x = sdl.recordx = px;
        move.y = sdl.recordy = py;
        recordinput(move);
    }
    if (kind == MOUSEMOVE) return;
    bool down = kind == MOUSEDOWN;
    if (((sdl.recordbuttons & value) != 0) == down) return;
    sdl.recordbuttons = down ? sdl.recordbuttons | value : sdl.recordbuttons & ~value;
    c.verb = down ? "mousedown" : "mouseup";
    c.value = value;
    recordinput(c);
}

// A pointer move or a button, fed to the layer at its place on the picture.
static void handlemouse(int kind, int wx, int wy, int button) {
    int px, py;
    picturepoint(wx, wy, px, py);
    if (recordinglive())
        recordmouse(kind, px, py, button);
    else
        mouseevent(kind, px, py, button);
}

// Wheel steps: up and down turn the wheel, left and right scroll sideways.
static void handlewheel(const SDL_MouseWheelEvent &w) {
    if (recordinglive()) {
        recordmouse(MOUSEWHEEL, 0, 0, w.y);
        recordmouse(MOUSESIDEWHEEL, 0, 0, w.x);
        return;
    }
    mouseevent(MOUSEWHEEL, 0, 0, w.y);
    mouseevent(MOUSESIDEWHEEL, 0, 0, w.x);
}

// The pointer has left the window.
static void pointerleft() {
    if (recordinglive())
        recordmouse(MOUSEMOVE, -1, -1, 0);
    else
        mouseevent(MOUSEMOVE, -1, -1, 0);
}

// Lets go of the buttons held, so that none stays down while the window cannot see its release.
static void releaseallbuttons() {
    int held = recordinglive() ? sdl.recordbuttons : mousebuttons();
    for (int b : {MOUSELEFT, MOUSERIGHT})
        if (held & b) {
            if (recordinglive())
                recordmouse(MOUSEUP, -1, -1, b);
            else
                mouseevent(MOUSEUP, -1, -1, b);
        }
}

// ---------------------------------------------------------------- events
// A key going down or up: held state, Alt+Enter, keystrokes of keys without text.
static void handlekey(const SDL_KeyboardEvent &k) {
    bool down = k.type == SDL_KEYDOWN;
    const pckey *key = findkey(k.keysym.scancode);
    int pc = key ? key->scancode : 0;
    if (pc == KEY_ENTER && (k.keysym.mod & KMOD_ALT)) {
        if (down && !k.repeat) togglefullscreen();
        return;
    }
    // A recorded run takes its keystrokes and repeats from the machine, not from SDL.
    if (recordinglive()) {
        if (key && !k.repeat) keyboardkey(pc, down);
        return;
    }
    if (key) keyboardkey(pc, down);
    if (!down) return;
    if (pc == KEY_F12 && !k.repeat) takescreenshot();
    int code = keystrokeof(k.keysym, key);
    if (code >= 0) queuekeystroke(code);
}

// Closing the window ends the program; a recorded run ends at its next millisecond, with its dump
// (a second close ends it at once).
static void closewindow() {
    if (recordinglive() && !sdl.closeasked) {
        sdl.closeasked = true;
        recordstop();
        return;
    }
    finish(0);
}

// Window changes: redraw when shown again or resized, let go of keys when focus leaves.
static void handlewindow(const SDL_WindowEvent &w, bool &redraw) {
    switch (w.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED: redraw = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        releaseallkeys();
        releaseallbuttons();
        break;
    case SDL_WINDOWEVENT_LEAVE: pointerleft(); break;
    case SDL_WINDOWEVENT_CLOSE: closewindow(); break;
    default: break;
    }
}

// One event of the main thread's queue; `redraw` is set when the window must be drawn again.
static void handleevent(const SDL_Event &e, bool &redraw) {
    if (e.type == sdl.wakeevent) {
        sdl.wakepending = false;
        return;
    }
    switch (e.type) {
    case SDL_QUIT: closewindow(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handlekey(e.key); break;
    case SDL_TEXTINPUT:
        // Ctrl combinations queue their control character; a recorded run types through the machine.
        if (!controlheld() && !recordinglive()) typedtext(e.text.text);
        break;
    case SDL_MOUSEMOTION: handlemouse(MOUSEMOVE, e.motion.x, e.motion.y, 0); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (buttonof(e.button.button))
            handlemouse(e.type == SDL_MOUSEBUTTONDOWN ? MOUSEDOWN : MOUSEUP, e.button.x, e.button.y, buttonof(e.button.button));
        break;
    case SDL_MOUSEWHEEL: handlewheel(e.wheel); break;
    case SDL_WINDOWEVENT: handlewindow(e.window, redraw); break;
    case SDL_CONTROLLERDEVICEADDED: padadded(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: padremoved(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: padbuttonevent(e.cbutton); break;
    case SDL_CONTROLLERAXISMOTION: padaxisevent(e.caxis); break;
    case SDL_RENDER_TARGETS_RESET: redraw = true; break;
    case SDL_RENDER_DEVICE_RESET:
        createtexture();
        sdl.frame.version = -1;
        break;
    default: break;
    }
}

// Ends the process when the game has asked to end.
static void checkend() {
    int status;
    {
        std::lock_guard<std::mutex> g(sdl.handshake);
        if (!sdl.endasked) return;
        status = sdl.endstatus;
    }
    finish(status);
}

// The main thread's loop once the window is open: events, presentation, the end.
[[noreturn]] static void pumpevents() {
    for (;;) {
        SDL_Event e;
        bool redraw = false;
        if (SDL_WaitEventTimeout(&e, WAKEINTERVAL)) {
            handleevent(e, redraw);
            while (SDL_PollEvent(&e)) handleevent(e, redraw);
        }
        checkend();
        presentframe(redraw);
    }
}

// ---------------------------------------------------------------- the backend
// Runs the game on its own thread, then ends the process with its status. Its sleeps end at their
// deadlines: Linux would otherwise let a wake-up come up to 50 us late, to gather it with others,
// and a frame's delay is one sleep.
static void gamemain() {
#ifdef __linux__
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    int status = sdl.game();
    platform->end(status);
}

// Starts the video first, so that a machine without a display is told before the game's banner;
// then waits until the game asks for the screen (or ends), opens it, answers, and serves it.
static int sdlrun(int (*game)()) {
    sdl.mainthread = std::this_thread::get_id();
    sdl.game = game;
    if (!startvideo()) {
        std::fputs(NODISPLAYLINE, stderr);
        finish(1);
    }
    sdl.videoinit = true;
    std::thread(gamemain).detach();
    std::unique_lock<std::mutex> lk(sdl.handshake);
    sdl.answer.wait(lk, [] { return sdl.openasked || sdl.endasked; });
    if (sdl.endasked) finish(sdl.endstatus);
    lk.unlock();
    bool ok = opendisplay();
    if (!ok) closedisplay();
    lk.lock();
    sdl.openanswered = true;
    sdl.openok = ok;
    sdl.answer.notify_all();
    if (!ok) {
        // The game reports the failure and ends; the process ends with its status.
        sdl.answer.wait(lk, [] { return sdl.endasked; });
        finish(sdl.endstatus);
    }
    lk.unlock();
    pumpevents();
}

// Asks the main thread for the window and waits for its answer.
static bool sdlopen() {
    std::unique_lock<std::mutex> lk(sdl.handshake);
    if (!sdl.openasked) {
        sdl.openasked = true;
        sdl.answer.notify_all();
    }
    sdl.answer.wait(lk, [] { return sdl.openanswered; });
    return sdl.openok;
}

// Wakes the main thread when the visible picture differs from the one it was last woken for: a
// game standing still flips between pages that hold the same picture, and the main thread sleeps
// through them. Called on the game's thread.
static void wakefornewpicture() {
    if (!takeframe(sdl.woken)) return;
    sdl.woken.shown = true;
    wakemain();
}

// The visible picture may have changed: the main thread looks at it now rather than later.
static void sdlchanged() { wakefornewpicture(); }

// Sleeps until the deadline or the wake signal; first wakes the main thread if the game drew a new
// picture on the visible page since the last wake, so that a picture drawn in place is shown
// while it waits.
static void sdlwait(double deadline) {
    wakefornewpicture();
    sleepforwake(deadline);
}

// Seconds of the monotonic clock since its own origin (the machine's start on Linux), so that the
// whole part differs from run to run for the start-up seed.
static double sdlclock() {
    auto t = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(t).count();
}

// Stalls cannot happen with a real clock: nothing to count.
static void sdlpolled() {}

// Ends the process: from the game thread by asking the main thread, which owns SDL, to close it.
[[noreturn]] static void sdlend(int status) {
    if (std::this_thread::get_id() == sdl.mainthread) finish(status);
    {
        std::lock_guard<std::mutex> g(sdl.handshake);
        if (!sdl.endasked) {
            sdl.endasked = true;
            sdl.endstatus = status;
        }
    }
    sdl.answer.notify_all();
    sdl.wakepending = false;
    wakemain();
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

static const backend sdlbackend = {"sdl",    sdlrun,    sdlopen, sdlchanged,       sdlwait,
                                  sdlclock, sdlpolled, sdlend,  &terminalconsole, &displayaudio};
const backend &displaybackend = sdlbackend;

}  // namespace vk
