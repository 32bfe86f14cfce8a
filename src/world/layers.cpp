// The tileset's three tile tables and the three pre-rendered map layers.
#include <cstring>

#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

constexpr int SHEETCOLS = 20;            // tiles across a tile sheet
constexpr int SHEETROWS = 12;            // tiles down a tile sheet

spritetable tilepics;
spritetable hitpics;
spritetable maskpics;
layerimage lowerlayer;
layerimage hitlayer;
layerimage masklayer;

// Draws one tile sheet over the work page (not cleared) and cuts its 240 tiles into table.
static void cuttilesheet(const std::string &file, spritetable &table) {
    loadbitmap(basepath + "\\GRA\\" + file, SCREEN);
    int n = 0;
    for (int row = 0; row < SHEETROWS; ++row)
        for (int col = 0; col < SHEETCOLS; ++col) {
            int x = tilepos[col], y = tilepos[row];
            cutimage(x, y, x + TILESIZE - 1, y + TILESIZE - 1, table[n++]);
        }
}

// Loads the base, collision and overlay sheets of tileset `name` into the tile tables.
void loadtileset(const std::string &name) {
    currentroutine = "loadtileset";
    clearpage();
    cuttilesheet(name + ".bmp", tilepics);
    cuttilesheet(name + "c.bmp", hitpics);
    cuttilesheet(name + "m.bmp", maskpics);
    clearpage();
}

// True when a 15x15 picture at (x, y) lies wholly inside a 750x750 layer.
static bool wholetile(layerimage &target, spriteimage &tile, int x, int y) {
    return imagewidth(tile) == TILESIZE && imageheight(tile) == TILESIZE && imagewidth(target) == LAYERSIZE &&
           imageheight(target) == LAYERSIZE && x >= 0 && y >= 0 && x <= LAYERSIZE - TILESIZE &&
           y <= LAYERSIZE - TILESIZE;
}

// Copies the picture of tile n opaquely into layer at (x, y); a number without a slot draws
// nothing, so the layer keeps what it held there. A whole tile is copied with fixed-size row
// copies, which a map load does 7803 times; anything else takes the general clipped copy.
static void blittile(layerimage &target, spritetable &table, int32_t n, int x, int y) {
    if (!inslot(n, SPRITESLOTS)) return;
    spriteimage &tile = table[n];
    if (!wholetile(target, tile, x, y)) {
        blit(target, x, y, tile);
        return;
    }
    uint8_t *d = target.bytes.data() + 4 + static_cast<size_t>(y) * LAYERSIZE + x;
    const uint8_t *s = tile.bytes.data() + 4;
    for (int r = 0; r < TILESIZE; ++r) std::memcpy(d + static_cast<size_t>(r) * LAYERSIZE, s + r * TILESIZE, TILESIZE);
}

// Renders every cell of mapgrid from table into layer; `shift` rows higher for the overlay.
// The cells do not overlap, so the order is free: row by row keeps the writes in one band of
// the layer at a time.
static void renderlayer(layerimage &target, spritetable &table, int firstrow, int shift) {
    clearpage();
    for (int y = firstrow; y < MAPCELLS; ++y)
        for (int x = 0; x < MAPCELLS; ++x)
            blittile(target, table, mapgrid[x][y], TILESIZE * x, TILESIZE * (y - shift));
}

// Renders cell (x, y) of mapgrid into the three layers as updatemapimages does: its ground and
// collision pictures at the cell, its overlay one cell higher (none for row 0). A cell outside
// 0..50 has nothing to draw.
void rendercell(int x, int y) {
    if (!inslot(x, MAPCELLS) || !inslot(y, MAPCELLS)) return;
    int32_t n = mapgrid[x][y];
    blittile(lowerlayer, tilepics, n, TILESIZE * x, TILESIZE * y);
    blittile(hitlayer, hitpics, n, TILESIZE * x, TILESIZE * y);
    if (y >= 1) blittile(masklayer, maskpics, n, TILESIZE * x, TILESIZE * (y - 1));
}

// Renders mapgrid into the ground, collision and overlay layers (overlays one cell higher).
void updatemapimages() {
    currentroutine = "updatemapimages";
    renderlayer(lowerlayer, tilepics, 0, 0);
    renderlayer(hitlayer, hitpics, 0, 0);
    renderlayer(masklayer, maskpics, 1, 1);
    clearpage();
}

}  // namespace vk
