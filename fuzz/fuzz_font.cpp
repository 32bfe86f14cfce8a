// Fuzz target: FONT.DAT, read by the font loader and drawn with every character code.
#include "fuzzsupport.h"
#include "gfx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    vkfuzz::writedata("FONT.DAT", data, size);
    vk::loadfont();
    std::string all;
    for (int c = 0; c < vk::NUMGLYPHS; ++c) all += static_cast<char>(c);
    vk::drawtext(-3, -2, all, 1);
    vk::drawtext(100, 197, all.substr(32, 96), 2);
    return 0;
}
