// The autoplay file of headless runs: timed key presses, typing, screenshots, dumps.
#pragma once
#include <string>
#include <vector>

#include "platform.h"

namespace vk {

struct autoplaycommand {
    long long ms = 0;            // virtual time at which it runs
    std::string verb;            // press, release, type, shot, dump, quit, mouse, mousedown, mouseup, wheel,
                                 // sidewheel, seed; root, editor, load at 0
    std::string arg;             // key name, text, file, folder or map
    int scancode = 0;            // for press and release
    int keystroke = 0;           // keystroke code queued by press
    int x = 0, y = 0;            // mouse: the pointer's place on the screen
    int value = 0;               // mousedown, mouseup: the button; wheel: the steps
    long long number = 0;        // for seed
};

// Reads an autoplay file; on a bad line returns false with "FILE:LINE: reason" in error.
bool readautoplay(const std::string &path, std::vector<autoplaycommand> &out, std::string &error);

// Key name to scancode and keystroke code (0..255, 256 + scancode, or NOKEYSTROKE); false for an
// unknown name.
bool autoplaykey(const std::string &name, int &scancode, int &keystroke);
std::string autoplaykeyname(int scancode);   // the key name of a scancode, or "" for one without
std::string autoplaytext(const autoplaycommand &c);   // the command as a line of the file, without its time

// ---------------------------------------------------------------- the virtual machine (platform_headless.cpp)
// The headless machine runs the game on its virtual clock: every wait lets one millisecond pass, in
// which due key repeats and the due commands of `autoplay` run. A recorded window run is the same
// machine with commands appended as the devices give them.
void virtualstep();                            // one millisecond of virtual time
bool virtualreadingline();                     // the console is reading a line from the keystrokes
bool virtualreadline(std::string &line);       // a console line from the keystrokes; false when input ended

// The commands of this run (headless backend).
extern std::vector<autoplaycommand> autoplay;
extern bool autoplayends;        // the run ends after the last command (set for headless runs)

long long virtualms();           // the headless clock in milliseconds
void resetheadless();            // clock to 0, no keys held, commands from the first

}  // namespace vk
