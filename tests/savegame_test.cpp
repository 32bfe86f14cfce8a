// Saved games and screenshots: F5 saves, F9 loads, --load starts from a save, F12 takes a picture.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "testsupport.h"
#include "world.h"

namespace {

using nlohmann::json;

const std::string GAMEDIR = VOKULO_GAME_DIR;

// The fields of a state dump that move on by themselves: the clock, counts of frames, script runs
// and keystrokes, the editor's tick, the page the alternation of flips has reached, and the
// effects started (at their times).
const char *const MOVING[] = {"time_ms", "frames", "scriptruns", "keystrokes", "edittick", "workpage", "visiblepage", "sounds"};

// A dump without its moving fields.
json settled(json d) {
    for (const char *k : MOVING) d.erase(k);
    return d;
}

// The names of the fields in which two dumps differ, for a readable failure.
std::string differences(const json &a, const json &b) {
    std::string out;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || b[it.key()] != it.value()) out += it.key() + " ";
    for (auto it = b.begin(); it != b.end(); ++it)
        if (!a.contains(it.key())) out += it.key() + " ";
    return out;
}

// ---------------------------------------------------------------------------------------------
// In the engine: the save's contents, refusals, and the keys between frames.
// ---------------------------------------------------------------------------------------------

class savegames : public vkt::enginetest {
protected:
    vk::runoptions kept;
    void SetUp() override {
        vkt::enginetest::SetUp();
        kept = vk::options;
        vk::options = vk::runoptions{};
        vk::options.gamefolder = dir + "/mygame";
        vk::options.savedir = dir + "/saves";
        vk::mapname = "m1";
        vkt::writefile("KARVELT/MAPS/.keep", "");
        vk::cleanmap();
        vk::mapgrid[3][4] = 17;
        ASSERT_TRUE(vk::savemap("m1"));
        vk::mapgrid[3][4] = 0;
        vk::cleanmap();
        ASSERT_TRUE(vk::savemap("m2"));
    }
    void TearDown() override {
        vk::options = kept;
        vkt::enginetest::TearDown();
    }
    std::string savepath() const { return dir + "/saves/save1.json"; }

    // The state as the headless dump writes it, without the name of the routine entered last.
    static json state() {
        EXPECT_TRUE(vk::writestatedump("state.json"));
        json d = settled(vkt::readjson("state.json"));
        d.erase("currentroutine");
        return d;
    }

    // Gives every kind of thing a save holds a value of its own.
    static void playedgame() {
        vk::loadmap("m1");
        vk::mapname = "m1";
        vk::loadchar(1, 5, 6, 2, 0);
        vk::setname(vk::chars[1], "Na\xefve");   // an 8-bit letter
        vk::chars[1].roaming = 7;
        vk::chars[1].stepcount = 2;
        vk::chars[0].x = 123;
        vk::chars[0].y = -45;
        vk::chars[0].exp = 99;
        vk::chars[4].sprite = 3;
        vk::chars[4].frame = 9;
        vk::hero = 0;
        vk::camx = 7;
        vk::camy = 300;
        vk::flags[0] = 1;
        vk::flags[42] = -3;
        vk::flags[500] = 2147483647;
        vk::defeated[3] = 1;
        vk::defeated[500] = 1;
        vk::scriptdone = 1;
        vk::cursor = 2;
        vk::keylatch = 1;
        vk::condition = 1;
        vk::blockstep = 1;
        vk::actionx = 24;
        vk::actiony = 32;
        vk::lastcommand = "SAY";
        vk::textline2 = "a line, \"quoted\"";
        vk::escapestate = 2;
        vk::fighter1 = 0;
        vk::fighter2 = 3;
        vk::hp1 = 12;
        vk::hp2 = -4;
        vk::expgained = 8;
        vk::battleshift = -15;
        vk::movecount = {1, 0, 5};
        vk::weapons[1].name = "Club";
        vk::weapons[1].damage = 4;
        vk::moves2[2] = {"Thump", 30, 40};
        vk::shieldname1 = "Buckler";
        vk::shieldbonus1 = 2;
        vk::actiontext1 = "Vadudi hits";
        vk::seedrandom(77);
        vk::randomfraction();
    }
};

