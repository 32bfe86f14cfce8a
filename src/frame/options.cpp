// The command line, and the program's entry into the start-up sequence.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../gfx/autoplay.h"
#include "../gfx/platform.h"
#include "../gfx/recorder.h"
#include "frame.h"
#include "world.h"

namespace vk {

static const char *usage =
    "usage: vokulo [--root DIR] [--editor [MAP]] [--window | --fullscreen] [--scale N] [--renderer auto|gpu|software] [--seed N]\n"
    "              [--headless] [--input FILE]\n"
    "              [--save-dir DIR] [--load FILE] [--volume N] [--mute] [--help] [--version]\n"
    "       vokulo --record FILE [--headless --input FILE] [game options]\n"
    "       vokulo --render-map MAP FILE.png [--root DIR] [--layer ground|overlay|collision|all]\n"
    "       vokulo new DIR [--title TEXT]\n"
    "       vokulo test [--accept] DIR\n";

static bool wholenumber(const char *s, long long lo, long long hi, long long &out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

int parseoptions(int argc, char **argv, runoptions &out, std::string &error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char *what) -> const char * {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        long long n = 0;
        if (a == "--help") {
            std::printf("%s", usage);
            std::printf("Runs the game of the data folder KARVELT (or the map editor with --editor).\n");
            return 1;
        } else if (a == "--version") {
            std::printf("vokulo %s\n", VOKULO_VERSION);
            return 1;
        } else if (a == "--root") {
            const char *v = value("a directory");
            if (!v) return 2;
            out.root = v;
        } else if (a == "--editor") {
            out.editor = true;
            // An optional map name follows: the editor then opens it without asking.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                out.editormap = argv[++i];
                if (!validmapname(out.editormap)) {
                    error = "bad map name \"" + out.editormap + "\" (it must stay inside the maps folder)";
                    return 2;
                }
            }
        } else if (a == "--window" || a == "--fullscreen") {
            out.window = a == "--window";   // the later of the two wins
            out.fullscreen = !out.window;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--scale") {
            const char *v = value("a number");
            if (!v) return 2;
            if (!wholenumber(v, 1, 16, n)) {
                error = std::string("bad scale \"") + v + "\" (1 to 16)";
                return 2;
            }
            out.scale = static_cast<int>(n);
        } else if (a == "--renderer") {
            const char *v = value("auto, gpu or software");
            if (!v) return 2;
            std::string r = v;
            if (r != "auto" && r != "gpu" && r != "software") {
                error = "bad renderer \"" + r + "\" (auto, gpu or software)";
                return 2;
            }
            out.renderer = r;
        } else if (a == "--seed") {
            const char *v = value("a number");
            if (!v) return 2;
            if (!wholenumber(v, -(1LL << 52), 1LL << 52, n)) {
                error = std::string("bad seed \"") + v + "\"";
                return 2;
            }
            out.seeded = true;
            out.seed = static_cast<double>(n);
        } else if (a == "--volume") {
            const char *v = value("a number");
            if (!v) return 2;
            if (!wholenumber(v, 0, 100, n)) {
                error = std::string("bad volume \"") + v + "\" (0 to 100)";
                return 2;
            }
            out.volume = static_cast<int>(n);
        } else if (a == "--mute") {
            out.mute = true;
        } else if (a == "--save-dir") {
            const char *v = value("a directory");
            if (!v) return 2;
            if (!*v) {
                error = "--save-dir needs a directory";
                return 2;
            }
            out.savedir = v;
        } else if (a == "--load") {
            const char *v = value("a saved game");
            if (!v) return 2;
            if (!*v) {
                error = "--load needs a saved game";
                return 2;
            }
            out.load = v;
        } else if (a == "--input") {
            const char *v = value("a file");
            if (!v) return 2;
            out.input = v;
        } else if (a == "--record") {
            const char *v = i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) == 0 ? nullptr : value("a file");
            if (!v || !*v) {
                error = "--record needs a file";
                return 2;
            }
            out.record = v;
        } else if (a == "--render-map") {
            // A map name and a file follow; an option in their place means they were left out.
            auto operand = [&](const char *what) -> const char * {
                if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) == 0) {
                    error = a + " needs " + what;
                    return nullptr;
                }
                return value(what);
            };
            const char *m = operand("a map name and a file");
            const char *f = m ? operand("a file after the map name") : nullptr;
            if (!f) return 2;
            if (!*m || !validmapname(m)) {
                error = std::string("bad map name \"") + m + "\" (it must stay inside the maps folder)";
                return 2;
            }
            out.rendermap = m;
            out.renderfile = f;
        } else if (a == "--layer") {
            const char *v = value("ground, overlay, collision or all");
            if (!v) return 2;
            if (!validmaplayer(v)) {
                error = std::string("bad layer \"") + v + "\" (ground, overlay, collision or all)";
                return 2;
            }
            out.renderlayer = v;
        } else {
            error = "unknown option " + a;
            return 2;
        }
    }
    return 0;
}

