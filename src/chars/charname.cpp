// The character record's fixed 16-byte name field.
#include <cstring>

#include "charrecord.h"

namespace vk {

void setname(charrecord &c, const std::string &text) {
    c.name.fill(0);
    std::memcpy(c.name.data(), text.data(), text.size() < NAMESIZE - 1 ? text.size() : NAMESIZE - 1);
}

std::string getname(const charrecord &c) { return std::string(c.name.data(), strnlen(c.name.data(), NAMESIZE)); }

}  // namespace vk
