// Ground textures and shaded shapes shared by both tilesets: grass, water, dirt, stone, planks, leaves.
#include <cmath>

#include "ground.h"

namespace art {

// Grass: a mid green with scattered lighter and darker blades; no feature touches the edges
// in a way that shows, so any variant sits seamlessly beside any other.
void drawgrass(canvas &t, int seed) {
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            uint32_t n = noise(x, y, seed) % 100;
            int shade = n < 12 ? 6 : n < 80 ? 7 : n < 94 ? 8 : 9;
            pset(t, x, y, col("grass", shade));
        }
    for (int k = 0; k < 5; k++) {   // small blades: a light tip over a dark root
        int x = int(noise(k, 1, seed) % 15), y = int(noise(k, 2, seed) % 14);
        pset(t, x, y, col("grass", 10));
        pset(t, x, y + 1, col("grass", 5));
    }
}

// Water: deep blue with short bright wave crests at repeatable places.
void drawwater(canvas &t, int seed) {
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) pset(t, x, y, col("water", noise(x, y, seed) % 7 == 0 ? 5 : 6));
    for (int k = 0; k < 4; k++) {
        int x = int(noise(k, 7, seed) % 15), y = int(noise(k, 8, seed) % 15);
        for (int i = 0; i < 4; i++) pset(t, (x + i) % 15, y, col("water", i == 0 || i == 3 ? 8 : 10));
        pset(t, (x + 1) % 15, (y + 1) % 15, col("water", 4));
        pset(t, (x + 2) % 15, (y + 1) % 15, col("water", 4));
    }
}

// Dirt path: warm brown earth with dark and light grains.
void drawdirt(canvas &t, int seed) {
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            uint32_t n = noise(x, y, seed) % 100;
            pset(t, x, y, n < 10 ? col("sand", 4) : n < 85 ? col("sand", 6) : col("sand", 8));
        }
}

// Sand: pale and fine.
void drawsand(canvas &t, int seed) {
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            uint32_t n = noise(x, y, seed) % 100;
            pset(t, x, y, n < 8 ? col("sand", 9) : n < 90 ? col("sand", 11) : col("sand", 13));
        }
}

// Stone blocks in courses, lit from the top left; `first` is the darkest shade used.
void drawblocks(canvas &t, int first, int seed) {
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int row = y / 5, bx = (x + (row % 2) * 4) % 8, by = y % 5;
            int shade = first + 3 + int(noise(x / 8 + row, row, seed) % 2);
            if (by == 4 || bx == 7) shade = first;
            else if (by == 0 || bx == 0) shade = first + 5;
            pset(t, x, y, col("stone", shade));
        }
}

// Planks running across (horizontal) or down, with dark seams and a few nails.
void drawplanks(canvas &t, bool across, int light, int seed) {
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            int a = across ? y : x, b = across ? x : y;
            int shade = a % 5 == 4 ? light - 4 : a % 5 == 0 ? light + 1 : light;
            if ((b + a / 5 * 6) % 15 == 0 && a % 5 != 4) shade = light - 3;
            if (noise(x, y, seed) % 11 == 0 && a % 5 != 4) shade -= 1;
            pset(t, x, y, col("wood", shade));
        }
}

// A leafy ball: a disc of the leaf ramp, dark at the lower right, with clumps of light.
void drawleafball(canvas &t, int cx, int cy, int r, int seed) {
    for (int y = -r; y <= r; y++)
        for (int x = -r; x <= r; x++) {
            if (x * x + y * y > r * r + r) continue;
            double lit = (-x - y) / (2.0 * r) + 0.5;   // 1 at the top left, 0 at the bottom right
            int shade = 2 + int(lit * 7 + (noise(cx + x, cy + y, seed) % 3) - 1);
            pset(t, cx + x, cy + y, col("leaf", std::max(1, std::min(9, shade))));
        }
}

// A shaded round boulder from the stone ramp.
void drawboulder(canvas &t, int cx, int cy, int rx, int ry, int seed) {
    for (int y = -ry; y <= ry; y++)
        for (int x = -rx; x <= rx; x++) {
            double d = double(x * x) / (rx * rx) + double(y * y) / (ry * ry);
            if (d > 1.05) continue;
            double lit = (-x / double(rx) - y / double(ry)) * 0.35 + 0.5 - d * 0.2;
            int shade = 3 + int(lit * 10) + int(noise(x, y, seed) % 2);
            pset(t, cx + x, cy + y, col("stone", std::max(2, std::min(14, shade))));
        }
}

// A soft shadow on the ground: darkens grass shades under an ellipse.
void drawshadow(canvas &t, int cx, int cy, int rx, int ry) {
    for (int y = -ry; y <= ry; y++)
        for (int x = -rx; x <= rx; x++) {
            if (double(x * x) / (rx * rx) + double(y * y) / (ry * ry) > 1.0) continue;
            int v = pget(t, cx + x, cy + y), g = col("grass");
            if (v >= g && v < g + 16) pset(t, cx + x, cy + y, std::max(g + 2, v - 3));
        }
}

}  // namespace art
