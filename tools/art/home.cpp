// The indoor tileset "home": floors, walls, furniture and the indoor arena.
#include <functional>

#include "ground.h"

namespace art {

namespace {

artfile homeart;   // the furniture grids of home.txt

// Stamps a grid of home.txt over a tile.
canvas with(canvas t, const std::string &name) {
    stamp(t, 0, 0, findgrid(homeart, name), homeart.legends[""]);
    return t;
}

// Wooden floor boards running across; `light` picks the shade.
canvas floorboards(int light, int seed) {
    canvas t = tilecanvas();
    drawplanks(t, true, light, seed);
    return t;
}

// The dark top of a wall seen from above: beams in deep brown.
canvas walltop() {
    canvas t(15, 15, col("wood", 1));
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++)
            if ((x + y) % 7 == 0 || noise(x, y, 2) % 13 == 0) pset(t, x, y, col("wood", 2));
    return t;
}

// The face of a wall: upright wooden panels over a skirting board.
canvas wallface() {
    canvas t = tilecanvas();
    drawplanks(t, false, 7, 3);
    fillrect(t, 0, 0, 15, 1, col("wood", 2));
    fillrect(t, 0, 12, 15, 1, col("wood", 10));
    fillrect(t, 0, 13, 15, 2, col("wood", 3));
    return t;
}

// A woven mat on the floor by the way out, with a pale arrow pointing down.
canvas doormat() {
    canvas t = floorboards(9, 4);
    fillrect(t, 1, 2, 13, 11, col("outline"));
    for (int y = 3; y < 12; y++)
        for (int x = 2; x < 13; x++) pset(t, x, y, col("gold", (x + y) % 2 ? 7 : 8));
    frame(t, 2, 3, 11, 9, col("roof", 6));
    for (int k = 0; k < 3; k++) fillrect(t, 5 + k, 5 + k, 5 - 2 * k, 1, col("sand", 14));
    return t;
}

// A red rug with a gold border pattern; lays edge to edge.
canvas rug() {
    canvas t(15, 15, col("roof", 5));
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int dx = std::abs(x - 7), dy = std::abs(y - 7);
            if (dx + dy == 5) pset(t, x, y, col("gold", 10));
            else if (dx + dy < 2) pset(t, x, y, col("gold", 12));
            else if (dx + dy == 3) pset(t, x, y, col("roof", 8));
        }
    fillrect(t, 0, 0, 15, 1, col("roof", 3));
    fillrect(t, 0, 14, 15, 1, col("roof", 3));
    return t;
}

// A tall cupboard with two panelled doors and brass knobs, standing against the wall: drawn
// two cells high, its lower part on the floor of its own cell, its top as the overlay above.
canvas tallcupboard() {
    canvas t(15, 30, 0);
    fillrect(t, 1, 8, 13, 21, col("outline"));
    fillrect(t, 2, 9, 11, 19, col("wood", 5));
    fillrect(t, 2, 9, 11, 1, col("wood", 11));
    fillrect(t, 1, 10, 13, 1, col("outline"));   // the cornice's shadow
    for (int door = 0; door < 2; door++) {
        int x = 2 + door * 6;
        fillrect(t, x, 12, 5, 14, col("wood", 8));
        frame(t, x + 1, 13, 3, 12, col("wood", 4));
        fillrect(t, x, 12, 1, 14, col("wood", 10));
        pset(t, door ? x + 1 : x + 3, 19, col("gold", 13));
    }
    fillrect(t, 7, 12, 1, 14, col("outline"));
    fillrect(t, 2, 27, 11, 1, col("wood", 3));
    return t;
}

// The cupboard's lower part on the floor.
canvas cupboard(canvas t) {
    paste(t, 0, 0, crop(tallcupboard(), 0, 15, 15, 15));
    return t;
}

// The cupboard's top, the overlay in the cell above.
canvas cupboardtop() { return crop(tallcupboard(), 0, 0, 15, 15); }

// A grid alone, for an overlay: the top of the furniture in the cell below.
canvas overlay(const std::string &name) { return with(tilecanvas(), name); }

// Arena stone floor slabs; the front row a shade darker.
canvas arenafloor(bool front) {
    canvas t = tilecanvas();
    drawblocks(t, front ? 3 : 5, 201);
    return t;
}

// Arena backdrop: a stone wall with a torch in the middle.
canvas arenawall() {
    canvas t = tilecanvas();
    drawblocks(t, 2, 202);
    return with(t, "torch");
}

// Collision picture: one colour over the whole tile.
canvas solidtile(int colour) { return canvas(15, 15, colour); }

struct hometile {
    int n;                          // tile number
    std::function<canvas()> base;   // the picture
    int hit;                        // collision colour over the whole tile
    std::function<canvas()> over = nullptr;   // overlay picture, or none
};

// Every indoor tile: picture and collision.
std::vector<hometile> hometiles() {
    auto floor = [] { return floorboards(9, 25); };
    return {
        {1, [] { return walltop(); }, 8},
        {2, [] { return walltop(); }, 8},
        {3, [] { return wallface(); }, 8},
        {4, [] { return doormat(); }, 7},
        {5, [=] { return with(floor(), "table"); }, 8},
        {6, [=] { return with(floor(), "chair"); }, 8},
        {7, [=] { return with(floor(), "bedhead"); }, 8},
        {8, [=] { return with(floor(), "bedfoot"); }, 8},
        {9, [=] { return with(floor(), "bookshelf"); }, 4, [] { return overlay("bookshelftop"); }},
        {10, [] { return with(wallface(), "fireplace"); }, 8},
        {11, [] { return rug(); }, 0},
        {12, [=] { return with(floor(), "barrel"); }, 8},
        {13, [=] { return with(floor(), "pot"); }, 4, [] { return overlay("pottop"); }},
        {14, [] { return with(wallface(), "window"); }, 8},
        {15, [=] { return cupboard(floor()); }, 4, [] { return cupboardtop(); }},
        {16, [=] { return with(floor(), "plant"); }, 8},
        {25, floor, 0},
        {26, [] { return floorboards(6, 26); }, 0},
        {200, [] { return arenafloor(true); }, 0},
        {201, [] { return arenafloor(false); }, 0},
        {202, [] { return arenawall(); }, 0},
    };
}

}  // namespace

// Builds and writes home.bmp, homec.bmp and homem.bmp (the tops of the tall furniture).
void makehome() {
    homeart = loadart(srcdir + "/home.txt");
    for (auto &[name, g] : homeart.grids)
        if (g.w() != 15 || g.h() != 15) fail("home grid " + name + " is not 15x15");
    tilesheets s;
    for (const hometile &t : hometiles()) {
        puttilepic(s.base, t.n, t.base());
        puttilepic(s.hit, t.n, solidtile(t.hit));
        if (t.over) puttilepic(s.over, t.n, t.over());
    }
    writetilesheets("home", s);
}

}  // namespace art
