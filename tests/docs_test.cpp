// The manual's examples: each script passes the checker, each scene plays headless as its page says,
// the font, the sheet-making command, the editor's recipe and the timing do what they are said to do.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "frame.h"
#include "gfx.h"
#include "testsupport.h"

using nlohmann::json;

namespace {

const std::string DOCS = std::string(VOKULO_SOURCE_DIR) + "/docs/";

// The named code blocks of a page: a fence "```LANG NAME" gives NAME, the text up to the closing fence.
std::map<std::string, std::string> docblocks(const std::string &page) {
    std::map<std::string, std::string> out;
    std::istringstream in(vkt::readfile(DOCS + page));
    std::string line, name, text;
    bool inblock = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inblock && !name.empty()) out[name] = text;
            inblock = !inblock;
            std::istringstream info(line.substr(3));
            std::string lang;
            name.clear();
            info >> lang >> name;
            text.clear();
            continue;
        }
        if (inblock) text += line + "\n";
    }
    return out;
}

// The files of one scene: blocks named SCENE/PATH, by PATH.
std::map<std::string, std::string> scenefiles(const std::map<std::string, std::string> &blocks, const std::string &scene) {
    std::map<std::string, std::string> out;
    for (auto &b : blocks)
        if (b.first.rfind(scene + "/", 0) == 0) out[b.first.substr(scene.size() + 1)] = b.second;
    return out;
}

int shell(const std::string &command) {
    int s = std::system(command.c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

struct checkrun {
    int status;
    std::string out;
};

checkrun check(const std::string &root) {
    int status = shell("'" VOKULO_CHECK "' --root '" + root + "' >'" + root + "/.check' 2>/dev/null");
    return {status, vkt::readfile(root + "/.check")};
}

// A copy of the demo game with a scene's files written over it.
std::string scenegame(const std::string &dir, const std::string &scene, const std::map<std::string, std::string> &files) {
    std::string root = dir + "/" + scene;
    EXPECT_EQ(shell("cp -r '" VOKULO_GAME_DIR "' '" + root + "'"), 0);
    for (auto &f : files) vkt::writefile(root + "/" + f.first, f.second);
    return root;
}

vkt::runresult play(const std::string &root, const std::string &playfile, const std::string &extra = "") {
    return vkt::runvokulo("--headless --seed 1 --root '" + root + "' --input '" + playfile + "' " + extra, root);
}

}  // namespace

class manual : public vkt::enginetest {};

// Every scene of the cookbook passes the checker without a finding and plays to the state its page
// describes.
TEST_F(manual, cookbook_scenes_pass_the_checker_and_play_as_told) {
    struct expectation {
        const char *dump;
        const char *pointer;
        json value;
    };
    const struct {
        const char *scene;
        const char *playfile;
        std::vector<expectation> expected;
    } scenes[] = {
        {"door", "door.play", {{"inside.json", "/mapname", "map2"}, {"outside.json", "/mapname", "map1"}}},
        {"talk", "talk.play", {{"talked.json", "/flags/5", 1}, {"talked.json", "/textline1", ""}}},
        {"gate", "gate.play",
         {{"locked.json", "/mapname", "map1"}, {"locked.json", "/flags", json::object()}, {"opened.json", "/mapname", "map2"},
          {"opened.json", "/flags/5", 1}}},
        {"battle", "battle.play", {{"fought.json", "/flags/7", 1}, {"fought.json", "/defeated", {9}}, {"fought.json", "/textline1", ""}}},
        {"music", "music.play",
         {{"inside.json", "/music", "cottage"}, {"inside.json", "/sounds/0/name", "door"}, {"outside.json", "/music", "village"},
          {"outside.json", "/sounds/1/name", "door"}, {"outside.json", "/mapname", "map1"}}},
        {"chest", "chest.play",
         {{"opened.json", "/mapgrid/25/25", 44}, {"opened.json", "/flags/30", 1}, {"opened.json", "/flags/26", 1},
          {"inside.json", "/mapname", "map2"}, {"outside.json", "/mapname", "map1"}, {"outside.json", "/mapgrid/25/25", 44},
          {"outside.json", "/changedcells", json::parse("[[25, 25, 44]]")}, {"outside.json", "/flags/26", 1}}},
        {"healer", "healer.play",
         {{"fought.json", "/chars/0/hp", 52}, {"fought.json", "/defeated", {9}}, {"healed.json", "/chars/0/hp", 60},
          {"healed.json", "/textline1", ""}}},
    };
    auto blocks = docblocks("cookbook.md");
    for (const auto &s : scenes) {
        SCOPED_TRACE(s.scene);
        auto files = scenefiles(blocks, s.scene);
        ASSERT_FALSE(files.empty());
        std::string root = scenegame(dir, s.scene, files);
        if (files.count("make-play.sh")) {
            ASSERT_EQ(shell("cd '" + root + "' && sh make-play.sh"), 0);
        }
        checkrun c = check(root);
        EXPECT_EQ(c.status, 0) << c.out;
        EXPECT_EQ(c.out, "");
        vkt::runresult r = play(root, s.playfile);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const expectation &e : s.expected) {
            json d = vkt::readjson(root + "/" + e.dump);
            EXPECT_EQ(d.value(json::json_pointer(e.pointer), json()), e.value) << e.dump << " " << e.pointer;
        }
    }
}

