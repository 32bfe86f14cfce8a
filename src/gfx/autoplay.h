// The autoplay file of headless runs: timed key presses, typing, screenshots, dumps.
#pragma once
#include <string>
#include <vector>

namespace vk {

struct autoplaycommand {
    long long ms = 0;            // virtual time at which it runs
    std::string verb;            // press, release, type, shot, dump, quit, mouse, mousedown, mouseup, wheel
    std::string arg;             // key name, text or file
    int scancode = 0;            // for press and release
    int keystroke = 0;           // keystroke code queued by press
    int x = 0, y = 0;            // mouse: the pointer's place on the screen
    int value = 0;               // mousedown, mouseup: the button; wheel: the steps
};

// Reads an autoplay file; on a bad line returns false with "FILE:LINE: reason" in error.
bool readautoplay(const std::string &path, std::vector<autoplaycommand> &out, std::string &error);

constexpr int NOKEYSTROKE = -1;  // a key that queues no keystroke (Ctrl, Shift, Alt, F11, F12)

// Key name to scancode and keystroke code (0..255, 256 + scancode, or NOKEYSTROKE); false for an
// unknown name.
bool autoplaykey(const std::string &name, int &scancode, int &keystroke);

// The commands of this run (headless backend).
extern std::vector<autoplaycommand> autoplay;
extern bool autoplayends;        // the run ends after the last command (set for headless runs)

long long virtualms();           // the headless clock in milliseconds
void resetheadless();            // clock to 0, no keys held, commands from the first

}  // namespace vk
