// Real-window figures: the program's start-up to its first picture, its memory and threads then,
// the game's share of a core while it waits in each place, and the period of its frames. Runs in a
// window on the X display of DISPLAY (bench/window/run.sh starts Xvfb for it, its screen kept in a
// file); the start-up is the program's own, watched on that screen; the rest is the engine driven
// with keys from a thread of its own. The places and one of the two walks play the village's
// music through SDL's audio driver of the environment (run.sh: the driver for files, writing to
// /dev/null, paced as a sound card); the walk is measured again without it, no sound device open.
//
// usage: vokulo-windowbench GAMEDIR [--renderer auto|gpu|software] [--seconds S]
//                           [--only startup|places|walk|editor] [--program VOKULO --screen XWDFILE]
#include <dirent.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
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
    std::printf("%-50s %8.2f %s\n", figure, value, unit);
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

// Whether the music is being mixed: its place moves on.
bool musicplays() {
    double at = vk::displayaudio.musicplace();
    pause(0.3);
    return vk::displayaudio.musicplace() > at;
}

// Walking to and fro across the village square, with the village's music or without sound.
void walkrun(bool music) {
    if (!until([](const std::string &r, bool) { return r == "init"; })) fail("the title did not come");
    tap(ENTER, 13);
    if (!until([](const std::string &r, bool) { return r == "delayit"; })) fail("the game did not start");
    pause(1);
    if (music && !musicplays()) {
        // No figure with music that was not heard: SDL_AUDIODRIVER may name no device on purpose.
        std::printf("%-50s %s\n", "walking with music:", "not measured, the music does not play (no sound device)");
        return;
    }
    framefigures(music ? "walking with music" : "walking", [] {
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

// ---------------------------------------------------------------- start-up, as a player sees it
constexpr int STARTS = 5;                // starts of the program measured
constexpr int STARTSCALE = 3;            // the window's scale (the program's default, said outright)
constexpr double STARTLIMIT = 20;        // seconds a start may take before it counts as failed
constexpr double SETTLE = 1;             // seconds after the first picture before memory and threads are read

// The X screen as Xvfb keeps it in a file (XWD, ZPixmap, 32 bits a pixel), mapped: what is on the
// screen now, whenever it is read.
struct xscreen {
    const uint8_t *bytes = nullptr;
    size_t size = 0;
    int width = 0, height = 0;
    size_t pixels = 0, rowbytes = 0;     // where the pixels start; bytes a row
    uint32_t rmask = 0, gmask = 0, bmask = 0;
    bool lsbfirst = true;
    uint32_t at(int x, int y) const {
        const uint8_t *p = bytes + pixels + static_cast<size_t>(y) * rowbytes + static_cast<size_t>(x) * 4;
        return lsbfirst ? p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24
                        : p[3] | p[2] << 8 | p[1] << 16 | static_cast<uint32_t>(p[0]) << 24;
    }
};

uint32_t be32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Maps the screen file; false when it is not a 32-bit ZPixmap screen.
bool mapscreen(const std::string &path, xscreen &s) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    fstat(fd, &st);
    s.size = static_cast<size_t>(st.st_size);
    void *m = s.size >= 100 ? mmap(nullptr, s.size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (m == MAP_FAILED) return false;
    s.bytes = static_cast<const uint8_t *>(m);
    const uint8_t *h = s.bytes;
    s.width = static_cast<int>(be32(h + 16));
    s.height = static_cast<int>(be32(h + 20));
    s.lsbfirst = be32(h + 28) == 0;
    s.rowbytes = be32(h + 48);
    s.rmask = be32(h + 56);
    s.gmask = be32(h + 60);
    s.bmask = be32(h + 64);
    s.pixels = be32(h) + static_cast<size_t>(be32(h + 76)) * 12;
    return be32(h + 8) == 2 && be32(h + 44) == 32 && s.pixels + s.rowbytes * s.height <= s.size;
}

// The title picture as the window shows it: its pixels in the screen's format, and where it goes.
struct expected {
    std::vector<uint32_t> pixels;        // 320x200
    int x = 0, y = 0;                    // its top left on the screen (the window is centred)
    uint32_t mask = 0;                   // the bits of a screen pixel that hold colour
};

bool expecttitle(const std::string &game, const xscreen &s, expected &e) {
    static vk::screenimage title;
    vk::loadbitmap(game + "/KARVELT/GRA/Vokulo.bmp", title);
    if (vk::imagewidth(title) != vk::SCREENW || vk::imageheight(title) != vk::SCREENH) return false;
    std::array<uint8_t, vk::PALETTESIZE * 3> palette;
    vk::copypalette(palette.data());
    vk::expandformat f;
    f.rmask = s.rmask;
    f.gmask = s.gmask;
    f.bmask = s.bmask;
    f.amask = 0;
    e.pixels.resize(vk::PAGEBYTES);
    vk::expandpage(title.bytes.data() + 4, palette.data(), e.pixels.data(), vk::SCREENW, f);
    e.mask = s.rmask | s.gmask | s.bmask;
    e.x = (s.width - vk::SCREENW * STARTSCALE) / 2;
    e.y = (s.height - vk::SCREENH * STARTSCALE) / 2;
    return e.x >= 0 && e.y >= 0;
}

// Whether the screen shows the whole title picture, scaled, where the window puts it.
bool showstitle(const xscreen &s, const expected &e) {
    for (int y = 0; y < vk::SCREENH * STARTSCALE; ++y)
        for (int x = 0; x < vk::SCREENW * STARTSCALE; ++x)
            if (((s.at(e.x + x, e.y + y) ^ e.pixels[(y / STARTSCALE) * vk::SCREENW + x / STARTSCALE]) & e.mask) != 0)
                return false;
    return true;
}

// A process's resident memory in KiB and its threads by name, from /proc.
struct processlook {
    long residentkb = 0;
    std::map<std::string, int> threads;
};

processlook lookat(pid_t pid) {
    processlook p;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) p.residentkb = std::atol(line.c_str() + 6);
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *d = opendir(tasks.c_str())) {
        while (dirent *t = readdir(d)) {
            if (t->d_name[0] == '.') continue;
            std::string name;
            std::getline(std::ifstream(tasks + "/" + t->d_name + "/comm"), name);
            // Numbered threads of one pool count under one name.
            while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '-' || name.back() == ':'))
                name.pop_back();
            ++p.threads[name];
        }
        closedir(d);
    }
    return p;
}

