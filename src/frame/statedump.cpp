// The state dump of headless runs: the game's state as JSON, editor runs with their tools'.
#include <fstream>

#include "frame.h"
#include "gamestate.h"

namespace vk {

bool writestatedump(const std::string &path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << statejson(editormode == 1 ? DUMPS | EDITORDUMPS : DUMPS).dump(1) << "\n";
    return static_cast<bool>(out);
}

}  // namespace vk
