// Keyboard state, the keystroke ring, the waits and their wake signal, the clock, the random generator.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>

#include "platform.h"
#include "sound.h"

namespace vk {

// Start values: resetgfx.
std::deque<double> scripteddraws;
long long randomdrawcount;
long long waitpolls;
std::string busynote;
static uint64_t randomstate = 1;   // generator state, set by seedrandom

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

bool sleepforwake(double until) {
    using steady = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lk(inputwake.lock);
    auto woken = [] { return inputwake.pending; };
    if (until == NODEADLINE) {
        inputwake.given.wait(lk, woken);
    } else {
        auto at = steady::time_point(std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(until)));
        inputwake.given.wait_until(lk, at, woken);
    }
    bool was = inputwake.pending;
    inputwake.pending = false;
    return was;
}

// ---------------------------------------------------------------- held keys
void keyevent(int scancode, bool down) {
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        if (scancode < 0 || scancode >= NUMSCANCODES) return;
        if (down && layer.keys[scancode] == 0) ++layer.presses[scancode];
        layer.keys[scancode] = down ? -1 : 0;
    }
    wakeinput();
}

void setkeystate(int scancode, bool down) { keyevent(scancode, down); }

long long keypresses(int scancode) {
    if (scancode < 0 || scancode >= NUMSCANCODES) return 0;
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.presses[scancode];
}

int keydown(int scancode) {
    platform->polled();
    if (scancode < 0 || scancode >= NUMSCANCODES) return 0;
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.keys[scancode];
}

// ---------------------------------------------------------------- keystroke ring
void queuekeystroke(int code) {
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        layer.ring[layer.tail] = code;
        layer.ringorder[layer.tail] = ++layer.inputorder;
        layer.tail = (layer.tail + 1) % KEYRINGSIZE;
        if (layer.tail == layer.head) layer.head = (layer.head + 1) % KEYRINGSIZE;   // oldest is lost
    }
    wakeinput();
}

long long keystrokeorder() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.head == layer.tail ? NOINPUTORDER : layer.ringorder[layer.head];
}

int keystrokecount() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return (layer.tail - layer.head + KEYRINGSIZE) % KEYRINGSIZE;
}

std::string pendingkey() {
    platform->polled();
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (layer.head == layer.tail) return "";
    int code = layer.ring[layer.head];
    layer.head = (layer.head + 1) % KEYRINGSIZE;
    if (code < 256) return std::string(1, static_cast<char>(code));
    std::string s(1, static_cast<char>(255));
    s += static_cast<char>(code - 256);
    return s;
}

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
    bool console;
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        console = !layer.screenopen;
    }
    if (console && platform->console->waitkey) {
        platform->console->waitkey();
        return;
    }
    while (keystrokecount() == 0) {
        // The next look falls on a whole millisecond, so that a millisecond clock meets it exactly.
        double next = (std::floor(platform->clock() * 1000.0 + 0.5) + WAITKEYCHECKMS) / 1000.0;
        while (platform->clock() < next) waitfor(next);
    }
}

// ---------------------------------------------------------------- clock and chance
double seconds() {
    platform->polled();
    return platform->clock();
}

// ---------------------------------------------------------------- waits
void waituntil(double deadline) { waitfor(deadline); }

void waitinput() { waitfor(NODEADLINE); }

void waitkeystroke() { waitfor(keystrokecount() > 0 ? 0.0 : NODEADLINE); }

void yieldpoll() { waitfor(platform->clock() + 0.001); }

void countbusy(int n) {
    for (int i = 0; i < n; ++i) platform->polled();
}

void seedrandom(double seed) {
    // Whole part of the seed, spread over the state by one splitmix64 step.
    uint64_t z = static_cast<uint64_t>(static_cast<int64_t>(seed)) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    randomstate = (z ^ (z >> 31)) | 1;
}

uint64_t randomgenerator() { return randomstate; }

void setrandomgenerator(uint64_t state) { randomstate = state != 0 ? state : 1; }   // 0 would stick at 0

double randomfraction() {
    ++randomdrawcount;
    if (!scripteddraws.empty()) {
        double r = scripteddraws.front();
        scripteddraws.pop_front();
        return r;
    }
    // xorshift64*, top 15 bits.
    randomstate ^= randomstate >> 12;
    randomstate ^= randomstate << 25;
    randomstate ^= randomstate >> 27;
    uint64_t v = randomstate * 0x2545F4914F6CDD1DULL;
    return static_cast<double>(v >> 49) / 32768.0;
}

}  // namespace vk
