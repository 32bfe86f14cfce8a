// Fuzz target: a saved game. What loads is played for a moment on the headless clock, saved, and
// loaded again; that second load must take, and a save after it must hold the same game.
#include <nlohmann/json.hpp>

#include "autoplay.h"
#include "frame.h"
#include "fuzzsupport.h"

constexpr long long SAVEBUDGETMS = 1000;   // virtual time the loaded game is played

namespace {

// The saved game in the save folder as JSON, without the moment it was written.
nlohmann::json savedfile() {
    std::string text;
    if (FILE *f = std::fopen(vk::savefilepath().c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object()) j.erase("saved");
    return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    vk::options.gamefolder = "/fuzz/game";   // the game the seeds were saved from
    vk::options.savedir = vk::options.startdir + "/saves";
    std::string path = vkfuzz::writedata("input.json", data, size);
    vkfuzz::loadsheets();
    std::string line;
    if (!vk::loadgame(path, line)) return 0;
    vkfuzz::playkeys(SAVEBUDGETMS);
    int status = vkfuzz::runbounded([] { vk::gameloop(); });
    vkfuzz::require(status == 0 || status == 1, "the loaded game ended otherwise than by the budget or the stall check");
    vk::autoplay.clear();
    vkfuzz::require(vk::savegame(line), "the loaded game could not be saved");
    nlohmann::json first = savedfile();
    vkfuzz::require(vk::loadgame(vk::savefilepath(), line), "a saved game does not load again");
    vkfuzz::require(vk::savegame(line), "the game could not be saved again");
    vkfuzz::require(savedfile() == first, "a saved game loads as another game");
    return 0;
}
