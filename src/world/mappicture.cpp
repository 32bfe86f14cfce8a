// Map pictures: a whole map as the game draws it, written to a PNG file, without a display.
#include <memory>

#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

bool validmaplayer(const std::string &layer) {
    return layer == "ground" || layer == "overlay" || layer == "collision" || layer == "all";
}

bool writemappicture(const std::string &name, const std::string &file, const std::string &layer, std::string &error) {
    resetall();
    openscreen();
    loadpictures();   // the tiles and the palette are then the game's
    if (!loadmap(name)) {
        error = "cannot read the map \"" + name + "\" (" + hostpath(basepath + "\\MAPS\\" + name + ".map") + ")";
        return false;
    }
    // The whole 750x750 map, at full size; "all" is the ground with the overlay over it, colour 0
    // of the overlay see-through, as every frame of the game draws them.
    auto picture = std::make_unique<layerimage>();
    setimageheader(*picture, LAYERSIZE, LAYERSIZE);
    if (layer == "collision")
        blit(*picture, 0, 0, hitlayer);
    else if (layer == "overlay")
        blit(*picture, 0, 0, masklayer);
    else
        blit(*picture, 0, 0, lowerlayer);
    if (layer == "all") transblit(*picture, 0, 0, masklayer);
    if (!writeimagepng(file, *picture)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace vk
