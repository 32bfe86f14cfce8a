// Fuzz target: the bitmap loader onto the page and into images, and the sheet loaders that cut
// the same file into their sprite tables, then drawing from those tables.
#include "fuzzsupport.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    // The same file as every picture the game loads: the console, every sheet, the tileset "fuzz".
    for (const char *name : {"fuzz", "fuzzc", "fuzzm", "char0", "effect", "weap", "shield", "console"})
        vkfuzz::writedata(vk::basepath + "\\GRA\\" + name + ".bmp", data, size);
    const std::string path = vk::basepath + "\\GRA\\fuzz.bmp";
    vk::loadbitmap(path, vk::SCREEN);
    vk::spriteimage slot;
    vk::loadbitmap(path, slot);
    vk::screenimage screen;
    vk::loadbitmap(path, screen);
    vk::loadbitmap(path, vk::lowerlayer);
    vk::blit(vk::SCREEN, -3, -3, screen);
    vk::transblit(vk::SCREEN, 310, 190, slot);
    vk::tileset = "fuzz";
    vkfuzz::loadsheets();
    for (int n = 0; n < vk::SPRITESLOTS; n += 7) {
        vk::puttile(n, n % 320, n % 200);
        vk::puthit(n, 300, 180);
        vk::putchar(n % 64, 100, 100, n % 4, n % 12);
        vk::putfx(n % 80, 50, 50, n % 4);
        vk::putweap(n, 20, 20);
        vk::putshield(n, 40, 40);
    }
    vk::updatemapimages();
    return 0;
}