// The first map's start-up block passes the checker, and the autoplay page's example plays it: the
// hero walks up to Marta, talks, and her words go away with the next Space.
TEST_F(manual, first_map_example_and_autoplay_example_play_together) {
    auto files = scenefiles(docblocks("authoring.md"), "first-map");
    for (auto &f : scenefiles(docblocks("testing.md"), "first-map")) files[f.first] = f.second;
    ASSERT_EQ(files.size(), 2u);
    std::string root = scenegame(dir, "first-map", files);
    checkrun c = check(root);
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out, "");
    vkt::runresult r = play(root, "talk.play");
    ASSERT_EQ(r.status, 0) << r.err;
    json before = vkt::readjson(root + "/before.json"), talking = vkt::readjson(root + "/talking.json"),
         after = vkt::readjson(root + "/after.json");
    EXPECT_EQ(before["mapname"], "map1");
    EXPECT_EQ(before["chars"][1]["name"], "Marta");
    EXPECT_EQ(before["textline1"], "");
    EXPECT_EQ(talking["textline1"], "MARTA: WELCOME TO HOLLOWMERE!");
    EXPECT_EQ(after["textline1"], "");
    vkt::pngimage shot;
    EXPECT_TRUE(vkt::readpng(root + "/marta.png", shot));
}

// The settings file the authoring page shows is the demo's own, and the game takes every line of it.
TEST_F(manual, settings_example_is_the_demos_own_file) {
    std::string example = docblocks("authoring.md").at("settings/KARVELT/game.ini");
    EXPECT_EQ(example, vkt::readfile(std::string(VOKULO_GAME_DIR) + "/KARVELT/game.ini"));
    vk::gamesettings s;
    EXPECT_TRUE(vk::parsegamesettings(example, s).empty());
    EXPECT_EQ(s.title, "Hollowmere");
    EXPECT_FALSE(s.testbattle);
    EXPECT_EQ(s.quithold, 1000);
}

// The glyph line the font's section shows draws the picture it shows.
TEST_F(manual, font_example_draws_its_picture) {
    auto blocks = docblocks("authoring.md");
    std::string glyph = blocks.at("font/glyph");
    glyph.pop_back();   // its line end
    std::string font;
    for (int code = 0; code < 256; ++code) font += (code == 'A' ? glyph : std::string(25, '0')) + "\r\n";
    vkt::writefile("FONT.DAT", font);
    vk::loadfont();
    vk::drawtext(0, 0, "A", 1);
    std::istringstream picture(blocks.at("font/picture"));
    std::string row;
    for (int y = 0; std::getline(picture, row); ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(vk::pagepixel(0, x + 1, y), row[x] == '#' ? 1 : 0) << x << "," << y;
    EXPECT_EQ(vk::pagepixel(0, 0, 0), 0) << "column x itself is never inked";
}

// The sheet-making command turns an indexed PNG with the game's palette into an 8-bit BMP the
// engine loads with that palette and every pixel's index: all 256 colours, the palette's two equal
// entries among them, on an odd width.
TEST_F(manual, sheet_command_gives_the_bmp_the_engine_reads) {
    ASSERT_EQ(shell("PATH=/usr/bin:/bin command -v convert >/dev/null"), 0) << "ImageMagick (tools/install-deps.sh installs it)";
    const int w = 17, h = 16;
    auto index = [](int x, int y) { return (x + w * y) % 256; };
    vk::loadbitmap(std::string(VOKULO_GAME_DIR) + "/KARVELT/GRA/landm.bmp", vk::SCREEN);   // the game's palette
    uint8_t game[768];
    vk::copypalette(game);
    vk::picture<w, h> sheet;
    vk::setimageheader(sheet, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sheet.bytes[4 + y * w + x] = static_cast<uint8_t>(index(x, y));
    ASSERT_TRUE(vk::writeimagepng(dir + "/sheet.png", sheet));
    std::string command = docblocks("sheets.md").at("sheets/command");
    ASSERT_EQ(shell("cd '" + dir + "' && PATH=/usr/bin:/bin:$PATH sh -c '" + command + "'"), 0) << command;

    std::string bmp = vkt::readfile(dir + "/sheet.bmp");
    ASSERT_GE(bmp.size(), 54u);
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bmp[at + i]);
        return v;
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le(14, 4), 40u) << "the 40-byte header";
    EXPECT_EQ(le(28, 2), 8u) << "8 bits per pixel";
    EXPECT_EQ(le(30, 4), 0u) << "uncompressed";
    EXPECT_EQ((le(10, 4) - 54) / 4, 256u) << "256 palette entries";

    vk::setpaletteentry(2, 1, 2, 3);
    vk::clearpage();
    vk::loadbitmap(dir + "/sheet.bmp", vk::SCREEN);
    uint8_t loaded[768];
    vk::copypalette(loaded);
    EXPECT_EQ(std::vector<uint8_t>(loaded, loaded + 768), std::vector<uint8_t>(game, game + 768));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) wrong += vk::pagepixel(0, x, y) != index(x, y);
    EXPECT_EQ(wrong, 0);
}

