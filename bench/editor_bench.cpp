// Map editor cost: a redraw beside memcpy of a page, and the share of a core an idle editor takes.
#include "benchsupport.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "editor.h"
#include "frame.h"
#include "gfx.h"
#include "platform.h"
#include "world.h"

namespace {

constexpr int IDLEMS = 300;   // how long the editor stands still in one idle measurement

// The headless backend on the real clock with waits that really sleep, as the windowed
// backend's do: until the deadline or the wake signal of input.
double steadyseconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void sleepingwait(double deadline) { vk::sleepforwake(deadline); }

vk::backend sleepingbackend() {
    vk::backend b = vk::headlessbackend;
    b.wait = sleepingwait;
    b.clock = steadyseconds;
    return b;
}
const vk::backend SLEEPING = sleepingbackend();

double threadcpuseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A fresh engine with the screen open and a cleared "land" map (no tile sheets: empty slots).
void editorsetup() {
    vk::resetall();
    vk::openscreen();
    vk::cleanmap();
}

// One full editor redraw with the collision pictures on, beside memcpy of a page.
void BM_editorredraw(benchmark::State &state) {
    editorsetup();
    vk::showhit = 1;
    vkb::versus(state, [] { vk::updatescreentemp(); }, vkb::memcpybase(1, vk::SCREENW * vk::SCREENH));
}
BENCHMARK(BM_editorredraw)->UseManualTime();

// The editor loop left alone for a while, then ended by Esc; counter core_share is the editor
// thread's processor time over the time that passed (start-up and first redraw included).
void BM_editoridle(benchmark::State &state) {
    const vk::backend *old = vk::platform;
    vk::platform = &SLEEPING;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        editorsetup();
        std::thread esc([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(IDLEMS));
            vk::queuekeystroke(27);
        });
        double c0 = threadcpuseconds();
        auto t0 = std::chrono::steady_clock::now();
        vk::mapedit();
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        cpu += threadcpuseconds() - c0;
        wall += d.count();
        esc.join();
    }
    vk::platform = old;
    state.counters["core_share"] = cpu / wall;
}
BENCHMARK(BM_editoridle)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