// Every field of the game's state comes back as it was saved, the random generator included: the
// draws after the load are the draws after the save.
TEST_F(savegames, a_load_puts_back_everything_the_save_held) {
    playedgame();
    json before = state();
    std::string line;
    ASSERT_TRUE(vk::savegame(line));
    EXPECT_EQ(line, "GAME SAVED");
    std::vector<double> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(vk::randomfraction());

    vk::resetall();   // another game altogether, on another map
    vk::openscreen();
    vk::loadmap("m2");
    vk::mapname = "m2";
    vk::seedrandom(1);
    ASSERT_NE(differences(state(), before), "");

    ASSERT_TRUE(vk::loadgame(savepath(), line));
    EXPECT_EQ(line, "GAME LOADED");
    json after = state();
    EXPECT_TRUE(after == before) << differences(after, before);
    EXPECT_EQ(vk::mapgrid[3][4], 17);   // the map read again from its file
    for (double d : draws) EXPECT_EQ(vk::randomfraction(), d);

    json file = vkt::readjson(savepath());
    EXPECT_EQ(file["format"], 1);
    EXPECT_EQ(file["game"], "mygame");
    EXPECT_EQ(file["chars"][1]["name"], "Na\xc3\xafve");   // UTF-8 in the file
}

// Texts in UTF-8 are written as they are and come back byte for byte; bytes that are no UTF-8 are
// written as the characters of their codes and come back as those characters in UTF-8, or byte for
// byte where that form would not fit a name's 15 bytes. Each text reads the same in the file and
// in the dumps before and after.
TEST_F(savegames, texts_in_utf8_and_in_8_bit_bytes_come_back_from_a_save) {
    playedgame();
    vk::setname(vk::chars[1], "L\xc3\xa9" "a \xe2\x82\xac");
    vk::setname(vk::chars[2], std::string(15, '\xe9'));
    vk::setname(vk::chars[3], "Na\xefve");
    vk::actiontext1 = "\xc3\x89p\xc3\xa9" "e et \xe9p\xe9" "e";
    json before = state();
    std::string line;
    ASSERT_TRUE(vk::savegame(line));
    json file = vkt::readjson(savepath());
    EXPECT_EQ(file["chars"][1]["name"], "L\u00e9a \u20ac");
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen += "\u00e9";
    EXPECT_EQ(file["chars"][2]["name"], fifteen);
    EXPECT_EQ(file["actiontext1"], "\u00c9p\u00e9e et \u00e9p\u00e9e");
    vk::resetall();
    vk::openscreen();
    ASSERT_TRUE(vk::loadgame(savepath(), line)) << line;
    EXPECT_EQ(vk::getname(vk::chars[1]), "L\xc3\xa9" "a \xe2\x82\xac");
    EXPECT_EQ(vk::getname(vk::chars[2]), std::string(15, '\xe9'));
    EXPECT_EQ(vk::getname(vk::chars[3]), "Na\xc3\xafve");
    EXPECT_EQ(vk::actiontext1, "\xc3\x89p\xc3\xa9" "e et \xc3\xa9p\xc3\xa9" "e");
    json after = state();
    EXPECT_TRUE(after == before) << differences(after, before);
}

