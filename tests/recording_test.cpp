// Recording: a run's input written as an autoplay file that replays it, with no other option, to the
// dump the recorded run wrote itself; the start-up settings such a file carries; the key names.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "autoplay.h"
#include "gfx.h"
#include "testsupport.h"

namespace {

const std::string GAME = VOKULO_GAME_DIR;

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The input lines of an autoplay text: keys, typing, the mouse.
std::vector<std::string> keylines(const std::string &text) {
    std::vector<std::string> out;
    for (const std::string &l : lines(text)) {
        std::istringstream w(l);
        std::string ms, verb;
        w >> ms >> verb;
        for (const char *input : {"press", "release", "type", "mouse", "mousedown", "mouseup", "wheel", "sidewheel"})
            if (verb == input) out.push_back(l);
    }
    return out;
}

}  // namespace

class recordingtest : public vkt::enginetest {};

// A headless session recorded from its autoplay file: the recording holds the seed, the game's
// folder, every input line at its time (the editor's console keys and its mouse too), and ends with its dump at the
// end of the run, by Esc or by the end of the file; the replay, from another folder and with no other
// option, writes the same dump. Where the game asks Esc to be held to quit (the demo's settings), a
// tap of it ends nothing and a hold ends the recording once it has lasted that long.
TEST_F(recordingtest, recorded_sessions_replay_to_the_same_dump) {
    const std::string start = "0 press enter\n50 release enter\n100 press enter\n150 release enter\n";
    const std::string walk = start + "1000 press right\n1500 release right\n1600 press space\n1650 release space\n2100 press up\n2400 release up\n";
    const struct {
        const char *name;
        bool settings;                 // the demo's own game.ini; without it, the defaults
        std::string options, play;
        long long end;                 // the time of the dump line
        std::vector<std::string> startup;   // the start-up lines after the seed and the folder
    } cases[] = {
        {"a walk and a talk, ended by Esc", false, "", walk + "3000 press esc\n3100 release esc\n4000 press space\n", 3000, {}},
        {"the end of the file ends it", false, "", start + "1000 press left\n1210 release left\n1500 type  \n", 1500, {}},
        {"the editor with its prompt's answer", false, "--editor ",
         "0 type map2\n0 press enter\n0 release enter\n"
         "50 press enter\n70 release enter\n100 press enter\n120 release enter\n500 type dds\n900 press esc\n",
         900, {"0 editor"}},
        {"Esc held a second to quit: a tap goes on, a hold ends it", true, "",
         walk + "3000 press esc\n3100 release esc\n4000 press esc\n4900 release esc\n5000 press esc\n6500 release esc\n7000 press space\n",
         6000, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string here = dir + "/" + std::to_string(&c - cases), game = here + "/game";
        std::filesystem::create_directories(here);
        std::filesystem::copy(GAME, game, std::filesystem::copy_options::recursive);
        if (!c.settings) std::filesystem::remove(game + "/KARVELT/game.ini");
        vkt::writefile(here + "/in.play", c.play);
        vkt::runresult r = vkt::runvokulo(c.options + "--headless --seed 5 --root '" + game + "' --input in.play --record rec.play", here);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string recorded = vkt::readfile(here + "/rec.play");
        std::vector<std::string> rec = lines(recorded);
        ASSERT_GE(rec.size(), 3u) << recorded;
        EXPECT_EQ(rec[0], "0 seed 5");
        EXPECT_EQ(rec[1], "0 root " + game);
        for (size_t i = 0; i < c.startup.size(); ++i) EXPECT_EQ(rec[2 + i], c.startup[i]);
        EXPECT_EQ(rec.back(), std::to_string(c.end) + " dump rec.play.json");
        // Every key line that ran, as the file gave it; none after the end.
        std::vector<std::string> given = keylines(c.play), ran = keylines(recorded);
        ASSERT_LE(ran.size(), given.size());
        for (size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i], given[i]);
        for (size_t i = ran.size(); i < given.size(); ++i) EXPECT_GT(std::stoll(given[i]), c.end) << given[i];
        nlohmann::json dump = vkt::readjson(here + "/rec.play.json");
        EXPECT_EQ(dump["time_ms"], c.end);

        vkt::writefile(here + "/replay/.keep", "");
        vkt::runresult replay = vkt::runvokulo("--headless --input ../rec.play", here + "/replay");
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(vkt::readfile(here + "/replay/rec.play.json"), vkt::readfile(here + "/rec.play.json"));
    }
}

