// The character record's fixed 16-byte name field.
#include <cstring>

#include "charrecord.h"

namespace vk {

// Stores at most 15 characters of text, the rest of the field zero.
void setname(charrecord &c, const std::string &text) {
    c.name.fill(0);
    std::memcpy(c.name.data(), text.data(), text.size() < NAMESIZE - 1 ? text.size() : NAMESIZE - 1);
}

// The name up to its zero byte.
std::string getname(const charrecord &c) { return std::string(c.name.data(), strnlen(c.name.data(), NAMESIZE)); }

}  // namespace vk