// The demo's palette file for image editors lists the sheets' palette in index order.
TEST_F(manual, palette_file_is_the_sheets_palette) {
    vk::loadbitmap(std::string(VOKULO_GAME_DIR) + "/KARVELT/GRA/landm.bmp", vk::SCREEN);
    uint8_t game[768];
    vk::copypalette(game);
    std::istringstream gpl(vkt::readfile(std::string(VOKULO_GAME_DIR) + "/palette.gpl"));
    std::string line;
    std::getline(gpl, line);
    EXPECT_EQ(line, "GIMP Palette");
    int i = 0;
    while (std::getline(gpl, line)) {
        int r, g, b;
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%d %d %d", &r, &g, &b) != 3) continue;
        ASSERT_LT(i, 256);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{game[3 * i], game[3 * i + 1], game[3 * i + 2]})) << "colour " << i;
        ++i;
    }
    EXPECT_EQ(i, 256);
}

// The editor's recipe for a map of another tileset: a file with only its "TILESET" field, then n and [.
TEST_F(manual, editor_recipe_makes_a_map_of_another_tileset) {
    auto files = scenefiles(docblocks("editor.md"), "editor-tileset");
    ASSERT_EQ(files.size(), 2u);
    std::string root = scenegame(dir, "editor-tileset", files);
    vkt::runresult r = play(root, "cellar.play", "--editor cellar");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string map = vkt::readfile(root + "/KARVELT/MAPS/cellar.map");
    ASSERT_EQ(map.rfind("TILESET,home,MAP,", 0), 0u) << map.substr(0, 40);
    std::istringstream cells(map.substr(17));
    std::string cell;
    for (int x = 0; x <= 50; ++x)
        for (int y = 0; y <= 50; ++y) {
            ASSERT_TRUE(std::getline(cells, cell, ','));
            ASSERT_EQ(cell, x == 50 || y == 50 ? "1" : "25") << x << "," << y;
        }
}

// The times the manual gives: 21 ms a frame, 2 pixels a frame for the hero, 315 ms a tile for
// "MOVECHAR", 21 (n + 1) ms for "PAUSE", and a press released in the same millisecond unseen.
TEST_F(manual, the_times_the_manual_gives_hold) {
    std::string root = scenegame(dir, "times", {{"KARVELT/SCRIPTS/map1.scr",
                                                 "TAG,BEGIN\nSTART\nCHANGEMAP,map1,24,27,1\nENDTAG\n"
                                                 "TAG,ACTION\nADDTOFLAG,5,1\nCHECK,5,EQ,2,NULL\nMOVECHAR,0,1,3\nPAUSE,9\nENDTAG\nENDSCRIPT\n"}});
    vkt::writefile(root + "/times.play",
                   "0 press enter\n50 release enter\n100 press enter\n150 release enter\n"
                   "1000 dump idle.json\n2000 dump second.json\n"
                   "2000 press left\n2210 release left\n2300 dump walked.json\n"          // 10 frames held
                   "3000 press space\n3000 release space\n3100 dump unseen.json\n"       // not seen held
                   "4000 press space\n4030 release space\n4100 dump once.json\n"        // the first run
                   "5000 press space\n5030 release space\n"                            // the second: MOVECHAR, PAUSE
                   "5250 dump moving.json\n5340 dump moved.json\n5600 dump paused.json\n");
    vkt::runresult r = play(root, "times.play");
    ASSERT_EQ(r.status, 0) << r.err;
    auto d = [&](const char *name) { return vkt::readjson(root + "/" + name); };
    int frames = d("second.json")["frames"].get<int>() - d("idle.json")["frames"].get<int>();
    EXPECT_GE(frames, 47);   // 1000 ms / 21 ms
    EXPECT_LE(frames, 48);
    int x0 = d("second.json")["chars"][0]["x"], x1 = d("walked.json")["chars"][0]["x"];
    EXPECT_EQ(x0 - x1, 20) << "2 pixels for each of the 10 frames the key was held";
    EXPECT_EQ(d("unseen.json")["flags"], json::object());
    EXPECT_EQ(d("once.json")["flags"]["5"], 1);
    json moving = d("moving.json"), moved = d("moved.json"), paused = d("paused.json");
    EXPECT_LT(moving["chars"][0]["x"].get<int>(), x1 + 15) << "still walking 250 ms after Space";
    EXPECT_EQ(moved["chars"][0]["x"], x1 + 15) << "a tile done 315 ms after the step began";
    EXPECT_EQ(moved["lastcommand"], "PAUSE");
    EXPECT_EQ(paused["lastcommand"], "ENDTAG") << "PAUSE,9 is 10 frames, 210 ms";
}

