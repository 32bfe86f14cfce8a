// The outdoor tileset "land": base, collision and overlay sheets, tile numbers as the catalogue gives.
#include <cmath>
#include <functional>

#include "ground.h"

namespace art {

namespace {

artfile landart;   // the object grids of land.txt

// Stamps a grid of land.txt over a tile.
void object(canvas &t, const std::string &name) { stamp(t, 0, 0, findgrid(landart, name), landart.legends[""]); }

// A grid on its own, for an overlay: the top of what stands in the cell below.
canvas overlay(const std::string &name) {
    canvas t = tilecanvas();
    object(t, name);
    return t;
}

// Grass with the given variant seed.
canvas grass(int seed) {
    canvas t = tilecanvas();
    drawgrass(t, seed);
    return t;
}

// Grass with a grid drawn over it.
canvas ongrass(const std::string &name, int seed = 1) {
    canvas t = grass(seed);
    object(t, name);
    return t;
}

// Dirt of the village square with a grid drawn over it.
canvas ondirt(const std::string &name, int seed) {
    canvas t = tilecanvas();
    drawdirt(t, seed);
    object(t, name);
    return t;
}

// Grass with a few small flowers.
canvas flowers() {
    canvas t = grass(4);
    const int spots[6][2] = {{2, 3}, {9, 2}, {5, 7}, {12, 8}, {3, 12}, {10, 12}};
    const char *hues[3] = {"yellow", "pink", "white"};
    for (int k = 0; k < 6; k++) {
        int x = spots[k][0], y = spots[k][1], c = col(hues[k % 3]);
        pset(t, x, y - 1, c); pset(t, x - 1, y, c); pset(t, x + 1, y, c); pset(t, x, y + 1, c);
        pset(t, x, y, col("gold", 12));
    }
    return t;
}

// Tall grass: dense upright blades in three greens.
canvas tallgrass() {
    canvas t = grass(23);
    for (int k = 0; k < 22; k++) {
        int x = int(noise(k, 3, 23) % 15), y = 4 + int(noise(k, 4, 23) % 11), h = 3 + int(noise(k, 5, 23) % 3);
        for (int i = 0; i < h; i++) pset(t, x + (i == h - 1 && k % 2 ? 1 : 0), y - i, col("grass", i == h - 1 ? 12 : 4 + i * 2));
    }
    return t;
}

// Dirt path, with or without pebbles.
canvas path(bool pebbles) {
    canvas t = tilecanvas();
    drawdirt(t, pebbles ? 3 : 2);
    if (pebbles) {   // a few small, low-contrast stones, so the repeat does not show on a square
        const int spots[4][3] = {{3, 2, 1}, {11, 5, 0}, {6, 10, 1}, {13, 12, 0}};
        for (auto &p : spots) {
            pset(t, p[0], p[1], col("stone", 9)); pset(t, p[0] + 1, p[1], col("stone", 7));
            if (p[2]) { pset(t, p[0], p[1] + 1, col("stone", 6)); pset(t, p[0] + 1, p[1] + 1, col("sand", 4)); }
        }
    }
    return t;
}

// The trunk of a tree on grass under the lowest leaves; the rest of the crown is in the overlay.
canvas trunk() {
    canvas t = grass(5);
    drawshadow(t, 7, 12, 6, 2);
    for (int y = 0; y < 14; y++) {
        int w = y > 11 ? 7 : 5, x0 = 7 - w / 2;
        for (int x = x0; x < x0 + w; x++) pset(t, x, y, col("wood", x == x0 ? 2 : x == x0 + w - 1 ? 3 : x < 7 ? 6 : 5));
        pset(t, x0 - 1, y, col("outline")); pset(t, x0 + w, y, col("outline"));
    }
    fillrect(t, 6, 7, 1, 2, col("wood", 8));
    pset(t, 8, 10, col("wood", 3));
    fillrect(t, 3, 14, 9, 1, col("outline"));
    canvas leaves = tilecanvas();   // the crown's lower edge hangs into this cell
    drawleafball(leaves, 7, -4, 8, 5);
    outline(leaves, col("outline"));
    paste(t, 0, 0, leaves);
    return t;
}

// The crown of a tree, drawn in the cell above its trunk: a full round of leaves.
canvas crown() {
    canvas t = tilecanvas();
    drawleafball(t, 7, 11, 8, 5);
    drawleafball(t, 7, 6, 6, 6);
    drawleafball(t, 3, 9, 3, 7);
    drawleafball(t, 11, 9, 3, 8);
    outline(t, col("outline"));
    fillrect(t, 0, 14, 15, 1, 0);
    canvas lower = tilecanvas();   // keep the seam with the trunk cell's leaves exact
    drawleafball(lower, 7, 11, 8, 5);
    paste(t, 0, 12, crop(lower, 0, 12, 15, 3));
    return t;
}

// A round bush on grass.
canvas bush() {
    canvas t = grass(6);
    drawshadow(t, 8, 12, 6, 2);
    canvas b = tilecanvas();
    drawleafball(b, 7, 8, 5, 9);
    drawleafball(b, 4, 10, 3, 10);
    drawleafball(b, 10, 10, 3, 11);
    outline(b, col("outline"));
    paste(t, 0, 0, b);
    return t;
}

// A grey rock on grass.
canvas rock() {
    canvas t = grass(7);
    drawshadow(t, 8, 12, 6, 2);
    canvas b = tilecanvas();
    drawboulder(b, 7, 8, 6, 5, 3);
    outline(b, col("outline"));
    paste(t, 0, 0, b);
    return t;
}

// A ring of tall white mushrooms on grass, the grass inside a little brighter.
canvas mushrooms() {
    canvas t = grass(19);
    for (int y = 4; y <= 10; y++)
        for (int x = 3; x <= 11; x++)
            if ((x - 7) * (x - 7) * 9 + (y - 7) * (y - 7) * 16 < 120 && noise(x, y, 19) % 3 == 0) pset(t, x, y, col("grass", 10));
    for (int k = 0; k < 7; k++) {
        double a = k * 6.2831853 / 7 - 1.2;
        int x = 7 + int(std::lround(std::cos(a) * 5.4)), y = 8 + int(std::lround(std::sin(a) * 4.2));
        pset(t, x, y + 1, col("grass", 3));                       // shadow at the foot
        pset(t, x, y, col("sand", 12)); pset(t, x, y - 1, col("sand", 13));   // stem
        pset(t, x - 1, y - 2, col("grey", 11)); pset(t, x, y - 2, col("white")); pset(t, x + 1, y - 2, col("grey", 12));
        pset(t, x, y - 3, col("grey", 14));                      // cap
    }
    return t;
}

// House wall: light plaster between dark timber at the top and bottom; `ends` puts posts at a side.
canvas wall(bool leftpost, bool rightpost) {
    canvas t = tilecanvas();
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) pset(t, x, y, col("sand", noise(x, y, 13) % 9 == 0 ? 11 : 12));
    fillrect(t, 0, 0, 15, 2, col("wood", 4));
    fillrect(t, 0, 13, 15, 2, col("wood", 3));
    fillrect(t, 0, 12, 15, 1, col("sand", 8));
    if (leftpost) { fillrect(t, 0, 0, 3, 15, col("wood", 4)); fillrect(t, 0, 0, 1, 15, col("outline")); }
    if (rightpost) { fillrect(t, 12, 0, 3, 15, col("wood", 3)); fillrect(t, 14, 0, 1, 15, col("outline")); }
    return t;
}

// The house wall with a door or window over it.
canvas wallwith(const std::string &name) {
    canvas t = wall(false, false);
    object(t, name);
    return t;
}

// Village wall of grey stone blocks.
canvas stonewall() {
    canvas t = tilecanvas();
    drawblocks(t, 4, 17);
    fillrect(t, 0, 0, 15, 1, col("stone", 12));
    return t;
}

// Bridge: boards laid from bank to bank for walking across the river east to west, rails along
// the top and bottom edges.
canvas bridge() {
    canvas t = tilecanvas();
    drawplanks(t, false, 9, 18);
    for (int x = 0; x < 15; x++) {
        pset(t, x, 0, col("wood", 3)); pset(t, x, 1, col("wood", 6)); pset(t, x, 2, col("wood", 4));
        pset(t, x, 12, col("wood", 4)); pset(t, x, 13, col("wood", 6)); pset(t, x, 14, col("wood", 3));
    }
    for (int x : {2, 12}) {   // posts
        pset(t, x, 1, col("wood", 10)); pset(t, x, 13, col("wood", 10));
    }
    return t;
}

// Water with a variant seed.
canvas water(int seed) {
    canvas t = tilecanvas();
    drawwater(t, seed);
    return t;
}

// Water edge: grass above a sandy bank, then water.
canvas wateredge() {
    canvas t = water(31);
    canvas g = grass(31);
    paste(t, 0, 0, crop(g, 0, 0, 15, 5), true);
    for (int x = 0; x < 15; x++) {
        int dip = int(noise(x / 3, 0, 31) % 2);
        pset(t, x, 5 + dip, col("sand", 9));
        pset(t, x, 5, col("grass", 4));
        pset(t, x, 6 + dip, col("sand", 6));
        pset(t, x, 7 + dip, col("water", 9));
    }
    return t;
}

// Clay roof tiles in overlapping courses, each tile rounded at its lower edge; `fromrow` is the
// first row drawn, `rowbase` the roof's own row number of the tile's top row, so the courses run
// on unbroken from the overlay's ridge into the roof cell below it.
void rooftiles(canvas &t, int fromrow, int rowbase) {
    for (int y = fromrow; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int yy = y + rowbase, course = (yy + 1) / 4, bx = (x + course * 2) % 5, by = (yy + 1) % 4;
            int shade = 9;
            if (bx == 0) shade = by == 0 ? 8 : 5;               // the gap between two tiles
            else if (by == 0) shade = 11;                        // lit upper edge
            else if (by == 3) shade = (bx == 1 || bx == 4) ? 4 : 6;   // shadow under the round
            else if (bx == 1) shade = 10;
            else if (bx == 4) shade = 8;
            pset(t, x, y, col("roof", shade));
        }
}

// A roof cell: tiles, with a dark verge at the open ends.
canvas roof(bool leftend, bool rightend) {
    canvas t = tilecanvas();
    rooftiles(t, 0, 15);
    fillrect(t, 0, 14, 15, 1, col("roof", 3));
    if (leftend) { fillrect(t, 0, 0, 2, 15, col("wood", 3)); fillrect(t, 0, 0, 1, 15, col("outline")); }
    if (rightend) { fillrect(t, 13, 0, 2, 15, col("wood", 3)); fillrect(t, 14, 0, 1, 15, col("outline")); }
    return t;
}

// The upper roof seen over whatever stands above the house: tiles under a ridge cap.
canvas roofedge(bool leftend, bool rightend) {
    canvas t = tilecanvas();
    rooftiles(t, 8, 0);
    fillrect(t, 0, 7, 15, 1, col("outline"));
    fillrect(t, 0, 8, 15, 2, col("roof", 12));
    fillrect(t, 0, 9, 15, 1, col("roof", 8));
    if (leftend) { fillrect(t, 0, 7, 2, 8, col("wood", 3)); fillrect(t, 0, 7, 1, 8, col("outline")); }
    if (rightend) { fillrect(t, 13, 7, 2, 8, col("wood", 3)); fillrect(t, 14, 7, 1, 8, col("outline")); }
    return t;
}

// A roof cell with the lower part of a chimney.
canvas roofchimney() {
    canvas t = roof(false, false);
    fillrect(t, 4, 0, 7, 9, col("stone", 6));
    fillrect(t, 5, 0, 5, 8, col("stone", 9));
    fillrect(t, 5, 3, 5, 1, col("stone", 5));
    fillrect(t, 4, 9, 7, 1, col("outline"));
    fillrect(t, 4, 0, 1, 9, col("outline")); fillrect(t, 10, 0, 1, 9, col("outline"));
    return t;
}

// The ridge above a chimney cell, with the chimney's top and a wisp of smoke.
canvas chimneytop() {
    canvas t = roofedge(false, false);
    object(t, "chimney");
    pset(t, 7, 5, col("stone", 13)); pset(t, 8, 4, col("stone", 12)); pset(t, 7, 2, col("stone", 11));
    return t;
}

// A red flower bed: dark soil edged with stones, leaves and red blooms.
canvas flowerbed() {
    canvas t = tilecanvas();
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) pset(t, x, y, col("wood", noise(x, y, 37) % 4 ? 3 : 2));
    const int spots[7][2] = {{3, 3}, {8, 2}, {12, 4}, {5, 7}, {10, 8}, {3, 11}, {9, 12}};
    for (auto &p : spots) {
        int x = p[0], y = p[1];
        pset(t, x - 1, y + 1, col("leaf", 6)); pset(t, x + 1, y + 1, col("leaf", 5)); pset(t, x, y + 2, col("leaf", 4));
        pset(t, x, y - 1, col("roof", 9)); pset(t, x - 1, y, col("roof", 8)); pset(t, x + 1, y, col("roof", 10));
        pset(t, x, y + 1, col("roof", 7)); pset(t, x, y, col("gold", 13));
    }
    frame(t, 0, 0, 15, 15, col("stone", 8));
    for (int k = 0; k < 15; k += 3) { pset(t, k, 0, col("stone", 11)); pset(t, 0, k, col("stone", 11)); }
    return t;
}

