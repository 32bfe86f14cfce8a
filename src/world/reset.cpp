// Puts the world subsystem back to its start values.
#include "world.h"

namespace vk {

// Map store, tile tables, layers (blank, with their 750x750 headers), camera and action spot.
void resetworld() {
    for (auto &column : mapgrid) column.fill(0);
    changedcells = {};
    tileset = "land";
    mapname = "map1";
    tilepics.fill(spriteimage{});
    hitpics.fill(spriteimage{});
    maskpics.fill(spriteimage{});
    for (layerimage *l : {&lowerlayer, &hitlayer, &masklayer}) {
        l->bytes.fill(0);
        setimageheader(*l, LAYERSIZE, LAYERSIZE);
    }
    camx = 0;
    camy = 0;
    charorder.fill(-1);
    actionx = 0;
    actiony = 0;
}

}  // namespace vk
