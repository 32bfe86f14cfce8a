// "vokulo test [--accept] DIR": a game's own tests. Every scene DIR/tests/*.play is played headless
// by the program itself, in a scratch folder on a scratch copy of the game, and its dumps and shots
// are held against the expected files beside it; --accept writes those from the run instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../gfx/autoplay.h"
#include "frame.h"

namespace vk {

namespace fs = std::filesystem;

static const char *testusage = "usage: vokulo test [--accept] DIR\n";
constexpr size_t SHOWNDIFFERENCES = 3;   // differences of a dump a scene's line names before "and N more"
constexpr size_t OUTPUTLIMIT = 1 << 26;  // largest dump or shot read back from a run

// One dump or shot line of a scene: the file the run writes it to and the expected file it is held against.
struct sceneoutput {
    bool picture = false;        // a shot; else a dump
    std::string name;            // NAME of NAME.expected.json or NAME.expected.png
    std::string written;         // the line's file in the scene's scratch folder
};

// A scene and what its run gave.
struct scene {
    std::string name;            // the file's name without ".play"
    std::string path;            // the file itself
    std::vector<autoplaycommand> commands;
    std::vector<sceneoutput> outputs;
    bool seeded = false;         // the file sets its own seed at time 0
};

// What a whole test run found.
struct testrun {
    std::string typed;                  // the game folder as the command line names it
    std::string game, tests, scratch;   // ... as a full path, its tests folder, the scratch folder
    bool accept = false;
    std::map<std::string, std::string> expectedby;   // expected file -> the scene that names it
};

// The last part of a path.
static std::string lastname(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Text ending in `end`, without it.
static std::string without(const std::string &text, const std::string &end) {
    bool ends = text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    return ends ? text.substr(0, text.size() - end.size()) : text;
}

// The expected file of an output, in the tests folder.
static std::string expectedfile(const testrun &t, const sceneoutput &o) {
    return t.tests + "/" + o.name + (o.picture ? ".expected.png" : ".expected.json");
}

// A scene's file read and its outputs named; false with the reason when it cannot be played.
static bool readscene(testrun &t, scene &s, std::string &why) {
    if (!readautoplay(s.path, s.commands, why)) return false;
    std::map<std::string, bool> named;
    for (autoplaycommand &c : s.commands) {
        if (c.ms == 0 && c.verb == "seed") s.seeded = true;
        if (c.verb == "load" && c.arg[0] != '/') c.arg = t.tests + "/" + c.arg;   // a scene's saved games lie beside it
        if (c.verb != "dump" && c.verb != "shot") continue;
        sceneoutput o;
        o.picture = c.verb == "shot";
        o.name = without(lastname(c.arg), o.picture ? ".png" : ".json");
        if (o.name.empty() || o.name == "." || o.name == "..") {
            why = c.verb + " " + c.arg + ": the file needs a name";
            return false;
        }
        std::string expected = expectedfile(t, o);
        if (named[expected]) {
            why = "two " + c.verb + " lines name " + lastname(expected);
            return false;
        }
        named[expected] = true;
        auto other = t.expectedby.find(expected);
        if (other != t.expectedby.end()) {
            why = lastname(expected) + " is " + other->second + ".play's already: name this " + c.verb + " otherwise";
            return false;
        }
        t.expectedby[expected] = s.name;
        o.written = "outputs/" + std::to_string(s.outputs.size() + 1) + (o.picture ? ".png" : ".json");
        c.arg = o.written;
        s.outputs.push_back(o);
    }
    return true;
}

// The scene as the run plays it: its own lines, each dump and shot going to the scratch folder.
static std::string runnablescene(const scene &s) {
    std::string text;
    for (const autoplaycommand &c : s.commands) text += std::to_string(c.ms) + " " + autoplaytext(c) + "\n";
    return text;
}

// A copy of the game folder for one run, links followed, without its tests and its version control.
static bool copygame(const std::string &from, const std::string &to, std::string &why) {
    std::error_code e;
    fs::create_directories(to, e);
    auto options = fs::directory_options::follow_directory_symlink;   // a linked folder is copied whole, as a file's link is
    for (auto it = fs::recursive_directory_iterator(from, options, e); !e && it != fs::recursive_directory_iterator(); it.increment(e)) {
        fs::path part = it->path().lexically_relative(from);   // by the names, not through the links
        std::string name = part.filename().string();
        if ((it.depth() == 0 && name == "tests") || name == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(e))
            fs::create_directories(fs::path(to) / part, e);
        else
            fs::copy_file(it->path(), fs::path(to) / part, e);
        if (e) break;
    }
    if (e) why = "cannot copy the game to the scratch folder: " + e.message();
    return !e;
}

// The last line a run said on standard error.
static std::string lastline(const std::string &path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// Plays the scene headless in its folder; false with the reason when the run does not end well.
static bool playscene(const testrun &t, const scene &s, const std::string &folder, std::string &why) {
    std::string game = folder + "/game/" + lastname(t.game), play = folder + "/scene.play", err = folder + "/stderr";
    std::error_code e;
    fs::create_directories(folder + "/outputs", e);
    if (e || !copygame(t.game, game, why)) {
        if (why.empty()) why = "cannot make the scratch folder " + folder + ": " + e.message();
        return false;
    }
    std::ofstream(play, std::ios::binary) << runnablescene(s);
    std::vector<std::string> args = {programfile(), "--headless", "--root", game, "--input", play, "--save-dir", folder + "/save"};
    if (!s.seeded) args.insert(args.end(), {"--seed", "1"});
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        int errfd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(folder.c_str()) != 0 || null < 0 || errfd < 0) _exit(127);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errfd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        why = std::string("cannot start the program: ") + std::strerror(errno);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    why = WIFEXITED(status) ? "the run ended with status " + std::to_string(WEXITSTATUS(status))
                            : "the run was ended by signal " + std::to_string(WTERMSIG(status));
    std::string said = lastline(err);
    if (!said.empty()) why += ": " + said;
    return false;
}

// Reads a whole file; false when it is not there.
static bool wholefile(const std::string &path, std::string &bytes) {
    std::string error;
    return readuserfile(path, bytes, OUTPUTLIMIT, error) == 1;
}

// The differences of one output as its part of the scene's line: the first few, then how many more.
static std::string fewof(const std::string &what, const std::vector<std::string> &differences) {
    std::string part = what + ": ";
    for (size_t i = 0; i < differences.size() && i < SHOWNDIFFERENCES; ++i) part += (i ? "; " : "") + differences[i];
    if (differences.size() > SHOWNDIFFERENCES) part += "; and " + std::to_string(differences.size() - SHOWNDIFFERENCES) + " more";
    return part;
}

// Holds one output against its expected file (or, with --accept, writes that file from it): adds
// what differs to `found`, and the name of the file written to `wrote`.
static void checkoutput(const testrun &t, const sceneoutput &o, const std::string &folder, std::vector<std::string> &found,
                        std::vector<std::string> &wrote) {
    std::string written = folder + "/" + o.written, expected = expectedfile(t, o), diff = t.tests + "/" + o.name + ".diff.png";
    std::string what = o.name + (o.picture ? ".png" : ".json"), shown = lastname(expected), got, want, why, error;
    if (!wholefile(written, got)) {
        found.push_back(what + ": the run wrote no such file (it ended before that line?)");
        return;
    }
    bool have = wholefile(expected, want);
    std::error_code e;
    if (t.accept) {
        std::string bytes = o.picture || !have ? got : acceptedjson(want, got);
        fs::remove(diff, e);
        if (have && bytes == want) return;
        if (writeuserfile(expected, bytes, error)) wrote.push_back(shown);
        else found.push_back(shown + ": cannot write it: " + error);
        return;
    }
    if (!have) {
        found.push_back(shown + " is missing (make it with: vokulo test --accept " + t.typed + ")");
        return;
    }
    if (o.picture) {
        long long differ = picturedifferences(expected, written, diff, why);
        if (differ < 0) found.push_back(what + ": " + why);
        else if (differ > 0)
            found.push_back(what + ": " + std::to_string(differ) + " pixels differ" + (why.empty() ? ", marked in " + t.typed + "/tests/" + o.name + ".diff.png" : " (" + why + ")"));
        else fs::remove(diff, e);
        return;
    }
    std::vector<std::string> differences = jsondifferences(want, got, why);
    if (!why.empty()) found.push_back(shown + ": " + why);
    else if (!differences.empty()) found.push_back(fewof(what, differences));
}

// The line of one scene: "NAME: ok", what was accepted, or what differs.
static std::string sceneline(const std::string &name, const std::vector<std::string> &found, const std::vector<std::string> &wrote) {
    if (found.empty() && wrote.empty()) return name + ": ok";
    std::string line = name + ": ";
    const std::vector<std::string> &parts = found.empty() ? wrote : found;
    if (found.empty()) line += "accepted ";
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? (found.empty() ? ", " : "; ") : "") + parts[i];
    return line;
}

// One scene: read, played and checked; true when it passed.
static bool testscene(testrun &t, const std::string &path, int number) {
    scene s;
    s.path = path;
    s.name = without(lastname(path), ".play");
    std::string folder = t.scratch + "/" + std::to_string(number), why;
    std::vector<std::string> found, wrote;
    if (!readscene(t, s, why) || !playscene(t, s, folder, why)) found.push_back(why);
    else
        for (const sceneoutput &o : s.outputs) checkoutput(t, o, folder, found, wrote);
    std::printf("%s\n", sceneline(s.name, found, wrote).c_str());
    std::fflush(stdout);
    return found.empty();
}

// The scenes of the tests folder, by name.
static std::vector<std::string> scenesof(const std::string &tests) {
    std::vector<std::string> out;
    std::error_code e;
    for (auto it = fs::directory_iterator(tests, e); !e && it != fs::directory_iterator(); it.increment(e))
        if (it->path().extension() == ".play" && it->is_regular_file(e)) out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The command line of "vokulo test": false with the reason when it is wrong.
static bool testoptions(int argc, char **argv, testrun &t, std::string &why) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--accept") t.accept = true;
        else if (a.rfind("-", 0) == 0 && a.size() > 1) why = "unknown option " + a;
        else if (!t.game.empty()) why = "one game folder only";
        else t.game = a;
        if (!why.empty()) return false;
    }
    if (t.game.empty()) why = "test needs a game folder";
    return why.empty();
}

