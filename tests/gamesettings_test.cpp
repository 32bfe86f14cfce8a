// The game's settings file, KARVELT/game.ini: what its lines give and what they cannot, and how
// the game plays with them (the O key's test battle, Esc held to quit, its line on the screen).
#include <algorithm>
#include <filesystem>

#include "frame.h"
#include "testsupport.h"

namespace {

// ---------------------------------------------------------------- the file's lines

struct settingscase {
    const char *what;
    std::string text;
    vk::gamesettings want;
    std::vector<std::pair<int, std::string>> findings;   // line, the finding's beginning
};

vk::gamesettings with(const std::string &title, bool testbattle, int quithold, bool fullscreen, const std::string &version = "1.0") {
    vk::gamesettings s;
    s.version = version;
    s.title = title;
    s.testbattle = testbattle;
    s.quithold = quithold;
    s.fullscreen = fullscreen;
    return s;
}

TEST(gamesettings, lines_give_their_settings_and_what_cannot_be_taken_is_said_by_line) {
    const vk::gamesettings defaults;
    const std::string longtitle(101, 'x');
    const settingscase cases[] = {
        {"an empty file keeps every default", "", defaults, {}},
        {"every key, with comments, blanks, tabs and CR LF ends",
         "# The settings\r\n\r\n  title =  My Quest: Part 2 # of 3 \r\n\ttestbattle=off\nquithold = 1500\nfullscreen = off",
         with("My Quest: Part 2 # of 3", false, 1500, false), {}},
        {"the longest hold and the longest title", "quithold = 60000\ntitle = " + std::string(100, 'T'),
         with(std::string(100, 'T'), true, 60000, true), {}},
        {"bad values keep the defaults",
         "testbattle = no\nquithold = -5\nquithold = 1s\nfullscreen = ON\ntitle =\nquithold = 60001\nquithold = 99999999999",
         defaults,
         {{1, "testbattle: \"no\" is neither on nor off; the game keeps its default"},
          {2, "quithold: \"-5\" is no number of milliseconds from 0 to 60000"},
          {3, "quithold: \"1s\" is no number"},
          {4, "fullscreen: \"ON\" is neither on nor off"},
          {5, "title: the title is empty"},
          {6, "quithold: \"60001\""},
          {7, "quithold: \"99999999999\""}}},
        {"a title too long or with a control character",
         "title = " + longtitle + "\ntitle = tab\there", defaults,
         {{1, "title: the title is longer than 100 characters"}, {2, "title: the title holds a control character"}}},
        {"unknown keys and lines that are no setting",
         "quitold = 1000\nTitle = Big\njust words\n= on\n", defaults,
         {{1, "unknown key \"quitold\" (the keys are title, testbattle, quithold, fullscreen, version)"},
          {2, "unknown key \"Title\""},
          {3, "\"just words\" is no \"key = value\" line"},
          {4, "unknown key \"\""}}},
        {"versions a package name can carry", "version = 2.0.1-beta+3~rc_1", with("Vokulo", true, 0, true, "2.0.1-beta+3~rc_1"), {}},
        {"versions it cannot carry",
         "version = beta\nversion = 1 2\nversion = 1/2\nversion =\nversion = " + std::string(33, '1'), defaults,
         {{1, "version: \"beta\" is no version (a digit, then digits, letters and . + - _ ~, at most 32 characters)"},
          {2, "version: \"1 2\" is no version"},
          {3, "version: \"1/2\" is no version"},
          {4, "version: \"\" is no version"},
          {5, "version: \"111111111111111111111111111111111\" is no version"}}},
        {"a key set twice: the later line wins", "quithold = 500\nquithold = 700\n", with("Vokulo", true, 700, true),
         {{2, "quithold is set again: line 1's value is replaced"}}},
        {"a bad value after a good one keeps the good one", "quithold = 500\nquithold = soon\n", with("Vokulo", true, 500, true),
         {{2, "quithold: \"soon\" is no number of milliseconds from 0 to 60000; the game keeps line 1's value"}}},
    };
    for (const settingscase &c : cases) {
        SCOPED_TRACE(c.what);
        vk::gamesettings s;
        std::vector<vk::settingsfinding> found = vk::parsegamesettings(c.text, s);
        EXPECT_EQ(s.title, c.want.title);
        EXPECT_EQ(s.testbattle, c.want.testbattle);
        EXPECT_EQ(s.quithold, c.want.quithold);
        EXPECT_EQ(s.fullscreen, c.want.fullscreen);
        EXPECT_EQ(s.version, c.want.version);
        ASSERT_EQ(found.size(), c.findings.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].line, c.findings[i].first);
            EXPECT_EQ(found[i].text.rfind(c.findings[i].second, 0), 0u) << found[i].text;
        }
    }
}

// --window and --fullscreen: the later of the two wins; with neither, the game's settings decide.
TEST(gamesettings, the_later_of_window_and_fullscreen_wins) {
    const struct {
        std::vector<const char *> args;
        bool window, fullscreen;
    } cases[] = {
        {{}, false, false},
        {{"--window"}, true, false},
        {{"--fullscreen"}, false, true},
        {{"--window", "--fullscreen"}, false, true},
        {{"--fullscreen", "--scale", "2", "--window"}, true, false},
    };
    for (const auto &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("vokulo")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        vk::runoptions o;
        std::string error;
        ASSERT_EQ(vk::parseoptions(static_cast<int>(argv.size()), argv.data(), o, error), 0) << error;
        EXPECT_EQ(o.window, c.window);
        EXPECT_EQ(o.fullscreen, c.fullscreen);
    }
}

