// Outside-in tests of the world and the characters: the real program run headless on small data
// folders written here, checked through its state dumps and screenshots.
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame.h"
#include "gfx.h"
#include "testsupport.h"
#include "world.h"

using nlohmann::json;

namespace {

constexpr int PANEL = 9;          // the console panel's colour (right of the map window only)
constexpr int TILEBASE = 16;      // ground picture of tile n has colour TILEBASE + n
constexpr int OVERLAY = 250;      // overlay picture of tile 5
constexpr int HEROBASE = 100;     // sprite set 0: colour HEROBASE + 12 * direction + sprite frame
constexpr int OTHERBASE = 160;    // sprite set 1: colour OTHERBASE + 12 * direction + sprite frame

// Collision pictures by tile number; every tile not listed is free (colour 0).
constexpr int SOLID = 1;          // whole tile colour 1
constexpr int TOUCH = 3;          // whole tile colour 3
constexpr int ACTIONSPOT = 4;     // whole tile colour 4
constexpr int WALKON = 7;         // whole tile colour 7
constexpr int LINEODD = 10;       // one solid row at tile row 7
constexpr int LINEEVEN = 11;      // one solid row at tile row 8

using tilefn = std::function<int(int, int)>;

// The console banner and the title picture each wait for a key.
const std::string STARTKEYS = "0 press enter\n50 release enter\n100 press enter\n150 release enter\n";

// The editor's "Enter Map:" answer, typed at once, then the banner's key and the title's.
std::string editorkeys(const std::string &map) {
    return "0 type " + map + "\n0 press enter\n0 release enter\n50 press enter\n70 release enter\n100 press enter\n120 release enter\n";
}

// A data folder of its own: a tileset whose ground pictures tell their tile number by colour,
// collision pictures for every kind of spot, one overlay tile, two sprite sets, and map and script
// files that each test writes.
class blackbox : public vkt::enginetest {
protected:
    void SetUp() override {
        enginetest::SetUp();
        root = dir + "/root";
        vkt::writefile(root + "/FONT.DAT", "");
        vkt::writebmp(root + "/KARVELT/GRA/Vokulo.bmp", 320, 200, std::vector<uint8_t>(320 * 200, 1));
        std::vector<uint8_t> console(320 * 200, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 225; x < 320; ++x) console[y * 320 + x] = PANEL;
        vkt::writebmp(root + "/KARVELT/GRA/console.bmp", 320, 200, console);
        writecharsheet();
        for (const char *sheet : {"effect.bmp", "weap.bmp", "shield.bmp"})   // battles use none of them
            vkt::writebmp(root + "/KARVELT/GRA/" + sheet, 16, 16, std::vector<uint8_t>(16 * 16, 0));
        writesheet("land.bmp", [](int n, int, int) { return TILEBASE + n; });
        writesheet("landc.bmp", collision);
        writesheet("landm.bmp", [](int n, int, int) { return n == 5 ? OVERLAY : 0; });
        writechars("CHARFILES,0\nCHAR,1,Villager,1,1,10,1,0,-1,0\nCHAR,2,Hero2,1,1,10,0,0,-1,0\n");
    }
    static int collision(int n, int, int row) {
        switch (n) {
            case SOLID: case TOUCH: case ACTIONSPOT: case WALKON: return n;
            case LINEODD: return row == 7 ? SOLID : 0;
            case LINEEVEN: return row == 8 ? SOLID : 0;
            default: return 0;
        }
    }
    void writecharsheet() {
        std::vector<uint8_t> p(256 * 192, 0);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 128; ++x)
                if (x % 16 != 0 && y % 16 != 0)
                    p[y * 256 + x] = (x < 64 ? HEROBASE : OTHERBASE) + 12 * ((x / 16) % 4) + y / 16;
        vkt::writebmp(root + "/KARVELT/GRA/char0.bmp", 256, 192, p);
    }
    // A 300 by 180 tile sheet: colour(tile number, column and row inside the tile).
    void writesheet(const std::string &name, const std::function<int(int, int, int)> &colour) {
        std::vector<uint8_t> p(300 * 180, 0);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 300; ++x) p[y * 300 + x] = static_cast<uint8_t>(colour(20 * (y / 15) + x / 15, x % 15, y % 15));
        vkt::writebmp(root + "/KARVELT/GRA/" + name, 300, 180, p);
    }
    // The written form of a map file: every field followed by a comma but "END".
    static std::string mapform(const tilefn &tile, const std::string &set = "land", const std::string &sep = ",") {
        std::string s = "TILESET" + sep + set + sep + "MAP" + sep;
        for (int x = 0; x <= 50; ++x)
            for (int y = 0; y <= 50; ++y) s += std::to_string(tile(x, y)) + sep;
        return s + "END\n";
    }
    void writemap(const std::string &name, const std::string &text) { vkt::writefile(root + "/KARVELT/MAPS/" + name + ".map", text); }
    void writescript(const std::string &name, const std::string &text) { vkt::writefile(root + "/KARVELT/SCRIPTS/" + name + ".scr", text); }
    void writechars(const std::string &text) { writescript("chars", text); }
    // map1's start-up block takes the hero to cell (cx, cy) of map "m" facing dir; `events` is
    // the script of "m" (its "AUTO" block runs on arrival).
    void startat(int cx, int cy, int dir, const std::string &events) {
        writescript("map1", "TAG,BEGIN\nSTART\nCHANGEMAP,m," + std::to_string(cx) + "," + std::to_string(cy) + "," +
                                std::to_string(dir) + "\nENDTAG\nENDSCRIPT\n");
        writescript("m", events + "\nENDSCRIPT\n");
    }
    vkt::runresult run(const std::string &play, int seed = 1, const std::string &extra = "", const std::string &stdinfile = "",
                       const std::string &keys = STARTKEYS) {
        vkt::writefile(dir + "/input.play", keys + play);
        return vkt::runvokulo(extra + "--headless --seed " + std::to_string(seed) + " --root '" + root + "' --input input.play", dir,
                              stdinfile);
    }
    json dump(const std::string &name) { return vkt::readjson(dir + "/" + name); }
    vkt::pngimage shot(const std::string &name) {
        vkt::pngimage p;
        EXPECT_TRUE(vkt::readpng(dir + "/" + name, p)) << name;
        if (p.pixels.empty()) p.pixels.assign(320 * 200, 0), p.width = 320, p.height = 200;
        return p;
    }
    std::string root;
};

const tilefn FREE = [](int, int) { return 0; };

// Every few cells a different tile number, negative ones included.
int pattern(int x, int y) { return (x * 7 + y * 3) % 240 - (x == 3 && y == 4 ? 245 : 0); }

// ---------------------------------------------------------------------------------------------
// Map files
// ---------------------------------------------------------------------------------------------

// The reader looks for its keywords field by field: sections in any order, over any lines,
// repeated, cut short, with other fields between, and nothing after "END".
TEST_F(blackbox, map_reader_takes_every_form_of_the_file) {
    std::string cells, fives, lines;
    for (int x = 0; x <= 50; ++x)
        for (int y = 0; y <= 50; ++y) {
            cells += std::to_string(pattern(x, y)) + ",";
            fives += "5,";
        }
    const tilefn whole = pattern;
    const tilefn shortgrid = [](int x, int y) {
        const int first[] = {1, 2, 3, 0, 7, 8};   // "END" read as a number is 0
        return x == 0 && y < 6 ? first[y] : 0;
    };
    const tilefn nine = [](int x, int y) { return x == 0 && y == 0 ? 9 : 0; };
    const struct {
        const char *what;
        std::string text;
        tilefn expect;
        std::string tileset;
    } cases[] = {
        {"the written form", mapform(pattern), whole, "land"},
        {"a line end after every comma", mapform(pattern, "land", ",\n"), whole, "land"},
        {"sections reversed, other fields between", "MAP," + cells + "JUNK,7,TILESET,land,END\n", whole, "land"},
        {"two MAP sections: the second wins", "TILESET,land,MAP," + fives + "MAP," + cells + "END\n", whole, "land"},
        {"a short MAP section reads END as a number", "TILESET,land,MAP,1,2,3,END,7,8\n", shortgrid, "land"},
        {"lower-case words are no keywords", "TILESET,land,end,map,1,MAP,9\n", nine, "land"},
        {"nothing after END is read", "TILESET,land,MAP," + cells + "END,TILESET,other,MAP," + fives, whole, "land"},
        {"no TILESET names the empty tileset", "MAP," + cells + "END\n", whole, ""},
        {"the last TILESET wins", "TILESET,home,TILESET,land,MAP," + cells + "END\n", whole, "land"},
    };
    startat(10, 10, 1, "");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writemap("m", c.text);
        vkt::runresult r = run("300 dump d.json\n400 quit\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        ASSERT_TRUE(d.is_object()) << r.err;
        EXPECT_EQ(d["mapname"], "m");
        EXPECT_EQ(d["tileset"], c.tileset);
        int wrong = 0;
        for (int x = 0; x <= 50; ++x)
            for (int y = 0; y <= 50; ++y)
                if (d["mapgrid"][x][y] != c.expect(x, y) && wrong++ < 5) ADD_FAILURE() << "cell " << x << "," << y << ": " << d["mapgrid"][x][y];
    }
}

