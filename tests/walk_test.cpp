// End to end, headless: the hero walks under the arrow keys, stops at a wall, and is drawn.
#include <string>
#include <vector>

#include "testsupport.h"

using vkt::enginetest;

namespace {

constexpr int GRASS = 2;        // ground picture of tile 0
constexpr int WALLPIC = 5;      // ground picture of tile 1
constexpr int PANEL = 9;        // the console panel's colour
constexpr int HEROBASE = 100;   // hero sprite colour: HEROBASE + 12 * direction + sprite frame

// A data folder of its own: a two-tile tileset (free grass, a solid wall), a map with a wall in
// column 15, a console panel right and below, a sprite set whose colour tells direction and frame,
// and a start-up script that puts the hero on cell (10, 10) facing right.
class walktest : public enginetest {
protected:
    void SetUp() override {
        enginetest::SetUp();
        root = dir + "/root";
        vkt::writefile(root + "/FONT.DAT", "");
        vkt::writebmp(root + "/KARVELT/GRA/Vokulo.bmp", 320, 200, std::vector<uint8_t>(320 * 200, 1));
        writeconsole();
        writecharsheet();
        writetileset();
        writemap();
        vkt::writefile(root + "/KARVELT/SCRIPTS/chars.scr", "CHARFILES,0\n");
        vkt::writefile(root + "/KARVELT/SCRIPTS/map1.scr",
                       "TAG,BEGIN\nSTART\nCHANGEMAP,map1,10,10,3\nENDTAG\nENDSCRIPT\n");
    }
    void writeconsole() {
        std::vector<uint8_t> p(320 * 200, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (x >= 225 || y >= 150) p[y * 320 + x] = PANEL;
        vkt::writebmp(root + "/KARVELT/GRA/console.bmp", 320, 200, p);
    }
    void writecharsheet() {
        std::vector<uint8_t> p(256 * 192, 0);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 64; ++x)
                if (x % 16 != 0 && y % 16 != 0) p[y * 256 + x] = HEROBASE + 12 * (x / 16) + y / 16;
        vkt::writebmp(root + "/KARVELT/GRA/char0.bmp", 256, 192, p);
    }
    // Tile 0 at (0, 0), tile 1 at (15, 0) of each 300 by 180 sheet.
    void writesheet(const std::string &name, int tile0, int tile1) {
        std::vector<uint8_t> p(300 * 180, 0);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 30; ++x) p[y * 300 + x] = x < 15 ? tile0 : tile1;
        vkt::writebmp(root + "/KARVELT/GRA/" + name, 300, 180, p);
    }
    void writetileset() {
        writesheet("land.bmp", GRASS, WALLPIC);
        writesheet("landc.bmp", 0, 1);
        writesheet("landm.bmp", 0, 0);
    }
    void writemap() {
        std::string s = "TILESET,land,MAP,";
        for (int x = 0; x <= 50; ++x)
            for (int y = 0; y <= 50; ++y) s += x == 15 ? "1," : "0,";
        vkt::writefile(root + "/KARVELT/MAPS/map1.map", s + "END\n");
    }
    vkt::runresult run(const std::string &play, int seed = 3) {
        vkt::writefile(dir + "/input.play", play);
        return vkt::runvokulo("--headless --seed " + std::to_string(seed) + " --root '" + root + "' --input input.play", dir);
    }
    nlohmann::json dump(const std::string &name) { return vkt::readjson(dir + "/" + name); }
    std::string root;
};

}  // namespace

