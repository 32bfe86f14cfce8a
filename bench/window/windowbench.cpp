// Real-window figures: the game's share of a core while it waits in each place, and the period of
// its frames. Runs the engine in a window on the X display of DISPLAY (bench/window/run.sh starts
// Xvfb for it), drives it with keys from a thread of its own and reports what it measured.
//
// usage: vokulo-windowbench GAMEDIR [--renderer auto|gpu|software] [--seconds S] [--only places|walk|editor]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "gfx.h"
#include "platform.h"

namespace {

using steady = std::chrono::steady_clock;

double now() { return std::chrono::duration<double>(steady::now().time_since_epoch()).count(); }

// Processor seconds of the whole process so far, every thread included.
double cpuseconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---------------------------------------------------------------- what the game is doing
// Noted on the game's thread at every wait and page flip, read by the driver.
struct watch {
    std::mutex lock;
    std::string routine;          // currentroutine at the last wait
    bool forinput = false;        // the last wait was one for input alone
    long long waits = 0;          // waits so far
    long long flips = 0;          // page flips so far
    bool recording = false;       // flip times are kept
    std::vector<double> fliptimes;
};
watch seen;

void watchedwait(double deadline) {
    {
        std::lock_guard<std::mutex> g(seen.lock);
        seen.routine = vk::currentroutine;
        seen.forinput = deadline == vk::NODEADLINE;
        ++seen.waits;
    }
    vk::displaybackend.wait(deadline);
}

void watchedchanged() {
    {
        std::lock_guard<std::mutex> g(seen.lock);
        ++seen.flips;
        if (seen.recording) seen.fliptimes.push_back(now());
    }
    vk::displaybackend.changed();
}

vk::backend watched;

// Waits until the game's last wait matches; false after `limit` seconds.
bool until(const std::function<bool(const std::string &, bool)> &match, double limit = 20) {
    double end = now() + limit;
    while (now() < end) {
        {
            std::lock_guard<std::mutex> g(seen.lock);
            if (match(seen.routine, seen.forinput)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void pause(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

constexpr int ENTER = 0x1C;   // ends the title; the game itself does not look at it

// A key pressed and let go, as a window would give it: held state and keystroke.
void tap(int scancode, int keystroke) {
    vk::keyevent(scancode, true);
    if (keystroke >= 0) vk::queuekeystroke(keystroke);
    pause(0.04);
    vk::keyevent(scancode, false);
}

double seconds = 3;   // how long each place is measured

// The process's share of a core over the measuring time, in per cent.
double share() {
    double c0 = cpuseconds(), t0 = now();
    pause(seconds);
    return 100 * (cpuseconds() - c0) / (now() - t0);
}

void report(const char *figure, double value, const char *unit) {
    std::printf("%-34s %8.2f %s\n", figure, value, unit);
    std::fflush(stdout);
}

[[noreturn]] void fail(const char *what) {
    std::string routine;
    {
        std::lock_guard<std::mutex> g(seen.lock);
        routine = seen.routine;
    }
    std::printf("FAILED: %s (the game last waited in %s)\n", what, routine.c_str());
    std::fflush(stdout);
    std::_Exit(1);
}

// The frame periods kept while `hold` runs: minimum, median and 99th percentile, in ms.
void framefigures(const char *name, const std::function<void()> &hold) {
    {
        std::lock_guard<std::mutex> g(seen.lock);
        seen.fliptimes.clear();
        seen.recording = true;
    }
    double c0 = cpuseconds(), t0 = now();
    hold();
    double cpu = 100 * (cpuseconds() - c0) / (now() - t0);
    std::vector<double> times;
    {
        std::lock_guard<std::mutex> g(seen.lock);
        seen.recording = false;
        times = seen.fliptimes;
    }
    std::vector<double> periods;
    for (size_t i = 1; i < times.size(); ++i) periods.push_back((times[i] - times[i - 1]) * 1000);
    if (periods.size() < 20) fail("too few frames were shown");
    std::sort(periods.begin(), periods.end());
    std::string n = name;
    report((n + ": share of a core").c_str(), cpu, "%");
    report((n + ": frame period, shortest").c_str(), periods.front(), "ms");
    report((n + ": frame period, median").c_str(), periods[periods.size() / 2], "ms");
    report((n + ": frame period, 99th percentile").c_str(), periods[periods.size() * 99 / 100], "ms");
}

// ---------------------------------------------------------------- the runs
// Title, standing, a message, a choice and a battle menu.
void placesrun() {
    if (!until([](const std::string &r, bool) { return r == "init"; })) fail("the title did not come");
    pause(0.5);
    report("title: share of a core", share(), "%");
    tap(ENTER, 13);
    if (!until([](const std::string &r, bool) { return r == "delayit"; })) fail("the game did not start");
    pause(1);
    framefigures("standing", [] { pause(seconds); });
    tap(vk::KEY_SPACE, ' ');   // Marta stands in front of the hero
    if (!until([](const std::string &r, bool in) { return in && r == "waitforspace"; })) fail("no message came");
    pause(0.5);
    report("text box: share of a core", share(), "%");
    tap(vk::KEY_SPACE, ' ');
    if (!until([](const std::string &r, bool in) { return in && r != "waitforspace"; })) fail("no choice came");
    pause(0.5);
    report("choice: share of a core", share(), "%");
    tap(vk::KEY_SPACE, ' ');
    pause(0.5);   // the battle opens with its animation; then its menu waits for a key
    if (!until([](const std::string &, bool in) { return in; })) fail("no battle menu came");
    pause(0.5);
    report("battle menu: share of a core", share(), "%");
}

// Walking to and fro across the village square.
void walkrun() {
    if (!until([](const std::string &r, bool) { return r == "init"; })) fail("the title did not come");
    tap(ENTER, 13);
    if (!until([](const std::string &r, bool) { return r == "delayit"; })) fail("the game did not start");
    pause(1);
    framefigures("walking", [] {
        double end = now() + seconds;
        for (bool left = true; now() < end; left = !left) {
            int key = left ? vk::KEY_LEFT : vk::KEY_RIGHT;
            // Held, and told so again and again: a focus change of the window lets go of keys.
            for (double turn = now() + 0.6; now() < turn;) {
                vk::keyevent(key, true);
                pause(0.02);
            }
            vk::keyevent(key, false);
        }
    });
}

// The map editor left alone.
void editorrun() {
    if (!until([](const std::string &r, bool) { return r == "init"; })) fail("the title did not come");
    tap(ENTER, 13);
    if (!until([](const std::string &r, bool in) { return in && r != "init"; })) fail("the editor did not open");
    pause(0.5);
    report("editor: share of a core", share(), "%");
}

// ---------------------------------------------------------------- the game folder
// The demo's data with a first map script of its own: the hero in the village square facing
// Marta, whose talk is a message, a choice and a battle; Tobin roams in his pen as in the demo.
const char *PLACESSCRIPT =
    "TAG,BEGIN\r\nSTART\r\nCHANGEMAP,map1,24,20,0\r\nENDTAG\r\n"
    "TAG,AUTO\r\nLOADCHAR,2,11,30,1,2\r\nROAMCHAR,2\r\nLOADCHAR,1,24,19,1,1\r\nENDTAG\r\n"
    "TAG,ACTION\r\nSAY,\"A MESSAGE WAITS FOR SPACE.\",\"\",\"\"\r\nCHOICE,\"ONE\",\"TWO\",\"THREE\"\r\n"
    "FIGHT,0,1\r\nENDTAG\r\nENDSCRIPT\r\n";

std::string makefolder(const std::string &game) {
    char tmpl[] = "/tmp/vokulo-windowbench.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    auto link = [&](const std::string &from, const std::string &to) {
        if (symlink(from.c_str(), (dir + "/" + to).c_str()) != 0) fail("cannot link the demo's files");
    };
    link(game + "/FONT.DAT", "FONT.DAT");
    mkdir((dir + "/KARVELT").c_str(), 0755);
    mkdir((dir + "/KARVELT/SCRIPTS").c_str(), 0755);
    link(game + "/KARVELT/GRA", "KARVELT/GRA");
    link(game + "/KARVELT/MAPS", "KARVELT/MAPS");
    for (const char *f : {"chars.scr", "weap.scr", "shield.scr", "map2.scr"})
        link(game + "/KARVELT/SCRIPTS/" + f, std::string("KARVELT/SCRIPTS/") + f);
    std::ofstream(dir + "/KARVELT/SCRIPTS/map1.scr", std::ios::binary) << PLACESSCRIPT;
    return dir;
}

int game() {
    vk::startupsequence();
    return 0;
}

// One run in this process: the window, the game on its thread, the driver on another.
[[noreturn]] void run(const std::string &which, const std::string &folder, const std::string &renderer) {
    if (chdir(folder.c_str()) != 0) fail("cannot enter the game folder");
    vk::options = vk::runoptions{};
    vk::options.window = true;
    vk::options.renderer = renderer;
    vk::options.seeded = true;
    vk::options.seed = 1;
    if (which == "editor") {
        vk::options.editor = true;
        vk::options.editormap = "map1";
    }
    watched = vk::displaybackend;
    watched.wait = watchedwait;
    watched.changed = watchedchanged;
    vk::platform = &watched;
    std::thread([which] {
        if (which == "places") placesrun();
        if (which == "walk") walkrun();
        if (which == "editor") editorrun();
        std::fflush(stdout);
        std::_Exit(0);
    }).detach();
    watched.run(game);
    std::_Exit(1);
}

// Runs one kind of run in a child process of its own (each opens its own window); the console's
// key wait is answered on its standard input.
bool child(const char *self, const std::string &which, const std::string &folder, const std::string &renderer) {
    int in[2];
    if (pipe(in) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        close(in[1]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        execl(self, self, "--run", which.c_str(), folder.c_str(), renderer.c_str(), std::to_string(seconds).c_str(),
              static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    close(in[0]);
    if (write(in[1], " ", 1) != 1) return false;
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 6 && std::string(argv[1]) == "--run") {
        seconds = std::atof(argv[5]);
        run(argv[2], argv[3], argv[4]);
    }
    const char *usage =
        "usage: vokulo-windowbench GAMEDIR [--renderer auto|gpu|software] [--seconds S] [--only places|walk|editor]\n";
    if (argc < 2 || argc % 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Options in pairs; a value the benchmark cannot use is refused, not measured as something else.
    std::string game = argv[1], renderer = "auto", only;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        bool good = true;
        if (option == "--renderer") {
            renderer = value;
            good = value == "auto" || value == "gpu" || value == "software";
        } else if (option == "--seconds") {
            char *end = nullptr;
            seconds = std::strtod(value.c_str(), &end);
            good = !value.empty() && !*end && seconds > 0;
        } else if (option == "--only") {
            only = value;
            good = value == "places" || value == "walk" || value == "editor";
        } else {
            good = false;
        }
        if (!good) {
            std::fprintf(stderr, "vokulo-windowbench: bad option %s %s\n", option.c_str(), value.c_str());
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "vokulo-windowbench: no DISPLAY (run it through bench/window/run.sh)\n");
        return 2;
    }
    std::string folder = makefolder(game);
    std::printf("window figures, renderer %s, %.1f s each (share of a core: the whole game process)\n", renderer.c_str(), seconds);
    std::fflush(stdout);
    bool ok = true;
    for (const char *which : {"places", "walk", "editor"})
        if (only.empty() || only == which) ok = child(argv[0], which, folder, renderer) && ok;
    std::system(("rm -rf '" + folder + "'").c_str());
    return ok ? 0 : 1;
}