// Cells "SETTILE" changed are kept by a save and put back, layers and all, on the map the load
// reads again; the dump shows them only while there are some. A save from before SETTILE has none,
// and one with a cell off the map or a tile past 300 is refused.
TEST_F(savegames, cells_settile_changed_come_back_with_the_map) {
    playedgame();
    vk::setimageheader(vk::tilepics[7], 15, 15);   // tile 7's ground picture: colour 77
    std::fill(vk::tilepics[7].bytes.begin() + 4, vk::tilepics[7].bytes.begin() + 4 + 225, 77);
    EXPECT_FALSE(state().contains("changedcells")) << "no cell changed: the dump is as it was";
    vkt::writefile("KARVELT\\SCRIPTS\\m1.scr", "TAG,OPEN,SETTILE,3,4,7,SETTILE,50,0,9,SETTILE,3,4,7,ENDTAG\n");
    vk::eventname = "OPEN";
    vk::readscript();
    EXPECT_EQ(vk::getpixel(vk::lowerlayer, 45, 60), 77);
    json before = state();
    EXPECT_EQ(before["changedcells"], json::parse("[[3, 4, 7], [50, 0, 9]]"));
    std::string line;
    ASSERT_TRUE(vk::savegame(line));
    ASSERT_TRUE(vk::loadmap("m1"));
    EXPECT_EQ(vk::mapgrid[3][4], 17) << "the map loaded again comes from its file";
    EXPECT_FALSE(state().contains("changedcells"));
    ASSERT_TRUE(vk::loadgame(savepath(), line)) << line;
    EXPECT_EQ(vk::mapgrid[3][4], 7);
    EXPECT_EQ(vk::mapgrid[50][0], 9);
    EXPECT_EQ(vk::getpixel(vk::lowerlayer, 45, 60), 77) << "the cell rendered as SETTILE renders it";
    json after = state();
    EXPECT_TRUE(after == before) << differences(after, before);

    json file = vkt::readjson(savepath());
    for (const auto &[what, cells, loads] : {std::tuple<const char *, json, bool>{"without the field", nullptr, true},
                                             {"a cell off the map", json::parse("[[51, 0, 1]]"), false},
                                             {"a tile past 300", json::parse("[[1, 1, 301]]"), false},
                                             {"not three numbers", json::parse("[[1, 1]]"), false}}) {
        SCOPED_TRACE(what);
        json changed = file;
        if (cells.is_null())
            changed.erase("changedcells");
        else
            changed["changedcells"] = cells;
        vkt::writefile(savepath(), changed.dump());
        ASSERT_TRUE(vk::loadmap("m2"));
        EXPECT_EQ(vk::loadgame(savepath(), line), loads) << line;
        if (loads) {
            EXPECT_EQ(vk::mapgrid[3][4], 17);
        }
    }
}

// A map file without a TILESET field names the empty tileset; a game played on it saves and loads
// back like any other.
TEST_F(savegames, a_game_on_a_map_naming_no_tileset_loads_back) {
    playedgame();
    vkt::writefile("KARVELT/MAPS/bare.map", "MAP,END\n");
    ASSERT_TRUE(vk::loadmap("bare"));
    vk::mapname = "bare";
    ASSERT_EQ(vk::tileset, "");
    json before = state();
    std::string line;
    ASSERT_TRUE(vk::savegame(line));
    vk::loadmap("m2");
    vk::mapname = "m2";
    ASSERT_TRUE(vk::loadgame(savepath(), line)) << line;
    EXPECT_EQ(line, "GAME LOADED");
    json after = state();
    EXPECT_TRUE(after == before) << differences(after, before);
}

