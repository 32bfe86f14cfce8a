// Presentation cost: expanding a page through the palette to 32-bit pixels, beside memcpy of the output.
#include <benchmark/benchmark.h>

#include <chrono>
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

// Seconds per memcpy of the 32-bit frame's byte count, over `count` copies.
double memcpyseconds(long long count) {
    std::vector<uint8_t> src(OUTPUTBYTES, 1), dst(OUTPUTBYTES);
    auto t0 = std::chrono::steady_clock::now();
    for (long long i = 0; i < count; ++i) {
        benchmark::DoNotOptimize(src.data());
        std::memcpy(dst.data(), src.data(), OUTPUTBYTES);
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    return d.count() / static_cast<double>(count);
}

// Times expansion of the fixture's page, changing the palette before each frame when asked;
// counter x_memcpy is its time over memcpy's of the same output.
void expandframes(benchmark::State &state, bool newpalette) {
    presentfixture f;
    vk::expandpage(f.page.data(), f.palette.data(), f.out.data(), vk::SCREENW, f.format);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (newpalette) ++f.palette[0];
        vk::expandpage(f.page.data(), f.palette.data(), f.out.data(), vk::SCREENW, f.format);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    double each = d.count() / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = each / memcpyseconds(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(OUTPUTBYTES));
}

// Expansion with an unchanged palette (the usual frame).
void BM_expandpage(benchmark::State &state) { expandframes(state, false); }
BENCHMARK(BM_expandpage);

// Expansion when the palette changes every frame: the colour table is rebuilt each time.
void BM_expandpage_newpalette(benchmark::State &state) { expandframes(state, true); }
BENCHMARK(BM_expandpage_newpalette);

// The reference: memcpy of the 32-bit frame's byte count.
void BM_expandpage_memcpy(benchmark::State &state) {
    std::vector<uint8_t> src(OUTPUTBYTES, 1), dst(OUTPUTBYTES);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        std::memcpy(dst.data(), src.data(), OUTPUTBYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(OUTPUTBYTES));
}
BENCHMARK(BM_expandpage_memcpy);

}  // namespace
