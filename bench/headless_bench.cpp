// The headless machine's speed: the demo's walkthrough played to its end without its dumps and
// shots, counted in virtual milliseconds per second of real time (target over 3 million).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "../src/gfx/autoplay.h"
#include "benchsupport.h"
#include "frame.h"
#include "gfx.h"
#include "platform.h"

namespace {

// The end of the run, thrown past the game's own handling of failures.
struct runover {};

// The walkthrough's commands without "dump" and "shot".
std::vector<vk::autoplaycommand> walkthrough() {
    std::vector<vk::autoplaycommand> commands;
    std::string error;
    if (!vk::readautoplay(std::string(VOKULO_SOURCE_DIR) + "/tests/demo/walkthrough.play", commands, error)) return {};
    commands.erase(std::remove_if(commands.begin(), commands.end(),
                                  [](const vk::autoplaycommand &c) { return c.verb == "dump" || c.verb == "shot"; }),
                   commands.end());
    return commands;
}

// One whole run of the program on the headless machine, start-up and loading included.
long long playonce(const std::vector<vk::autoplaycommand> &commands) {
    vk::resetall();
    vk::resetheadless();
    vk::autoplay = commands;
    vk::autoplayends = true;
    vk::options = vk::runoptions{};
    vk::options.headless = true;
    vk::options.seeded = true;
    vk::options.seed = 1;
    try {
        vk::startupsequence();
    } catch (const runover &) {
    }
    return vk::virtualms();
}

void BM_headless_walkthrough(benchmark::State &state) {
    std::vector<vk::autoplaycommand> commands = walkthrough();
    char old[4096];
    if (commands.empty() || !getcwd(old, sizeof old) || chdir(VOKULO_GAME_DIR) != 0) {
        state.SkipWithError("no walkthrough or no game data");
        return;
    }
    const vk::backend *before = vk::platform;
    vk::platform = &vk::headlessbackend;
    vk::endprogramhook = [](int) { throw runover{}; };
    // The console's banner and prompt go nowhere while the runs go on.
    std::fflush(stdout);
    int console = dup(STDOUT_FILENO), nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    double best = 1e9;
    long long ms = 0;
    for (auto _ : state) {
        double t = vkb::timed([&] { ms = playonce(commands); });
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    close(nowhere);
    vk::endprogramhook = nullptr;
    vk::platform = before;
    if (chdir(old) != 0) state.SkipWithError("could not return");
    state.counters["run_ms"] = best * 1e3;
    state.counters["virtual_ms"] = static_cast<double>(ms);
    state.counters["virtual_ms_per_s"] = static_cast<double>(ms) / best;
}
BENCHMARK(BM_headless_walkthrough)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