// Saves that cannot be used are refused with a line that says why; the game and the file stay
// exactly as they were.
TEST_F(savegames, refused_saves_change_nothing) {
    playedgame();
    std::string line;
    ASSERT_TRUE(vk::savegame(line));
    const std::string good = vkt::readfile(savepath());
    json j = json::parse(good);
    auto edited = [&](auto change) {
        json e = j;
        change(e);
        return e.dump();
    };
    struct refusal {
        const char *what;
        bool present;
        std::string bytes;
        const char *line;
    };
    const refusal cases[] = {
        {"no save at all", false, "", "NO SAVED GAME"},
        {"not JSON", true, good.substr(0, good.size() / 2), "THE SAVED GAME IS DAMAGED"},
        {"empty", true, "", "THE SAVED GAME IS DAMAGED"},
        {"not an object", true, "[1,2]", "THE SAVED GAME IS DAMAGED"},
        {"no format", true, edited([](json &e) { e.erase("format"); }), "THE SAVED GAME IS DAMAGED"},
        {"a newer format", true, edited([](json &e) { e["format"] = 2; }), "SAVED BY A NEWER VOKULO"},
        {"another game's", true, edited([](json &e) { e["game"] = "othergame"; }), "SAVED FROM ANOTHER GAME"},
        {"a number given as text", true, edited([](json &e) { e["camx"] = "7"; }), "THE SAVED GAME IS DAMAGED"},
        {"a number past 32 bits", true, edited([](json &e) { e["chars"][2]["hp"] = 4294967296LL; }),
         "THE SAVED GAME IS DAMAGED"},
        {"ten characters", true, edited([](json &e) { e["chars"].erase(10); }), "THE SAVED GAME IS DAMAGED"},
        {"a name of 16 letters", true, edited([](json &e) { e["chars"][1]["name"] = "Abcdefghijklmnop"; }),
         "THE SAVED GAME IS DAMAGED"},
        {"a flag past 500", true, edited([](json &e) { e["flags"]["501"] = 1; }), "THE SAVED GAME IS DAMAGED"},
        {"a defeated number past 500", true, edited([](json &e) { e["defeated"].push_back(501); }),
         "THE SAVED GAME IS DAMAGED"},
        {"a hero outside the table", true, edited([](json &e) { e["hero"] = 11; }), "THE SAVED GAME IS DAMAGED"},
        {"a map path leaving the maps folder", true, edited([](json &e) { e["mapname"] = "../m1"; }),
         "THE SAVED GAME IS DAMAGED"},
        {"a tileset path leaving the pictures", true, edited([](json &e) { e["tileset"] = "../../x"; }),
         "THE SAVED GAME IS DAMAGED"},
        {"no random state", true, edited([](json &e) { e.erase("random"); }), "THE SAVED GAME IS DAMAGED"},
        {"a map the game lacks", true, edited([](json &e) { e["mapname"] = "gone"; }), "THE SAVED MAP CANNOT BE READ"},
    };
    vk::loadmap("m2");
    vk::mapname = "m2";
    vk::flags[7] = 7;
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(savepath().c_str());
        if (c.present) vkt::writefile(savepath(), c.bytes);
        json before = state();
        line.clear();
        EXPECT_FALSE(vk::loadgame(savepath(), line));
        EXPECT_EQ(line, c.line);
        json after = state();
        EXPECT_TRUE(after == before) << differences(after, before);
        EXPECT_EQ(vkt::readfile(savepath()), c.present ? c.bytes : "");
        std::string why;
        EXPECT_FALSE(vk::checksavedgame(savepath(), why));
        EXPECT_FALSE(why.empty());
    }
}

// A save that cannot be written says so and leaves no half-written file behind; a save folder
// that does not exist yet is made.
TEST_F(savegames, a_save_is_written_whole_or_not_at_all) {
    playedgame();
    std::string line;
    vk::options.savedir = dir + "/deep/new/folder";
    ASSERT_TRUE(vk::savegame(line));
    EXPECT_TRUE(vkt::readjson(dir + "/deep/new/folder/save1.json").is_object());

    vk::options.savedir = dir + "/blocked";
    vkt::writefile(dir + "/blocked/save1.json/inside", "a folder where the save would go");
    EXPECT_FALSE(vk::savegame(line));
    EXPECT_EQ(line, "CANNOT SAVE THE GAME");
    std::string listing = vkt::readfile(dir + "/blocked/save1.json/inside");
    EXPECT_EQ(listing, "a folder where the save would go");
    int entries = 0;
    std::string cmd = "ls -A '" + dir + "/blocked' > '" + dir + "/ls.txt'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream ls(dir + "/ls.txt");
    for (std::string name; std::getline(ls, name);) ++entries;
    EXPECT_EQ(entries, 1);   // no temporary file left

    vk::options.savedir = dir + "/afile/below";
    vkt::writefile(dir + "/afile", "not a folder");
    EXPECT_FALSE(vk::savegame(line));
    EXPECT_EQ(line, "CANNOT SAVE THE GAME");
}

