// Fuzz target: the autoplay file. What reads is played on the demo game up to a virtual-time
// budget, with every picture and dump written into the scratch folder.
#include <algorithm>

#include "autoplay.h"
#include "frame.h"
#include "fuzzsupport.h"

constexpr long long AUTOPLAYBUDGETMS = 3000;   // virtual time a run may take

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    std::string path = vkfuzz::writedata("input.play", data, size);
    std::vector<vk::autoplaycommand> commands;
    std::string error;
    if (!vk::readautoplay(path, commands, error)) {
        vkfuzz::require(error.rfind(path + ":", 0) == 0, "a refused autoplay file is not named in its error");
        return 0;
    }
    for (vk::autoplaycommand &c : commands) {
        if (c.ms > AUTOPLAYBUDGETMS) break;
        if (c.verb == "shot") c.arg = "shot.png";
        if (c.verb == "dump") c.arg = "dump.json";
        vk::autoplay.push_back(c);
    }
    vk::autoplaycommand end;
    end.ms = AUTOPLAYBUDGETMS;
    end.verb = "quit";
    vk::autoplay.push_back(end);
    vkfuzz::loadsheets();
    int status = vkfuzz::runbounded([] { vk::gameloop(); });
    vkfuzz::require(status == 0 || status == 1, "the game ended otherwise than by the budget or the stall check");
    return 0;
}
