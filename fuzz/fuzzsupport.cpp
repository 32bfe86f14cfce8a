// The fuzz targets' shared set-up: scratch game folder, engine reset, key schedule, budget.
#include "fuzzsupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "autoplay.h"
#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "platform.h"
#include "world.h"

namespace vkfuzz {

namespace fs = std::filesystem;

static std::string scratch;   // the scratch folder of this process
static std::string home;      // the working directory the fuzzer runs in

static void removescratch() {
    std::error_code ignored;
    if (!scratch.empty()) fs::remove_all(scratch, ignored);
}

// A scratch folder holding a copy of the demo game, once per process.
static void setupgame() {
    if (!scratch.empty()) return;
    const char *tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vokulofuzz.XXXXXX";
    if (!mkdtemp(tmpl.data())) require(false, "cannot make a scratch folder");
    scratch = tmpl;
    home = fs::current_path().string();
    std::atexit(removescratch);
    fs::copy(VOKULO_GAME_DIR, scratch, fs::copy_options::recursive);
}

// Every subsystem at its start values, headless, endprogram throwing instead of ending the process.
static void freshengine() {
    vk::resetall();
    vk::resetheadless();
    vk::autoplay.clear();
    vk::autoplayends = true;
    vk::options = vk::runoptions{};
    vk::options.headless = true;
    vk::options.startdir = scratch;
    vk::platform = &vk::headlessbackend;
    vk::endprogramhook = [](int status) { throw programend{status}; };
    vk::seedrandom(1);
    vk::openscreen();
}

inputrun::inputrun() {
    setupgame();
    if (chdir(scratch.c_str()) != 0) require(false, "cannot enter the scratch folder");
    freshengine();
}

inputrun::~inputrun() {
    vk::endprogramhook = nullptr;
    if (chdir(home.c_str()) != 0) require(false, "cannot go back to the working directory");
}

void loadsheets() {
    vk::loadpictures();
    vk::clearpage();
}

// One autoplay command, as a line of an autoplay file would give it.
static void schedule(long long ms, const std::string &verb, const std::string &key = "") {
    vk::autoplaycommand c;
    c.ms = ms;
    c.verb = verb;
    c.arg = key;
    if (!key.empty()) vk::autoplaykey(key, c.scancode, c.keystroke);
    vk::autoplay.push_back(c);
}

void playkeys(long long budgetms) {
    static const char *const walk[] = {"right", "down", "left", "up", "down", "down"};
    int step = 0;
    for (long long t = 10; t + 200 < budgetms; t += 100) {
        schedule(t, "press", "space");
        schedule(t + 40, "release", "space");
        if (t % 300 == 110) {
            const char *key = walk[step++ % 6];
            schedule(t + 50, "press", key);
            schedule(t + 90, "release", key);
        }
    }
    schedule(budgetms, "quit");   // the end of the budget ends the run
}

std::string writedata(const std::string &path, const uint8_t *data, size_t size) {
    std::string host = vk::hostpath(path);
    fs::path folder = fs::path(host).parent_path();
    if (!folder.empty()) fs::create_directories(folder);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    return host;
}

std::vector<std::string> splitinput(const uint8_t *data, size_t size, const std::string &mark, size_t parts) {
    std::string all(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() + 1 < parts) {
        size_t next = all.find(mark, at);
        if (next == std::string::npos) break;
        out.push_back(all.substr(at, next - at));
        at = next + mark.size();
    }
    out.push_back(all.substr(at));
    out.resize(parts);
    return out;
}

void require(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

}  // namespace vkfuzz