// ---------------------------------------------------------------- the game with its settings

// Headless runs of a copy of the demo with a settings file of the test's own (or none).
class settingsrun : public vkt::enginetest {
protected:
    std::string game;
    void SetUp() override {
        vkt::enginetest::SetUp();
        game = dir + "/game";
        std::filesystem::copy(VOKULO_GAME_DIR, game, std::filesystem::copy_options::recursive);
    }
    void settings(const char *text) {
        std::filesystem::remove(game + "/KARVELT/game.ini");
        if (text) vkt::writefile(game + "/KARVELT/game.ini", text);
    }
    // The console's key, the title's, the two arrival messages: the hero stands in the village by 1600 ms.
    vkt::runresult play(const std::string &keys) {
        vkt::writefile(dir + "/in.play", "0 press space\n50 release space\n200 press space\n250 release space\n"
                                         "1000 press space\n1100 release space\n1500 press space\n1600 release space\n" +
                                             keys);
        for (const char *old : {"a", "b", "c", "d"}) std::filesystem::remove(dir + "/" + old + ".json");
        return vkt::runvokulo("--headless --seed 1 --root '" + game + "' --input in.play --save-dir saves", dir);
    }
    bool dumped(const char *name) { return std::filesystem::exists(dir + "/" + name + ".json"); }
    nlohmann::json dump(const char *name) { return vkt::readjson(dir + "/" + name + ".json"); }
};

// The O key's test battle: on without the file, as ever; off where the game says so.
TEST_F(settingsrun, testbattle_off_leaves_the_o_key_alone) {
    const std::string keys = "2000 press o\n2100 release o\n2500 dump a.json\n";
    settings(nullptr);
    ASSERT_EQ(play(keys).status, 0);
    EXPECT_EQ(dump("a")["textline1"], "COMBAT");
    settings("testbattle = off\n");
    ASSERT_EQ(play(keys).status, 0);
    EXPECT_EQ(dump("a")["textline1"], "");
    EXPECT_EQ(dump("a")["currentroutine"], "delayit");   // walking about, no battle
}

// Esc: without the file the game ends at the press; with quithold a shorter press ends nothing,
// a hold ends the game once it has lasted that long, and a new press starts the hold anew.
TEST_F(settingsrun, esc_must_be_held_as_long_as_quithold_asks) {
    settings(nullptr);
    vkt::runresult r = play("2000 press esc\n2100 dump a.json\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(dumped("a"));

    settings("quithold = 1000\n");
    r = play("2000 press esc\n2600 release esc\n2700 dump a.json\n"
             "3000 press esc\n3500 release esc\n3520 press esc\n4400 dump b.json\n4600 dump c.json\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dumped("a"));
    EXPECT_TRUE(dumped("b")) << "let go and pressed again: the hold began anew at 3520";
    EXPECT_FALSE(dumped("c"));
    EXPECT_EQ(r.err, "");
}

// While Esc is held to quit, the text box area says so, as the line of a save does; the line goes
// when Esc is let go.
TEST_F(settingsrun, a_hold_of_esc_shows_its_line) {
    settings("quithold = 1000\n");
    ASSERT_EQ(play("2500 shot plain.png\n3000 press esc\n3500 shot holding.png\n3600 release esc\n3700 shot after.png\n").status, 0);
    vkt::pngimage plain, holding, after;
    ASSERT_TRUE(vkt::readpng(dir + "/plain.png", plain));
    ASSERT_TRUE(vkt::readpng(dir + "/holding.png", holding));
    ASSERT_TRUE(vkt::readpng(dir + "/after.png", after));
    int inked = 0, left = 0, width = 0;
    for (int y = 165; y < 180; ++y)
        for (int x = 10; x < 220; ++x) {
            bool ink = holding.at(x, y) == 230;
            inked += ink;
            if (ink) width = std::max(width, x - 15 + 1);
            left += after.at(x, y) != plain.at(x, y);
        }
    EXPECT_GT(inked, 40);
    EXPECT_GT(width, 6 * 15);   // "HOLD ESC TO QUIT": 16 characters of 6 pixels
    EXPECT_LE(width, 6 * 16);
    EXPECT_EQ(left, 0);
}

// A settings file the game cannot take whole: each line it passes over is said on standard error
// with the file and line, and the rest is taken.
TEST_F(settingsrun, lines_the_game_cannot_take_are_said_and_passed_over) {
    settings("quitold = 1000\ntestbattle = off\nquithold = soon\n");
    vkt::runresult r = play("2000 press o\n2100 release o\n2500 dump a.json\n3000 press esc\n3100 dump b.json\n");
    EXPECT_EQ(r.status, 0);
    std::string file = game + "/KARVELT/game.ini";
    EXPECT_NE(r.err.find("vokulo: " + file + ":1: unknown key \"quitold\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vokulo: " + file + ":3: quithold: \"soon\""), std::string::npos) << r.err;
    EXPECT_EQ(dump("a")["textline1"], "");   // line 2 was taken
    EXPECT_FALSE(dumped("b"));              // no hold: Esc ends the game at once
}

}  // namespace