// The start-up settings an autoplay file carries at time 0, as a recording writes them: the seed,
// the game's folder, the editor and its map, the saved game to start from, sound off. The command line's own
// settings win, so that a recording can be replayed on a copy of the game elsewhere.
static void startupsettings(runoptions &o) {
    for (const autoplaycommand &c : autoplay) {
        if (c.ms != 0) break;
        if (c.verb == "seed" && !o.seeded) {
            o.seeded = true;
            o.seed = static_cast<double>(c.number);
        } else if (c.verb == "root" && o.root.empty()) {
            o.root = c.arg[0] == '/' ? c.arg : o.startdir + "/" + c.arg;
        } else if (c.verb == "editor" && !o.editor) {
            o.editor = true;
            o.editormap = c.arg;
        } else if (c.verb == "load" && o.load.empty()) {
            o.load = c.arg[0] == '/' ? c.arg : o.startdir + "/" + c.arg;
        } else if (c.verb == "mute") {
            o.mute = true;
        }
    }
}

// Whether a file or folder of that name is in the current directory.
static bool present(const char *name) {
    struct stat st;
    return stat(name, &st) == 0;
}

// A folder with neither the font nor the data folder holds no game: says so in one line naming the
// folder; true when a game is there.
static bool gamefolderfound(const std::string &folder) {
    if (present("FONT.DAT") || present("KARVELT")) return true;
    std::fprintf(stderr, "vokulo: no game in %s: neither FONT.DAT nor KARVELT is there (name the game's folder with --root DIR)\n",
                 folder.c_str());
    return false;
}

static int gamethread() {
    startupsequence();
    return 0;
}

// --render-map: the map's picture, written without a display; status 1 when it cannot be made.
static int rendermappicture() {
    platform = &headlessbackend;
    std::string error;
    if (writemappicture(options.rendermap, options.renderfile, options.renderlayer.empty() ? "all" : options.renderlayer, error))
        return 0;
    std::fprintf(stderr, "vokulo: %s\n", error.c_str());
    return 1;
}

// The start of the run: every global at its start value, options, the autoplay file, the data
// folder, the backend; or one of the commands "new" and "test".
static int startrun(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "new") == 0) return startergamecommand(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "test") == 0) return gametestscommand(argc - 1, argv + 1);
    resetall();
    std::string error;
    runoptions o;
    char cwd[4096];
    o.startdir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    int r = parseoptions(argc, argv, o, error);
    if (r == 1) return 0;
    if (r == 2) {
        std::fprintf(stderr, "vokulo: %s\n%s", error.c_str(), usage);
        return 2;
    }
    if (!o.renderlayer.empty() && o.rendermap.empty()) {
        std::fprintf(stderr, "vokulo: --layer needs --render-map\n%s", usage);
        return 2;
    }
    if (!o.rendermap.empty() && (o.editor || !o.input.empty())) {
        std::fprintf(stderr, "vokulo: --render-map goes with neither --editor nor --input\n%s", usage);
        return 2;
    }
    if (!o.input.empty() && o.input[0] != '/') o.input = o.startdir + "/" + o.input;
    if (!o.renderfile.empty() && o.renderfile[0] != '/') o.renderfile = o.startdir + "/" + o.renderfile;
    if (!o.savedir.empty() && o.savedir[0] != '/') o.savedir = o.startdir + "/" + o.savedir;
    if (!o.load.empty() && o.load[0] != '/') o.load = o.startdir + "/" + o.load;
    if (!o.load.empty() && o.editor) {
        std::fprintf(stderr, "vokulo: --load starts the game, not the editor\n%s", usage);
        return 2;
    }
    if (!o.input.empty() && !o.headless) {
        std::fprintf(stderr, "vokulo: --input needs --headless\n%s", usage);
        return 2;
    }
    if (!o.record.empty() && !o.rendermap.empty()) {
        std::fprintf(stderr, "vokulo: --record goes with the game or the editor, not with --render-map\n%s", usage);
        return 2;
    }
    if (o.headless) {
        autoplay.clear();
        if (!o.input.empty() && !readautoplay(o.input, autoplay, error)) {
            std::fprintf(stderr, "vokulo: %s\n", error.c_str());
            return 2;
        }
        autoplayends = true;
        startupsettings(o);
    }
    // A recorded run writes its seed, so that its replay draws the same numbers.
    if (!o.record.empty() && !o.seeded) {
        o.seeded = true;
        o.seed = std::floor(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    if (!o.root.empty() && chdir(o.root.c_str()) != 0) {
        std::fprintf(stderr, "vokulo: cannot enter --root %s: %s\n%s", o.root.c_str(), std::strerror(errno), usage);
        return 2;
    }
    char here[4096];
    o.gamefolder = getcwd(here, sizeof here) ? here : o.root;
    if (!gamefolderfound(o.gamefolder)) return 1;
    readgamesettings(o.gamefolder);
    if (!o.window && !o.fullscreen) o.window = !settings.fullscreen;
    options = o;
    if (!o.rendermap.empty()) return rendermappicture();
    std::string why;
    if (!o.load.empty() && !checksavedgame(o.load, why)) {
        std::fprintf(stderr, "vokulo: cannot load %s: %s\n", o.load.c_str(), why.c_str());
        return 1;
    }
    platform = o.headless ? &headlessbackend : &displaybackend;
    if (!o.record.empty()) {
        if (!startrecording(o.record, o, !o.headless, why)) {
            std::fprintf(stderr, "vokulo: %s\n", why.c_str());
            return 2;
        }
        if (!o.headless) platform = &recordbackend;
    }
    return platform->run(gamethread);
}

// The program: no input of any kind ends it by an uncaught exception. One before the game starts
// is reported like a bad option; the game's own routines report theirs in the closing report.
int runprogram(int argc, char **argv) {
    try {
        return startrun(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vokulo: %s\n", e.what());
        return 2;
    }
}

}  // namespace vk
