// Screenshots: the visible page through the palette, as an indexed-colour PNG.
#include <cstdio>
#include <png.h>
#include <vector>

#include "platform.h"

namespace vk {

bool writescreenshot(const char *path) {
    std::vector<uint8_t> pixels(PAGEBYTES);
    uint8_t pal[PALETTESIZE * 3];
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        std::copy(layer.pages[layer.visible].begin(), layer.pages[layer.visible].end(), pixels.begin());
        std::copy(layer.palette.begin(), layer.palette.end(), pal);
    }
    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREENW, SCREENH, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[PALETTESIZE];
    for (int i = 0; i < PALETTESIZE; ++i) colours[i] = {pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]};
    png_set_PLTE(png, info, colours, PALETTESIZE);
    png_write_info(png, info);
    for (int y = 0; y < SCREENH; ++y) png_write_row(png, pixels.data() + y * SCREENW);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace vk
