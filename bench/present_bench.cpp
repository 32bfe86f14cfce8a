// Presentation cost: expanding a page through the palette to 32-bit pixels, beside memcpy of the output.
#include "benchsupport.h"

#include <cstring>
#include <vector>

#include "platform.h"

namespace {

constexpr size_t OUTPUTBYTES = static_cast<size_t>(vk::PAGEBYTES) * 4;   // the 32-bit frame

// A page of varied indices and a palette of distinct colours.
struct presentfixture {
    std::vector<uint8_t> page = std::vector<uint8_t>(vk::PAGEBYTES);
    std::vector<uint8_t> palette = std::vector<uint8_t>(vk::PALETTESIZE * 3);
    std::vector<uint32_t> out = std::vector<uint32_t>(vk::PAGEBYTES);
    vk::expandformat format;
    presentfixture() {
        for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i * 37 + i / 320) & 0xFF);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 11);
    }
};

// Times expansion of the fixture's page beside memcpy of the same output (minimums of each),
// changing the palette before each frame when asked.
void expandframes(benchmark::State &state, bool newpalette) {
    presentfixture f;
    vk::expandpage(f.page.data(), f.palette.data(), f.out.data(), vk::SCREENW, f.format);
    vkb::versus(
        state,
        [&] {
            if (newpalette) ++f.palette[0];
            vk::expandpage(f.page.data(), f.palette.data(), f.out.data(), vk::SCREENW, f.format);
            benchmark::DoNotOptimize(f.out.data());
        },
        vkb::memcpybase(1, OUTPUTBYTES));
}

// Expansion with an unchanged palette (the usual frame). No target of its own: its cost shows in
// the window's share of a core.
void BM_expandpage(benchmark::State &state) { expandframes(state, false); }
BENCHMARK(BM_expandpage)->UseManualTime();

// Expansion when the palette changes every frame: the colour table is rebuilt each time.
void BM_expandpage_newpalette(benchmark::State &state) { expandframes(state, true); }
BENCHMARK(BM_expandpage_newpalette)->UseManualTime();

}  // namespace