// Without --save-dir the saves go to $XDG_DATA_HOME/vokulo/<game folder name>, else to
// ~/.local/share/vokulo/<game folder name>; a relative XDG_DATA_HOME is not one.
TEST_F(savegames, the_default_save_folder_follows_the_xdg_data_home) {
    std::string oldhome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char *oldxdg = std::getenv("XDG_DATA_HOME");
    std::string keptxdg = oldxdg ? oldxdg : "";
    vk::options.savedir.clear();
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(vk::savefolder(), "/data/xdg/vokulo/mygame");
    EXPECT_EQ(vk::savefilepath(), "/data/xdg/vokulo/mygame/save1.json");
    setenv("XDG_DATA_HOME", "relative/xdg", 1);
    EXPECT_EQ(vk::savefolder(), "/home/player/.local/share/vokulo/mygame");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(vk::savefolder(), "/home/player/.local/share/vokulo/mygame");
    vk::options.gamefolder = "/games/Hollowmere/";
    EXPECT_EQ(vk::savefolder(), "/home/player/.local/share/vokulo/Hollowmere");
    vk::options.savedir = "/my/saves";
    EXPECT_EQ(vk::savefolder(), "/my/saves");
    setenv("HOME", oldhome.c_str(), 1);
    if (oldxdg) setenv("XDG_DATA_HOME", keptxdg.c_str(), 1);
}

// ---------------------------------------------------------------- the keys between frames

class savekeys : public savegames {
protected:
    // One plain frame of the game loop as savekeys sees it: the loop's own flip follows it.
    static void frame() {
        vk::savekeys();
        ++vk::flipcount;
    }
    static void tap(int key) {
        vk::setkeystate(key, true);
        vk::setkeystate(key, false);
    }
};

// A press shorter than a frame is seen; a press held over many frames saves once.
TEST_F(savekeys, one_press_of_f5_saves_once_however_long_or_short) {
    playedgame();
    vk::startgame();
    frame();
    EXPECT_FALSE(vk::userfileexists(savepath()));
    tap(vk::KEY_F5);   // down and up between two frames
    frame();
    EXPECT_TRUE(vk::userfileexists(savepath()));
    EXPECT_EQ(vk::quicksave.status, "GAME SAVED");

    unlink(savepath().c_str());
    vk::setkeystate(vk::KEY_F5, true);
    frame();
    EXPECT_TRUE(vk::userfileexists(savepath()));
    unlink(savepath().c_str());
    for (int i = 0; i < 50; ++i) frame();   // still held
    vk::setkeystate(vk::KEY_F5, false);
    frame();
    EXPECT_FALSE(vk::userfileexists(savepath()));
}

// What is pressed while a message, choice, battle or scripted walk runs (the loop's frame then
// flips more than once) does nothing, and the line of an earlier save goes.
TEST_F(savekeys, presses_during_a_modal_part_are_dropped) {
    playedgame();
    vk::startgame();
    frame();
    tap(vk::KEY_F5);
    frame();
    ASSERT_EQ(vk::quicksave.status, "GAME SAVED");
    unlink(savepath().c_str());
    tap(vk::KEY_F5);
    tap(vk::KEY_F9);
    vk::flipcount += 30;   // a message came and went inside the frame
    frame();
    EXPECT_FALSE(vk::userfileexists(savepath()));
    EXPECT_EQ(vk::quicksave.status, "");
    frame();
    EXPECT_FALSE(vk::userfileexists(savepath()));
}

// An F12, taken at any time, is told by the line from the loop's next frame on, also after a
// message, choice or battle that ran meanwhile (F5's line goes then); a shot that cannot be
// written says so.
TEST_F(savekeys, f12_is_told_by_the_line_at_the_next_frame) {
    playedgame();
    vk::startgame();
    frame();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vk::takescreenshot();
    frame();
    EXPECT_EQ(vk::quicksave.status, "SCREENSHOT SAVED");
    vk::quicksave.status.clear();
    vk::takescreenshot();
    vk::flipcount += 30;   // a message came and went after the shot
    frame();
    EXPECT_EQ(vk::quicksave.status, "SCREENSHOT SAVED");
    frame();
    EXPECT_EQ(vk::quicksave.status, "SCREENSHOT SAVED");   // the line stays its two seconds

    vkt::writefile(dir + "/afile", "");
    vk::options.savedir = dir + "/afile";   // no folder can be made there
    vk::takescreenshot();
    frame();
    EXPECT_EQ(vk::quicksave.status, "CANNOT SAVE THE SCREENSHOT");
    std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;   // the two paths
    EXPECT_NE(err.find("cannot write the screenshot: " + dir + "/afile is not a folder"), std::string::npos) << err;
}

