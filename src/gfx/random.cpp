// The random generator: one for the whole program, seeded at start-up, its state kept by saved games.
#include "platform.h"

namespace vk {

// Start values: resetgfx.
std::deque<double> scripteddraws;
long long randomdrawcount;
static uint64_t randomstate = 1;   // generator state, set by seedrandom; never 0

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
