// Benchmarks of the world: frame composition, map loading and the layer copies, each beside memcpy.
// The copies have no targets of their own: what a player feels of them is the frame period and the
// window's share of a core (make bench-window).
#include "benchsupport.h"
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace {

constexpr size_t SCREENBYTES = 64000;   // one 320x200 page

// The operation beside `copies` memcpys of a page, by the minimum of repetitions of each.
template <class F>
void besidememcpy(benchmark::State &state, int copies, size_t bytes, F op) {
    vkb::versus(state, op, vkb::memcpybase(copies, bytes));
}

// A tile of one colour, with a see-through corner so that transparent copies have work.
void filltile(vk::spriteimage &img, int colour) {
    vk::setimageheader(img, 15, 15);
    std::memset(img.bytes.data() + 4, colour, 225);
    img.bytes[4] = 0;
}

// An engine state with a full map rendered, 11 characters on screen and a console picture.
void worldfixture() {
    vk::resetall();
    vk::openscreen();
    for (int n = 0; n < vk::SHEETTILES; ++n) {
        filltile(vk::tilepics[n], 1 + n);
        filltile(vk::hitpics[n], n % 8);
        filltile(vk::maskpics[n], n % 3 ? 0 : 2 + n);
    }
    for (int s = 0; s < vk::SPRITESLOTS; ++s) {   // character sprites are 16 by 16
        vk::setimageheader(vk::charpics[s], 16, 16);
        for (int p = 0; p < 256; ++p) vk::charpics[s].bytes[4 + p] = (p % 16 + p / 16) % 5 ? 1 + s % 250 : 0;
    }
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) vk::mapgrid[x][y] = (x * 7 + y * 3) % vk::SHEETTILES;
    vk::updatemapimages();
    // The console picture: opaque but for the window (15, 15) .. (224, 149) the map shows
    // through, as the demo's console has it.
    vk::setimageheader(vk::consolepic, 320, 200);
    for (int i = 0; i < 64000; ++i) {
        int x = i % 320, y = i / 320;
        vk::consolepic.bytes[4 + i] = x >= 15 && x <= 224 && y >= 15 && y <= 149 ? 0 : 9;
    }
    for (int i = 0; i < vk::CHARSLOTS; ++i) {
        vk::chars[i].x = 300 + 15 * i;
        vk::chars[i].y = 300 + 8 * i;
        vk::chars[i].sprite = i % 6;
        vk::chars[i].dir = i % 4;
        vk::chars[i].frame = i % 4;
    }
}

// A full frame: ground, 11 characters, overlay, console; beside 4 page copies.
void BM_updatescreen(benchmark::State &state) {
    worldfixture();
    besidememcpy(state, 4, SCREENBYTES, [] {
        vk::setcamera(vk::hero);
        vk::updatescreen();
    });
}
BENCHMARK(BM_updatescreen)->UseManualTime();

// A full map read and rendered into its three layers; beside 4 page copies (target < 1 ms).
void BM_loadmap(benchmark::State &state) {
    worldfixture();
    char tmpl[] = "/tmp/vokulobench.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    char old[4096];
    if (!getcwd(old, sizeof old)) old[0] = 0;
    if (chdir(dir.c_str()) != 0) {
        state.SkipWithError("no working directory");
        return;
    }
    mkdir("KARVELT", 0755);
    mkdir("KARVELT/MAPS", 0755);
    vk::savemap("bench");
    besidememcpy(state, 4, SCREENBYTES, [] { vk::loadmap("bench"); });
    std::remove("KARVELT/MAPS/bench.map");
    rmdir("KARVELT/MAPS");
    rmdir("KARVELT");
    if (old[0] && chdir(old) != 0) state.SkipWithError("could not return");
    rmdir(dir.c_str());
}
BENCHMARK(BM_loadmap)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A 320x200 window out of a layer, opaque; beside one page copy.
void BM_blit_layer_window(benchmark::State &state) {
    worldfixture();
    besidememcpy(state, 1, SCREENBYTES, [] { vk::blit(vk::SCREEN, -200, -300, vk::lowerlayer); });
}
BENCHMARK(BM_blit_layer_window)->UseManualTime();

// A layer clipped to the screen, colour 0 see-through; beside one page copy.
void BM_transblit_layer_window(benchmark::State &state) {
    worldfixture();
    besidememcpy(state, 1, SCREENBYTES, [] { vk::transblit(vk::SCREEN, -200, -300, vk::masklayer); });
}
BENCHMARK(BM_transblit_layer_window)->UseManualTime();

// A full-screen picture, colour 0 see-through; beside one page copy.
void BM_transblit_screen_image(benchmark::State &state) {
    worldfixture();
    besidememcpy(state, 1, SCREENBYTES, [] { vk::transblit(vk::SCREEN, 0, 0, vk::consolepic); });
}
BENCHMARK(BM_transblit_screen_image)->UseManualTime();

}  // namespace
