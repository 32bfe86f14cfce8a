// The waits of the game, where time passes, their input wake signal, and the count of work that
// does not wait (the headless run's stall check).
#include <chrono>
#include <cmath>
#include <condition_variable>

#include "platform.h"
#include "sound.h"

namespace vk {

// Start values: resetgfx.
long long waitpolls;
std::string busynote;

constexpr int WAITKEYCHECKMS = 50;   // waitkey looks at the queue this often

// The wake signal: given by input, taken by the wait it ends (resetgfx takes a stale one).
struct wakesignal {
    std::mutex lock;
    std::condition_variable given;
    bool pending = false;              // given and not yet taken
};
static wakesignal inputwake;

// ---------------------------------------------------------------- the wake signal
void wakeinput() {
    {
        std::lock_guard<std::mutex> g(inputwake.lock);
        inputwake.pending = true;
    }
    inputwake.given.notify_all();
}

bool takewake() {
    std::lock_guard<std::mutex> g(inputwake.lock);
    bool was = inputwake.pending;
    inputwake.pending = false;
    return was;
}

void sleepforwake(double until) {
    using steady = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lk(inputwake.lock);
    auto woken = [] { return inputwake.pending; };
    if (until == NODEADLINE) {
        inputwake.given.wait(lk, woken);
    } else {
        auto at = steady::time_point(std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(until)));
        inputwake.given.wait_until(lk, at, woken);
    }
    inputwake.pending = false;
}

// ---------------------------------------------------------------- waits
// Every wait of the game goes through here: time passes only in them.
static void waitfor(double deadline) {
    ++waitpolls;
    platform->wait(deadline);
    soundkeys();
}

static void emptyring() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    layer.head = layer.tail = 0;
}

void waitkey() {
    emptyring();
    if (!screenisopen() && platform->console->waitkey) {
        platform->console->waitkey();
        return;
    }
    while (keystrokecount() == 0) {
        // The next look falls on a whole millisecond, so that a millisecond clock meets it exactly.
        double next = (std::floor(platform->clock() * 1000.0 + 0.5) + WAITKEYCHECKMS) / 1000.0;
        while (platform->clock() < next) waitfor(next);
    }
}

void waituntil(double deadline) { waitfor(deadline); }

void waitinput() { waitfor(NODEADLINE); }

void waitkeystroke() { waitfor(keystrokecount() > 0 ? 0.0 : NODEADLINE); }

void yieldpoll() { waitfor(platform->clock() + 0.001); }

// ---------------------------------------------------------------- work that does not wait
void countbusy(int n) {
    for (int i = 0; i < n; ++i) platform->polled();
}

}  // namespace vk