// One start of the program in a window: the seconds until the title picture is on the screen,
// and the process as it is SETTLE seconds later; false when the picture did not come.
bool startonce(const std::string &program, const std::string &game, const std::string &renderer, const xscreen &s,
               const expected &e, double &took, processlook &after) {
    int in[2];
    if (pipe(in) != 0) return false;
    double t0 = now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        close(in[1]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        std::string scale = std::to_string(STARTSCALE);
        execl(program.c_str(), program.c_str(), "--window", "--scale", scale.c_str(), "--renderer", renderer.c_str(),
              "--root", game.c_str(), static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    close(in[0]);
    bool written = write(in[1], " ", 1) == 1;   // answers the console's key wait
    close(in[1]);
    bool shown = false;
    while (written && pid > 0 && !(shown = showstitle(s, e)) && now() - t0 < STARTLIMIT)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    took = now() - t0;
    if (shown) {
        pause(SETTLE);
        after = lookat(pid);
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) pause(0.01);
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    return shown;
}

// Start-up to the first picture (the title) over STARTS starts, and memory and threads after it.
bool startuprun(const std::string &program, const std::string &game, const std::string &renderer,
                const std::string &screenfile) {
    xscreen s;
    expected e;
    if (!mapscreen(screenfile, s)) {
        std::printf("FAILED: the screen file %s is not a 32-bit X screen\n", screenfile.c_str());
        return false;
    }
    if (!expecttitle(game, s, e)) {
        std::printf("FAILED: no 320x200 title picture in %s, or a screen too small for it\n", game.c_str());
        return false;
    }
    std::vector<double> times;
    processlook last;
    for (int i = 0; i < STARTS; ++i) {
        double took = 0;
        if (!startonce(program, game, renderer, s, e, took, last)) {
            std::printf("FAILED: the title picture was not shown within %.0f s of a start\n", STARTLIMIT);
            return false;
        }
        times.push_back(took * 1000);
    }
    std::sort(times.begin(), times.end());
    report("start-up to the title, shortest", times.front(), "ms");
    report("start-up to the title, median", times[times.size() / 2], "ms");
    report("resident memory after start-up", static_cast<double>(last.residentkb) / 1024, "MiB");
    int count = 0;
    std::ostringstream names;
    for (const auto &[name, n] : last.threads) {
        count += n;
        names << (names.tellp() > 0 ? ", " : "") << name << " " << n;
    }
    std::printf("%-50s %8d   (%s)\n", "threads after start-up", count, names.str().c_str());
    std::fflush(stdout);
    return true;
}

// ---------------------------------------------------------------- the game folder
// The demo's data with a first map script of its own: the hero in the village square facing
// Marta, whose talk is a message, a choice and a battle; Tobin roams in his pen as in the demo,
// and the village's music plays (where asked), its sounds with it.
std::string placesscript(bool music) {
    return std::string("TAG,BEGIN\r\nSTART\r\nCHANGEMAP,map1,24,20,0\r\nENDTAG\r\n") + "TAG,AUTO\r\n" +
           (music ? "MUSIC,village\r\n" : "") +
           "LOADCHAR,2,11,30,1,2\r\nROAMCHAR,2\r\nLOADCHAR,1,24,19,1,1\r\nENDTAG\r\n"
           "TAG,ACTION\r\nSAY,\"A MESSAGE WAITS FOR SPACE.\",\"\",\"\"\r\nCHOICE,\"ONE\",\"TWO\",\"THREE\"\r\n"
           "FIGHT,0,1\r\nENDTAG\r\nENDSCRIPT\r\n";
}

std::string makefolder(const std::string &given, bool music) {
    // The links point at the demo's files by their full paths: a relative one would be read from
    // the folder the link is in.
    char *full = realpath(given.c_str(), nullptr);
    if (!full) fail("cannot find the game folder");
    std::string game = full;
    std::free(full);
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
    link(game + "/KARVELT/MUSIC", "KARVELT/MUSIC");
    link(game + "/KARVELT/SOUND", "KARVELT/SOUND");
    for (const char *f : {"chars.scr", "weap.scr", "shield.scr", "map2.scr"})
        link(game + "/KARVELT/SCRIPTS/" + f, std::string("KARVELT/SCRIPTS/") + f);
    std::ofstream(dir + "/KARVELT/SCRIPTS/map1.scr", std::ios::binary) << placesscript(music);
    return dir;
}

int game() {
    vk::startupsequence();
    return 0;
}

// One run in this process: the window, the game on its thread, the driver on another.
[[noreturn]] void run(const std::string &which, const std::string &folder, const std::string &renderer) {
    if (chdir(folder.c_str()) != 0) fail("cannot enter the game folder");
    vk::resetall();   // every global at its start value, as the program starts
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
        if (which == "walk") walkrun(false);
        if (which == "walkmusic") walkrun(true);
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
        "usage: vokulo-windowbench GAMEDIR [--renderer auto|gpu|software] [--seconds S]\n"
        "                          [--only startup|places|walk|editor] [--program VOKULO --screen XWDFILE]\n";
    if (argc < 2 || argc % 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Options in pairs; a value the benchmark cannot use is refused, not measured as something else.
    std::string game = argv[1], renderer = "auto", only, program, screen;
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
            good = value == "startup" || value == "places" || value == "walk" || value == "editor";
        } else if (option == "--program") {
            program = value;
            good = access(value.c_str(), X_OK) == 0;
        } else if (option == "--screen") {
            screen = value;
            good = !value.empty();
        } else {
            good = false;
        }
        if (!good) {
            std::fprintf(stderr, "vokulo-windowbench: bad option %s %s\n", option.c_str(), value.c_str());
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // The start-up is watched on the screen: it needs the program and the screen file together.
    if (program.empty() != screen.empty() || (only == "startup" && program.empty())) {
        std::fprintf(stderr, "vokulo-windowbench: the start-up needs both --program and --screen\n");
        std::fputs(usage, stderr);
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "vokulo-windowbench: no DISPLAY (run it through bench/window/run.sh)\n");
        return 2;
    }
    std::printf("window figures, renderer %s, %.1f s each (share of a core: the whole game process)\n", renderer.c_str(), seconds);
    std::fflush(stdout);
    bool ok = true;
    if (!program.empty() && (only.empty() || only == "startup")) ok = startuprun(program, game, renderer, screen);
    // `--only walk` takes both walks.
    std::string folder = makefolder(game, true), quiet = makefolder(game, false);
    for (const char *which : {"places", "walk", "walkmusic", "editor"}) {
        std::string run = which;
        bool wanted = only.empty() || run == only || (only == "walk" && run == "walkmusic");
        if (wanted) ok = child(argv[0], run, run == "walk" ? quiet : folder, renderer) && ok;
    }
    std::system(("rm -rf '" + folder + "' '" + quiet + "'").c_str());
    return ok ? 0 : 1;
}
