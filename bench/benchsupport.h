// What the benchmarks share: an operation timed beside its baseline in the same run, each by the
// minimum of many repetitions, and the ratio of the two minimums.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

namespace vkb {

using benchclock = std::chrono::steady_clock;

// Seconds one call of f takes.
template <class F>
double timed(F &&f) {
    auto t0 = benchclock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(benchclock::now() - t0).count();
}

// Times the operation and then its baseline once per iteration and keeps the fastest time of
// each: a busy neighbour on a shared machine slows some repetitions, never the quickest one, so
// the minimums, and their ratio, hold from run to run. Counters: op_us and base_us (the
// minimums, in microseconds) and ratio (op over base). The iteration time is the operation's.
template <class Op, class Base>
void versus(benchmark::State &state, Op &&op, Base &&base) {
    double bestop = std::numeric_limits<double>::infinity(), bestbase = bestop;
    for (auto _ : state) {
        double t = timed(op);
        state.SetIterationTime(t);
        bestop = std::min(bestop, t);
        bestbase = std::min(bestbase, timed(base));
    }
    state.counters["op_us"] = bestop * 1e6;
    state.counters["base_us"] = bestbase * 1e6;
    state.counters["ratio"] = bestop / bestbase;
}

// The baseline of the drawing benchmarks: `copies` memcpys of `bytes` bytes between buffers of
// its own, apart from the engine's.
struct memcpybase {
    int copies;
    size_t bytes;
    std::vector<uint8_t> src, dst;
    memcpybase(int c, size_t b) : copies(c), bytes(b), src(b, 7), dst(b) {}
    void operator()() {
        for (int i = 0; i < copies; ++i) {
            benchmark::DoNotOptimize(src.data());
            std::memcpy(dst.data(), src.data(), bytes);
            benchmark::ClobberMemory();
        }
    }
};

}  // namespace vkb