// A recorded editor session: Esc in the tile picker and after the help only closes them, as
// without a recording, and the session goes on; the Esc that leaves ends the recording with its
// dump, and the editor leaves as ever: the unsaved work kept beside the map, the closing report.
TEST_F(recordingtest, a_recorded_editor_session_ends_where_esc_leaves_the_editor) {
    std::filesystem::copy(GAME, dir + "/game", std::filesystem::copy_options::recursive);
    vkt::writefile(dir + "/in.play",
                   "0 press enter\n50 release enter\n100 press enter\n150 release enter\n"
                   "500 press tab\n550 release tab\n600 press esc\n650 release esc\n"
                   "700 press f1\n750 release f1\n800 press esc\n850 release esc\n"
                   "900 type hhh \n1000 press esc\n1050 release esc\n2000 type ds\n");
    vkt::runresult r = vkt::runvokulo("--headless --seed 5 --root game --editor map1 --input in.play --record rec.play", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rec = lines(vkt::readfile(dir + "/rec.play"));
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec.back(), "1000 dump rec.play.json");
    EXPECT_NE(std::find(rec.begin(), rec.end(), "900 type hhh "), rec.end()) << "the keys after the picker's Esc";
    nlohmann::json dump = vkt::readjson(dir + "/rec.play.json");
    EXPECT_EQ(dump["edittile"], 3);
    EXPECT_EQ(dump["undosteps"], 1);
    std::string kept = dir + "/game/KARVELT/MAPS/map1.unsaved.map";
    EXPECT_TRUE(std::filesystem::exists(kept)) << r.out;
    EXPECT_NE(r.out.find("Unsaved work kept in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Vokulo v1.0 Terminated"), std::string::npos) << r.out;

    // The replay starts from the map files as the recording did.
    std::filesystem::remove(kept);
    vkt::writefile(dir + "/replay/.keep", "");
    vkt::runresult replay = vkt::runvokulo("--headless --input ../rec.play", dir + "/replay");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(vkt::readfile(dir + "/replay/rec.play.json"), vkt::readfile(dir + "/rec.play.json"));
}

// A recording that cannot be written is said before the game starts, status 2; --record takes a file
// and goes with neither --render-map.
TEST_F(recordingtest, a_recording_that_cannot_be_written_stops_the_start) {
    const struct {
        std::string args, message;
    } cases[] = {
        {"--headless --record no/such/folder/rec.play", "vokulo: cannot write the recording no/such/folder/rec.play"},
        {"--headless --record", "vokulo: --record needs a file"},
        {"--record r.play --render-map map1 m.png", "vokulo: --record goes with the game or the editor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        vkt::runresult r = vkt::runvokulo(c.args + " --root '" + GAME + "'", dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

// The start-up settings an autoplay file carries at time 0: "seed" as --seed, "root" as --root,
// "editor" as --editor (the command line's own win); at another time, or malformed, they are bad
// lines. The editor's cleared map shows the seed: its grass is drawn at random.
TEST_F(recordingtest, start_up_settings_of_an_autoplay_file) {
    const std::string clear = "0 press enter\n50 release enter\n100 press enter\n150 release enter\n500 type n\n1000 dump d.json\n";
    auto run = [&](const std::string &options, const std::string &play) {
        vkt::writefile(dir + "/p.play", play);
        vkt::runresult r = vkt::runvokulo(options + " --headless --input p.play", dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return vkt::readjson(dir + "/d.json");
    };
    nlohmann::json seeded = run("--seed 9 --root '" + GAME + "' --editor map1", clear);
    ASSERT_EQ(seeded["mapname"], "map1");
    nlohmann::json fromfile = run("", "0 seed 9\n0 root " + GAME + "\n0 editor map1\n" + clear);
    EXPECT_EQ(fromfile, seeded) << "the file's seed, folder and editor, as --seed, --root and --editor";
    nlohmann::json other = run("--root '" + GAME + "' --editor map1", "0 seed 10\n" + clear);
    EXPECT_NE(other["mapgrid"], seeded["mapgrid"]) << "another seed draws other grass";
    nlohmann::json commandline = run("--seed 9", "0 seed 10\n0 root " + GAME + "\n0 editor map1\n" + clear);
    EXPECT_EQ(commandline, seeded) << "the command line's seed wins";

    const struct {
        const char *line, *why;
    } bad[] = {
        {"5 root /tmp", "root is a start-up setting: its time must be 0"},
        {"0 root", "root needs a folder"},
        {"0 seed x", "seed needs a whole number"},
        {"0 editor ../x", "bad map name"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.line);
        vkt::writefile(dir + "/bad.play", std::string(b.line) + "\n");
        vkt::runresult r = vkt::runvokulo("--headless --input bad.play", dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(dir + "/bad.play:1: " + b.why), std::string::npos) << r.err;
    }
}

// Every key the window reports has a name in the autoplay file, and that name stands for its key.
TEST_F(recordingtest, every_key_name_names_its_key) {
    for (int sc = 1; sc < vk::NUMSCANCODES; ++sc) {
        std::string name = vk::autoplaykeyname(sc);
        if (name.empty()) continue;
        int back = 0, keystroke = 0;
        ASSERT_TRUE(vk::autoplaykey(name, back, keystroke)) << name;
        EXPECT_EQ(back, sc) << name;
    }
    // The PC keys the window maps: Esc to the keypad, F11 and F12, the extra key beside the left Shift.
    for (int sc : {0x01, 0x0C, 0x0D, 0x29, 0x2B, 0x35, 0x36, 0x37, 0x3A, 0x45, 0x46, 0x47, 0x49, 0x4A, 0x4C, 0x4E, 0x4F,
                   0x51, 0x52, 0x53, 0x56, 0x57, 0x58})
        EXPECT_FALSE(vk::autoplaykeyname(sc).empty()) << std::hex << sc;
}
