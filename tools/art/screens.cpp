// The two full-screen pictures: the title Vokulo.bmp and the console panel console.bmp.
#include <cmath>

#include "ground.h"

namespace art {

namespace {

// A vertical sky from deep night blue at the top to a warm glow at the horizon.
void drawsky(canvas &c, int horizon) {
    const char *bands[] = {"night2", "night3", "night4", "night5", "night6", "night7", "night8", "skylow", "skymid", "skyhigh", "skyglow"};
    for (int y = 0; y < horizon; y++) {
        double t = double(y) / horizon;
        int b = std::min(10, int(t * 11));
        // dither between bands so the steps do not show as lines
        int next = std::min(10, b + 1);
        double frac = t * 11 - b;
        for (int x = 0; x < c.w; x++)
            pset(c, x, y, col(noise(x, y, 99) % 100 < frac * 100 ? bands[next] : bands[b]));
    }
    for (int k = 0; k < 60; k++) {   // stars in the dark part
        int x = int(noise(k, 1, 5) % 320), y = int(noise(k, 2, 5) % (horizon / 2));
        pset(c, x, y, col(k % 5 == 0 ? "bright" : "grey10"));
    }
}

// Rolling hills: a ridge line from a sum of waves, filled with a green ramp, darker further down.
void drawhills(canvas &c, int base, int amp, double freq, int phase, int shade) {
    for (int x = 0; x < c.w; x++) {
        int top = base - int(amp * (0.6 * std::sin(x * freq + phase) + 0.4 * std::sin(x * freq * 2.3 + phase * 2)));
        for (int y = top; y < c.h; y++) {
            int s = shade + (y - top < 2 ? 2 : 0) - std::min(3, (y - top) / 18);
            pset(c, x, y, col("grass", std::max(1, s)));
        }
    }
}

// A little house silhouette with a lit window, for the title's village.
void drawcottage(canvas &c, int x, int y) {
    fillrect(c, x, y, 16, 10, col("sand", 9));
    for (int k = 0; k < 9; k++) fillrect(c, x - 2 + k, y - 1 - k, 20 - 2 * k, 1, col("roof", 6 + (k % 2)));
    fillrect(c, x + 3, y + 3, 3, 3, col("gold", 13));
    fillrect(c, x + 10, y + 4, 4, 6, col("wood", 4));
    fillrect(c, x + 12, y - 9, 3, 5, col("stone", 6));
}

// A tree of the title scene: a dark trunk under a round crown.
void drawtree(canvas &c, int x, int y, int r) {
    fillrect(c, x - 1, y, 3, r + 2, col("wood", 3));
    drawleafball(c, x, y - r / 2, r, x);
}

// The game's name in large letters: an outline, a gold ramp from top to bottom and a drop shadow.
void drawtitleword(canvas &c, const std::string &word, int y, int scale) {
    int x = (c.w - wordwidth(word, scale)) / 2;
    canvas letters(c.w, c.h);
    drawword(letters, x, y, word, 1, scale);
    canvas shadow(c.w, c.h);
    paste(shadow, 3, 3, letters);
    for (uint8_t &v : shadow.px) if (v) v = uint8_t(col("shadow"));
    paste(c, 0, 0, shadow);
    for (int j = 0; j < c.h; j++)
        for (int i = 0; i < c.w; i++)
            if (pget(letters, i, j)) {
                int shade = 15 - (j - y) * 9 / (5 * scale);
                if ((i - x) % scale == 0 || (j - y) % scale == 0) shade = std::min(15, shade + 1);
                pset(letters, i, j, col("gold", std::max(5, shade)));
            }
    outline(letters, col("outline"));
    paste(c, 0, 0, letters);
}

// A text centred across the picture, over a one-pixel shadow.
void centred(canvas &c, const std::string &text, int y, int colour) {
    int x = (c.w - wordwidth(text)) / 2;
    drawword(c, x + 1, y + 1, text, col("shadow"));
    drawword(c, x, y, text, colour);
}

// A sprite enlarged by a whole factor, colour 0 see-through.
void bigsprite(canvas &c, int x, int y, const canvas &s, int scale) {
    for (int j = 0; j < s.h; j++)
        for (int i = 0; i < s.w; i++)
            if (int v = s.px[size_t(j) * s.w + i]) fillrect(c, x + i * scale, y + j * scale, scale, scale, v);
}

// A winding dirt path from the foreground up to the village.
void drawpath(canvas &c) {
    for (int y = 150; y < 200; y++) {
        double t = (y - 150) / 50.0;
        int mid = 160 + int(std::sin(t * 3.0) * 18), half = 3 + int(t * 22);
        for (int x = mid - half; x <= mid + half; x++)
            pset(c, x, y, col("sand", (x == mid - half || x == mid + half) ? 4 : noise(x, y, 8) % 6 ? 7 : 5));
    }
}

}  // namespace

// Builds the title picture: a village at dusk under the game's name.
void maketitle() {
    canvas c(320, 200);
    drawsky(c, 130);
    drawhills(c, 120, 10, 0.021, 1, 4);
    drawhills(c, 146, 8, 0.034, 3, 7);
    drawcottage(c, 40, 132);
    drawcottage(c, 250, 136);
    drawtree(c, 24, 134, 7);
    drawtree(c, 80, 138, 6);
    drawtree(c, 290, 130, 8);
    drawhills(c, 170, 4, 0.05, 5, 9);
    drawpath(c);
    bigsprite(c, 118, 152, charactersprite(0, "left0", true), 3);
    bigsprite(c, 176, 146, charactersprite(1, "left0", false), 3);
    drawtitleword(c, "VOKULO", 36, 7);
    centred(c, "a little adventure in a world of tiles", 84, col("textwhite"));
    centred(c, "press a key", 104, col("highlight"));
    writebmp("KARVELT/GRA/Vokulo.bmp", c);
}

namespace {

// Dark blue stone blocks, the console's backing.
void drawbacking(canvas &c) {
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            int row = y / 10, bx = (x + (row % 2) * 10) % 20, by = y % 10;
            int shade = 3 + int(noise(x / 20 + row * 7, row, 3) % 2);
            if (by == 9 || bx == 19) shade = 1;
            else if (by == 0 || bx == 0) shade = 5;
            pset(c, x, y, col("night", shade));
        }
}

// A three-step bronze bevel around a rectangle (inner corners given).
void bevel(canvas &c, int x1, int y1, int x2, int y2) {
    frame(c, x1 - 1, y1 - 1, x2 - x1 + 3, y2 - y1 + 3, col("brass"));
    frame(c, x1 - 2, y1 - 2, x2 - x1 + 5, y2 - y1 + 5, col("bronze"));
    frame(c, x1 - 3, y1 - 3, x2 - x1 + 7, y2 - y1 + 7, col("darkbronze"));
}

// A small diamond ornament.
void diamond(canvas &c, int cx, int cy, int r, int colour) {
    for (int y = -r; y <= r; y++)
        for (int x = -r; x <= r; x++)
            if (std::abs(x) + std::abs(y) <= r) pset(c, cx + x, cy + y, colour);
}

// The panel right of the map window: the name, a crest and ornaments.
void drawpanel(canvas &c) {
    const int x1 = 234, y1 = 15, x2 = 309, y2 = 149;
    fillrect(c, x1, y1, x2 - x1 + 1, y2 - y1 + 1, col("box", 2));
    bevel(c, x1, y1, x2, y2);
    int mid = (x1 + x2) / 2;
    drawword(c, mid - wordwidth("VOKULO") / 2, 22, "VOKULO", col("highlight"));
    for (int k = 0; k < 5; k++) diamond(c, x1 + 8 + k * 15, 34, 1, col("brass"));
    // crest: a shield with a tree on it
    for (int y = 0; y < 34; y++) {
        int half = y < 22 ? 16 : 16 - (y - 22) * 16 / 12;
        for (int x = -half; x <= half; x++) pset(c, mid + x, 46 + y, col(std::abs(x) == half || y == 0 ? "brass" : x < 0 ? "box6" : "box5"));
    }
    fillrect(c, mid - 1, 62, 3, 10, col("wood", 4));
    drawleafball(c, mid, 58, 7, 12);
    for (int k = 0; k < 3; k++) diamond(c, mid, 92 + k * 10, 2, col(k == 1 ? "highlight" : "bronze"));
    drawword(c, mid - wordwidth("space") / 2, 124, "space", col("menugrey"));
    drawword(c, mid - wordwidth("to act") / 2, 132, "to act", col("menugrey"));
}

// The text box at the bottom: a calm dark blue field for three lines of about fifty characters.
void drawtextbox(canvas &c) {
    const int x1 = 11, y1 = 162, x2 = 316, y2 = 195;
    fillrect(c, x1, y1, x2 - x1 + 1, y2 - y1 + 1, col("box", 1));
    fillrect(c, x1, y1, x2 - x1 + 1, 1, col("box", 3));
    bevel(c, x1, y1, x2, y2);
}

}  // namespace

// Builds the console panel: colour 0 over the map window, a bronze frame, the side panel and the text box.
void makeconsole() {
    canvas c(320, 200);
    drawbacking(c);
    bevel(c, 15, 15, 224, 149);
    drawpanel(c);
    drawtextbox(c);
    fillrect(c, 15, 15, 210, 135, 0);
    writebmp("KARVELT/GRA/console.bmp", c);
}

}  // namespace art
