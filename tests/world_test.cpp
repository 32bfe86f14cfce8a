// Tests of the map store and file, tileset and layers, camera and frame, collision and map changes.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <random>
#include <cstring>
#include <vector>

#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "testsupport.h"
#include "world.h"

namespace {

using vkt::enginetest;

// A 15x15 tile picture of one colour in a sprite slot.
void filltile(vk::spriteimage &img, int colour) {
    vk::setimageheader(img, 15, 15);
    std::memset(img.bytes.data() + 4, colour, 225);
}

int layerpixel(vk::layerimage &l, int x, int y) { return vk::getpixel(l, x, y); }

void setlayerpixel(vk::layerimage &l, int x, int y, int colour) {
    l.bytes[4 + static_cast<size_t>(y) * vk::LAYERSIZE + x] = static_cast<uint8_t>(colour);
}

void filllayer(vk::layerimage &l, int colour) {
    std::memset(l.bytes.data() + 4, colour, 750 * 750);
}

// A map file text: TILESET name, MAP with every cell given by f(x, y), END.
template <class F>
std::string maptext(const std::string &set, F f) {
    std::string s = "TILESET," + set + ",MAP,";
    for (int x = 0; x < 51; ++x)
        for (int y = 0; y < 51; ++y) s += std::to_string(f(x, y)) + ",";
    return s + "END\n";
}

// A 300x180 tile sheet whose pixel (x, y) is f(x, y).
template <class F>
void writesheet(const std::string &path, F f) {
    std::vector<uint8_t> px(300 * 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 300; ++x) px[y * 300 + x] = static_cast<uint8_t>(f(x, y));
    vkt::writebmp(path, 300, 180, px);
}

void placechar(int i, int x, int y, int sprite = 0) {
    vk::chars[i].x = x;
    vk::chars[i].y = y;
    vk::chars[i].sprite = sprite;
    vk::chars[i].dir = 0;
    vk::chars[i].frame = 0;
}

// ================================================================ map file

TEST_F(enginetest, saved_map_reads_back_with_the_same_grid_and_tileset) {
    for (int x = 0; x < 51; ++x)
        for (int y = 0; y < 51; ++y) vk::mapgrid[x][y] = (x * 51 + y) % 700 - 350;
    auto saved = vk::mapgrid;
    vk::tileset = "land";
    mkdir("KARVELT", 0755);
    mkdir("KARVELT/MAPS", 0755);
    ASSERT_TRUE(vk::savemap("round"));
    for (auto &c : vk::mapgrid) c.fill(7);
    ASSERT_TRUE(vk::loadmap("round"));
    EXPECT_EQ(vk::mapgrid, saved);
    EXPECT_EQ(vk::tileset, "land");
    EXPECT_EQ(vk::mapname, "map1");   // no operation of the store renames the current map
}

// Whatever the editor saves reads back as the same grid and tileset: numbers the reader cannot
// take back are written as the nearest ones it can, and a tileset name as the reader reads it.
TEST_F(enginetest, saved_maps_read_back_whatever_the_numbers_and_the_tileset_name) {
    const std::string longname = std::string(600, 'a') + "," + std::string(423, 'b');   // 1024 characters
    struct numbercase {
        int32_t cell, back;
    } numbers[] = {
        {0, 0},           {-1, -1},         {240, 240},       {999999999, 999999999}, {-999999999, -999999999},
        {INT32_MAX, INT32_MAX}, {1000000000, 1000000000}, {-1000000000, -999999999}, {INT32_MIN, -999999999},
    };
    struct namecase {
        std::string field;   // the tileset field as an author wrote it in the map file
        std::string name;    // the name it reads as, which every later save and load keeps
    } names[] = {
        {"land", "land"},           {"\"a,b\"", "a,b"},          {"x\"y,z\"", "xy,z"},
        {"\"q\"uote", "q"},          {"trailing  ", "trailing  "}, {"\"\"", ""},
        {"tab\tin", "tab\tin"},     {"\"" + longname + "\"", longname},
        {"\"" + longname + "xyz\"", longname},
    };
    mkdir("KARVELT", 0755);
    mkdir("KARVELT/MAPS", 0755);
    for (const namecase &n : names) {
        SCOPED_TRACE("tileset field " + n.field.substr(0, 40));
        vkt::writefile("KARVELT\\MAPS\\m.map", "TILESET," + n.field + ",MAP,END\n");
        ASSERT_TRUE(vk::loadmap("m"));
        ASSERT_EQ(vk::tileset, n.name);
        int k = 0;
        for (auto &column : vk::mapgrid)
            for (int32_t &cell : column) cell = numbers[k++ % std::size(numbers)].cell;
        ASSERT_TRUE(vk::savemap("m"));
        std::string first = vkt::readfile("KARVELT/MAPS/m.map");
        for (auto &column : vk::mapgrid) column.fill(7);
        vk::tileset = "other";
        ASSERT_TRUE(vk::loadmap("m"));
        EXPECT_EQ(vk::tileset, n.name);
        k = 0;
        int wrong = 0;
        for (auto &column : vk::mapgrid)
            for (int32_t cell : column) wrong += cell != numbers[k++ % std::size(numbers)].back;
        EXPECT_EQ(wrong, 0);
        ASSERT_TRUE(vk::savemap("m"));
        EXPECT_EQ(vkt::readfile("KARVELT/MAPS/m.map"), first) << "a second save and load changes nothing";
    }
}

TEST_F(enginetest, saved_map_is_one_line_in_column_order) {
    vk::tileset = "home";
    vk::mapgrid[0][0] = 5;
    vk::mapgrid[0][1] = -12;
    vk::mapgrid[1][0] = 33;
    vk::mapgrid[50][50] = 240;
    vkt::writefile("KARVELT\\MAPS\\old.map", "something else entirely");
    ASSERT_TRUE(vk::savemap("old"));
    std::string text = vkt::readfile("KARVELT/MAPS/old.map");
    EXPECT_EQ(text.rfind("TILESET,home,MAP,5,-12,0,", 0), 0u);
    // Cell (1, 0) follows the 51 cells of column 0.
    size_t pos = std::strlen("TILESET,home,MAP,");
    for (int i = 0; i < 51; ++i) pos = text.find(',', pos) + 1;
    EXPECT_EQ(text.compare(pos, 3, "33,"), 0);
    EXPECT_EQ(text.substr(text.size() - 9), ",240,END\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 2 + 1 + 2601);
    struct stat st;
    EXPECT_NE(stat("KARVELT/MAPS/old.map.tmp", &st), 0) << "the temporary file is gone";
}

// The reader looks for its keywords field by field, wherever they stand.
TEST_F(enginetest, map_reader_is_lenient_about_layout) {
    auto numbers = [](int from, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += std::to_string(from + i) + ",";
        return s;
    };
    auto lines = [](std::string s, const char *eol) {
        std::string out;
        for (char c : s) {
            out += c;
            if (c == ',') out += eol;
        }
        return out;
    };
    std::string oneline = "TILESET,land,MAP," + numbers(0, 2601) + "END\n";
    struct lenientcase {
        const char *what;
        std::string text;
        std::string tileset;   // expected tileset afterwards
        int first;             // expected mapgrid(0,0); the grid then counts up in file order
        int counted;           // cells holding first + k; the rest hold 0
    } cases[] = {
        {"one line", oneline, "land", 0, 2601},
        {"a line end after every comma", lines(oneline, "\n"), "land", 0, 2601},
        {"CR LF line ends", lines(oneline, "\r\n"), "land", 0, 2601},
        {"map before tileset", "MAP," + numbers(0, 2601) + "TILESET,land,END", "land", 0, 2601},
        {"other fields between", "X,TILESET,land,42,MAP," + numbers(0, 2601) + "ZZ,END", "land", 0, 2601},
        {"second map wins", "TILESET,land,MAP," + numbers(0, 2601) + "MAP," + numbers(9, 2601) + "END", "land", 9, 2601},
        {"last tileset wins", "TILESET,home,MAP," + numbers(0, 2601) + "TILESET,land,END", "land", 0, 2601},
        {"fields after END are not read", oneline + "TILESET,home,MAP,5,END", "land", 0, 2601},
        {"no END: the end of the file ends the loop", "TILESET,land,MAP," + numbers(0, 2601), "land", 0, 2601},
        // A short section takes END and TILESET as its numbers (0), so END is not seen.
        {"short map section", "TILESET,land,MAP,1,2,3,END,TILESET,home", "land", 1, 3},
        {"no tileset names the empty one", "MAP," + numbers(0, 2601) + "END", "", 0, 2601},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vk::tileset = "land";
        for (auto &col : vk::mapgrid) col.fill(-1);
        vkt::writefile("KARVELT\\MAPS\\t.map", c.text);
        ASSERT_TRUE(vk::loadmap("t"));
        EXPECT_EQ(vk::tileset, c.tileset);
        int k = 0, wrong = 0;
        for (int x = 0; x < 51; ++x)
            for (int y = 0; y < 51; ++y, ++k) wrong += vk::mapgrid[x][y] != (k < c.counted ? c.first + k : 0);
        EXPECT_EQ(wrong, 0);
    }
}

// A map load reads sheets only when the tileset changes, and renders the layers every time.
TEST_F(enginetest, map_load_reloads_tiles_only_for_another_tileset) {
    writesheet("KARVELT\\GRA\\land.bmp", [](int, int) { return 11; });
    writesheet("KARVELT\\GRA\\town.bmp", [](int, int) { return 22; });
    vkt::writefile("KARVELT\\MAPS\\a.map", maptext("land", [](int, int) { return 3; }));
    vkt::writefile("KARVELT\\MAPS\\b.map", maptext("town", [](int, int) { return 3; }));
    filltile(vk::tilepics[3], 44);   // stands for the land tiles already cut
    ASSERT_TRUE(vk::loadmap("a"));
    EXPECT_EQ(vk::getpixel(vk::tilepics[3], 0, 0), 44) << "same tileset: not reloaded";
    EXPECT_EQ(layerpixel(vk::lowerlayer, 100, 100), 44) << "but rendered";
    ASSERT_TRUE(vk::loadmap("b"));
    EXPECT_EQ(vk::tileset, "town");
    EXPECT_EQ(vk::getpixel(vk::tilepics[3], 0, 0), 22);
    EXPECT_EQ(layerpixel(vk::lowerlayer, 749, 749), 22);
}

// Names that would leave the map folder, and files that cannot be read, change nothing.
TEST_F(enginetest, refused_or_unreadable_map_changes_nothing) {
    vkt::writefile("KARVELT\\MAPS\\good.map", maptext("home", [](int, int) { return 1; }));
    vkt::writefile("KARVELT\\x.map", maptext("home", [](int, int) { return 1; }));
    vkt::writefile("x.map", maptext("home", [](int, int) { return 1; }));
    mkdir("KARVELT/MAPS/folder.map", 0755);
    const std::string names[] = {"../x", "..", "..\\x", "sub/x", "sub\\x", "c:x", std::string("good\0x", 6), "folder", "missing"};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        vk::mapgrid[4][4] = 77;
        vk::tileset = "land";
        setlayerpixel(vk::lowerlayer, 5, 5, 66);
        vk::fillbox(0, 0, 319, 199, 9);
        EXPECT_FALSE(vk::loadmap(name));
        EXPECT_EQ(vk::mapgrid[4][4], 77);
        EXPECT_EQ(vk::tileset, "land");
        EXPECT_EQ(layerpixel(vk::lowerlayer, 5, 5), 66);
        EXPECT_EQ(vk::pagepixel(vk::workpagenumber(), 100, 100), 9) << "work page not cleared";
    }
}

// A name may name a map in a folder below the maps folder; only what would leave the folders is
// refused.
TEST_F(enginetest, map_names_are_checked_for_the_path) {
    struct namecase {
        std::string name;
        bool valid;
    } cases[] = {
        {"map1", true},       {"my map", true},     {"a.b", true},        {".hidden", true},   {"a..b", true},
        {"town\\inn", true},  {"town/inn", true},   {"a/b\\c", true},     {"inn:2", true},      {"town/c:", true},
        {"", false},          {"..", false},        {".", false},         {"a\\..\\b", false}, {"a/./b", false},
        {"town\\..", false},  {"\\inn", false},     {"/etc/x", false},    {"town\\", false},   {"a//b", false},
        {"a\\/b", false},     {"c:", false},        {"C:inn", false},     {"z:\\x", false},    {std::string("a\0b", 3), false},
    };
    for (const auto &c : cases) EXPECT_EQ(vk::validmapname(c.name), c.valid) << c.name;
    mkdir("KARVELT", 0755);
    mkdir("KARVELT/MAPS", 0755);
    EXPECT_FALSE(vk::savemap("../escape"));
    EXPECT_FALSE(vk::savemap(""));
    struct stat st;
    EXPECT_NE(stat("KARVELT/escape.map", &st), 0);
    EXPECT_NE(stat("KARVELT/MAPS/.map", &st), 0);
}

// A map in a folder below the maps folder is saved and loaded there, by either separator.
TEST_F(enginetest, maps_in_subfolders_save_and_load_in_their_folder) {
    mkdir("KARVELT", 0755);
    mkdir("KARVELT/MAPS", 0755);
    mkdir("KARVELT/MAPS/town", 0755);
    vk::mapgrid[2][3] = 17;
    ASSERT_TRUE(vk::savemap("town\\inn"));
    EXPECT_EQ(vkt::readfile("KARVELT/MAPS/town/inn.map").rfind("TILESET,land,MAP,", 0), 0u);
    vk::mapgrid[2][3] = 0;
    ASSERT_TRUE(vk::loadmap("town/inn"));
    EXPECT_EQ(vk::mapgrid[2][3], 17);
    EXPECT_FALSE(vk::savemap("nofolder\\inn")) << "folders are not made";
}

// The files of the maps folder: the names beside a save, to see that no temporary file stays.
std::vector<std::string> mapfolder() {
    std::vector<std::string> out;
    if (DIR *d = opendir("KARVELT/MAPS")) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A save that cannot complete leaves the old file as it was and no temporary file beside it.
TEST_F(enginetest, failed_save_keeps_the_old_file) {
    vkt::writefile("KARVELT\\MAPS\\keep.map", "OLD CONTENT");
    // A file size limit below the map's text: the write fails part way.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1000;
    void (*oldsignal)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = vk::savemap("keep");
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldsignal);
    EXPECT_FALSE(saved);
    EXPECT_EQ(vkt::readfile("KARVELT/MAPS/keep.map"), "OLD CONTENT");
    EXPECT_EQ(mapfolder(), std::vector<std::string>{"keep.map"});

    // The rename fails when the map file's place is taken by a folder: the temp file goes.
    mkdir("KARVELT/MAPS/dir.map", 0755);
    EXPECT_FALSE(vk::savemap("dir"));
    EXPECT_EQ(mapfolder(), (std::vector<std::string>{"dir.map", "keep.map"}));

    EXPECT_FALSE(vk::savemap("nofolder/x"));
    EXPECT_TRUE(vk::savemap("keep"));
    EXPECT_EQ(vkt::readfile("KARVELT/MAPS/keep.map").rfind("TILESET,land,MAP,", 0), 0u);
}

// The temporary file has a name of its own: leftovers of an earlier save, files or folders, are
// not in the way and are left alone. The saved file keeps the old file's permissions.
TEST_F(enginetest, leftover_temporaries_do_not_stop_a_save) {
    vkt::writefile("KARVELT\\MAPS\\keep.map", "OLD CONTENT");
    chmod("KARVELT/MAPS/keep.map", 0640);
    mkdir("KARVELT/MAPS/keep.map.tmp", 0755);
    vkt::writefile("KARVELT\\MAPS\\keep.map.tmp.AAAAAA", "left over");
    vk::mapgrid[3][4] = 9;
    ASSERT_TRUE(vk::savemap("keep"));
    EXPECT_EQ(mapfolder(), (std::vector<std::string>{"keep.map", "keep.map.tmp", "keep.map.tmp.AAAAAA"}));
    EXPECT_EQ(vkt::readfile("KARVELT/MAPS/keep.map.tmp.AAAAAA"), "left over");
    struct stat st{};
    ASSERT_EQ(stat("KARVELT/MAPS/keep.map", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    vk::mapgrid[3][4] = 0;
    ASSERT_TRUE(vk::loadmap("keep"));
    EXPECT_EQ(vk::mapgrid[3][4], 9);
    // A new map gets the permissions the process's mask allows.
    mode_t mask = umask(022);
    ASSERT_TRUE(vk::savemap("fresh"));
    umask(mask);
    ASSERT_EQ(stat("KARVELT/MAPS/fresh.map", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(enginetest, save_into_a_missing_folder_fails) {
    EXPECT_FALSE(vk::savemap("map1"));
    struct stat st;
    EXPECT_NE(stat("KARVELT", &st), 0);
}

// ================================================================ cleanmap

// The two draws of each cell and the tile they give on "land".
struct drawpair {
    double first, second;
    int tile;
};
const drawpair landdraws[] = {
    {0.0, 0.0, 20}, {0.25, 0.4, 21}, {0.49, 0.99, 22}, {0.5, 0.0, 40}, {0.9, 0.34, 41}, {0.75, 0.7, 42},
};

void scriptcleanmapdraws() {
    for (int k = 0; k < 51 * 51; ++k) {
        const drawpair &d = landdraws[k % 6];
        vk::scripteddraws.push_back(d.first);
        vk::scripteddraws.push_back(d.second);
    }
}

TEST_F(enginetest, cleanmap_fills_by_tileset) {
    struct cleancase {
        const char *tileset;
        int inner;   // -1: the random land tile of the cell's draws; -2: unchanged
    } cases[] = {{"land", -1}, {"home", 25}, {"cave", -2}, {"Land", -2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tileset);
        vk::tileset = c.tileset;
        for (auto &col : vk::mapgrid) col.fill(123);
        vk::randomdrawcount = 0;
        scriptcleanmapdraws();
        vk::cleanmap();
        EXPECT_EQ(vk::randomdrawcount, 2 * 51 * 51) << "two draws per cell whatever the tileset";
        int k = 0, wrong = 0;
        for (int x = 0; x < 51; ++x)
            for (int y = 0; y < 51; ++y, ++k) {
                int want = c.inner == -1 ? landdraws[k % 6].tile : c.inner == -2 ? 123 : c.inner;
                if (x == 50 || y == 50) want = 1;
                wrong += vk::mapgrid[x][y] != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(enginetest, cleanmap_land_uses_only_grass_tiles) {
    vk::seedrandom(7);
    vk::cleanmap();
    int counts[2] = {0, 0};
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) {
            int t = vk::mapgrid[x][y];
            ASSERT_TRUE((t >= 20 && t <= 22) || (t >= 40 && t <= 42)) << t;
            ++counts[t >= 40];
        }
    EXPECT_GT(counts[0], 1000);
    EXPECT_GT(counts[1], 1000);
}

// ================================================================ tileset and layers

// Tile n of a sheet is the 15x15 square at (15 col, 15 row); each sheet goes into its table.
TEST_F(enginetest, loadtileset_cuts_tiles_from_each_sheet) {
    auto base = [](int x, int y) { return 1 + (x * 7 + y * 13) % 250; };
    auto hit = [](int x, int y) { return 1 + (x * 3 + y * 5) % 250; };
    auto mask = [](int x, int y) { return (x + y) % 2 ? 0 : 200; };
    writesheet("KARVELT\\GRA\\tst.bmp", base);
    writesheet("KARVELT\\GRA\\tstc.bmp", hit);
    writesheet("KARVELT\\GRA\\tstm.bmp", mask);
    vk::loadtileset("tst");
    struct tablecase {
        vk::spritetable *table;
        int (*f)(int, int);
    } tables[] = {{&vk::tilepics, base}, {&vk::hitpics, hit}, {&vk::maskpics, mask}};
    for (const auto &t : tables) {
        int wrong = 0;
        for (int n = 0; n < 240; ++n) {
            vk::spriteimage &img = (*t.table)[n];
            ASSERT_EQ(vk::imagewidth(img), 15);
            ASSERT_EQ(vk::imageheight(img), 15);
            for (int j = 0; j < 15; ++j)
                for (int i = 0; i < 15; ++i) wrong += vk::getpixel(img, i, j) != t.f(15 * (n % 20) + i, 15 * (n / 20) + j);
        }
        EXPECT_EQ(wrong, 0);
        for (int n = 240; n <= 300; ++n) EXPECT_EQ(vk::imagewidth((*t.table)[n]), 0) << n;
    }
    EXPECT_EQ(vk::getpixel(vk::tilepics[239], 14, 14), base(299, 179));
    EXPECT_EQ(vk::getpixel(vk::tilepics[19], 0, 0), base(285, 0));
    EXPECT_EQ(vk::getpixel(vk::tilepics[20], 0, 0), base(0, 15));
    EXPECT_EQ(vk::tileset, "land") << "the caller renames the tileset";
    EXPECT_EQ(vk::pagepixel(vk::workpagenumber(), 10, 10), 0) << "page cleared at the end";
}

TEST_F(enginetest, missing_collision_sheet_repeats_the_base_pictures) {
    writesheet("KARVELT\\GRA\\half.bmp", [](int x, int y) { return 1 + (x + 2 * y) % 200; });
    vk::loadtileset("half");
    int wrong = 0;
    for (int n = 0; n < 240; ++n)
        for (int j = 0; j < 15; ++j)
            for (int i = 0; i < 15; ++i) {
                wrong += vk::getpixel(vk::hitpics[n], i, j) != vk::getpixel(vk::tilepics[n], i, j);
                wrong += vk::getpixel(vk::maskpics[n], i, j) != vk::getpixel(vk::tilepics[n], i, j);
            }
    EXPECT_EQ(wrong, 0);

    // A missing base sheet comes right after a clear: blank pictures.
    vk::loadtileset("none");
    EXPECT_EQ(vk::imagewidth(vk::tilepics[5]), 15);
    EXPECT_EQ(vk::getpixel(vk::tilepics[5], 3, 3), 0);
}

// Each layer from its table; overlays one cell higher; cells without a picture keep the layer.
TEST_F(enginetest, updatemapimages_renders_three_layers) {
    for (int n = 0; n < 240; ++n) {
        filltile(vk::tilepics[n], 1 + n % 200);
        filltile(vk::hitpics[n], 2 + n % 200);
        filltile(vk::maskpics[n], 3 + n % 200);
    }
    for (int x = 0; x < 51; ++x)
        for (int y = 0; y < 51; ++y) vk::mapgrid[x][y] = (x + 3 * y) % 240;
    vk::mapgrid[7][8] = 250;    // an empty slot
    vk::mapgrid[9][9] = -3;     // no slot at all
    vk::mapgrid[10][10] = 301;
    vk::mapgrid[20][50] = 100;  // row 50: only its overlay shows, in row 49
    vk::setimageheader(vk::tilepics[230], 8, 8);   // a smaller picture covers part of its cell
    std::memset(vk::tilepics[230].bytes.data() + 4, 55, 64);
    vk::mapgrid[30][30] = 230;
    filllayer(vk::lowerlayer, 99);
    filllayer(vk::hitlayer, 98);
    filllayer(vk::masklayer, 97);
    vk::updatemapimages();
    struct probe {
        int cx, cy;        // cell of the layers looked at
        int lower, hit, mask;
    } probes[] = {
        {0, 0, 1, 2, 3 + 3},                   // overlay of (0, 1) covers (0, 0)
        {3, 4, 1 + 15, 2 + 15, 3 + 18},
        {49, 49, 1 + 196, 2 + 196, 3 + 199},   // overlay of (49, 50)
        {7, 8, 99, 98, 3 + 34},                // empty slot keeps the old layer
        {7, 7, 1 + 28, 2 + 28, 97},            // ... and the overlay cell above it
        {9, 9, 99, 98, 3 + 39},
        {10, 10, 99, 98, 3 + 43},
        {20, 49, 1 + 167, 2 + 167, 3 + 100},
    };
    for (const auto &p : probes) {
        SCOPED_TRACE(testing::Message() << "cell " << p.cx << "," << p.cy);
        for (int corner = 0; corner < 2; ++corner) {
            int px = 15 * p.cx + 14 * corner, py = 15 * p.cy + 14 * corner;
            EXPECT_EQ(layerpixel(vk::lowerlayer, px, py), p.lower);
            EXPECT_EQ(layerpixel(vk::hitlayer, px, py), p.hit);
            EXPECT_EQ(layerpixel(vk::masklayer, px, py), p.mask);
        }
    }
    EXPECT_EQ(layerpixel(vk::lowerlayer, 450, 450), 55);
    EXPECT_EQ(layerpixel(vk::lowerlayer, 457, 457), 55);
    EXPECT_EQ(layerpixel(vk::lowerlayer, 458, 450), 99);
    EXPECT_EQ(layerpixel(vk::lowerlayer, 450, 458), 99);
    EXPECT_EQ(vk::imagewidth(vk::lowerlayer), 750);
    EXPECT_EQ(vk::imageheight(vk::masklayer), 750);
}

// ================================================================ camera and frame

TEST_F(enginetest, orderchars_sorts_by_y_with_ties_in_descending_index) {
    struct ordercase {
        const char *what;
        std::array<int, 11> y;
        std::array<int, 11> order;
    } cases[] = {
        {"all empty", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"ascending y", {50, 40, 30, 20, 10, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, 4, 3, 2, 1, 0}},
        {"ties", {100, 0, 60, 0, 0, 60, 0, 0, 0, 0, 100}, {-1, -1, -1, -1, -1, -1, -1, 5, 2, 10, 0}},
        {"out of range", {759, 760, -5, 1, 0, 800, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 0}},
        {"all tied", {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 11; ++i) vk::chars[i].y = c.y[i];
        vk::orderchars();
        EXPECT_EQ(std::vector<int>(vk::charorder.begin(), vk::charorder.end()),
                  std::vector<int>(c.order.begin(), c.order.end()));
    }
}

TEST_F(enginetest, camera_clamps) {
    struct clampcase {
        int x, y;             // hero position
        int camx, camy;       // after setcamera
        int gamex, gamey;     // after updatescreen's clamp
        int editx, edity;     // after limitcamera instead
    } cases[] = {
        {15, 15, -90, -60, 0, 0, 0, 0},
        {750, 750, 645, 675, 540, 615, 525, 570},
        {300, 400, 195, 325, 195, 325, 195, 325},
        {640, 640, 535, 565, 535, 565, 525, 565},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        placechar(0, c.x, c.y);
        vk::setcamera(0);
        EXPECT_EQ(vk::camx, c.camx);
        EXPECT_EQ(vk::camy, c.camy);
        vk::limitcamera();
        EXPECT_EQ(vk::camx, c.editx);
        EXPECT_EQ(vk::camy, c.edity);
        vk::setcamera(0);
        vk::updatescreen();
        EXPECT_EQ(vk::camx, c.gamex);
        EXPECT_EQ(vk::camy, c.gamey);
    }
}

// A frame fixture: ground colour 10 with the layer's corner pixels marked, a hero sprite.
class framecheck : public enginetest {
protected:
    void SetUp() override {
        enginetest::SetUp();
        filllayer(vk::lowerlayer, 10);
        setlayerpixel(vk::lowerlayer, 0, 0, 11);
        setlayerpixel(vk::lowerlayer, 749, 749, 12);
        // Sprite set 0: each frame f of direction d is colour 100 + 12 d + f.
        for (int s = 0; s < 96; ++s) filltile(vk::charpics[s], 100 + s % 48);
        vk::cleanchars();
    }
    int screen(int x, int y) { return vk::pagepixel(vk::workpagenumber(), x, y); }
};

TEST_F(framecheck, map_corners_and_hero_on_screen) {
    placechar(0, 15, 15);
    vk::setcamera(0);
    vk::updatescreen();
    EXPECT_EQ(screen(15, 15), 100) << "hero over the map's top-left corner";
    EXPECT_EQ(screen(14, 14), 0) << "nothing left of and above the map";
    EXPECT_EQ(screen(30, 30), 10);
    placechar(0, 750, 750);
    vk::chars[0].dir = 1;
    vk::setcamera(0);
    vk::updatescreen();
    EXPECT_EQ(screen(210, 135), 112) << "hero at (210, 135)";
    EXPECT_EQ(screen(209, 134), 10);
    vk::chars[0].sprite = -1;   // not drawn: uncovers the map's last pixel
    vk::updatescreen();
    EXPECT_EQ(screen(224, 149), 12) << "last layer pixel";
    EXPECT_EQ(screen(225, 150), 0);
}

TEST_F(framecheck, frame_values_pick_sprite_frames) {
    struct framecase {
        int frame, drawn;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 4}, {6, 6}, {11, 11}};
    placechar(0, 200, 200);
    vk::chars[0].dir = 2;
    for (const auto &c : cases) {
        vk::chars[0].frame = c.frame;
        vk::setcamera(0);
        vk::updatescreen();
        EXPECT_EQ(screen(105, 75), 100 + 24 + c.drawn) << "frame " << c.frame;
    }
}

// Other characters show only for 0 < screen y < 152; the hero shows wherever he is.
TEST_F(framecheck, only_the_hero_is_drawn_outside_the_band) {
    struct bandcase {
        int who, screeny;
        bool drawn;
    } cases[] = {
        {1, 151, true}, {1, 152, false}, {1, 1, true}, {1, 0, false}, {1, -5, false},
        {0, 160, true}, {0, 0, true}, {0, -5, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "char " << c.who << " at screen y " << c.screeny);
        vk::cleanchars();
        vk::camx = 100;
        vk::camy = 100;
        if (c.who != 0) placechar(0, 400, 400);   // the hero elsewhere, off this spot
        placechar(c.who, 150, 100 + c.screeny, 1);
        vk::updatescreen();
        EXPECT_EQ(screen(57, std::max(c.screeny, 0)) == 100, c.drawn);
    }
}

TEST_F(framecheck, lower_index_stands_in_front_and_overlay_covers_characters) {
    placechar(0, 300, 300);
    placechar(2, 400, 300, 1);
    placechar(5, 400, 300, 0);
    vk::chars[2].dir = 1;
    vk::chars[5].dir = 3;
    vk::camx = 300;
    vk::camy = 250;
    vk::updatescreen();
    EXPECT_EQ(screen(100, 50), 112) << "character 2 (set 1, slot 60) drawn over 5 (slot 36)";
    EXPECT_EQ(screen(0, 50), 100) << "the hero";
    // An overlay pixel over the hero's sprite hides it.
    setlayerpixel(vk::masklayer, 300 - 15 + 3, 300 - 15 + 4, 77);
    vk::updatescreen();
    EXPECT_EQ(screen(3, 54), 77);
    EXPECT_EQ(screen(4, 54), 100);
}

// ================================================================ collision and exits

// Map "exits" whose script sets flag 1..4 for the four exit events and 9 for ACTION.
class collisioncheck : public enginetest {
protected:
    void SetUp() override {
        enginetest::SetUp();
        vk::mapname = "exits";
        vkt::writefile("KARVELT\\SCRIPTS\\exits.scr",
                       "TAG,EXITUP,SETFLAG,1,1,ENDTAG\nTAG,EXITDOWN,SETFLAG,2,1,ENDTAG\n"
                       "TAG,EXITLEFT,SETFLAG,3,1,ENDTAG\nTAG,EXITRIGHT,SETFLAG,4,1,ENDTAG\n");
        vk::cleanchars();
    }
    int raised() {
        int f = 0;
        for (int i = 1; i <= 4; ++i)
            if (vk::flags[i]) f = f * 10 + i;
        vk::flags.fill(0);
        return f;
    }
};

// The probe leaves the layer 3 pixels beyond the feet: the documented exit positions.
TEST_F(collisioncheck, hero_raises_exit_events_at_the_edges) {
    struct edgecase {
        int x, y, dir;
        int result;
        int flag;   // exit raised (1 up, 2 down, 3 left, 4 right), 0 none
    } cases[] = {
        {15, 3, 0, 1, 1}, {15, 4, 0, 0, 0},
        {15, 748, 1, 1, 2}, {15, 747, 1, 0, 0},
        {10, 15, 2, 1, 3}, {11, 15, 2, 0, 0},
        {755, 15, 3, 1, 4}, {754, 15, 3, 0, 0},
        // Beyond a side the probe reads -1 without crossing the edge of its direction.
        {15, 3, 2, 0, 0}, {3, 15, 1, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " dir " << c.dir);
        placechar(0, c.x, c.y);
        long long runs = vk::scriptruns;
        int r = vk::checkhit(0, c.dir);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(raised(), c.flag);
        EXPECT_EQ(vk::scriptruns - runs, c.flag ? 1 : 0);
        EXPECT_EQ(vk::actionx, -1);
        EXPECT_EQ(vk::actiony, -1);
    }
}

// Each collision colour ahead of the feet: the result, and the action spot left for the hero.
TEST_F(collisioncheck, probe_reads_the_colour_ahead_of_the_feet) {
    const int colours[] = {0, 3, 4, 7, 1, 2, 5, 255};
    // Character at (100, 100): feet (92, 99); probes up (92, 96), down (92, 102),
    // left (89, 99), right (95, 99).
    const int probes[4][2] = {{92, 96}, {92, 102}, {89, 99}, {95, 99}};
    for (int who : {0, 3}) {
        for (int colour : colours) {
            for (int dir = 0; dir < 4; ++dir) {
                SCOPED_TRACE(testing::Message() << "char " << who << " colour " << colour << " dir " << dir);
                filllayer(vk::hitlayer, 0);
                setlayerpixel(vk::hitlayer, probes[dir][0], probes[dir][1], colour);
                placechar(who, 100, 100);
                vk::eventname = "stale";
                EXPECT_EQ(vk::checkhit(who, dir), colour);
                EXPECT_EQ(vk::eventname, "");
                bool spot = who == 0 && (colour == 3 || colour == 4 || colour == 7);
                EXPECT_EQ(vk::actionx, spot ? probes[dir][0] : -1);
                EXPECT_EQ(vk::actiony, spot ? probes[dir][1] : -1);
            }
        }
    }
}

TEST_F(collisioncheck, only_the_probe_pixel_counts) {
    filllayer(vk::hitlayer, 1);
    setlayerpixel(vk::hitlayer, 92, 96, 0);
    placechar(0, 100, 100);
    EXPECT_EQ(vk::checkhit(0, 0), 0);
    EXPECT_EQ(vk::checkhit(0, 1), 1);
    // Directions outside 0..3 read nothing.
    for (int dir : {-1, 4, 99}) {
        EXPECT_EQ(vk::checkhit(0, dir), 0);
        vk::actionx = 5;
        vk::checkaction(0, dir);
        EXPECT_EQ(vk::actionx, -1);
        EXPECT_EQ(vk::actiony, -1);
    }
}

// Another character is blocked at the map edge without any event; the spot is cleared.
TEST_F(collisioncheck, other_characters_stop_at_the_edge_without_events) {
    const int edges[][3] = {{15, 3, 0}, {15, 748, 1}, {10, 15, 2}, {755, 15, 3}};
    for (const auto &e : edges) {
        placechar(4, e[0], e[1]);
        long long runs = vk::scriptruns;
        EXPECT_EQ(vk::checkhit(4, e[2]), 1);
        EXPECT_EQ(vk::scriptruns, runs);
        EXPECT_EQ(raised(), 0);
        EXPECT_EQ(vk::eventname, "");
    }
    // Indexes outside the table are blocked and touch nothing.
    vk::actionx = 8;
    EXPECT_EQ(vk::checkhit(11, 0), -1);
    EXPECT_EQ(vk::checkhit(-1, 0), -1);
    EXPECT_EQ(vk::actionx, 8);
}

// The exit event runs at every probe while the map stays the same.
TEST_F(collisioncheck, exit_runs_again_at_every_probe) {
    placechar(0, 15, 3);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(vk::checkhit(0, 0), 1);
        EXPECT_EQ(raised(), 1);
    }
}

TEST_F(collisioncheck, action_spot_is_the_cell_of_a_colour_4_pixel) {
    struct spotcase {
        int colour, px, py;
        int cx, cy;
    } cases[] = {
        {4, 37, 52, 2, 3}, {4, 0, 0, 0, 0}, {4, 749, 749, 49, 49}, {4, 14, 15, 0, 1},
        {0, 37, 52, -1, -1}, {3, 37, 52, -1, -1}, {7, 37, 52, -1, -1}, {1, 37, 52, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << " at " << c.px << "," << c.py);
        filllayer(vk::hitlayer, 0);
        setlayerpixel(vk::hitlayer, c.px, c.py, c.colour);
        // The character whose right probe is (px, py): feet (px - 3, py), x = px + 5, y = py + 1.
        placechar(0, c.px + 5, c.py + 1);
        vk::checkaction(0, 3);
        EXPECT_EQ(vk::actionx, c.cx);
        EXPECT_EQ(vk::actiony, c.cy);
    }
    // Off the layer: no spot, no event.
    placechar(0, 15, 3);
    long long runs = vk::scriptruns;
    vk::checkaction(0, 0);
    EXPECT_EQ(vk::actionx, -1);
    EXPECT_EQ(vk::scriptruns, runs);
}

TEST_F(collisioncheck, touched_spot_matches_its_cell) {
    filllayer(vk::hitlayer, 0);
    setlayerpixel(vk::hitlayer, 150, 29, 3);
    placechar(0, 158, 33);   // feet (150, 32), probe up (150, 29)
    EXPECT_EQ(vk::checkhit(0, 0), 3);
    vk::mapcood(vk::actionx, vk::actiony);
    EXPECT_EQ(vk::actionx, 10);
    EXPECT_EQ(vk::actiony, 1);
    struct coordcase {
        int cx, cy, condition;
    } cases[] = {{10, 1, 0}, {1, 10, 1}, {10, 2, 1}, {-1, -1, 1}};
    for (const auto &c : cases) {
        vk::checkcoord(c.cx, c.cy);
        EXPECT_EQ(vk::condition, c.condition) << c.cx << "," << c.cy;
    }
    vk::mapcood(-1, -1);
    EXPECT_EQ(vk::actionx, -1);
    EXPECT_EQ(vk::actiony, -1);
    vk::checkcoord(-1, -1);
    EXPECT_EQ(vk::condition, 0);
}

// A map change puts the hero on the new map, places and clamps the camera, stops roaming
// and shows the new frame; the other characters and mapname stay.
TEST_F(collisioncheck, changemap_moves_the_hero_to_the_new_map) {
    vkt::writefile("KARVELT\\MAPS\\next.map", maptext("land", [](int x, int y) { return x == 4 && y == 7 ? 2 : 1; }));
    filltile(vk::tilepics[1], 30);
    filltile(vk::tilepics[2], 31);
    filltile(vk::hitpics[1], 0);
    for (int s = 0; s < 48; ++s) filltile(vk::charpics[s], 100 + s);
    vk::charpics[12].bytes[4] = 0;   // a see-through corner shows the hero's own cell
    placechar(0, 500, 500);
    placechar(6, 90, 90, 0);
    vk::chars[6].roaming = 2;
    vk::chars[0].roaming = 5;
    long long flips = vk::flipcount;
    vk::mapname = "elsewhere";
    vk::changemap("next", 4, 7, 1);
    EXPECT_EQ(vk::chars[0].x, 75);
    EXPECT_EQ(vk::chars[0].y, 120);
    EXPECT_EQ(vk::chars[0].dir, 1);
    EXPECT_EQ(vk::mapgrid[4][7], 2);
    EXPECT_EQ(vk::camx, 0);
    EXPECT_EQ(vk::camy, 45);
    for (const auto &c : vk::chars) EXPECT_EQ(c.roaming, -1);
    EXPECT_EQ(vk::chars[6].x, 90) << "other characters are left to the script";
    EXPECT_EQ(vk::mapname, "elsewhere");
    EXPECT_EQ(vk::flipcount, flips + 1);
    EXPECT_EQ(vk::pagepixel(vk::visiblepagenumber(), 76, 75), 112) << "hero facing down at screen (75, 75)";
    EXPECT_EQ(vk::pagepixel(vk::visiblepagenumber(), 75, 75), 31) << "cell (4, 7) under the hero";
    EXPECT_EQ(vk::pagepixel(vk::visiblepagenumber(), 100, 100), 30);
}

// A map change to a map that cannot be read does not happen: the hero stays where he was on the
// map he was on, and nothing is drawn.
TEST_F(collisioncheck, changemap_to_a_missing_map_keeps_the_hero_and_the_old_map) {
    vk::mapgrid[3][3] = 9;
    placechar(0, 300, 210);
    long long flips = vk::flipcount;
    EXPECT_FALSE(vk::changemap("nowhere", 2, 2, 0));
    EXPECT_EQ(vk::mapgrid[3][3], 9);
    EXPECT_EQ(vk::chars[0].x, 300);
    EXPECT_EQ(vk::chars[0].y, 210);
    EXPECT_EQ(vk::tileset, "land");
    EXPECT_EQ(vk::flipcount, flips);
}

// ================================================================ the real program

// The program headless: a start-up script changes to a map, walking off its top edge raises
// EXITUP, whose block changes to another map; the dump shows the new map and camera.
TEST_F(enginetest, program_changes_maps_at_an_exit) {
    vkt::writefile("KARVELT\\MAPS\\first.map", maptext("land", [](int x, int y) { return x + y; }));
    vkt::writefile("KARVELT\\MAPS\\second.map", maptext("land", [](int x, int y) { return 100 * x + y; }));
    vkt::writefile("KARVELT\\SCRIPTS\\map1.scr", "START\nCHANGEMAP,first,0,0,0\nENDTAG\n");
    vkt::writefile("KARVELT\\SCRIPTS\\first.scr", "TAG,EXITUP\nCHANGEMAP,second,30,45,1\nENDTAG\n");
    vkt::writefile("in.txt",
                   "0 press space\n50 release space\n100 press space\n150 release space\n"
                   "300 dump start.json\n400 press up\n800 release up\n1000 dump end.json\n");
    vkt::runresult r = vkt::runvokulo("--headless --root . --input in.txt", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json start = vkt::readjson(dir + "/start.json"), end = vkt::readjson(dir + "/end.json");
    ASSERT_TRUE(start.is_object());
    ASSERT_TRUE(end.is_object());
    EXPECT_EQ(start["mapname"], "first");
    EXPECT_EQ(start["mapgrid"][3][4], 7);
    EXPECT_EQ(start["chars"][0]["x"], 15);
    EXPECT_EQ(start["chars"][0]["y"], 15);
    EXPECT_EQ(start["camx"], 0);
    EXPECT_EQ(start["camy"], 0);
    EXPECT_EQ(end["mapname"], "second");
    EXPECT_EQ(end["mapgrid"][30][45], 3045);
    EXPECT_EQ(end["chars"][0]["x"], 465);
    int y = end["chars"][0]["y"];
    EXPECT_LT(y, 690) << "walked on up from (30, 45) while the key was held";
    EXPECT_GT(y, 600);
    EXPECT_EQ(end["camx"], 360);
    EXPECT_EQ(end["camy"], y - 75);
}

}  // namespace