// F9 loads the save, or says why not, in the line of the text box area; the line goes after
// about two seconds.
TEST_F(savekeys, f9_loads_and_the_line_says_how_it_went) {
    playedgame();
    json saved = state();
    vk::startgame();
    frame();
    tap(vk::KEY_F9);
    frame();
    EXPECT_EQ(vk::quicksave.status, "NO SAVED GAME");
    tap(vk::KEY_F5);
    frame();
    vk::chars[0].x += 40;
    vk::flags[9] = 9;
    tap(vk::KEY_F9);
    frame();
    EXPECT_EQ(vk::quicksave.status, "GAME LOADED");
    json loaded = state();
    loaded.erase("charorder");   // the frame drawn after the load orders the characters
    saved.erase("charorder");
    EXPECT_TRUE(loaded == saved) << differences(loaded, saved);
    json file = json::parse(vkt::readfile(savepath()));
    file["game"] = "othergame";
    vkt::writefile(savepath(), file.dump());
    tap(vk::KEY_F9);
    frame();
    EXPECT_EQ(vk::quicksave.status, "SAVED FROM ANOTHER GAME");
}

// ---------------------------------------------------------------------------------------------
// The program: the keys in a headless run of the demo, --load, F12.
// ---------------------------------------------------------------------------------------------

// The console's key, the title's, the two messages of the demo's arrival.
const char *const START = "0 press space\n50 release space\n200 press space\n250 release space\n"
                          "1000 press space\n1100 release space\n1500 press space\n1600 release space\n";

class savedrun : public vkt::enginetest {
protected:
    vkt::runresult play(const std::string &input, const std::string &extra = "") {
        vkt::writefile(dir + "/input.play", input);
        return vkt::runvokulo("--headless --seed 5 --root " + GAMEDIR + " --input input.play " + extra, dir);
    }
    json dump(const std::string &name) { return vkt::readjson(dir + "/" + name + ".json"); }
};

// The demo's walkthrough up to the cottage, where nobody roams, so the game stands still between
// the keys.
std::string tocottage() {
    std::ifstream in(std::string(VOKULO_SOURCE_DIR) + "/tests/demo/walkthrough.play");
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.find(" dump ") != std::string::npos || line.find(" shot ") != std::string::npos)
            continue;
        if (std::stoll(line) > 26100) break;
        out += line + "\n";
    }
    return out;
}

// F5, a walk and a look at the bookshelf, then F9: the dumps after the save and after the load
// are the same but for time and counters.
TEST_F(savedrun, f9_brings_back_the_game_of_f5) {
    vkt::runresult r = play(tocottage() + "26500 press f5\n26580 release f5\n26700 dump saved.json\n"
                                          "27000 press left\n27400 release left\n27500 press up\n28500 release up\n"
                                          "28600 press space\n28700 release space\n29000 dump changed.json\n"
                                          "29100 press space\n29200 release space\n"
                                          "29500 press f9\n29620 release f9\n29700 dump loaded.json\n",
                            "--save-dir saves");
    ASSERT_EQ(r.status, 0) << r.err;
    json saved = dump("saved"), loaded = dump("loaded"), changed = dump("changed");
    ASSERT_TRUE(saved.is_object() && loaded.is_object());
    EXPECT_EQ(saved["mapname"], "map2");
    EXPECT_NE(differences(settled(changed), settled(saved)), "");
    EXPECT_TRUE(settled(loaded) == settled(saved)) << differences(settled(loaded), settled(saved));
    json file = vkt::readjson(dir + "/saves/save1.json");
    EXPECT_EQ(file["format"], 1);
    EXPECT_EQ(file["game"], "game");
    EXPECT_EQ(file["mapname"], "map2");
}

