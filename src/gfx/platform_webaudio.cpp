// The page's sound device: Web Audio on the page side (web/page.js), which reads each file from
// the packed data, has the browser decode it and plays it; the context starts at the first key or
// click.
#include <emscripten.h>

#include "platform.h"

namespace vk {

EM_JS(int, pagesoundopen, (), { return Vokulo.soundOpen() ? 1 : 0; });
EM_JS(void, pageplaymusic, (const char *path, double from), { Vokulo.playMusic(UTF8ToString(path), from); });
EM_JS(double, pagemusicplace, (), { return Vokulo.musicPlace(); });
EM_JS(void, pagestopmusic, (), { Vokulo.stopMusic(); });
EM_JS(void, pageplayeffect, (const char *path), { Vokulo.playEffect(UTF8ToString(path)); });
EM_JS(void, pagesetvolume, (int volume), { Vokulo.setVolume(volume); });

static bool webaudioopen(std::string &why) {
    if (pagesoundopen()) return true;
    why = "the browser has no Web Audio";
    return false;
}

// The browser decodes a file as it is first played; one it cannot decode is said on the page's
// console, and plays nothing.
static bool webaudioplaymusic(const std::string &path, double from, std::string &) {
    pageplaymusic(path.c_str(), from);
    return true;
}

static double webaudiomusicplace() { return pagemusicplace(); }

static void webaudiostopmusic() { pagestopmusic(); }

static bool webaudioplayeffect(const std::string &path, std::string &) {
    pageplayeffect(path.c_str());
    return true;
}

static void webaudiosetvolume(int volume) { pagesetvolume(volume); }

const audiodevice displayaudio = {webaudioopen,       webaudioplaymusic, webaudiostopmusic, webaudiomusicplace,
                                  webaudioplayeffect, webaudiosetvolume};

}  // namespace vk
