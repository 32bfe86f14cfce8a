// "vokulo new": the starter game it writes passes the checker and its own tests and plays through,
// every outcome of its story included; what it refuses, and the folders it never writes into.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

const std::string VOKULO = VOKULO_BINARY;

// The console's key and the title's key, then the welcome message closed.
const std::string ARRIVAL = "0 press enter\n50 release enter\n100 press enter\n150 release enter\n1000 press space\n1050 release space\n";

// A press of a key from `ms`, held `held` ms.
std::string press(long long ms, const std::string &key, long long held = 50) {
    return std::to_string(ms) + " press " + key + "\n" + std::to_string(ms + held) + " release " + key + "\n";
}

// Space every 400 ms from `from` to `to`: the messages, menus and blows of a battle.
std::string spaces(long long from, long long to) {
    std::string out;
    for (long long t = from; t < to; t += 400) out += press(t, "space");
    return out;
}

// To Wren (three cells right of the start) and through her talk: "I will chase him out" (row 0)
// or "Not today" (row 1).
std::string talktowren(bool yes) {
    return press(1500, "right", 460) + press(2500, "space") + press(3000, "space") + (yes ? "" : press(3300, "down")) +
           press(3500, "space") + press(4000, "space");
}

// From Wren down to the path and east along it: through the garden gate to Sly when it is open.
const std::string TOSLY = press(4500, "down", 777) + press(5500, "right", 1270);

}  // namespace

class startergame : public vkt::enginetest {
protected:
    // `vokulo new` with these arguments, run in the test's folder.
    vkt::runresult makegame(const std::string &args) { return vkt::runvokulo("new " + args, dir); }
    // The game g played headless with the scene; its dump at the end.
    nlohmann::json playgame(const std::string &scene, long long end) {
        vkt::writefile(dir + "/scene.play", scene + std::to_string(end) + " dump end.json\n");
        vkt::runresult r = vkt::runvokulo("--headless --seed 1 --root g --input scene.play", dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return vkt::readjson(dir + "/end.json");
    }
};

// A new game holds every file of the starter, takes its folder's name as its title, passes the
// checker without a finding and passes its own tests at once.
TEST_F(startergame, a_new_game_checks_clean_and_passes_its_tests) {
    vkt::runresult r = makegame("g");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("vokulo --root g"), std::string::npos) << r.out;
    for (const char *file : {"FONT.DAT", "README.md", "KARVELT/game.ini", "KARVELT/MAPS/map1.map", "KARVELT/MAPS/map2.map",
                             "KARVELT/SCRIPTS/map1.scr", "KARVELT/SCRIPTS/map2.scr", "KARVELT/SCRIPTS/chars.scr",
                             "KARVELT/SCRIPTS/weap.scr", "KARVELT/SCRIPTS/shield.scr", "KARVELT/GRA/land.bmp", "KARVELT/GRA/home.bmp",
                             "KARVELT/GRA/char0.bmp", "KARVELT/MUSIC/village.ogg", "tests/door.play", "tests/door.expected.json",
                             "tests/door.expected.png", "tests/meadow.expected.png"})
        EXPECT_TRUE(fs::is_regular_file(dir + "/g/" + file)) << file;
    EXPECT_NE(vkt::readfile(dir + "/g/KARVELT/game.ini").find("\ntitle = g\n"), std::string::npos);