// The line of a save or a screenshot goes with the frames after the key: the text box area shows
// it ("GAME SAVED", "SCREENSHOT SAVED": their width in characters), and two seconds later no more.
TEST_F(savedrun, the_line_of_a_save_or_a_screenshot_shows_in_the_text_box_area) {
    for (const auto &[key, characters] : {std::pair<std::string, int>{"f5", 10}, {"f12", 16}}) {
        SCOPED_TRACE(key);
        vkt::runresult r = play(std::string(START) + "2500 shot plain.png\n3000 press " + key + "\n3080 release " + key +
                                    "\n3200 shot saying.png\n6000 shot after.png\n",
                                "--save-dir saves");
        ASSERT_EQ(r.status, 0) << r.err;
        vkt::pngimage plain, saying, after;
        ASSERT_TRUE(vkt::readpng(dir + "/plain.png", plain));
        ASSERT_TRUE(vkt::readpng(dir + "/saying.png", saying));
        ASSERT_TRUE(vkt::readpng(dir + "/after.png", after));
        int inked = 0, left = 0, width = 0;
        for (int y = 165; y < 180; ++y)
            for (int x = 10; x < 220; ++x) {
                inked += saying.at(x, y) == 230;
                if (saying.at(x, y) == 230) width = std::max(width, x - 15 + 1);
                left += after.at(x, y) != plain.at(x, y);
            }
        EXPECT_GT(inked, 20);
        EXPECT_GT(width, 6 * (characters - 1));
        EXPECT_LE(width, 6 * characters);
        EXPECT_EQ(left, 0);
    }
}

// The player's screenshot leaves out the line that shows over the frame: an F12 while "GAME SAVED"
// shows, and another while "SCREENSHOT SAVED" does, give the picture without them, where the
// headless "shot" of the same moment shows the line.
TEST_F(savedrun, f12_leaves_the_line_out_of_its_picture) {
    vkt::runresult r = play(std::string(START) + "2500 shot plain.png\n3000 press f5\n3080 release f5\n"
                                                 "3200 shot saying.png\n3200 press f12\n3250 release f12\n"
                                                 "3500 shot shotline.png\n3500 press f12\n3550 release f12\n",
                            "--save-dir saves");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> paths;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind(dir + "/saves/screenshots/", 0) == 0) paths.push_back(line);
    ASSERT_EQ(paths.size(), 2u) << r.out;
    vkt::pngimage plain, saying, shotline, first, second;
    ASSERT_TRUE(vkt::readpng(dir + "/plain.png", plain));
    ASSERT_TRUE(vkt::readpng(dir + "/saying.png", saying));
    ASSERT_TRUE(vkt::readpng(dir + "/shotline.png", shotline));
    ASSERT_TRUE(vkt::readpng(paths[0], first));
    ASSERT_TRUE(vkt::readpng(paths[1], second));
    auto lineink = [](const vkt::pngimage &p) {
        int n = 0;
        for (int y = 165; y < 180; ++y)
            for (int x = 10; x < 220; ++x) n += p.at(x, y) == 230;
        return n;
    };
    EXPECT_GT(lineink(saying), 20);
    EXPECT_GT(lineink(shotline), 20);
    for (const vkt::pngimage *p : {&first, &second}) {
        EXPECT_EQ(lineink(*p), 0);
        int differ = 0;   // the text box area is the console picture's alone, as before the line
        for (int y = 160; y < 200; ++y)
            for (int x = 0; x < 320; ++x) differ += p->at(x, y) != plain.at(x, y);
        EXPECT_EQ(differ, 0);
    }
    int elsewhere = 0;   // and the rest is the frame the shot of the moment shows
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 320; ++x) elsewhere += first.at(x, y) != saying.at(x, y);
    EXPECT_EQ(elsewhere, 0);
}

