// The game's state as JSON: one list of its fields, which saved games and state dumps both write.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace vk {

// Where a field of the state is written (a field may be in several).
constexpr int SAVES = 1;                 // saved games, which loads read back
constexpr int DUMPS = 2;                 // state dumps
constexpr int EDITORDUMPS = 4;           // state dumps of editor runs only
constexpr int WHENSET = 8;               // in dumps only while it holds something: a game that does
                                         // not use what it keeps dumps as before

// The fields written `in` (SAVES, DUMPS, EDITORDUMPS or'ed) as they stand, one JSON object.
nlohmann::json statejson(int in);
// Whether j holds every field of saved games, each of its kind and within its range.
bool savedstateok(const nlohmann::json &j);
// Puts every field of saved games in place from j, which savedstateok accepted.
void putsavedstate(const nlohmann::json &j);
// A whole number of the object j within lo..hi; false when it is missing or anything else.
bool savednumber(const nlohmann::json &j, const char *name, int32_t lo, int32_t hi, int32_t &out);
// A text of the object j, back to 8 bits, of at most `longest` characters; false when it is
// missing or anything else.
bool savedtext(const nlohmann::json &j, const char *name, size_t longest, std::string &out);

}  // namespace vk
