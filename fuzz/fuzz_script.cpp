// Fuzz target: a whole event script: the game on the demo's data with the input as the script of
// both maps, played with keys on the headless clock until a virtual-time budget is spent. Scripts
// that wait for keys, loop or change maps all end there, or at the stall check.
#include "frame.h"
#include "fuzzsupport.h"
#include "world.h"

constexpr long long SCRIPTBUDGETMS = 3000;   // virtual time a run may take

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    for (const char *map : {"map1", "map2"}) vkfuzz::writedata(vk::basepath + "\\SCRIPTS\\" + map + ".scr", data, size);
    vkfuzz::loadsheets();
    vkfuzz::playkeys(SCRIPTBUDGETMS);
    int status = vkfuzz::runbounded([] { vk::gameloop(); });
    vkfuzz::require(status == 0 || status == 1, "the game ended otherwise than by the budget or the stall check");
    return 0;
}
