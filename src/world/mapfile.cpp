// The map store and the map file: read, write, clear.
#include "world.h"

namespace vk {

std::array<std::array<int32_t, MAPCELLS>, MAPCELLS> mapgrid{};
std::string tileset = "land";
std::string mapname = "map1";

bool validmapname(const std::string &) { return true; }
bool loadmap(const std::string &) { return false; }
bool savemap(const std::string &) { return false; }
void cleanmap() {}

}  // namespace vk
