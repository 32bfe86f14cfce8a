// Small helpers shared by the battle's source files.
#include "battleutil.h"

#include <cmath>

#include "frame.h"
#include "gfx.h"

namespace vk {

// A text with its trailing blanks removed.
std::string battletrimmed(const std::string &text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A random whole number 0..n-1 from one draw; a spread of 0 or less is rounded down the same way.
int battlerandom(int n) {
    return static_cast<int>(std::floor(randomfraction() * n));
}

}  // namespace vk
