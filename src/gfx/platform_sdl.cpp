// SDL2 backend: window, events and presentation on the main thread, the game on a second one.
#include <cstdio>
#include <cstdlib>

#include "platform.h"

namespace vk {

static int sdlrun(int (*game)()) { return game(); }
static bool sdlopen() { return false; }
static void sdlchanged() {}
static void sdlyield(int) {}
static double sdlclock() { return 0; }
static void sdlpolled() {}
[[noreturn]] static void sdlend(int status) { std::fflush(stdout); std::_Exit(status); }

const backend sdlbackend = {"sdl", sdlrun, sdlopen, sdlchanged, sdlyield, sdlclock, sdlpolled, sdlend};

}  // namespace vk