// A round hay bale on grass.
canvas haybale() {
    canvas t = grass(39);
    drawshadow(t, 8, 12, 6, 2);
    canvas b = tilecanvas();
    for (int y = 3; y < 14; y++)
        for (int x = 2; x < 13; x++) {
            int dx = x - 7, dy = y - 8;
            if (dx * dx + dy * dy > 30) continue;
            int shade = 8 + (dx * dx + dy * dy < 8 ? 2 : 0) + ((x + y) % 3 == 0 ? 1 : 0) - (dx + dy > 4 ? 3 : 0);
            pset(b, x, y, col("gold", shade));
        }
    pset(b, 7, 8, col("gold", 4)); pset(b, 6, 8, col("gold", 6));
    outline(b, col("outline"));
    paste(t, 0, 0, b);
    return t;
}

// Arena ground (the middle row the fighters stand on, or the row below it).
canvas arenaground(bool front) {
    canvas t = tilecanvas();
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            uint32_t n = noise(x, y, 200) % 10;
            int shade = front ? (n < 3 ? 5 : 6) : (n < 2 ? 7 : n < 9 ? 8 : 10);
            pset(t, x, y, col("grass", shade));
        }
    if (!front) fillrect(t, 0, 12, 15, 3, col("grass", 6));
    else fillrect(t, 0, 0, 15, 1, col("grass", 7));
    return t;
}

