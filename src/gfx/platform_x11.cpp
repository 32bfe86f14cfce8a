// The SDL backend's look at the X server, kept apart because the X headers define many plain names.
#include "platform_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <initializer_list>

namespace vk {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VOKULO_X11)
// The X display and window behind an SDL window; false when it is not an X11 one.
static bool x11window(SDL_Window *window, SDL_SysWMinfo &info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

bool x11windowsize(SDL_Window *window, int &width, int &height) {
    SDL_SysWMinfo info;
    if (!x11window(window, info)) return false;
    ::Window root;
    int x, y;
    unsigned int w, h, border, depth;
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
// A window manager of our day says so with the _NET_SUPPORTING_WM_CHECK property of the root.
bool x11withoutwindowmanager(SDL_Window *window) {
    SDL_SysWMinfo info;
    if (!x11window(window, info)) return false;
    Display *display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data);
    if (data) XFree(data);
    return status != Success || type != XA_WINDOW || count == 0;
}

// Asked on a connection of its own to the display SDL opened (the one DISPLAY names), before any
// window exists; no GL driver is loaded for it.
bool x11withoutdirectrendering() {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool direct = false;
    for (const char *extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode, event, error;
        direct = direct || XQueryExtension(display, extension, &opcode, &event, &error);
    }
    XCloseDisplay(display);
    return !direct;
}
#else
bool x11windowsize(SDL_Window *, int &, int &) { return false; }
bool x11withoutwindowmanager(SDL_Window *) { return false; }
bool x11withoutdirectrendering() { return false; }
#endif

}  // namespace vk