TEST_F(walktest, hero_walks_two_pixels_per_frame_and_stops_at_the_wall) {
    vkt::runresult r = run(
        "0 press space\n50 release space\n"       // the console banner
        "100 press space\n150 release space\n"    // the title picture
        "400 dump standing.json\n"
        "500 press right\n"
        "600 dump walk1.json\n"
        "700 dump walk2.json\n"
        "1800 dump wall1.json\n"
        "1900 dump wall2.json\n"
        "1950 shot wall.png\n"
        "2000 release right\n"
        "2100 dump released.json\n");
    ASSERT_EQ(r.status, 0) << r.err;

    nlohmann::json standing = dump("standing.json");
    ASSERT_TRUE(standing.is_object()) << r.err;
    EXPECT_EQ(standing["mapname"], "map1");
    EXPECT_EQ(standing["chars"][0]["x"], 165);
    EXPECT_EQ(standing["chars"][0]["y"], 165);
    EXPECT_EQ(standing["chars"][0]["dir"], 3);

    nlohmann::json a = dump("walk1.json"), b = dump("walk2.json");
    int frames = b["frames"].get<int>() - a["frames"].get<int>();
    EXPECT_GT(frames, 2);
    EXPECT_GT(a["chars"][0]["x"].get<int>(), 165);
    EXPECT_EQ(b["chars"][0]["x"].get<int>() - a["chars"][0]["x"].get<int>(), 2 * frames);
    EXPECT_EQ(b["chars"][0]["y"], 165);

    // The wall's first collision column is layer x 225; the probe looks 3 pixels past the feet
    // (x - 8), so the last step lands at x = 231 after 33 steps and 11 phase advances.
    nlohmann::json w1 = dump("wall1.json"), w2 = dump("wall2.json");
    EXPECT_GT(w2["frames"].get<int>(), w1["frames"].get<int>());
    for (const nlohmann::json &w : {w1, w2}) {
        EXPECT_EQ(w["chars"][0]["x"], 231);
        EXPECT_EQ(w["chars"][0]["y"], 165);
        EXPECT_EQ(w["chars"][0]["frame"], 3);
    }
    EXPECT_EQ(dump("released.json")["chars"][0]["x"], 231);

    // Camera (126, 90): the hero at screen (105, 75), the wall's column at screen x 114..128.
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/wall.png", shot));
    auto at = [&](int x, int y) { return static_cast<int>(shot.pixels[static_cast<size_t>(y) * shot.width + x]); };
    const struct {
        const char *what;
        int x, y, colour;
    } expect[] = {
        {"hero, facing right, sprite frame 2", 105, 75, HEROBASE + 12 * 3 + 2},
        {"hero over the wall's ground picture", 119, 89, HEROBASE + 12 * 3 + 2},
        {"wall right of the hero", 125, 80, WALLPIC},
        {"wall above the hero", 116, 30, WALLPIC},
        {"grass left of the hero", 50, 80, GRASS},
        {"grass below the hero", 110, 95, GRASS},
        {"console panel right", 300, 100, PANEL},
        {"console panel below", 100, 180, PANEL},
    };
    for (const auto &e : expect) EXPECT_EQ(at(e.x, e.y), e.colour) << e.what;
}

TEST_F(walktest, esc_ends_the_game_with_status_0) {
    vkt::runresult r = run(
        "0 press space\n50 release space\n100 press space\n150 release space\n"
        "400 press up\n500 press esc\n900 dump late.json\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(vkt::readjson(dir + "/late.json").is_object());   // ended before the dump
}

TEST_F(walktest, roaming_follows_the_seed) {
    vkt::writefile(root + "/KARVELT/SCRIPTS/chars.scr", "CHARFILES,0\nCHAR,4,Wanderer,1,1,5,0,1,-1,0\n");
    vkt::writefile(root + "/KARVELT/SCRIPTS/map1.scr",
                   "TAG,BEGIN\nSTART\nCHANGEMAP,map1,10,10,3\nENDTAG\n"
                   "TAG,AUTO\nLOADCHAR,1,5,20,1,4\nROAMCHAR,1\nENDTAG\nENDSCRIPT\n");
    const std::string play = "0 press space\n50 release space\n100 press space\n150 release space\n3000 dump roam.json\n";
    auto wanderer = [&](int seed) {
        vkt::runresult r = run(play, seed);
        EXPECT_EQ(r.status, 0) << r.err;
        return dump("roam.json")["chars"][1];
    };
    nlohmann::json first = wanderer(5), again = wanderer(5), other = wanderer(6);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["name"], "Wanderer");
    EXPECT_NE(first["roaming"], -1);
    // Its first frame walks up whatever the draws, so it has left cell (5, 20) at (90, 315).
    EXPECT_TRUE(first["x"] != 90 || first["y"] != 315) << first;
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}