int gametestscommand(int argc, char **argv) {
    testrun t;
    std::string why;
    if (argc > 1 && std::string(argv[1]) == "--help") {
        std::printf("%sPlays every DIR/tests/*.play headless and holds its dumps and shots against NAME.expected.json\n"
                    "and NAME.expected.png; --accept writes them from the run.\n", testusage);
        return 0;
    }
    if (!testoptions(argc, argv, t, why)) {
        std::fprintf(stderr, "vokulo test: %s\n%s", why.c_str(), testusage);
        return 2;
    }
    std::error_code e;
    fs::path game = fs::absolute(t.game, e);
    if (e || (!fs::exists(game / "FONT.DAT", e) && !fs::exists(game / "KARVELT", e))) {
        std::fprintf(stderr, "vokulo test: no game in %s: neither FONT.DAT nor KARVELT is there\n", t.game.c_str());
        return 1;
    }
    t.typed = t.game;
    t.game = game.lexically_normal().string();
    while (t.game.size() > 1 && t.game.back() == '/') t.game.pop_back();
    t.tests = t.game + "/tests";
    std::vector<std::string> scenes = scenesof(t.tests);
    if (scenes.empty()) {
        std::fprintf(stderr, "vokulo test: no scenes: %s holds no .play file\n", t.tests.c_str());
        return 1;
    }
    std::string base = (std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string scratch = base + "/vokulo-test-XXXXXX";
    if (!mkdtemp(scratch.data())) {
        std::fprintf(stderr, "vokulo test: cannot make a scratch folder in %s: %s\n", base.c_str(), std::strerror(errno));
        return 1;
    }
    t.scratch = scratch;
    int failed = 0;
    for (size_t i = 0; i < scenes.size(); ++i) failed += !testscene(t, scenes[i], static_cast<int>(i) + 1);
    fs::remove_all(t.scratch, e);
    if (failed) std::printf("%d of %zu scenes failed\n", failed, scenes.size());
    else std::printf("%zu %s %s\n", scenes.size(), scenes.size() == 1 ? "scene" : "scenes", t.accept ? "accepted" : "ok");
    return failed ? 1 : 0;
}

}  // namespace vk
