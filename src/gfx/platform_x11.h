// What the SDL backend asks the X server itself: SDL keeps its own idea of a window's size, which
// is wrong where no window manager granted a full-screen request, and has no word for whether the
// server draws through a graphics card.
#pragma once

struct SDL_Window;

namespace vk {

// The window's size as the X server has it; false when the window is not an X11 one.
bool x11windowsize(SDL_Window *window, int &width, int &height);

// Whether the window is an X11 one on a display that no window manager runs (none could grant
// full screen there).
bool x11withoutwindowmanager(SDL_Window *window);

// Whether SDL's video runs on an X display whose server offers no direct rendering (neither Mesa's
// DRI3 or DRI2 nor NVIDIA's GLX): OpenGL there is drawn on the processor. False where it cannot
// tell (another video driver, or a build without X11).
bool x11withoutdirectrendering();

}  // namespace vk
