// Fuzz target: the character, weapon and shield files, and a fight between the hero and the file's
// character 1 played with keys on the headless clock. The input holds the three files one after
// another, each ended by a line "---".
#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "fuzzsupport.h"
#include "gfx.h"

constexpr long long FIGHTBUDGETMS = 20000;   // virtual time a fight may take

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    std::vector<std::string> files = vkfuzz::splitinput(data, size, "\n---\n", 3);
    const char *names[] = {"chars", "weap", "shield"};
    for (int i = 0; i < 3; ++i)
        vkfuzz::writedata(vk::basepath + "\\SCRIPTS\\" + names[i] + ".scr", reinterpret_cast<const uint8_t *>(files[i].data()),
                          files[i].size());
    vkfuzz::loadsheets();
    vk::loadchar(1, 5, 5, 1, 1);
    vk::loadchar(2, 6, 5, 2, 2);
    vkfuzz::playkeys(FIGHTBUDGETMS);
    vkfuzz::runbounded([] {
        vk::fight(0, 1);
        vk::fight(2, 1);
    });
    return 0;
}
