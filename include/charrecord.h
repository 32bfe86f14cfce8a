// The character record: one figure on the map, the hero included.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vk {

constexpr int NAMESIZE = 16;        // fixed name field: at most 15 characters and a zero byte

struct charrecord {
    std::array<char, NAMESIZE> name{};  // display name, zero-terminated, rest zero
    int32_t x = 0;          // world x of the sprite's top-left pixel
    int32_t y = 0;          // world y; also the drawing-order key
    int32_t dir = 0;        // facing: 0 up, 1 down, 2 left, 3 right
    int32_t frame = 0;      // walking phase 0..3 or a sprite frame set by a script
    int32_t sprite = 0;     // sprite set; -1 marks an empty slot
    int32_t roaming = 0;    // -1 not roaming, 0..3 walking that way, 4..9 standing
    int32_t actions = 0;    // attacks per battle turn
    int32_t parry = 0;      // parry value
    int32_t hp = 0;         // current hit points
    int32_t maxhp = 0;      // maximum hit points
    int32_t weapon = 0;     // weapon number
    int32_t shield = 0;     // shield number; negative means none
    int32_t exp = 0;        // experience points
    int32_t id = 0;         // number in the character file
    int32_t stepcount = 0;  // moves since the walking phase last advanced
};

void setname(charrecord &c, const std::string &text);   // stores at most 15 bytes, whole characters
std::string getname(const charrecord &c);               // the name up to its zero byte

}  // namespace vk