// A refused F9 (there is no save yet) and F5 in a message change nothing: the run goes on exactly
// as the same run without them, the roaming farmer included.
TEST_F(savedrun, refused_and_modal_presses_leave_the_game_alone) {
    const std::string keys = "0 press space\n50 release space\n200 press space\n250 release space\n"
                             "1000 press space\n1100 release space\n1500 press space\n1600 release space\n";
    const std::string dumps = "2000 dump a.json\n2700 dump b.json\n4000 dump c.json\n";
    ASSERT_EQ(play(keys + dumps, "--save-dir saves").status, 0);
    std::vector<json> plain = {dump("a"), dump("b"), dump("c")};
    vkt::runresult r = play("0 press space\n50 release space\n200 press space\n250 release space\n"
                            "900 press f5\n950 release f5\n"     // the arrival's message is up
                            "1000 press space\n1100 release space\n1500 press space\n1600 release space\n"
                            "2000 dump a.json\n2500 press f9\n2600 release f9\n2700 dump b.json\n4000 dump c.json\n",
                            "--save-dir saves");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(vk::userfileexists(dir + "/saves/save1.json"));
    std::vector<json> pressed = {dump("a"), dump("b"), dump("c")};
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(settled(pressed[i]) == settled(plain[i])) << i << ": " << differences(settled(pressed[i]), settled(plain[i]));
    EXPECT_NE(r.err.find("the game was not loaded: there is no saved game"), std::string::npos) << r.err;
}

// --load starts the game from a save right after the title, without the start-up script: the
// first dump is the game as saved.
TEST_F(savedrun, load_starts_the_game_from_a_save_after_the_title) {
    ASSERT_EQ(play(tocottage() + "26500 press f5\n26580 release f5\n26700 dump saved.json\n", "--save-dir saves").status, 0);
    // The title's key is let go before its wait looks again (every 50 ms): the game's first frame
    // would take a held Space.
    vkt::runresult r = play("0 press space\n20 release space\n75 press space\n76 release space\n500 dump started.json\n",
                            "--save-dir saves --load saves/save1.json");
    ASSERT_EQ(r.status, 0) << r.err;
    json saved = settled(dump("saved")), started = settled(dump("started"));
    EXPECT_EQ(started["mapname"], "map2");
    EXPECT_TRUE(started == saved) << differences(started, saved);
}

// A --load that cannot be used is said in one line before the banner, with status 1.
TEST_F(savedrun, a_bad_load_is_said_before_the_banner) {
    vkt::writefile(dir + "/damaged.json", "{\"format\": 1, \"game\": \"game\"");
    vkt::writefile(dir + "/newer.json", "{\"format\": 9, \"game\": \"game\"}");
    vkt::writefile(dir + "/other.json", "{\"format\": 1, \"game\": \"elsewhere\"}");
    const std::pair<const char *, const char *> cases[] = {
        {"missing.json", "there is no saved game"},
        {"damaged.json", "is not a saved game"},
        {"newer.json", "has format 9"},
        {"other.json", "was saved from the game \"elsewhere\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        vkt::runresult r = play("0 press space\n", std::string("--load ") + c.first);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("vokulo: cannot load " + dir + "/" + c.first + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
}

// Without --save-dir the save goes to $XDG_DATA_HOME/vokulo/<game folder name>.
TEST_F(savedrun, the_save_goes_to_the_xdg_data_home_by_default) {
    const char *oldxdg = std::getenv("XDG_DATA_HOME");
    std::string kept = oldxdg ? oldxdg : "";
    setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    vkt::runresult r = play(std::string(START) + "2000 press f5\n2080 release f5\n2200 quit\n");
    if (oldxdg)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(vkt::readjson(dir + "/xdg/vokulo/game/save1.json").is_object());
}

// F12 writes the visible picture, as the "shot" command does, into the screenshots folder of the
// save folder under the date and time, and prints the path.
TEST_F(savedrun, f12_writes_a_screenshot_and_prints_its_path) {
    // On the console, before the screen is open, there is no picture to take, as in the window.
    vkt::runresult r = play("0 press f12\n0 release f12\n" + std::string(START) +
                                "2000 shot same.png\n2000 press f12\n2050 release f12\n2100 press f12\n2150 release f12\n",
                            "--save-dir saves");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> paths;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind(dir + "/saves/screenshots/vokulo-", 0) == 0) paths.push_back(line);
    ASSERT_EQ(paths.size(), 2u) << r.out;
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_EQ(paths[0].substr(paths[0].size() - 4), ".png");
    EXPECT_EQ(vkt::readfile(paths[0]), vkt::readfile(dir + "/same.png"));
    vkt::pngimage shot;
    EXPECT_TRUE(vkt::readpng(paths[1], shot));
}

}  // namespace
