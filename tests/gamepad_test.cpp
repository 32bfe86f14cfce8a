// Gamepads in the SDL window: SDL's virtual joystick plays the controller, plugged in and out while
// the game runs, under SDL's dummy video driver. The window backend runs in a child process, as the
// program runs it (it ends its process), and the checks run on its game thread.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "frame.h"
#include "gfx.h"
#include "platform.h"
#include "testsupport.h"

namespace {

int failures = 0;

void check(bool ok, const std::string &what) {
    if (ok) return;
    std::fprintf(stderr, "gamepad: %s\n", what.c_str());
    ++failures;
}

// Waits up to three seconds for the key to be held (-1) or let go (0).
bool keybecomes(int key, int state) {
    for (int i = 0; i < 600; ++i) {
        if (vk::keydown(key) == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Takes every queued keystroke; true when `want` was among them.
bool typed(const std::string &want) {
    bool seen = false;
    for (std::string k = vk::pendingkey(); !k.empty(); k = vk::pendingkey()) seen = seen || k == want;
    return seen;
}

// A virtual controller with every button and axis of SDL's game controller; its device index.
int plugin(const char *name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

const std::string SPECIAL = std::string(1, static_cast<char>(255));

// What each control of the pad does: the key it holds and the keystroke its press types.
struct control {
    const char *name;
    int button;          // an SDL_GameControllerButton, or -1 for a stick
    int axis;            // for a stick: the SDL_GameControllerAxis
    Sint16 value;        // ... pushed this far
    int key;
    std::string keystroke;
};

const control CONTROLS[] = {
    {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0, vk::KEY_UP, SPECIAL + "H"},
    {"D-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, 0, vk::KEY_DOWN, SPECIAL + "P"},
    {"D-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 0, vk::KEY_LEFT, SPECIAL + "K"},
    {"D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 0, vk::KEY_RIGHT, SPECIAL + "M"},
    {"A", SDL_CONTROLLER_BUTTON_A, 0, 0, vk::KEY_SPACE, " "},
    {"B", SDL_CONTROLLER_BUTTON_B, 0, 0, vk::KEY_SPACE, " "},
    {"Start", SDL_CONTROLLER_BUTTON_START, 0, 0, vk::KEY_ESC, "\x1b"},
    {"left stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -30000, vk::KEY_LEFT, SPECIAL + "K"},
    {"left stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 30000, vk::KEY_RIGHT, SPECIAL + "M"},
    {"left stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -30000, vk::KEY_UP, SPECIAL + "H"},
    {"left stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 30000, vk::KEY_DOWN, SPECIAL + "P"},
};

void setcontrol(SDL_Joystick *pad, const control &c, bool on) {
    if (c.button >= 0)
        SDL_JoystickSetVirtualButton(pad, c.button, on ? 1 : 0);
    else
        SDL_JoystickSetVirtualAxis(pad, c.axis, on ? c.value : 0);
}

// Every control of the table holds its key while down and types its keystroke.
void checkcontrols(SDL_Joystick *pad) {
    for (const control &c : CONTROLS) {
        typed("");
        setcontrol(pad, c, true);
        check(keybecomes(c.key, -1), std::string(c.name) + " does not hold its key");
        check(typed(c.keystroke), std::string(c.name) + " does not type its keystroke");
        setcontrol(pad, c, false);
        check(keybecomes(c.key, 0), std::string(c.name) + " does not let its key go");
    }
}

bool fullscreen() {
    SDL_Window *w = SDL_GetWindowFromID(1);
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The game thread of the child: the screen, then a controller plugged in, played and pulled out.
int padgame() {
    vk::openscreen();
    int index = plugin("Vokulo test pad");
    check(index >= 0, std::string("no virtual joystick: ") + SDL_GetError());
    SDL_Joystick *pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    check(pad != nullptr, "the virtual joystick does not open");
    if (!pad) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));   // the window opens it as a controller

    checkcontrols(pad);

    // A small push of the stick is no press; A and B both hold Space until both are let go.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 8000);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    check(vk::keydown(vk::KEY_RIGHT) == 0, "a slight push of the stick holds Right");
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    check(keybecomes(vk::KEY_SPACE, -1), "A and B do not hold Space");
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    check(vk::keydown(vk::KEY_SPACE) == -1, "letting go of B lets go of Space while A holds it");
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    check(keybecomes(vk::KEY_SPACE, 0), "Space stays down after A and B are let go");

    // Back toggles full screen, on its press.
    bool before = fullscreen();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, 1);
    for (int i = 0; i < 600 && fullscreen() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    check(fullscreen() != before, "Back does not toggle full screen");
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    check(fullscreen() != before, "letting go of Back toggles full screen again");

    // Pulled out while Start is held: Esc is let go.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    check(keybecomes(vk::KEY_ESC, -1), "Start does not hold Esc");
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    check(keybecomes(vk::KEY_ESC, 0), "Esc stays down after the pad is pulled out");

    // Another one plugged in later plays as well.
    index = plugin("Second pad");
    pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    check(pad != nullptr, "a second pad does not open");
    if (pad) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        typed("");
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
        check(keybecomes(vk::KEY_SPACE, -1), "A of a pad plugged in later does not hold Space");
        check(typed(" "), "A of a pad plugged in later types no Space");
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
        check(keybecomes(vk::KEY_SPACE, 0), "A of a pad plugged in later does not let Space go");
    }
    return failures == 0 ? 0 : 1;
}

// The SDL backend with its window on the dummy driver; pad events reach it although the dummy
// window never has the keyboard's focus.
TEST(gamepad, controls_hold_keys_and_hot_plugging_lets_them_go) {
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        vk::options = vk::runoptions{};
        vk::options.window = true;
        vk::platform = &vk::displaybackend;
        vk::platform->run(padgame);
        std::_Exit(3);   // the backend ends the process itself
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the gamepad: lines above";
}

}  // namespace
