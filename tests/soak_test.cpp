// Soak runs: long seeded random plays of the demo game and of the editor, headless. They must end
// as the autoplay file says, leave a map that loads, and use no more memory when ten times longer.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frame.h"
#include "testsupport.h"
#include "world.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

constexpr long long SOAKMS = 200000;     // virtual length of a soak run
constexpr long long SHORTMS = 20000;     // the run it is compared with
constexpr long MEMORYSLACKKB = 1024;     // resident memory a longer run may add: pages, not a leak

// A random play of the keys the game (or the editor) reads, from `seed`, ending at `ms`. Keys are
// held for a random while and released; the editor's save key comes now and then, and last. The
// editor's undo history keeps every change up to its bound, so the keys that change the whole map
// (sea fill, clear) come once each at the start: later the history grows by single cells only.
std::string randomplay(unsigned seed, long long ms, bool editor, const std::string &dumpfile) {
    std::mt19937 random(seed);
    const std::vector<std::string> gamekeys = {"up", "down", "left", "right", "space", "space", "o", "up", "down"};
    const std::vector<std::string> editkeys = {"w", "s", "a", "d", "8", "2", "4", "6", "z", "f", "h", "t", "g",
                                               "space", "#", ";", ".", ",", "[", "]"};
    const std::vector<std::string> &keys = editor ? editkeys : gamekeys;
    std::string out = "0 press space\n20 release space\n100 press space\n120 release space\n";
    if (editor) out += "200 press '\n220 release '\n300 press n\n320 release n\n";
    for (long long t = 400; t < ms - 1000;) {
        const std::string &key = keys[random() % keys.size()];
        long long hold = editor ? 20 + random() % 80 : 30 + random() % 700;
        out += std::to_string(t) + " press " + key + "\n" + std::to_string(t + hold) + " release " + key + "\n";
        t += hold + 10 + random() % 200;
    }
    if (editor) out += std::to_string(ms - 500) + " press [\n" + std::to_string(ms - 480) + " release [\n";
    return out + std::to_string(ms - 100) + " dump " + dumpfile + "\n" + std::to_string(ms) + " quit\n";
}

// The outcome of a run: exit status and the largest resident memory it used.
struct soakrun {
    int status = -1;
    long maxrsskb = 0;
    std::string err;
};

// Runs the program headless in `root` with the autoplay file: the game, or the editor on map "soakmap".
soakrun runsoak(const std::string &root, const std::string &input, bool editor) {
    std::string inputfile = root + "/soak.play", errfile = root + "/soak.err";
    vkt::writefile(inputfile, input);
    std::vector<std::string> args = {VOKULO_BINARY, "--headless", "--seed", "11", "--root", root, "--input", inputfile};
    if (editor) args.insert(args.end(), {"--editor", "soakmap"});
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    soakrun r;
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int s = 0;
        rusage usage{};
        if (wait4(pid, &s, 0, &usage) == pid) {
            r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
            r.maxrsskb = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    r.err = vkt::readfile(errfile);
    return r;
}

// Under AddressSanitizer freed memory is held back for a while, so a longer run uses more of it.
constexpr bool HELDBACKFREES =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

class soak : public vkt::enginetest {
protected:
    // A fresh copy of the demo game in the test's folder.
    std::string game(const std::string &name) {
        std::string root = dir + "/" + name;
        fs::copy(VOKULO_GAME_DIR, root, fs::copy_options::recursive);
        return root;
    }
};

TEST_F(soak, a_long_random_play_of_the_game_ends_well_in_steady_memory) {
    std::string root = game("game");
    soakrun shortrun = runsoak(root, randomplay(5, SHORTMS, false, root + "/short.json"), false);
    soakrun longrun = runsoak(root, randomplay(5, SOAKMS, false, root + "/long.json"), false);
    ASSERT_EQ(shortrun.status, 0) << shortrun.err;
    ASSERT_EQ(longrun.status, 0) << longrun.err;
    nlohmann::json end = vkt::readjson(root + "/long.json");
    ASSERT_TRUE(end.is_object()) << "the run did not reach its end";
    EXPECT_GE(end["time_ms"].get<long long>(), SOAKMS - 100);
    if (!HELDBACKFREES) {
        EXPECT_LE(longrun.maxrsskb, shortrun.maxrsskb + MEMORYSLACKKB)
            << "ten times the play took " << longrun.maxrsskb << " KB against " << shortrun.maxrsskb << " KB";
    }
}

TEST_F(soak, a_long_random_edit_with_saves_ends_well_leaves_a_map_that_loads_in_steady_memory) {
    std::string root = game("game");
    soakrun shortrun = runsoak(root, randomplay(9, SHORTMS, true, root + "/short.json"), true);
    soakrun longrun = runsoak(root, randomplay(9, SOAKMS, true, root + "/long.json"), true);
    ASSERT_EQ(shortrun.status, 0) << shortrun.err;
    ASSERT_EQ(longrun.status, 0) << longrun.err;
    nlohmann::json end = vkt::readjson(root + "/long.json");
    ASSERT_TRUE(end.is_object()) << "the run did not reach its end";
    EXPECT_EQ(end["editstatus"], "SAVED");
    // The map saved last loads as the grid the editor held.
    vk::basepath = root + "/KARVELT";
    ASSERT_TRUE(vk::loadmap("soakmap"));
    int wrong = 0;
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) wrong += vk::mapgrid[x][y] != end["mapgrid"][x][y].get<int32_t>();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(vk::tileset, end["tileset"]);
    if (!HELDBACKFREES) {
        EXPECT_LE(longrun.maxrsskb, shortrun.maxrsskb + MEMORYSLACKKB)
            << "ten times the editing took " << longrun.maxrsskb << " KB against " << shortrun.maxrsskb << " KB";
    }
}

}  // namespace
