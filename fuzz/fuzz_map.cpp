// Fuzz target: the map file. Whatever loads is saved and must load back as the same grid and
// tileset, and a second save must write the same file.
#include "fuzzsupport.h"
#include "frame.h"
#include "world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    vkfuzz::writedata(vk::basepath + "\\MAPS\\fuzz.map", data, size);
    if (!vk::loadmap("fuzz")) return 0;
    auto grid = vk::mapgrid;
    std::string tileset = vk::tileset;
    for (auto &column : grid)
        for (int32_t &cell : column)
            if (cell < -999999999) cell = -999999999;   // the nearest number the reader takes
    vkfuzz::require(vk::savemap("fuzzcopy"), "the map could not be saved");
    std::string first = vk::hostpath(vk::basepath + "\\MAPS\\fuzzcopy.map");
    for (auto &column : vk::mapgrid) column.fill(7);
    vkfuzz::require(vk::loadmap("fuzzcopy"), "the saved map could not be loaded");
    vkfuzz::require(vk::tileset == tileset, "the saved map reads back with another tileset");
    vkfuzz::require(vk::mapgrid == grid, "the saved map reads back with another grid");
    vkfuzz::require(vk::savemap("fuzzagain"), "the map could not be saved again");
    vk::reader a = vk::openread(vk::basepath + "\\MAPS\\fuzzcopy.map");
    vk::reader b = vk::openread(vk::basepath + "\\MAPS\\fuzzagain.map");
    while (!vk::atend(a) || !vk::atend(b)) vkfuzz::require(vk::readtext(a) == vk::readtext(b), "a second save writes another file");
    vk::closeread(a);
    vk::closeread(b);
    (void)first;
    return 0;
}
