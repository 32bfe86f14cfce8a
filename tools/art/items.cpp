// Battle effects (effect.bmp) and equipment pictures (weap.bmp, shield.bmp).
#include <cmath>

#include "art.h"

namespace art {

namespace {

// A slash: a crescent swept from the upper right to the lower left that grows, flares and fades.
canvas slash(int frame, const std::string &ramp) {
    canvas c(15, 15);
    const double reveal[4] = {0.3, 1.0, 1.0, 1.0};
    const int core[4] = {13, 15, 12, 9};
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            double d1 = std::hypot(x - 6.0, y - 8.0), d2 = std::hypot(x - 9.0, y - 5.0);
            if (d1 > 6.8 || d2 <= 6.3 - frame * 0.4) continue;
            double sweep = std::fmod(-90 - std::atan2(y - 8.0, x - 6.0) * 57.29578 + 720, 360) / 360;
            if (sweep > reveal[frame]) continue;   // the blade's path, from the top round to the bottom
            if (frame == 3 && noise(x, y, 3) % 3) continue;
            int shade = d1 > 6.0 ? core[frame] - 5 : core[frame];
            pset(c, x, y, col(ramp, std::max(2, shade)));
        }
    return c;
}

// A burst: rays around a bright core that spread out and thin.
canvas burst(int frame, const std::string &ramp) {
    canvas c(15, 15);
    int inner[4] = {0, 1, 3, 5}, outer[4] = {2, 5, 7, 7};
    for (int r = 0; r < 8; r++) {
        double a = r * 3.14159 / 4;
        for (int d = inner[frame]; d <= outer[frame]; d++)
            pset(c, 7 + int(std::lround(std::cos(a) * d)), 7 + int(std::lround(std::sin(a) * d)), col(ramp, 15 - d - frame));
    }
    if (frame < 2) disc(c, 7, 7, 1 + frame, col(ramp, 15));
    return c;
}

// Claw marks: three parallel strokes drawn one after another, then fading.
canvas claws(int frame, const std::string &ramp) {
    canvas c(15, 15);
    int strokes = std::min(3, frame + 1), shade = frame == 3 ? 8 : 14;
    for (int s = 0; s < strokes; s++)
        for (int k = 0; k < 9; k++) {
            if (frame == 3 && k % 2) continue;
            pset(c, 10 - k + s * 3 - 2, 2 + k + s, col(ramp, shade));
            pset(c, 11 - k + s * 3 - 2, 2 + k + s, col(ramp, shade - 5));
        }
    return c;
}

// Sparkles: small four-pointed stars that spread in a ring.
canvas sparkles(int frame, const std::string &ramp) {
    canvas c(15, 15);
    int radius[4] = {1, 3, 5, 6};
    for (int s = 0; s < 6; s++) {
        double a = s * 3.14159 / 3 + frame * 0.3;
        int x = 7 + int(std::lround(std::cos(a) * radius[frame])), y = 7 + int(std::lround(std::sin(a) * radius[frame]));
        int shade = 15 - frame * 2;
        pset(c, x, y, col(ramp, shade));
        if (frame < 3) {
            pset(c, x - 1, y, col(ramp, shade - 4)); pset(c, x + 1, y, col(ramp, shade - 4));
            pset(c, x, y - 1, col(ramp, shade - 4)); pset(c, x, y + 1, col(ramp, shade - 4));
        }
    }
    return c;
}

using effectfn = canvas (*)(int, const std::string &);
const effectfn kinds[4] = {slash, burst, claws, sparkles};

}  // namespace

// Builds effect.bmp: fighter 1's hit effects in groups 0..3 (row 0), fighter 2's mirrored
// and in fire colours in groups 30..33 (row 6); a group is four cells of a row.
void makeeffects() {
    canvas sheet(320, 256);
    for (int g = 0; g < 4; g++)
        for (int f = 0; f < 4; f++) {
            putcell(sheet, 4 * g + f, 0, kinds[g](f, "gold"));
            putcell(sheet, 4 * g + f, 6, mirrored(kinds[g](f, "fire")));
        }
    writebmp("KARVELT/GRA/effect.bmp", sheet);
}

// Builds weap.bmp and shield.bmp: picture n in cell (n mod 20, n div 20).
void makeequipment() {
    artfile f = loadart(srcdir + "/items.txt");
    const char *kinds[2] = {"weapon", "shield"};
    const char *files[2] = {"weap", "shield"};
    for (int k = 0; k < 2; k++) {
        canvas sheet(320, 192);
        for (int n = 0; n < 240; n++) {
            auto it = f.grids.find(kinds[k] + std::to_string(n));
            if (it != f.grids.end()) putcell(sheet, n % 20, n / 20, render(it->second, f.legends[""]));
        }
        writebmp(std::string("KARVELT/GRA/") + files[k] + ".bmp", sheet);
    }
}

}  // namespace art
