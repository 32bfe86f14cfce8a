// The program's icon for desktop menus: the hero on a rounded tile of grass, in crisp whole
// multiples of its 16x16 pixels, as PNG files with see-through corners.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "art.h"
#include "ground.h"

namespace art {

namespace {

constexpr int ICONPIXELS = 16;   // the icon's own pixels across and down

// The 16x16 picture: grass to the rounded edge, a dark rim, the hero standing in the middle.
canvas iconpicture() {
    canvas c(ICONPIXELS, ICONPIXELS);
    canvas g = tilecanvas();
    drawgrass(g, 2);
    for (int y = 0; y < ICONPIXELS; y++)
        for (int x = 0; x < ICONPIXELS; x++) pset(c, x, y, pget(g, x % 15, y % 15));
    for (int corner = 0; corner < 4; corner++) {
        int x = corner % 2 ? ICONPIXELS - 1 : 0, y = corner / 2 ? ICONPIXELS - 1 : 0, in = corner % 2 ? -1 : 1, down = corner / 2 ? -1 : 1;
        pset(c, x, y, 0);
        pset(c, x + in, y, 0);
        pset(c, x, y + down, 0);
    }
    canvas rim = c;
    for (int y = 0; y < ICONPIXELS; y++)
        for (int x = 0; x < ICONPIXELS; x++) {
            bool edge = pget(c, x, y) > 0 && (pget(c, x - 1, y) <= 0 || pget(c, x + 1, y) <= 0 || pget(c, x, y - 1) <= 0 || pget(c, x, y + 1) <= 0);
            if (edge) pset(rim, x, y, col("outline"));
        }
    canvas hero = charactersprite(0, "down0", false);
    paste(rim, (ICONPIXELS - hero.w + 1) / 2, (ICONPIXELS - hero.h + 1) / 2, hero);
    return rim;
}

// The picture `scale` times over as RGBA, colour 0 see-through, into a PNG file.
void writeicon(const canvas &c, int scale, const std::string &path) {
    int w = c.w * scale, h = c.h * scale;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int v = pget(c, x / scale, y / scale);
            uint8_t *p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(palette[v].r);
            p[1] = uint8_t(palette[v].g);
            p[2] = uint8_t(palette[v].b);
            p[3] = v == 0 ? 0 : 255;
        }
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) fail("cannot write " + path);
}

}  // namespace

void makeicons(const std::string &folder) {
    canvas c = iconpicture();
    for (int scale : {1, 2, 3, 4, 8}) {
        int size = ICONPIXELS * scale;
        writeicon(c, scale, folder + "/vokulo-" + std::to_string(size) + ".png");
    }
}

}  // namespace art
