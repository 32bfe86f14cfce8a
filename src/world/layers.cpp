// The tileset's three tile tables and the three pre-rendered map layers.
#include "world.h"

namespace vk {

spritetable tilepics;
spritetable hitpics;
spritetable maskpics;
layerimage lowerlayer;
layerimage hitlayer;
layerimage masklayer;

void loadtileset(const std::string &) {}
void updatemapimages() {}

}  // namespace vk
