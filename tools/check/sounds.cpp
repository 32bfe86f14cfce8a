// vokulo-check: sound files, those "MUSIC" and "SOUND" name and those the engine plays on its own.
#include "check.h"
#include "sound.h"

namespace vkcheck {

void checksoundoperand(const std::string &file, int line, const std::string &word, const std::string &name) {
    bool music = word == "MUSIC";
    if (music && name == vk::NOMUSIC) return;
    vk::soundfile f = vk::findsoundfile(music ? vk::soundkind::music : vk::soundkind::effect, name);
    if (!f.path.empty()) return;
    std::string then = music ? ": the music stops there" : ": nothing is heard";
    if (f.format == vk::soundformat::unknown)
        error(file, line, word + ": " + f.why + ", which the engine cannot play" + then);
    else if (vk::validsoundname(name))
        warning(file, line, word + ": " + f.why + then);
    else
        error(file, line, word + ": " + f.why + then);
}

// A file of the engine's own sounds that is there but cannot be played.
static void checkenginefile(vk::soundkind kind, const char *name) {
    vk::soundfile f = vk::findsoundfile(kind, name);
    if (f.format != vk::soundformat::unknown) return;
    std::array<std::string, 2> paths = vk::soundfilepaths(kind, name);
    std::string file = exists(paths[0]) ? paths[0] : paths[1];
    std::string why = f.why, named = shown(file) + " is ";
    if (why.rfind(named, 0) == 0) why = "the file is " + why.substr(named.size());
    error(file, 1, why + ", which the engine cannot play: " + (kind == vk::soundkind::music ? "battles have no music of their own" : "the engine's sound \"" + std::string(name) + "\" is not heard"));
}

void checkenginesounds() {
    for (const char *name : vk::ENGINESOUNDNAMES) checkenginefile(vk::soundkind::effect, name);
    checkenginefile(vk::soundkind::music, vk::BATTLEMUSIC);
}

}  // namespace vkcheck