// The editor's save writes exactly the one-line form, whatever form was read; negative numbers keep
// their sign.
TEST_F(blackbox, saved_map_is_the_written_form_of_what_was_read) {
    writemap("rt", mapform(pattern, "land", ",\n"));
    vkt::runresult r = run("300 type [\n500 dump d.json\n600 quit\n", 1, "--editor ", "", editorkeys("rt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vkt::readfile(root + "/KARVELT/MAPS/rt.map"), mapform(pattern));
    EXPECT_EQ(dump("d.json")["mapgrid"][3][4], pattern(3, 4));
}

// A cleared map: "land" draws grass from its six tiles, "home" is floor, any other tileset keeps
// its cells; column and row 50 are 1 in every case.
TEST_F(blackbox, cleared_map_by_tileset) {
    const struct {
        const char *tileset;
        std::function<bool(int)> inner;
    } cases[] = {
        {"land", [](int t) { return t == 20 || t == 21 || t == 22 || t == 40 || t == 41 || t == 42; }},
        {"home", [](int t) { return t == 25; }},
        {"cave", [](int t) { return t == 7; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tileset);
        writemap("nm", mapform([](int, int) { return 7; }, c.tileset));
        vkt::runresult r = run("300 type n\n500 dump d.json\n600 quit\n", 1, "--editor ", "", editorkeys("nm"));
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        ASSERT_TRUE(d.is_object()) << r.err;
        std::set<int> seen;
        int wrong = 0;
        for (int x = 0; x <= 50; ++x)
            for (int y = 0; y <= 50; ++y) {
                int t = d["mapgrid"][x][y];
                bool ok = x == 50 || y == 50 ? t == 1 : c.inner(t);
                if (x < 50 && y < 50) seen.insert(t);
                if (!ok && wrong++ < 5) ADD_FAILURE() << "cell " << x << "," << y << ": " << t;
            }
        if (std::string(c.tileset) == "land") {
            EXPECT_EQ(seen.size(), 6u);
        }
    }
}

// Two draws per cell whatever the tileset: the tile ";" picks right after "n" is the same for
// every tileset.
TEST_F(blackbox, cleared_map_draws_the_same_whatever_the_tileset) {
    std::set<int> picks;
    for (const char *set : {"land", "home", "cave"}) {
        SCOPED_TRACE(set);
        writemap("nm", mapform([](int, int) { return 7; }, set));
        vkt::runresult r = run("300 type n\n400 type ;\n500 dump d.json\n600 quit\n", 1, "--editor ", "", editorkeys("nm"));
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        ASSERT_TRUE(d.is_object()) << r.err;
        picks.insert(d["mapgrid"][d["editx"].get<int>()][d["edity"].get<int>()].get<int>());
    }
    EXPECT_EQ(picks.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Layers and the frame
// ---------------------------------------------------------------------------------------------

// The colour of a shot at the middle of map cell (cx, cy), with the camera at (camx, camy).
int cellcolour(const vkt::pngimage &p, int cx, int cy, int camx = 0, int camy = 0, int dx = 7, int dy = 7) {
    return p.at(15 + 15 * cx - camx + dx, 15 + 15 * cy - camy + dy);
}

// Tiles are cut from the sheet edge to edge, overlays lie one cell higher (row 0's never, row
// 50's in row 49) and over the characters, and a tile without a picture keeps what the previous
// map left in its cell.
TEST_F(blackbox, layers_show_tiles_overlays_and_leftovers) {
    // First map "a": tile 2 everywhere. Second map "m": tiles by cell below, tile 3 elsewhere.
    writemap("a", mapform([](int, int) { return 2; }));
    const struct {
        int cx, cy, tile;
    } cells[] = {{1, 1, 19}, {2, 1, 20}, {3, 1, 239}, {4, 1, 0}, {5, 3, 5}, {6, 0, 5},
                 {8, 5, 250}, {9, 5, 300}, {10, 5, 400}, {11, 5, -3}, {7, 3, 5}, {10, 50, 5}};
    writemap("m", mapform([&](int x, int y) {
                 for (const auto &c : cells)
                     if (c.cx == x && c.cy == y) return c.tile;
                 return 3;
             }));
    writescript("map1", "TAG,BEGIN\nSTART\nCHANGEMAP,a,5,5,1\nENDTAG\nENDSCRIPT\n");
    writescript("a", "TAG,AUTO\nCHANGEMAP,m,0,0,1\nENDTAG\nENDSCRIPT\n");
    writescript("m", "TAG,AUTO\nLOADCHAR,1,7,2,1,1\nENDTAG\nENDSCRIPT\n");
    vkt::runresult r = run("400 shot top.png\n400 dump top.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json d = dump("top.json");
    ASSERT_EQ(d["camx"], 0);
    ASSERT_EQ(d["camy"], 0);
    vkt::pngimage p = shot("top.png");
    const struct {
        const char *what;
        int cx, cy, dx, dy, colour;
    } expect[] = {
        {"tile 19, top-left", 1, 1, 0, 0, TILEBASE + 19},      {"tile 19, bottom-right", 1, 1, 14, 14, TILEBASE + 19},
        {"tile 20, top-left", 2, 1, 0, 0, TILEBASE + 20},      {"tile 20, bottom-right", 2, 1, 14, 14, TILEBASE + 20},
        {"tile 239, top-left", 3, 1, 0, 0, TILEBASE + 239},    {"tile 239, bottom-right", 3, 1, 14, 14, TILEBASE + 239},
        {"tile 0", 4, 1, 7, 7, TILEBASE},
        {"overlay of (5, 3) in (5, 2)", 5, 2, 0, 0, OVERLAY},  {"(5, 3) shows its ground", 5, 3, 7, 7, TILEBASE + 5},
        {"overlay of row 0 not drawn", 6, 0, 7, 7, TILEBASE + 5},
        {"overlay over the character", 7, 2, 7, 7, OVERLAY},
        {"slot 250 keeps the first map", 8, 5, 7, 7, TILEBASE + 2}, {"slot 300 keeps the first map", 9, 5, 7, 7, TILEBASE + 2},
        {"tile 400 keeps the first map", 10, 5, 7, 7, TILEBASE + 2}, {"tile -3 keeps the first map", 11, 5, 7, 7, TILEBASE + 2},
        {"other cells", 12, 6, 7, 7, TILEBASE + 3},
    };
    for (const auto &e : expect) EXPECT_EQ(cellcolour(p, e.cx, e.cy, 0, 0, e.dx, e.dy), e.colour) << e.what;
    EXPECT_EQ(p.at(20, 20), HEROBASE + 12 * 1) << "hero at (15, 15)";
    EXPECT_EQ(p.at(250, 100), PANEL);
}

TEST_F(blackbox, overlay_of_row_50_lies_in_row_49) {
    writemap("m", mapform([](int x, int y) { return x == 10 && y == 50 ? 5 : 3; }));
    startat(5, 49, 1, "");
    vkt::runresult r = run("400 shot s.png\n400 dump d.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json d = dump("d.json");
    EXPECT_EQ(d["camy"], 615);
    vkt::pngimage p = shot("s.png");
    EXPECT_EQ(cellcolour(p, 10, 49, 0, 615), OVERLAY);
    EXPECT_EQ(cellcolour(p, 11, 49, 0, 615), TILEBASE + 3);
}

// ---------------------------------------------------------------------------------------------
// Map pictures
// ---------------------------------------------------------------------------------------------

// --render-map writes the whole map as the game draws it, at full size and without a display:
// each layer pixel for pixel as the engine renders it, "all" (the default) the ground with the
// overlay over it, colour 0 see-through; in the palette the game shows it with; no characters.
TEST_F(blackbox, map_picture_is_the_layers_pixel_for_pixel) {
    const tilefn tiles = [](int x, int y) { return x == 20 && y == 20 ? 5 : (x * 3 + y) % 12; };
    writemap("m", mapform(tiles));
    startat(20, 21, 1, "TAG,AUTO\nLOADCHAR,1,20,19,1,1\nENDTAG");
    // The layers as the engine renders them, in this process.
    vk::basepath = root + "/KARVELT";
    vk::loadtileset("land");
    vk::tileset = "land";
    ASSERT_TRUE(vk::loadmap("m"));
    const struct {
        const char *option;
        std::function<int(int, int)> colour;
    } layers[] = {
        {"--layer ground", [](int x, int y) { return vk::getpixel(vk::lowerlayer, x, y); }},
        {"--layer overlay", [](int x, int y) { return vk::getpixel(vk::masklayer, x, y); }},
        {"--layer collision", [](int x, int y) { return vk::getpixel(vk::hitlayer, x, y); }},
        {"--layer all",
         [](int x, int y) {
             int over = vk::getpixel(vk::masklayer, x, y);
             return over ? over : vk::getpixel(vk::lowerlayer, x, y);
         }},
        {"", [](int x, int y) {
             int over = vk::getpixel(vk::masklayer, x, y);
             return over ? over : vk::getpixel(vk::lowerlayer, x, y);
         }},
    };
    for (const auto &l : layers) {
        SCOPED_TRACE(l.option);
        vkt::runresult r = vkt::runvokulo("--render-map m map.png --root '" + root + "' " + l.option, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        vkt::pngimage p;
        ASSERT_TRUE(vkt::readpng(dir + "/map.png", p));
        ASSERT_EQ(p.width, 750);
        ASSERT_EQ(p.height, 750);
        int wrong = 0;
        for (int y = 0; y < 750; ++y)
            for (int x = 0; x < 750; ++x) wrong += p.at(x, y) != l.colour(x, y);
        EXPECT_EQ(wrong, 0);
        // The overlay sheet is loaded last: its palette (blue i, green 255 - i, red i / 2) is the game's.
        for (int i : {0, 5, 250})
            EXPECT_EQ(std::vector<int>(p.palette.begin() + 3 * i, p.palette.begin() + 3 * i + 3), (std::vector<int>{i / 2, 255 - i, i}));
    }
    // What those layers hold: the tile's ground picture, the overlay one cell higher, no character.
    vkt::pngimage all;
    ASSERT_EQ(vkt::runvokulo("--render-map m all.png --root '" + root + "'", dir).status, 0);
    ASSERT_TRUE(vkt::readpng(dir + "/all.png", all));
    EXPECT_EQ(all.at(15 * 7 + 3, 15 * 9 + 11), TILEBASE + tiles(7, 9));
    EXPECT_EQ(all.at(15 * 20 + 7, 15 * 19 + 7), OVERLAY) << "the overlay of (20, 20) over (20, 19), where the character stands";
    EXPECT_EQ(all.at(15 * 20 + 7, 15 * 20 + 7), TILEBASE + 5);
}

// What cannot be drawn is said in one line: a map that is not there (status 1), a bad layer or
// map name, or a layer without a map (status 2, with the usage).
TEST_F(blackbox, map_picture_refuses_what_it_cannot_draw) {
    writemap("m", mapform(FREE));
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"--render-map nowhere x.png", 1, "vokulo: cannot read the map \"nowhere\""},
        {"--render-map m x.png --layer roof", 2, "vokulo: bad layer \"roof\" (ground, overlay, collision or all)"},
        {"--render-map ../m x.png", 2, "vokulo: bad map name \"../m\""},
        {"--render-map m", 2, "vokulo: --render-map needs a file after the map name"},
        {"--layer all", 2, "vokulo: --layer needs --render-map"},
        {"--render-map m no/such/folder/x.png", 1, "vokulo: cannot write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        vkt::runresult r = vkt::runvokulo(c.args + " --root '" + root + "'", dir);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_FALSE(vkt::readpng(dir + "/x.png", *std::make_unique<vkt::pngimage>()));
    }
}

// Collision pictures that a sheet does not give are cut from what the page still shows: the
// ground pictures when the collision sheet is missing or too small.
TEST_F(blackbox, collision_falls_back_to_the_ground_pictures) {
    const struct {
        const char *what;
        int collisionwidth;   // 0: no collision sheet
        int wall;             // tile of column 15
    } cases[] = {{"no collision sheet", 0, 1}, {"a collision sheet of one tile", 15, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writesheet("bare.bmp", [](int n, int, int) { return n == 0 ? 0 : 5; });
        std::remove((root + "/KARVELT/GRA/barec.bmp").c_str());
        if (c.collisionwidth > 0) vkt::writebmp(root + "/KARVELT/GRA/barec.bmp", c.collisionwidth, 15, std::vector<uint8_t>(225, 0));
        writemap("m", mapform([&](int x, int) { return x == 15 ? c.wall : 0; }, "bare"));
        startat(10, 10, 3, "");
        vkt::runresult r = run("300 press right\n1500 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        EXPECT_EQ(d["tileset"], "bare");
        EXPECT_EQ(d["chars"][0]["x"], 231);   // stopped 3 pixels before column 15's first pixel
    }
}

// A map change to a map without a file does not happen: the hero stays where he was on the map he
// was on, the characters stay, and standard error names the map and the script line, once however
// often the door is tried.
TEST_F(blackbox, map_change_to_a_missing_map_keeps_the_world) {
    writemap("a", mapform([](int x, int y) { return x == 7 && y == 9 ? 2 : 0; }));
    writescript("map1", "TAG,BEGIN\nSTART\nCHANGEMAP,a,10,10,0\nENDTAG\nENDSCRIPT\n");
    writescript("a", "TAG,AUTO\nLOADCHAR,1,12,12,1,1\nPAUSE,2\nCHANGEMAP,nowhere,4,7,1\nENDTAG\n"
                     "TAG,EXITUP\nCHANGEMAP,nowhere,4,7,1\nENDTAG\nENDSCRIPT\n");
    vkt::runresult r = run("600 dump d.json\n700 press up\n3500 release up\n3600 dump e.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json d = dump("d.json");
    EXPECT_EQ(d["mapname"], "a");
    EXPECT_EQ(d["tileset"], "land");
    EXPECT_EQ(d["chars"][0]["x"], 165);
    EXPECT_EQ(d["chars"][0]["y"], 165);
    EXPECT_EQ(d["chars"][0]["dir"], 0);
    EXPECT_EQ(d["chars"][1]["sprite"], 1);
    EXPECT_EQ(d["mapgrid"][7][9], 2);
    EXPECT_EQ(r.err, "vokulo: KARVELT/SCRIPTS/a.scr:4: CHANGEMAP to map \"nowhere\" did not happen (KARVELT/MAPS/nowhere.map: No "
                     "such file or directory); the hero stays where he is\n"
                     "vokulo: KARVELT/SCRIPTS/a.scr:7: CHANGEMAP to map \"nowhere\" did not happen (KARVELT/MAPS/nowhere.map: No "
                     "such file or directory); the hero stays where he is\n");
    json e = dump("e.json");
    EXPECT_EQ(e["mapname"], "a");
    EXPECT_EQ(e["chars"][0]["y"], 3) << "walked up to the edge, where the exit is tried at every pass";
}

// The camera puts the hero at screen (105, 75), clamped to the map at both corners.
TEST_F(blackbox, camera_follows_the_hero_within_the_map) {
    const struct {
        int cx, cy, camx, camy, sx, sy;
    } cases[] = {{0, 0, 0, 0, 15, 15}, {49, 49, 540, 615, 210, 135}, {10, 10, 60, 90, 105, 75}, {4, 30, 0, 390, 75, 75}};
    writemap("m", mapform(FREE));
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy);
        startat(c.cx, c.cy, 2, "");
        vkt::runresult r = run("400 shot s.png\n400 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        EXPECT_EQ(d["camx"], c.camx);
        EXPECT_EQ(d["camy"], c.camy);
        vkt::pngimage p = shot("s.png");
        EXPECT_EQ(p.at(c.sx + 1, c.sy + 1), HEROBASE + 24);
        EXPECT_EQ(p.at(c.sx + 14, c.sy + 14), HEROBASE + 24);
    }
}

// Drawing order by y, ties in descending index so the lower index stands in front; characters
// with y <= 0 or y >= 760 are left out.
TEST_F(blackbox, characters_are_drawn_in_depth_order) {
    writemap("m", mapform(FREE));
    writechars("CHARFILES,0\nCHAR,1,A,1,1,10,0,0,-1,0\nCHAR,2,B,1,1,10,1,0,-1,0\n");
    startat(10, 10, 1,
            "TAG,AUTO\nLOADCHAR,2,12,10,1,1\nLOADCHAR,5,12,10,1,2\nLOADCHAR,3,10,12,1,2\nLOADCHAR,7,10,5,1,1\n"
            "LOADCHAR,9,10,10,1,2\nLOADCHAR,4,3,3,1,2\nDELCHAR,4\nLOADCHAR,6,10,49,1,2\nMOVECHAR,6,1,1\nENDTAG");
    vkt::runresult r = run("400 shot s.png\n400 dump d.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json d = dump("d.json");
    ASSERT_EQ(d["chars"][6]["y"], 765);
    EXPECT_EQ(d["charorder"], json({-1, -1, -1, -1, -1, 7, 9, 5, 2, 0, 3}));
    vkt::pngimage p = shot("s.png");
    // camera (60, 90): cell (cx, cy) at screen (15 cx - 45, 15 cy - 75)
    EXPECT_EQ(p.at(15 * 12 - 45 + 7, 15 * 10 - 75 + 7), HEROBASE + 12) << "slot 2 (set 0) over slot 5 (set 1)";
    EXPECT_EQ(p.at(15 * 10 - 45 + 7, 15 * 10 - 75 + 7), HEROBASE + 12) << "the hero over slot 9";
    EXPECT_EQ(p.at(15 * 10 - 45 + 7, 15 * 12 - 75 + 7), OTHERBASE + 12) << "slot 3";
    EXPECT_EQ(p.at(15 * 10 - 45 + 7, 7), TILEBASE) << "slot 7 at screen y 0 is not drawn";
}

// Other characters are drawn only while 0 < screen y < 152, whatever part of them would show.
TEST_F(blackbox, characters_low_on_the_screen_are_not_drawn) {
    writemap("m", mapform(FREE));
    startat(10, 10, 0, "TAG,AUTO\nLOADCHAR,3,12,15,1,1\nENDTAG");
    std::string play = "290 dump d280.json\n290 shot s280.png\n305 press up\n";
    for (int t = 300; t <= 420; t += 20) play += std::to_string(t + 10) + " shot s" + std::to_string(t) + ".png\n" +
                                                 std::to_string(t + 10) + " dump d" + std::to_string(t) + ".json\n";
    vkt::runresult r = run(play);
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<bool> seen;
    for (int t = 280; t <= 420; t += 20) {
        json d = dump("d" + std::to_string(t) + ".json");
        vkt::pngimage p = shot("s" + std::to_string(t) + ".png");
        int sx = d["chars"][3]["x"].get<int>() - d["camx"].get<int>();
        int sy = d["chars"][3]["y"].get<int>() - d["camy"].get<int>();
        bool drawn = sy > 0 && sy < 152;
        seen.insert(drawn);
        if (sy + 1 < 200) {
            EXPECT_EQ(p.at(sx + 7, sy + 1) == OTHERBASE + 12, drawn) << "screen y " << sy;
        }
    }
    EXPECT_EQ(seen.size(), 2u) << "both sides of the bound were seen";
}

// "FRAME" values and the sprite frame each shows: walking phases 0..3, others directly.
TEST_F(blackbox, frame_values_show_their_sprite_frames) {
    const int frames[][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {6, 6}, {11, 11}};
    std::string script = "TAG,AUTO\n", play;
    int k = 0;
    for (const auto &f : frames) {
        script += "FRAME,0,1," + std::to_string(f[0]) + "\nPAUSE,49\n";
        play += std::to_string(700 + 1000 * k++) + " shot f" + std::to_string(f[0]) + ".png\n";
    }
    writemap("m", mapform(FREE));
    startat(10, 10, 3, script + "ENDTAG");
    vkt::runresult r = run(play);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto &f : frames) EXPECT_EQ(shot("f" + std::to_string(f[0]) + ".png").at(110, 80), HEROBASE + 12 + f[1]) << f[0];
}

// "SETTILE" puts a tile into a cell of the current map, and the layers show it at once: the
// ground and the collision where the cell is, the overlay one cell higher; a wall set ahead of the
// hero stops him. An empty slot keeps the cell's old pictures, numbers outside the tables change
// nothing, and the map entered again comes from its file.
TEST_F(blackbox, settile_changes_the_cell_and_its_layers_at_once) {
    writemap("m", mapform([](int, int) { return 2; }));
    startat(5, 5, 0,
            "TAG,AUTO\nIFFLAG,1,EQ,1,NULL\nSETFLAG,1,1\n"
            "SETTILE,5,3,1\nSETTILE,8,4,5\nSETTILE,9,2,300\nSETTILE,50,50,7\n"
            "SETTILE,51,2,1\nSETTILE,2,-1,1\nSETTILE,2,2,301\nSETTILE,2,2,-1\nENDTAG\n"
            "TAG,ACTION\nCHANGEMAP,m,5,5,0\nENDTAG\n");
    vkt::runresult r = run("300 shot set.png\n300 dump set.json\n400 press up\n1200 release up\n1300 dump walked.json\n"
                           "1400 press space\n1450 release space\n1600 shot again.png\n1600 dump again.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    json d = dump("set.json");
    ASSERT_EQ(d["camy"], 15);
    EXPECT_EQ(d["mapgrid"][5][3], 1);
    EXPECT_EQ(d["mapgrid"][8][4], 5);
    EXPECT_EQ(d["mapgrid"][9][2], 300);
    EXPECT_EQ(d["mapgrid"][50][50], 7);
    EXPECT_EQ(d["mapgrid"][2][2], 2) << "tile numbers outside 0..300 change nothing";
    EXPECT_EQ(d["mapgrid"][2][50], 2);
    vkt::pngimage p = shot("set.png");
    EXPECT_EQ(cellcolour(p, 5, 3, 0, 15), TILEBASE + 1);
    EXPECT_EQ(cellcolour(p, 8, 4, 0, 15), TILEBASE + 5) << "the ground of the new tile";
    EXPECT_EQ(cellcolour(p, 8, 3, 0, 15), OVERLAY) << "its overlay, one cell higher";
    EXPECT_EQ(cellcolour(p, 9, 2, 0, 15), TILEBASE + 2) << "an empty slot keeps the old pictures";
    EXPECT_EQ(cellcolour(p, 2, 2, 0, 15), TILEBASE + 2);
    EXPECT_EQ(dump("walked.json")["chars"][0]["y"], 62) << "the wall stops the hero below cell (5, 3)";
    json a = dump("again.json");
    EXPECT_EQ(a["mapgrid"][5][3], 2) << "the map entered again comes from its file";
    EXPECT_EQ(a["mapgrid"][8][4], 2);
    vkt::pngimage q = shot("again.png");
    EXPECT_EQ(cellcolour(q, 5, 3, 0, 15), TILEBASE + 2);
    EXPECT_EQ(cellcolour(q, 8, 3, 0, 15), TILEBASE + 2);
}

// A saved game keeps the cells SETTILE changed: F9 puts them back after the map was entered again
// (which read it from its file), and --load starts with them, walls included.
TEST_F(blackbox, saved_games_keep_the_cells_settile_changed) {
    writemap("m", mapform([](int, int) { return 2; }));
    startat(5, 5, 0,
            "TAG,AUTO\nIFFLAG,1,EQ,1,NULL\nSETFLAG,1,1\nSETTILE,5,3,1\nENDTAG\n"
            "TAG,ACTION\nCHANGEMAP,m,5,5,0\nENDTAG\n");
    vkt::runresult r = run("300 press f5\n380 release f5\n500 press space\n550 release space\n700 dump entered.json\n"
                           "900 press f9\n980 release f9\n1100 dump loaded.json\n1100 shot loaded.png\n",
                           1, "--save-dir saves ");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("entered.json")["mapgrid"][5][3], 2);
    EXPECT_FALSE(dump("entered.json").contains("changedcells"));
    json loaded = dump("loaded.json");
    EXPECT_EQ(loaded["mapgrid"][5][3], 1);
    EXPECT_EQ(loaded["changedcells"], json::parse("[[5, 3, 1]]"));
    EXPECT_EQ(cellcolour(shot("loaded.png"), 5, 3, 0, 15), TILEBASE + 1);
    r = run("300 press up\n1100 release up\n1200 dump walked.json\n", 1, "--save-dir saves --load saves/save1.json ");
    ASSERT_EQ(r.status, 0) << r.err;
    json walked = dump("walked.json");
    EXPECT_EQ(walked["mapgrid"][5][3], 1);
    EXPECT_EQ(walked["chars"][0]["y"], 62) << "the wall of the saved game stops the hero";
}

// What went wrong in the game's data is said on standard error, each fault once however often the
// game meets it: pictures that cannot be read (with the reason), words that are no command (with
// the nearest one) and jumps to no block (with the nearest name), by file and line.
TEST_F(blackbox, faults_are_told_once_each_with_their_place) {
    writechars("CHARFILES,1\nCHAR,1,Villager,1,1,10,1,0,-1,0\n");   // sheet 1 is missing
    std::string bmp = vkt::readfile(root + "/KARVELT/GRA/landm.bmp");
    bmp[28] = 24;
    vkt::writefile(root + "/KARVELT/GRA/landm.bmp", bmp);
    writemap("m", mapform(FREE));
    writemap("h", mapform(FREE, "home"));
    startat(5, 0, 0,
            "TAG,AUTO\nSETFLG,1,1\nENDTAG\n"
            "TAG,ACTION\nCHOSE,0,DOEN\nENDTAG\n"
            "TAG,DONE,ENDTAG\n"
            "TAG,EXITUP\nCHANGEMAP,h,5,5,1\nENDTAG\n");
    writescript("h", "TAG,AUTO,CHANGEMAP,m,5,0,0,ENDTAG\n");
    vkt::runresult r = run("300 press space\n350 release space\n500 press space\n550 release space\n"
                           "700 press up\n1500 release up\n1600 dump d.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "vokulo: cannot read the picture KARVELT/GRA/char1.bmp: No such file or directory\n"
              "vokulo: cannot read the picture KARVELT/GRA/landm.bmp: it has 24 bits per pixel; only 8-bit pictures are read\n"
              "vokulo: KARVELT/SCRIPTS/m.scr:2: \"SETFLG\" is no command; it is passed over (did you mean SETFLAG?)\n"
              "vokulo: KARVELT/SCRIPTS/m.scr:5: there is no block \"DOEN\" to jump to; the run ends there (did you mean DONE?)\n"
              "vokulo: cannot read the picture KARVELT/GRA/home.bmp: No such file or directory\n"
              "vokulo: cannot read the picture KARVELT/GRA/homec.bmp: No such file or directory\n"
              "vokulo: cannot read the picture KARVELT/GRA/homem.bmp: No such file or directory\n");
    json d = dump("d.json");
    EXPECT_EQ(d["mapname"], "m");
    EXPECT_GE(d["scriptruns"], 6) << "the faults were met again and again";
}

// ---------------------------------------------------------------------------------------------
// Collision, exits, map changes
// ---------------------------------------------------------------------------------------------

const std::string EXITS =
    "TAG,EXITUP\nADDTOFLAG,1,1\nENDTAG\nTAG,EXITDOWN\nADDTOFLAG,2,1\nENDTAG\n"
    "TAG,EXITLEFT\nADDTOFLAG,3,1\nENDTAG\nTAG,EXITRIGHT\nADDTOFLAG,4,1\nENDTAG\n";

// Walking off each edge: the hero stops where the probe leaves the map and the edge's event runs
// at every pass while the key is held.
TEST_F(blackbox, hero_at_each_edge_runs_its_exit_at_every_pass) {
    const struct {
        const char *key;
        int cx, cy, flag, x, y;
    } cases[] = {{"up", 0, 0, 1, 15, 3}, {"left", 0, 0, 3, 9, 15}, {"right", 48, 5, 4, 755, 90}, {"down", 5, 48, 2, 90, 749},
                 {"right", 49, 5, 4, 756, 90}};
    writemap("m", mapform(FREE));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        startat(c.cx, c.cy, 0, EXITS);
        vkt::runresult r = run(std::string("300 press ") + c.key + "\n1300 dump d.json\n1300 shot s.png\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        int sx = c.x - d["camx"].get<int>(), sy = c.y - d["camy"].get<int>();
        vkt::pngimage p = shot("s.png");
        int dir = d["chars"][0]["dir"], colour = p.at(sx + 5, sy + 7);
        EXPECT_TRUE(colour >= HEROBASE + 12 * dir && colour <= HEROBASE + 12 * dir + 2) << colour;
        if (sx + 14 >= 225) {
            EXPECT_EQ(p.at(sx + 14, sy + 7), PANEL) << "the console over the hero";
        }
        EXPECT_EQ(d["chars"][0]["x"], c.x);
        EXPECT_EQ(d["chars"][0]["y"], c.y);
        ASSERT_EQ(d["flags"].size(), 1u) << d["flags"];
        EXPECT_GT(d["flags"][std::to_string(c.flag)].get<int>(), 20);
    }
}

// Walked off the map by a script, the hero's probes all lie outside the layer and block; only
// the edge crossed in the key's direction raises its exit.
TEST_F(blackbox, hero_beside_the_map_is_blocked_and_exits_only_across_an_edge) {
    const struct {
        const char *key;
        int flag;
    } cases[] = {{"up", 0}, {"down", 0}, {"left", 0}, {"right", 4}};
    writemap("m", mapform(FREE));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        startat(49, 10, 3, "TAG,AUTO\nMOVECHAR,0,2,3\nENDTAG\n" + EXITS);
        vkt::runresult r = run(std::string("1200 dump before.json\n1300 press ") + c.key + "\n1800 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json b = dump("before.json")["chars"][0], d = dump("d.json");
        ASSERT_EQ(b["x"], 780);
        EXPECT_EQ(d["chars"][0]["x"], 780);
        EXPECT_EQ(d["chars"][0]["y"], 165);
        if (c.flag == 0) {
            EXPECT_TRUE(d["flags"].empty()) << d["flags"];
        } else {
            EXPECT_GT(d["flags"].value(std::to_string(c.flag), 0), 10);
        }
    }
}

// Space: the "ACTION" event runs whatever is in front; only an action spot (colour 4) gives a spot.
TEST_F(blackbox, space_sets_the_action_spot_only_for_colour_4) {
    const struct {
        const char *what;
        int dir, tile, spotx, spoty;   // the hero on cell (2, 2); the tile on the cell the probe reaches
    } cases[] = {
        {"facing down onto an action spot", 1, ACTIONSPOT, 2, 3}, {"facing down onto a touch spot", 1, TOUCH, -1, -1},
        {"facing down onto free ground", 1, 0, -1, -1},           {"facing down onto a walk-on spot", 1, WALKON, -1, -1},
        {"facing up, own cell an action spot", 0, ACTIONSPOT, 2, 2}, {"facing left, own cell", 2, ACTIONSPOT, 2, 2},
        {"facing right, own cell", 3, ACTIONSPOT, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int tx = 2, ty = c.dir == 1 ? 3 : 2;
        writemap("m", mapform([&](int x, int y) { return x == tx && y == ty ? c.tile : 0; }));
        startat(2, 2, c.dir, "TAG,ACTION\nADDTOFLAG,10,1\nCHECKACTION," + std::to_string(c.spotx) + "," + std::to_string(c.spoty) +
                                 ",HIT\nENDTAG\nTAG,HIT\nSETFLAG,11,1\nENDTAG");
        vkt::runresult r = run("300 press space\n400 release space\n600 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        EXPECT_EQ(d["actionx"], c.spotx);
        EXPECT_EQ(d["actiony"], c.spoty);
        EXPECT_EQ(d["flags"], json({{"10", 1}, {"11", 1}}));
        EXPECT_EQ(d["chars"][0]["x"], 45);
        EXPECT_EQ(d["chars"][0]["y"], 45);
    }
}

// Holding Space runs one event; keystrokes typed before are dropped; a second press runs again.
TEST_F(blackbox, held_space_runs_one_event) {
    writemap("m", mapform(FREE));
    startat(10, 10, 1, "TAG,ACTION\nADDTOFLAG,10,1\nENDTAG");
    vkt::runresult r = run("290 dump before.json\n300 type abc\n350 dump typed.json\n400 press space\n450 dump held.json\n1400 dump long.json\n"
                           "1500 release space\n1600 press space\n1650 release space\n1800 dump again.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("typed.json")["keystrokes"].get<int>() - dump("before.json")["keystrokes"].get<int>(), 3);
    json held = dump("held.json");
    EXPECT_EQ(held["keystrokes"], 0);
    EXPECT_EQ(held["flags"]["10"], 1);
    EXPECT_EQ(dump("long.json")["flags"]["10"], 1);
    EXPECT_EQ(dump("again.json")["flags"]["10"], 2);
}

// Walking into event spots: a touch spot runs its event at every pass and blocks; a walk-on spot
// lets the hero on unless a "CHECK" of the run held; thin lines of odd rows are stepped over.
TEST_F(blackbox, walking_into_spots_and_thin_lines) {
    const struct {
        const char *what;
        int tile;
        std::string script;
        int y;               // where the hero ends, walking up from cell (10, 5) along column 10
        bool event;
    } cases[] = {
        {"touch spot", TOUCH, "", 32, true},
        {"walk-on spot, no CHECK", WALKON, "", 2, true},
        {"walk-on spot, CHECK holds", WALKON, "CHECK,30,EQ,0,NULL\n", 32, true},
        {"walk-on spot, CHECK fails to NULL", WALKON, "CHECK,30,EQ,5,NULL\n", 2, true},
        {"walk-on spot, IFFLAG holds: the gate is CHECK's alone", WALKON, "IFFLAG,30,EQ,0,NULL\n", 2, true},
        {"walk-on spot, IFFLAG jumps", WALKON, "IFFLAG,30,EQ,0,SPOT\n", 2, true},
        {"action spot blocks without event", ACTIONSPOT, "", 32, false},
        {"line on an odd row is crossed", LINEODD, "", 2, false},
        {"line on an even row blocks", LINEEVEN, "", 42, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int row = c.tile == LINEODD || c.tile == LINEEVEN ? 2 : 1;
        writemap("m", mapform([&](int x, int y) { return x == 10 && y == row ? c.tile : 0; }));
        startat(10, 5, 1, "TAG,ACTION\nADDTOFLAG,20,1\n" + c.script + "CHECKACTION,10,1,SPOT\nENDTAG\nTAG,SPOT\nADDTOFLAG,21,1\nENDTAG\n" + EXITS);
        vkt::runresult r = run("300 press up\n1600 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        EXPECT_EQ(d["chars"][0]["y"], c.y);
        EXPECT_EQ(d["chars"][0]["x"], 165);
        json f = d["flags"];
        if (c.event) {
            EXPECT_GE(f.value("20", 0), c.y == 32 ? 20 : 1);
            if (c.script.empty()) {
                EXPECT_EQ(f.value("21", 0), f.value("20", 0)) << "spot (10, 1) at every run";
            }
        } else {
            EXPECT_EQ(f.value("20", 0), 0);
        }
        EXPECT_EQ(f.value("1", 0) > 0, c.y == 2);
    }
}

// Walls stop the hero 2 or 3 pixels short in every direction; the key turns him even when blocked.
TEST_F(blackbox, walls_stop_the_hero_short_in_every_direction) {
    const struct {
        const char *key;
        int x, y, dir;
    } cases[] = {{"left", 159, 165, 2}, {"up", 165, 153, 0}, {"down", 165, 165, 1}, {"right", 171, 165, 3}};
    writemap("m", mapform([](int x, int y) {
                 return (x == 9 && y == 10) || (x == 10 && y == 9) || (x == 10 && y == 11) || (x == 11 && y == 10) ? SOLID : 0;
             }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        startat(10, 10, c.dir == 0 ? 1 : 0, "");
        vkt::runresult r = run(std::string("300 press ") + c.key + "\n800 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        EXPECT_EQ(d["chars"][0]["x"], c.x);
        EXPECT_EQ(d["chars"][0]["y"], c.y);
        EXPECT_EQ(d["chars"][0]["dir"], c.dir);
    }
}

// Right and Up held: only Right while it is held, then Up. The walking phase advances every third
// 2-pixel step from what "FRAME" left (a value over 6 restarts at 0) and stays when the key is let go.
TEST_F(blackbox, walking_phase_and_one_direction_per_pass) {
    for (int start : {0, 5, 8}) {
        SCOPED_TRACE(start);
        writemap("m", mapform(FREE));
        startat(10, 20, 3, "TAG,AUTO\nFRAME,0,3," + std::to_string(start) + "\nENDTAG");
        std::string play = "300 press right\n320 press up\n";
        for (int t = 330; t <= 510; t += 20)
            play += std::to_string(t) + " dump r" + std::to_string(t) + ".json\n" + std::to_string(t) + " shot r" + std::to_string(t) + ".png\n";
        play += "520 release right\n700 dump up.json\n700 release up\n900 dump still1.json\n1100 dump still2.json\n";
        vkt::runresult r = run(play);
        ASSERT_EQ(r.status, 0) << r.err;
        for (int t = 330; t <= 510; t += 20) {
            json h = dump("r" + std::to_string(t) + ".json")["chars"][0];
            int n = (h["x"].get<int>() - 165) / 2;
            int f0 = start > 6 ? 0 : start;
            int expect = n == 0 ? start : n < 3 ? f0 : (f0 + n / 3) & 3;
            EXPECT_EQ(h["y"], 315) << t;
            EXPECT_EQ(h["frame"], expect) << "after " << n << " steps";
            EXPECT_EQ(h["stepcount"], n % 3);
            const int shown[] = {0, 1, 0, 2};
            int f = h["frame"];
            EXPECT_EQ(shot("r" + std::to_string(t) + ".png").at(112, 82), HEROBASE + 36 + (f >= 0 && f < 4 ? shown[f] : f)) << t;
        }
        json up = dump("up.json")["chars"][0];
        EXPECT_LT(up["y"].get<int>(), 315);
        EXPECT_EQ(up["dir"], 0);
        json s1 = dump("still1.json")["chars"][0], s2 = dump("still2.json")["chars"][0];
        EXPECT_EQ(s1, s2);
    }
}

// Two direction keys held: the first of Right, Up, Down, Left is the one handled, every pass.
TEST_F(blackbox, first_direction_key_in_order_wins) {
    const struct {
        const char *first, *second;
        int dir, dx, dy;
    } cases[] = {{"up", "right", 3, 1, 0}, {"down", "up", 0, 0, -1}, {"left", "down", 1, 0, 1}, {"left", "up", 0, 0, -1}};
    writemap("m", mapform(FREE));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + "+" + c.second);
        startat(20, 20, 2, "");
        vkt::runresult r = run(std::string("300 press ") + c.first + "\n300 press " + c.second + "\n500 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json h = dump("d.json")["chars"][0];
        EXPECT_EQ(h["dir"], c.dir);
        int n = std::abs(h["x"].get<int>() - 315) + std::abs(h["y"].get<int>() - 315);
        EXPECT_GT(n, 10);
        EXPECT_EQ(h["x"], 315 + c.dx * n);
        EXPECT_EQ(h["y"], 315 + c.dy * n);
    }
}

// "MOVECHAR" walks the hero 15 pixels per tile, a frame each, the camera on him all the way.
TEST_F(blackbox, scripted_walk_of_the_hero) {
    writemap("m", mapform([](int x, int) { return x == 12 ? SOLID : 0; }));
    startat(10, 10, 1, "TAG,AUTO\nPAUSE,4\nUPDATESCREEN\nMOVECHAR,0,2,3\nENDTAG");
    std::string play = "200 dump before.json\n";
    for (int t = 300; t < 800; t += 40) play += std::to_string(t) + " shot w" + std::to_string(t) + ".png\n";
    vkt::runresult r = run(play + "1200 dump after.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json a = dump("before.json"), b = dump("after.json");
    ASSERT_EQ(a["chars"][0]["x"], 165);
    EXPECT_EQ(b["chars"][0]["x"], 195) << "through the wall";
    EXPECT_EQ(b["chars"][0]["frame"], 0);
    EXPECT_EQ(b["chars"][0]["dir"], 3);
    EXPECT_EQ(b["camx"], 90);
    EXPECT_GE(b["frames"].get<int>() - a["frames"].get<int>(), 30);
    for (int t = 300; t < 800; t += 40) {
        int c = shot("w" + std::to_string(t) + ".png").at(112, 82);
        EXPECT_TRUE((c >= HEROBASE + 36 && c <= HEROBASE + 38) || c == HEROBASE + 12) << t << ": " << c;
    }
}

// "MOVECHAR" of no tiles moves nothing but stands the character; another character's walk leaves
// the camera where it was.
TEST_F(blackbox, scripted_walks_of_no_tiles_and_of_others) {
    const struct {
        const char *script;
        int slot, x, y, frame, camx;
    } cases[] = {
        {"FRAME,0,3,2\nMOVECHAR,0,0,3\n", 0, 165, 165, 0, 60},
        {"FRAME,0,3,2\nMOVECHAR,0,-2,3\n", 0, 165, 165, 0, 60},
        {"LOADCHAR,1,12,12,1,1\nMOVECHAR,1,2,1\nSETFLAG,1,1\n", 1, 195, 225, 0, 60},
        {"LOADCHAR,1,12,12,1,1\nMOVECHAR,1,1,7\nSETFLAG,1,1\n", 1, 195, 195, 0, 60},
    };
    writemap("m", mapform(FREE));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        startat(10, 10, 3, std::string("TAG,AUTO\n") + c.script + "ENDTAG");
        vkt::runresult r = run("1500 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        json d = dump("d.json");
        EXPECT_EQ(d["chars"][c.slot]["x"], c.x);
        EXPECT_EQ(d["chars"][c.slot]["y"], c.y);
        EXPECT_EQ(d["chars"][c.slot]["frame"], c.frame);
        EXPECT_EQ(d["camx"], c.camx);
    }
}

// "LOOKAT": the larger distance decides, ties face sideways, the same spot keeps the facing.
TEST_F(blackbox, look_at_turns_by_the_larger_distance) {
    const struct {
        int tx, ty, first, dir;
    } cases[] = {{22, 22, 1, 3}, {18, 18, 1, 2}, {21, 24, 0, 1}, {19, 17, 1, 0}, {20, 20, 2, 2}};
    std::string script = "TAG,AUTO\n";
    for (int k = 0; k < 5; ++k) {
        script += "LOADCHAR," + std::to_string(k + 1) + ",20,20," + std::to_string(cases[k].first) + ",1\n";
        script += "LOADCHAR," + std::to_string(k + 6) + "," + std::to_string(cases[k].tx) + "," + std::to_string(cases[k].ty) + ",1,1\n";
    }
    for (int k = 0; k < 5; ++k) script += "LOOKAT," + std::to_string(k + 1) + "," + std::to_string(k + 6) + "\n";
    writemap("m", mapform(FREE));
    startat(5, 5, 1, script + "ENDTAG");
    vkt::runresult r = run("600 dump d.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json d = dump("d.json");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(d["chars"][k + 1]["dir"], cases[k].dir) << k;
}

// "IFTALK": the neighbouring cell the hero faces, or his own cell.
TEST_F(blackbox, talking_needs_the_faced_neighbour) {
    const struct {
        int dir, cx, cy;
        bool talk;
    } cases[] = {{1, 10, 11, true}, {0, 10, 11, false}, {1, 10, 12, false}, {0, 10, 9, true}, {3, 11, 10, true},
                 {2, 11, 10, false}, {2, 9, 10, true}, {3, 10, 10, true}, {0, 11, 11, false}};
    writemap("m", mapform(FREE));
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir << " " << c.cx << "," << c.cy);
        startat(10, 10, c.dir, "TAG,AUTO\nLOADCHAR,1," + std::to_string(c.cx) + "," + std::to_string(c.cy) +
                                   ",1,1\nENDTAG\nTAG,ACTION\nIFTALK,1,TALK\nENDTAG\nTAG,TALK\nSETFLAG,50,1\nENDTAG");
        vkt::runresult r = run("300 press space\n350 release space\n500 dump d.json\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dump("d.json")["flags"].value("50", 0), c.talk ? 1 : 0);
    }
}

// A map change puts the hero on the cell facing the direction, places the camera and ends roaming.
TEST_F(blackbox, map_change_places_the_hero_and_stops_roaming) {
    writemap("a", mapform(FREE));
    writemap("m", mapform(FREE));
    writescript("map1", "TAG,BEGIN\nSTART\nCHANGEMAP,a,10,10,0\nENDTAG\nENDSCRIPT\n");
    writescript("a", "TAG,AUTO\nLOADCHAR,1,12,12,1,1\nROAMCHAR,1\nROAMCHAR,0\nPAUSE,5\nCHANGEMAP,m,4,7,1\nENDTAG\nENDSCRIPT\n");
    writescript("m", "TAG,AUTO\nPAUSE,20\nENDTAG\nENDSCRIPT\n");
    vkt::runresult r = run("450 shot s.png\n600 dump d.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json d = dump("d.json");
    EXPECT_EQ(d["mapname"], "m");
    EXPECT_EQ(d["chars"][0]["x"], 75);
    EXPECT_EQ(d["chars"][0]["y"], 120);
    EXPECT_EQ(d["chars"][0]["dir"], 1);
    EXPECT_EQ(d["camx"], 0);
    EXPECT_EQ(d["camy"], 45);
    for (const json &c : d["chars"]) EXPECT_EQ(c["roaming"], -1);
    EXPECT_EQ(d["chars"][1]["sprite"], -1);
    // The map change's own frame still shows the old map's character at (12, 12), screen (195, 150).
    EXPECT_EQ(shot("s.png").at(202, 151), OTHERBASE + 12);
}

// ---------------------------------------------------------------------------------------------
// The character table
// ---------------------------------------------------------------------------------------------

TEST_F(blackbox, characters_load_from_the_character_file) {
    writechars("CHARFILES,0\nCHAR,7,Guard,2,4,25,1,5,6,10\n"
               "CHAR,8,Abcdefghijklmnopqrst,1,1,1,0,0,-1,0\n"
               "CHAR,9,Old,1,1,1,0,0,0,0,CHAR,\n9,\nNew,\n3,3,\n3,1,1,1,3\n"
               "CHAR,11,Walker,1,1,40,0,2,2,0\n"
               "CHAR,21,CHAR,5,6,30,1,2,3,4,5,6\n"     // a name "CHAR" starts a record too
               "CHAR,12,Short,1\n");                    // cut short by the end of the file
    writemap("m", mapform(FREE));
    startat(25, 25, 1,
            "TAG,AUTO\nLOADCHAR,2,3,4,1,7\nLOADCHAR,3,5,6,2,7\nLOADCHAR,4,0,0,0,8\nLOADCHAR,5,49,49,3,9\n"
            "LOADCHAR,6,1,1,1,99\nLOADCHAR,1,30,30,1,11\nROAMCHAR,1\nDELCHAR,1\n"
            "ROAMCHAR,8\nLOADCHAR,8,40,40,2,7\nLOADCHAR,7,2,2,1,5\nLOADCHAR,9,3,3,1,12\nENDTAG");
    vkt::runresult r = run("500 dump d.json\n2500 dump later.json\n", 1, "", "",
                           "0 press enter\n50 release enter\n75 dump startup.json\n100 press enter\n150 release enter\n");
    ASSERT_EQ(r.status, 0) << r.err;

    json s = dump("startup.json");
    ASSERT_TRUE(s.is_object()) << r.err;
    const json empty = {{"x", -1}, {"y", -1}, {"dir", -1}, {"sprite", -1}, {"roaming", -1}, {"weapon", -1}, {"shield", -1},
                        {"hp", 0}, {"name", ""}};
    for (int i = 1; i <= 10; ++i)
        for (auto &[k, v] : empty.items()) EXPECT_EQ(s["chars"][i][k], v) << "slot " << i << " " << k;
    const json herostart = {{"name", "Vadudi"}, {"maxhp", 60}, {"hp", 60}, {"weapon", 3}, {"shield", 1}, {"actions", 6},
                            {"parry", 3},       {"sprite", 0}, {"exp", 0}, {"roaming", -1}};
    for (auto &[k, v] : herostart.items()) EXPECT_EQ(s["chars"][0][k], v) << k;

    json d = dump("d.json");
    const struct {
        int slot;
        json fields;
    } expect[] = {
        {2, {{"id", 7}, {"name", "Guard"}, {"actions", 2}, {"parry", 4}, {"hp", 25}, {"maxhp", 25}, {"sprite", 1}, {"weapon", 5},
             {"shield", 6}, {"exp", 10}, {"x", 60}, {"y", 75}, {"dir", 1}, {"frame", 0}}},
        {3, {{"id", 7}, {"name", "Guard"}, {"hp", 25}, {"x", 90}, {"y", 105}, {"dir", 2}}},
        {4, {{"name", "Abcdefghijklmno"}, {"x", 15}, {"y", 15}, {"dir", 0}}},
        {5, {{"id", 9}, {"name", "New"}, {"actions", 3}, {"hp", 3}, {"sprite", 1}, {"exp", 3}, {"x", 750}, {"y", 750}}},
        {6, {{"sprite", -1}, {"name", ""}, {"x", 0}, {"y", 0}, {"weapon", -1}}},   // no record 99: as CHANGEMAP left it
        {1, {{"sprite", -1}, {"x", 0}, {"y", 0}, {"dir", 0}, {"name", "Walker"}, {"hp", 40}, {"weapon", 2}}},
        {8, {{"id", 7}, {"name", "Guard"}}},
        {7, {{"id", 5}, {"name", "6"}, {"actions", 30}, {"parry", 1}, {"hp", 2}, {"maxhp", 2}, {"sprite", 3}, {"weapon", 4},
             {"shield", 5}, {"exp", 6}}},
        {9, {{"id", 12}, {"name", "Short"}, {"actions", 1}, {"parry", 0}, {"hp", 0}, {"sprite", 0}, {"shield", 0}, {"x", 60}}},
    };
    for (const auto &e : expect)
        for (auto &[k, v] : e.fields.items()) EXPECT_EQ(d["chars"][e.slot][k], v) << "slot " << e.slot << " " << k;

    json later = dump("later.json");
    EXPECT_NE(later["chars"][1]["roaming"], -1) << "a deleted character keeps roaming";
    EXPECT_EQ(later["chars"][1]["x"], 0) << "but never moves from world (0, 0)";
    EXPECT_EQ(later["chars"][1]["y"], 0);
    EXPECT_NE(later["chars"][8]["roaming"], -1) << "a loaded slot keeps its roaming state";
    EXPECT_NE(later["chars"][8], d["chars"][8]) << "and roams";
}

// ---------------------------------------------------------------------------------------------
// Roaming
// ---------------------------------------------------------------------------------------------

// Frame by frame: a state 0..3 at one dump moves the character one pixel that way by the next
// (on free ground), 4..9 leaves it standing; "ROAMCHAR" starts walking up.
TEST_F(blackbox, roaming_moves_one_pixel_per_frame_in_its_state) {
    writemap("m", mapform(FREE));
    startat(5, 5, 1, "TAG,AUTO\nLOADCHAR,1,25,25,1,1\nPAUSE,9\nROAMCHAR,1\nENDTAG");
    std::string play;
    for (int t = 200; t <= 3200; t += 20) play += std::to_string(t + 10) + " dump r" + std::to_string(t) + ".json\n";
    vkt::runresult r = run(play, 4);
    ASSERT_EQ(r.status, 0) << r.err;
    json prev;
    bool walked = false;
    std::set<int> states;
    for (int t = 200; t <= 3200; t += 20) {
        json d = dump("r" + std::to_string(t) + ".json");
        json c = d["chars"][1];
        if (!walked && (c["x"] != 390 || c["y"] != 390)) {
            EXPECT_EQ(c["x"], 390) << "the first step goes up";
            EXPECT_EQ(c["y"], 389) << "the first step goes up";
            walked = true;
        }
        if (prev.is_object() && d["frames"].get<int>() == prev["frames"].get<int>() + 1) {
            json p = prev["chars"][1];
            int s = p["roaming"], dx = c["x"].get<int>() - p["x"].get<int>(), dy = c["y"].get<int>() - p["y"].get<int>();
            states.insert(s);
            const int step[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            if (s == -1) {
                // "ROAMCHAR" came in between
            } else if (s >= 0 && s <= 3) {
                EXPECT_EQ(dx, step[s][0]) << t;
                EXPECT_EQ(dy, step[s][1]) << t;
                EXPECT_EQ(c["dir"], s) << t;
            } else {
                EXPECT_EQ(dx, 0) << t;
                EXPECT_EQ(dy, 0) << t;
            }
        }
        prev = d;
    }
    EXPECT_TRUE(walked);
    EXPECT_GE(states.size(), 3u);
}

// Boxed in by walls, event spots or the map's edge, a roaming character stays in its cell and
// raises no event; the roaming hero at the edge does raise exits, but never the spots' event.
TEST_F(blackbox, roaming_is_blocked_by_walls_and_edges) {
    const struct {
        const char *what;
        int slot, cx, cy;
        bool exits;
        int wall;
    } cases[] = {{"villager inside walls", 1, 20, 20, false, SOLID},     {"villager inside touch spots", 1, 20, 20, false, TOUCH},
                 {"villager inside walk-on spots", 1, 20, 20, false, WALKON}, {"villager inside action spots", 1, 20, 20, false, ACTIONSPOT},
                 {"villager in the corner", 1, 0, 0, false, SOLID},     {"hero in the corner", 0, 0, 0, true, SOLID},
                 {"hero inside touch spots", 0, 20, 20, false, TOUCH}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writemap("m", mapform([&](int x, int y) {
                     bool inbox = std::abs(x - c.cx) <= 1 && std::abs(y - c.cy) <= 1;
                     return inbox && !(x == c.cx && y == c.cy) ? c.wall : 0;
                 }));
        int herocx = c.slot == 0 ? c.cx : 10;
        std::string load = c.slot == 0 ? "" : "LOADCHAR,1," + std::to_string(c.cx) + "," + std::to_string(c.cy) + ",1,1\n";
        startat(herocx, herocx == 10 ? 30 : c.cy, 1, "TAG,AUTO\n" + load + "ROAMCHAR," + std::to_string(c.slot) + "\nENDTAG\n" +
                                                             "TAG,ACTION\nADDTOFLAG,20,1\nENDTAG\n" + EXITS);
        std::string play;
        for (int t = 1000; t <= 20000; t += 1000) play += std::to_string(t) + " dump r" + std::to_string(t) + ".json\n";
        vkt::runresult r = run(play, 2);
        ASSERT_EQ(r.status, 0) << r.err;
        int moves = 0;
        json last;
        for (int t = 1000; t <= 20000; t += 1000) {
            json d = dump("r" + std::to_string(t) + ".json");
            json ch = d["chars"][c.slot];
            int fx = ch["x"].get<int>() - 8, fy = ch["y"].get<int>() - 1;
            EXPECT_GE(fx, 15 * c.cx) << t;
            EXPECT_LE(fx, 15 * c.cx + 14) << t;
            EXPECT_GE(fy, 15 * c.cy) << t;
            EXPECT_LE(fy, 15 * c.cy + 14) << t;
            if (last.is_object() && last != ch) ++moves;
            last = ch;
            if (t == 20000) {
                EXPECT_EQ(d["flags"].empty(), !c.exits) << d["flags"];
            }
        }
        EXPECT_GT(moves, 0) << "it did roam";
    }
}

}  // namespace