// The testing page's scene and expected file are the starter game's own.
TEST_F(manual, the_testing_pages_scene_is_the_starters) {
    auto files = scenefiles(docblocks("testing.md"), "starter");
    ASSERT_EQ(files.size(), 2u);
    for (auto &f : files) EXPECT_EQ(f.second, vkt::readfile(std::string(VOKULO_SOURCE_DIR) + "/tools/starter/" + f.first)) << f.first;
}

// The manual pages name every option the programs' usage lines give (as roff writes them,
// "\-\-root"), so that an option added to a program is not left out of its page.
TEST_F(manual, the_manual_pages_name_every_option_of_the_usage) {
    const struct {
        const char *page;
        std::string usage;
    } pages[] = {
        {"man/vokulo.6", vkt::runvokulo("--help", dir).out + vkt::runvokulo("new --help", dir).out + vkt::runvokulo("test --help", dir).out},
        {"man/vokulo-check.1", ""},
    };
    int status = shell("'" VOKULO_CHECK "' --help >'" + dir + "/check.help'");
    ASSERT_EQ(status, 0);
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        std::string usage = p.usage.empty() ? vkt::readfile(dir + "/check.help") : p.usage;
        std::string page = vkt::readfile(DOCS + p.page);
        std::regex option("--[a-z][a-z-]*");
        int found = 0;
        for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it, ++found) {
            std::string roff = std::regex_replace(it->str(), std::regex("-"), "\\-");
            bool entry = false;   // a tagged paragraph that starts with the option
            for (const char *macro : {".TP\n.B ", ".TP\n.BI ", ".TP\n.BR "}) entry = entry || page.find(macro + roff) != std::string::npos;
            EXPECT_TRUE(entry) << it->str() << " has no entry of its own";
        }
        EXPECT_GT(found, 0);
    }
}

// The page a newcomer reads first names only what the code has: every file and folder it names is
// in the tree, and every routine, global or member it names is a word of the sources. Names with
// the placeholder NAME (`platform_NAME.cpp`) stand for what is yet to be written.
TEST_F(manual, the_architecture_page_names_what_the_code_has) {
    const std::string source = VOKULO_SOURCE_DIR;
    std::string page = vkt::readfile(DOCS + "architecture.md");
    std::regex quoted("`([^`]+)`"), file(R"(^[A-Za-z0-9_]+\.(cpp|h|js|html|css|md|txt)$)"), path(R"(^[a-z]+/[A-Za-z0-9_./]*$)"),
        code(R"(^[a-z][a-z0-9_]*((::|\.)[a-z][a-z0-9_]*)*(\(\))?$)"), word(R"([a-z][a-z0-9_]*)");
    int names = 0;
    for (std::sregex_iterator m(page.begin(), page.end(), quoted), end; m != end; ++m) {
        std::string name = (*m)[1];
        if (name.find("NAME") != std::string::npos) continue;
        ++names;
        if (std::regex_match(name, file)) {
            EXPECT_EQ(shell("find '" + source + "/src' '" + source + "/include' '" + source + "/web' '" + source + "/tools' -name '" +
                            name + "' | grep -q ."),
                      0)
                << name << " is no file of the engine";
        } else if (std::regex_match(name, path)) {
            EXPECT_EQ(shell("test -e '" + source + "/" + name + "'"), 0) << name << " is not in the tree";
        } else if (std::regex_match(name, code)) {
            for (std::sregex_iterator w(name.begin(), name.end(), word); w != end; ++w) {
                if (w->str() == "vkt") continue;
                EXPECT_EQ(shell("grep -rqw -- '" + w->str() + "' '" + source + "/src' '" + source + "/include' '" + source +
                                "/tests/support' '" + source + "/CMakeLists.txt'"),
                          0)
                    << w->str() << " (in " << name << ") is no word of the sources";
            }
        } else {
            --names;
        }
    }
    EXPECT_GT(names, 50) << "the page names fewer files and routines than it did";
}