// Arena backdrop: a sky band over a clipped hedge.
canvas arenahedge() {
    canvas t = tilecanvas();
    fillrect(t, 0, 0, 15, 3, col("skyhigh"));
    fillrect(t, 0, 3, 15, 2, col("skymid"));
    for (int x = 0; x < 15; x++) {
        int top = 4 + int(noise(x, 0, 202) % 2) + (x % 5 == 2 ? -1 : 0);
        for (int y = top; y < 15; y++) {
            int shade = y == top ? 8 : 3 + int(noise(x, y, 202) % 4) - (y > 12 ? 1 : 0);
            pset(t, x, y, col("leaf", shade));
        }
    }
    return t;
}

// Collision picture: one colour over the whole tile.
canvas solidtile(int colour) { return canvas(15, 15, colour); }

// The trunk's collision: solid only in the bottom middle 5x5 square.
canvas trunkhit() {
    canvas t = tilecanvas();
    fillrect(t, 5, 10, 5, 5, 8);
    return t;
}

struct landtile {
    int n;                            // tile number
    std::function<canvas()> base;     // the ground picture
    int hit;                          // collision colour over the whole tile; -1 for the trunk's own
    std::function<canvas()> over;     // overlay picture, or none
};

// Every outdoor tile: picture, collision and overlay.
std::vector<landtile> landtiles() {
    return {
        {1, [] { return stonewall(); }, 8, nullptr},
        {2, [] { return path(false); }, 0, nullptr},
        {3, [] { return path(true); }, 0, nullptr},
        {4, [] { return flowers(); }, 0, nullptr},
        {5, [] { return trunk(); }, -1, [] { return crown(); }},
        {6, [] { return bush(); }, 8, nullptr},
        {7, [] { return rock(); }, 8, nullptr},
        {8, [] { return ongrass("fenceh", 8); }, 8, nullptr},
        {9, [] { return ongrass("fencev", 9); }, 8, nullptr},
        {10, [] { return ondirt("signpost", 10); }, 4, nullptr},
        {11, [] { return ondirt("well", 11); }, 4, [] { return overlay("welltop"); }},
        {12, [] { return wall(true, false); }, 8, nullptr},
        {13, [] { return wall(false, false); }, 8, nullptr},
        {14, [] { return wall(false, true); }, 8, nullptr},
        {15, [] { return wallwith("door"); }, 3, [] { return overlay("lintel"); }},
        {16, [] { return wallwith("window"); }, 8, nullptr},
        {17, [] { return stonewall(); }, 8, nullptr},
        {18, [] { return bridge(); }, 0, nullptr},
        {19, [] { return mushrooms(); }, 7, nullptr},
        {20, [] { return grass(20); }, 0, nullptr},
        {21, [] { return grass(21); }, 0, nullptr},
        {22, [] { return grass(22); }, 0, nullptr},
        {23, [] { return tallgrass(); }, 0, nullptr},
        {24, [] { return ongrass("gravestone", 24); }, 4, nullptr},
        {25, [] { return ondirt("chest", 25); }, 4, [] { return overlay("chesttop"); }},
        {26, [] { return ongrass("standingstone", 26); }, 3, nullptr},
        {27, [] { return ongrass("stump", 27); }, 8, nullptr},
        {28, [] { return ondirt("lamppost", 28); }, 8, [] { return overlay("lamphead"); }},
        {29, [] { return water(29); }, 8, nullptr},
        {30, [] { return water(30); }, 8, nullptr},
        {31, [] { return wateredge(); }, 8, nullptr},
        {32, [] { return roof(true, false); }, 8, [] { return roofedge(true, false); }},
        {33, [] { return roof(false, false); }, 8, [] { return roofedge(false, false); }},
        {34, [] { return roof(false, true); }, 8, [] { return roofedge(false, true); }},
        {35, [] { return roofchimney(); }, 8, [] { return chimneytop(); }},
        {36, [] { canvas t = tilecanvas(); drawsand(t, 36); return t; }, 0, nullptr},
        {37, [] { return flowerbed(); }, 8, nullptr},
        {38, [] { return ondirt("stall", 38); }, 8, [] { return overlay("awning"); }},
        {39, [] { return haybale(); }, 8, nullptr},
        {40, [] { return grass(40); }, 0, nullptr},
        {41, [] { return grass(41); }, 0, nullptr},
        {42, [] { return grass(42); }, 0, nullptr},
        {43, [] { return ongrass("lamppost", 43); }, 8, [] { return overlay("lamphead"); }},
        {44, [] { return ondirt("chestopen", 44); }, 4, [] { return overlay("chestopentop"); }},
        {49, [] { return water(49); }, 8, nullptr},
        {50, [] { return water(50); }, 8, nullptr},
        {200, [] { return arenaground(false); }, 0, nullptr},
        {201, [] { return arenaground(true); }, 0, nullptr},
        {202, [] { return arenahedge(); }, 0, nullptr},
    };
}

}  // namespace

// Builds and writes land.bmp, landc.bmp and landm.bmp.
void makeland() {
    landart = loadart(srcdir + "/land.txt");
    for (auto &[name, g] : landart.grids)
        if (g.w() != 15 || g.h() != 15) fail("land grid " + name + " is not 15x15");
    tilesheets s;
    for (const landtile &t : landtiles()) {
        puttilepic(s.base, t.n, t.base());
        puttilepic(s.hit, t.n, t.hit < 0 ? trunkhit() : solidtile(t.hit));
        if (t.over) puttilepic(s.over, t.n, t.over());
    }
    writetilesheets("land", s);
}

}  // namespace art