    int status = std::system(("cd '" + dir + "' && '" VOKULO_CHECK "' --root g >check.out 2>check.err").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(vkt::readfile(dir + "/check.out"), "");
    EXPECT_NE(vkt::readfile(dir + "/check.err").find("0 errors, 0 warnings"), std::string::npos) << vkt::readfile(dir + "/check.err");

    vkt::runresult t = vkt::runvokulo("test g", dir);
    EXPECT_EQ(t.status, 0) << t.out << t.err;
    EXPECT_EQ(t.out, "door: ok\n1 scene ok\n");
}

// The story plays through: Wren's yes opens the gate, Sly is beaten and never comes back; her no
// keeps it shut (the hero is stepped back from its stones); an escape from Sly and a lost battle
// (against a Sly made too strong) each end as the script says.
TEST_F(startergame, the_starter_plays_through_every_outcome) {
    ASSERT_EQ(makegame("g").status, 0);
    nlohmann::json won = playgame(ARRIVAL + talktowren(true) + TOSLY + press(7700, "space") + spaces(8500, 40000), 40500);
    EXPECT_EQ(won["flags"], (nlohmann::json{{"1", 1}, {"2", 1}, {"3", 1}}));
    EXPECT_EQ(won["defeated"], nlohmann::json::array({2}));
    EXPECT_EQ(won["textline1"], "");

    nlohmann::json refused = playgame(ARRIVAL + talktowren(false) + TOSLY, 7600);
    EXPECT_EQ(refused["flags"], (nlohmann::json{{"1", 1}}));
    EXPECT_EQ(refused["textline1"], "HEAVY STONES BLOCK THE GARDEN GATE.");
    EXPECT_LT(refused["chars"][0]["x"].get<int>(), 15 * 28) << "the hero stays west of the gate, in cell 27";

    std::string menu = ARRIVAL + talktowren(true) + TOSLY + press(7700, "space") + press(8500, "space");
    nlohmann::json escaped = playgame(menu + press(9000, "down") + press(9200, "down") + spaces(9500, 12000), 12500);
    EXPECT_EQ(escaped["escapestate"], 1);
    EXPECT_EQ(escaped["defeated"], nlohmann::json::array());
    EXPECT_LT(escaped["chars"][0]["x"].get<int>(), 15 * 31 - 10) << "the hero steps back from Sly";

    vkt::writefile(dir + "/g/KARVELT/SCRIPTS/chars.scr",
                   "CHARFILES,0\nCHAR,0,Robin,6,3,60,0,3,1,0\nCHAR,1,Wren,2,1,20,1,1,-1,0\nCHAR,2,Sly,6,9,500,3,3,1,0\n");
    nlohmann::json lost = playgame(ARRIVAL + talktowren(true) + TOSLY + press(7700, "space") + spaces(8500, 90000), 90500);
    EXPECT_EQ(lost["mapname"], "map1");
    EXPECT_EQ(lost["chars"][0]["hp"], 60) << "healed";
    EXPECT_EQ(lost["chars"][0]["x"], 15 * 20);
    EXPECT_EQ(lost["chars"][0]["y"], 15 * 21) << "on cell 19 20, in front of the cottage";
    EXPECT_EQ(lost["flags"].count("3"), 0u);
}

// What `vokulo new` refuses, with the status and the line it gives; a folder that is there is
// left as it was.
TEST_F(startergame, new_refuses_a_folder_in_use_and_bad_arguments) {
    vkt::writefile(dir + "/full/notes.txt", "mine");
    vkt::writefile(dir + "/afile", "mine");
    const struct {
        const char *args;
        int status;
        const char *said;
    } cases[] = {
        {"full", 1, "vokulo new: full is not empty: a new game goes into a new or empty folder"},
        {"afile", 1, "vokulo new: afile is there already and is not a folder"},
        {"", 2, "vokulo new: new needs a folder for the game"},
        {"a b", 2, "vokulo new: one folder only"},
        {"a --title", 2, "vokulo new: --title needs a text"},
        {"a --title ' '", 2, "vokulo new: bad title: the title is empty"},
        {"a --title \"$(printf 'A\\001B')\"", 2, "vokulo new: bad title: the title holds a control character"},
        {"a --title \"$(printf '%0101d' 0)\"", 2, "vokulo new: bad title: the title is longer than 100 characters"},
        {"a --frob", 2, "vokulo new: unknown option --frob"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        vkt::runresult r = makegame(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.said);
        EXPECT_FALSE(fs::exists(dir + "/a"));
    }
    EXPECT_EQ(vkt::readfile(dir + "/full/notes.txt"), "mine");
    EXPECT_EQ(fs::directory_iterator(dir + "/full")->path().filename(), "notes.txt");
    EXPECT_EQ(vkt::readfile(dir + "/afile"), "mine");
}

// An empty folder takes a new game, and so does a path whose folders are missing; --title names it.
TEST_F(startergame, new_fills_an_empty_folder_or_makes_the_path) {
    fs::create_directory(dir + "/empty");
    ASSERT_EQ(makegame("empty --title 'The Lost Key'").status, 0);
    EXPECT_NE(vkt::readfile(dir + "/empty/KARVELT/game.ini").find("\ntitle = The Lost Key\n"), std::string::npos);
    ASSERT_EQ(makegame("games/new/one/").status, 0);
    EXPECT_NE(vkt::readfile(dir + "/games/new/one/KARVELT/game.ini").find("\ntitle = one\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir + "/games/new/one/tests/door.expected.png"));
}

// A program with no starter game beside it or in its installation's data folder says where it
// looked, and writes nothing.
TEST_F(startergame, new_says_where_it_looked_when_the_starter_is_missing) {
    fs::create_directories(dir + "/bin");
    fs::copy_file(VOKULO, dir + "/bin/vokulo");
    int status = std::system(("cd '" + dir + "' && ./bin/vokulo new g 2>err").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(vkt::readfile(dir + "/err"), "vokulo new: the starter game is not installed: it is not in " + dir + "/bin/starter nor in " +
                                               dir + "/share/games/vokulo/starter\n");
    EXPECT_FALSE(fs::exists(dir + "/g"));
}
