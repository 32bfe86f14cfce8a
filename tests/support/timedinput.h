// In-process autoplay for tests: timed key presses, taps, typing and dumps on the virtual clock.
#pragma once
#include <string>
#include <vector>

#include "../../src/gfx/autoplay.h"

namespace vkt {

// Schedules one autoplay command; commands must be added in time order.
inline void at(long long ms, const std::string &verb, const std::string &arg = "") {
    vk::autoplaycommand c;
    c.ms = ms;
    c.verb = verb;
    c.arg = arg;
    if (verb == "press" || verb == "release") vk::autoplaykey(arg, c.scancode, c.keystroke);
    vk::autoplay.push_back(c);
}

// A key pressed at `ms` and released 50 ms later.
inline void tap(long long ms, const std::string &key) {
    at(ms, "press", key);
    at(ms + 50, "release", key);
}

// Taps the keys one after another, 100 ms apart from `ms` on; returns the time after the last.
inline long long taps(long long ms, const std::vector<std::string> &keys) {
    for (const std::string &k : keys) {
        tap(ms, k);
        ms += 100;
    }
    return ms;
}

}  // namespace vkt
