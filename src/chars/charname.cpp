// The character record's fixed 16-byte name field.
#include <cstring>

#include "charrecord.h"
#include "gfx.h"

namespace vk {

// Stores at most 15 bytes of text, the rest of the field zero. A UTF-8 character that would not
// fit whole is left out with all its bytes.
void setname(charrecord &c, const std::string &text) {
    c.name.fill(0);
    std::string kept = wholeprefix(text, NAMESIZE - 1);
    std::memcpy(c.name.data(), kept.data(), kept.size());
}

// The name up to its zero byte.
std::string getname(const charrecord &c) { return std::string(c.name.data(), strnlen(c.name.data(), NAMESIZE)); }

}  // namespace vk
