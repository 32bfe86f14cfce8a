// The game's settings file, game.ini: every line the game cannot take (an unknown key, a bad
// value, a line that is no "key = value") is a warning, read by the engine's own parser.
#include "check.h"
#include "gfx.h"

namespace vkcheck {

void checkgamesettings() {
    std::string datapath = vk::basepath + "\\game.ini", text;
    if (!vk::readgamesettingsfile(vk::hostpath(datapath), text)) return;
    vk::gamesettings s;
    for (const vk::settingsfinding &f : vk::parsegamesettings(text, s)) warning(datapath, f.line, f.text);
}

}  // namespace vkcheck
