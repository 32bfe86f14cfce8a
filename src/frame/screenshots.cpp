// F12: the visible picture as a PNG in the screenshots folder of the save folder, named by the
// date and time; the path goes to standard output, and the game loop puts up a line that says so
// (or why not) for a couple of seconds.
#include <cstdio>
#include <ctime>
#include <utility>

#include "../gfx/platform.h"
#include "frame.h"

namespace vk {

// A file name of the screenshots folder not taken yet: the date and time, then -2, -3, ... when
// several are taken in one second.
static std::string screenshotname(const std::string &folder) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "screenshot";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    std::string base = folder + "/vokulo-" + stamp;
    std::string path = base + ".png";
    for (int n = 2; userfileexists(path); ++n) path = base + "-" + std::to_string(n) + ".png";
    return path;
}

screenshotnews shotnews;

void resetscreenshots() {
    std::lock_guard<std::mutex> g(shotnews.lock);
    shotnews.line.clear();
}

// Leaves the line of this F12 for the game loop.
static void tellscreenshot(const std::string &line) {
    std::lock_guard<std::mutex> g(shotnews.lock);
    shotnews.line = line;
}

std::string takescreenshotline() {
    std::lock_guard<std::mutex> g(shotnews.lock);
    return std::exchange(shotnews.line, std::string());
}

void takescreenshot() {
    std::string folder = savefolder(), error;
    if (folder.empty()) {
        std::fprintf(stderr, "vokulo: cannot take a screenshot: no save folder (HOME is not set; give --save-dir DIR)\n");
        tellscreenshot("CANNOT SAVE: NO SAVE FOLDER");
        return;
    }
    std::string path = screenshotname(folder + "/screenshots");
    if (writescreenshot(path, false, error)) {   // the picture without the line of an earlier save or shot
        std::printf("%s\n", path.c_str());
        tellscreenshot("SCREENSHOT SAVED");
    } else {
        std::fprintf(stderr, "vokulo: cannot write the screenshot: %s\n", error.c_str());
        tellscreenshot("CANNOT SAVE THE SCREENSHOT");
    }
    std::fflush(stdout);
}

}  // namespace vk
