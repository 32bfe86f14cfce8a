// Map editor tests: keys and clamps, painting and picks, save and load, the screen, whole runs.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "autoplay.h"
#include "editor.h"
#include "frame.h"
#include "gfx.h"
#include "testsupport.h"
#include "world.h"

namespace {

using grid = std::array<std::array<int32_t, vk::MAPCELLS>, vk::MAPCELLS>;
using pixelreader = std::function<int(int x, int y)>;

const std::set<int> SEATILES = {29, 30, 49, 50};
const std::set<int> LANDTILES = {20, 21, 22, 40, 41, 42};
constexpr int HITCOLOUR = 250;   // the one inked pixel of every collision picture, at (7, 7)

// ---------------------------------------------------------------- fixture data

using vkt::testglyph;

// Base tile n is filled with colour n + 2, so a pixel names the tile drawn there.
int tilecolour(int n) { return n + 2; }

// A tileset "land": base tiles of one colour each but for a see-through pixel at (7, 7),
// collision pictures with just that pixel inked, overlay pictures all see-through.
void writetileset(const std::string &dir) {
    std::vector<uint8_t> base(300 * 180), hit(300 * 180, 0), mask(300 * 180, 0);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 300; ++x) {
            bool middle = x % 15 == 7 && y % 15 == 7;
            base[y * 300 + x] = middle ? 0 : static_cast<uint8_t>(tilecolour(20 * (y / 15) + x / 15));
            if (middle) hit[y * 300 + x] = HITCOLOUR;
        }
    vkt::writebmp(dir + "/KARVELT/GRA/land.bmp", 300, 180, base);
    vkt::writebmp(dir + "/KARVELT/GRA/landc.bmp", 300, 180, hit);
    vkt::writebmp(dir + "/KARVELT/GRA/landm.bmp", 300, 180, mask);
}

void writefont(const std::string &dir) {
    std::string text;
    for (int c = 0; c < 256; ++c) text += testglyph(c) + "\n";
    vkt::writefile(dir + "/FONT.DAT", text);
}

// A map with a different tile on neighbouring cells.
grid patterngrid() {
    grid g{};
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) g[x][y] = (7 * x + 3 * y) % 240;
    return g;
}

// The text of a map file: one line, every field but "END" followed by a comma.
std::string maptext(const std::string &tileset, const grid &g) {
    std::string s = "TILESET," + tileset + ",MAP,";
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) s += std::to_string(g[x][y]) + ",";
    return s + "END\n";
}

std::string mapfile(const std::string &dir, const std::string &name) { return dir + "/KARVELT/MAPS/" + name + ".map"; }

// Font, tileset and an empty map folder; with a name, also that map with the pattern grid.
void writegame(const std::string &dir, const std::string &map = "") {
    writefont(dir);
    writetileset(dir);
    mkdir((dir + "/KARVELT/MAPS").c_str(), 0755);
    if (!map.empty()) vkt::writefile(mapfile(dir, map), maptext("land", patterngrid()));
}

// ---------------------------------------------------------------- headless runs

// Autoplay lines that type the keys ten at a time, 100 ms apart from `ms` on.
std::string typelines(const std::string &keys, long long &ms) {
    std::string out;
    for (size_t i = 0; i < keys.size(); i += 10, ms += 100)
        out += std::to_string(ms) + " type " + keys.substr(i, 10) + "\n";
    return out;
}

// Autoplay lines at time 0 that answer the "Enter Map:" prompt: each line of `answers` typed, then
// Enter; a line that ends in CR ends with Ctrl+M, the same character.
std::string answerlines(const std::string &answers) {
    std::string out, line;
    std::istringstream in(answers);
    while (std::getline(in, line)) {
        bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        if (!line.empty()) out += "0 type " + line + "\n";
        out += cr ? "0 press ctrl\n0 press m\n0 release m\n0 release ctrl\n" : "0 press enter\n0 release enter\n";
    }
    return out;
}

// Runs the editor, answering its prompt with `answers`: a key for the banner, one for the title,
// the keys typed, then `tail` (lines whose time is written as "@": they follow the keys 100 ms apart).
vkt::runresult runeditor(const std::string &dir, const std::string &answers, const std::string &keys,
                         const std::vector<std::string> &tail = {}) {
    std::string input = answerlines(answers) + "50 press space\n70 release space\n100 press space\n120 release space\n";
    long long ms = 200;
    input += typelines(keys, ms);
    for (const std::string &line : tail) {
        input += std::to_string(ms) + " " + line + "\n";
        ms += 100;
    }
    vkt::writefile(dir + "/input.txt", input);
    return vkt::runvokulo("--headless --editor --seed 7 --root '" + dir + "' --input '" + dir + "/input.txt'", dir);
}

// Runs the editor on map "m1" with the keys and returns the dump written after them.
nlohmann::json editordump(const std::string &dir, const std::string &keys) {
    vkt::runresult r = runeditor(dir, "m1\n", keys, {"dump " + dir + "/state.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return vkt::readjson(dir + "/state.json");
}

grid dumpgrid(const nlohmann::json &j) {
    grid g{};
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) g[x][y] = j["mapgrid"][x][y].get<int32_t>();
    return g;
}

// Reads the colour indexes of an 8-bit palette PNG, 320 by 200; empty when it cannot be read.
std::vector<uint8_t> readshot(const std::string &path) {
    std::vector<uint8_t> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        if (png_get_image_width(png, info) == vk::SCREENW && png_get_image_height(png, info) == vk::SCREENH &&
            png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
            png_bytepp rows = png_get_rows(png, info);
            for (int y = 0; y < vk::SCREENH; ++y) out.insert(out.end(), rows[y], rows[y] + vk::SCREENW);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

pixelreader shotpixels(const std::vector<uint8_t> &shot) {
    return [shot](int x, int y) { return shot.empty() ? -1 : shot[static_cast<size_t>(y) * vk::SCREENW + x]; };
}

pixelreader visiblepixels() {
    return [](int x, int y) { return vk::pagepixel(vk::visiblepagenumber(), x, y); };
}

// ---------------------------------------------------------------- screen checks

// True when the text stands at (x, y) in the test font: inked pixels in the colour, the rest of
// each glyph's cell in the background colour.
::testing::AssertionResult showstext(const pixelreader &px, int x, int y, const std::string &text, int colour,
                                     int background = 255) {
    for (size_t k = 0; k < text.size(); ++k) {
        std::string g = testglyph(static_cast<unsigned char>(text[k]));
        for (int row = 0; row < 5; ++row)
            for (int col = 1; col <= 5; ++col) {
                int want = g[5 * row + col - 1] == '1' ? colour : background;
                int sx = x + 6 * static_cast<int>(k) + col, sy = y + row;
                if (px(sx, sy) != want)
                    return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y << "): pixel ("
                                                         << sx << ", " << sy << ") is " << px(sx, sy) << ", not " << want;
            }
    }
    return ::testing::AssertionSuccess();
}

// True when the panel shows nothing on the line of text at (x, y) across w pixels.
::testing::AssertionResult showsblank(const pixelreader &px, int x, int y, int w) {
    for (int sy = y; sy < y + 5; ++sy)
        for (int sx = x; sx < x + w; ++sx)
            if (px(sx, sy) != 255)
                return ::testing::AssertionFailure() << "pixel (" << sx << ", " << sy << ") is " << px(sx, sy);
    return ::testing::AssertionSuccess();
}

// True when the 15 by 15 outline with its top-left at (x, y) is drawn in colour 1.
::testing::AssertionResult showsbox(const pixelreader &px, int x, int y) {
    for (int i = 0; i < 15; ++i)
        for (auto [sx, sy] : {std::pair{x + i, y}, {x + i, y + 14}, {x, y + i}, {x + 14, y + i}})
            if (px(sx, sy) != 1)
                return ::testing::AssertionFailure() << "box at (" << x << ", " << y << "): pixel (" << sx << ", " << sy
                                                     << ") is " << px(sx, sy);
    return ::testing::AssertionSuccess();
}

// Each palette position (i, j), i and j in -1..2, shows its tile, or the panel colour where no
// tile is drawn (left of tile 0, below 0, or an empty slot).
::testing::AssertionResult showspalette(const pixelreader &px, int brush) {
    for (int i = -1; i <= 2; ++i)
        for (int j = -1; j <= 2; ++j) {
            int n = brush + i + 20 * j;
            bool empty = brush + i < 0 || n < 0 || n >= vk::SHEETTILES;   // no tile there, or an empty slot
            int want = empty ? 255 : tilecolour(n);
            int sx = 260 + 15 * i + 4, sy = 15 + 15 * j + 4;
            if (px(sx, sy) != want)
                return ::testing::AssertionFailure() << "palette (" << i << ", " << j << ") of brush " << brush
                                                     << " is " << px(sx, sy) << ", not " << want;
        }
    return ::testing::AssertionSuccess();
}

// The map window shows the grid from the view's top-left cell, with or without collision pictures
// (without them, the see-through middle pixel of each tile shows the cleared window).
::testing::AssertionResult showsmap(const pixelreader &px, const grid &g, int c0, int r0, bool hit) {
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 13; ++j) {
            int want = tilecolour(g[c0 + i][r0 + j]);
            int at = px(15 * i + 3, 15 * j + 3), mid = px(15 * i + 7, 15 * j + 7);
            int wantmid = hit ? HITCOLOUR : 0;
            if (at != want || mid != wantmid)
                return ::testing::AssertionFailure() << "window tile (" << i << ", " << j << ") shows " << at << "/"
                                                     << mid << ", not " << want << "/" << wantmid;
        }
    return ::testing::AssertionSuccess();
}

class editortest : public vkt::enginetest {};

// ---------------------------------------------------------------- keys, through the real program

struct keycase {
    std::string keys;
    int editx, edity, edittile, viewx, viewy, showhit;
};

TEST_F(editortest, keys_move_cursor_brush_and_view_within_their_clamps) {
    const std::vector<keycase> cases = {
        {"ddsss", 30, 45, 0, 0, 0, 0},
        {"daaawws", 0, 15, 0, 0, 0, 0},                           // cursor stops at 0
        {std::string(55, 'd') + std::string(52, 's'), 750, 750, 0, 0, 0, 0},   // and at 750
        {"hhhf", 0, 0, 2, 0, 0, 0},
        {"fft", 0, 0, 0, 0, 0, 0},                                 // brush stops at 0
        {"hgt", 0, 0, 1, 0, 0, 0},
        {std::string(13, 'g') + "hh", 0, 0, 240, 0, 0, 0},        // and at 240
        {std::string(12, 'g') + "f", 0, 0, 239, 0, 0, 0},
        {"666222z", 45, 45, 0, 45, 45, 0},                         // z: cursor to the view's corner
        {std::string(40, '6') + std::string(45, '2') + "z", 525, 570, 0, 525, 570, 0},
        {"6664444888", 0, 0, 0, 0, 0, 0},                          // view stops at 0
        {".", 0, 0, 0, 0, 0, 1},
        {".,", 0, 0, 0, 0, 0, 0},
        {"WASDFHTGZ", 0, 0, 0, 0, 0, 0},                           // upper case does nothing
        {"hdsX.Y", 15, 15, 1, 0, 0, 1},                            // unknown keys in between change nothing
    };
    writegame(dir, "m1");
    for (const keycase &c : cases) {
        SCOPED_TRACE("keys " + c.keys);
        nlohmann::json j = editordump(dir, c.keys);
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j["editx"], c.editx);
        EXPECT_EQ(j["edity"], c.edity);
        EXPECT_EQ(j["edittile"], c.edittile);
        EXPECT_EQ(j["viewx"], c.viewx);
        EXPECT_EQ(j["viewy"], c.viewy);
        EXPECT_EQ(j["showhit"], c.showhit);
        EXPECT_EQ(j["editstatus"], "");
    }
}

TEST_F(editortest, space_paints_the_brush_at_the_cursor_even_outside_the_view) {
    writegame(dir, "m1");
    // (2, 1) gets tile 5; (50, 50), right of and below the window, gets tile 4.
    std::string keys = "ddshhhhh " + std::string(50, 'd') + std::string(50, 's') + "f ";
    grid want = patterngrid();
    want[2][1] = 5;
    want[50][50] = 4;
    EXPECT_EQ(dumpgrid(editordump(dir, keys)), want);
}

TEST_F(editortest, upper_case_letters_leave_the_map_and_file_alone) {
    writegame(dir, "m1");
    nlohmann::json j = editordump(dir, "NQDSZFHTGWA[");
    EXPECT_EQ(dumpgrid(j), patterngrid());
    EXPECT_EQ(j["editstatus"], "SAVED");
    EXPECT_EQ(vkt::readfile(mapfile(dir, "m1")), maptext("land", patterngrid()));
}

TEST_F(editortest, sea_and_land_picks_paint_tiles_of_their_sets) {
    writegame(dir, "m1");
    // A row of ten cells of each pick: (0..9, 0) sea, (0..9, 1) land.
    std::string keys = "#";
    for (int i = 1; i < 10; ++i) keys += "d#";
    keys += "s;";
    for (int i = 1; i < 10; ++i) keys += "a;";
    grid g = dumpgrid(editordump(dir, keys));
    grid old = patterngrid();
    std::set<int> seaseen, landseen;
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(SEATILES.count(g[x][0]), 1u) << "sea cell " << x << " holds " << g[x][0];
        EXPECT_EQ(LANDTILES.count(g[x][1]), 1u) << "land cell " << x << " holds " << g[x][1];
        seaseen.insert(g[x][0]);
        landseen.insert(g[x][1]);
        EXPECT_EQ(g[x][2], old[x][2]);
    }
    EXPECT_GT(seaseen.size(), 1u) << "every sea cell drew the same tile";
    EXPECT_GT(landseen.size(), 1u) << "every land cell drew the same tile";
}

TEST_F(editortest, sea_fill_and_clear_cover_the_whole_grid) {
    writegame(dir, "m1");
    grid sea = dumpgrid(editordump(dir, "'"));
    std::set<int> seen;
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) {
            ASSERT_EQ(SEATILES.count(sea[x][y]), 1u) << "cell " << x << "," << y << " holds " << sea[x][y];
            seen.insert(sea[x][y]);
        }
    EXPECT_EQ(seen, SEATILES);

    grid clear = dumpgrid(editordump(dir, "'n"));
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) {
            if (x == 50 || y == 50)
                ASSERT_EQ(clear[x][y], 1) << "cell " << x << "," << y;
            else
                ASSERT_EQ(LANDTILES.count(clear[x][y]), 1u) << "cell " << x << "," << y << " holds " << clear[x][y];
        }
}

// ---------------------------------------------------------------- save and load

TEST_F(editortest, save_writes_the_map_file_and_load_gives_it_back) {
    writegame(dir, "m1");
    // Paint (1, 0) with 3 and (50, 50) with 3, save, paint (0, 0) with 4, then load.
    std::string keys = "hhhd " + std::string(50, 'd') + std::string(50, 's') + " [h" + std::string(50, 'w') +
                       std::string(51, 'a') + " ]";
    nlohmann::json j = editordump(dir, keys);
    grid want = patterngrid();
    want[1][0] = 3;
    want[50][50] = 3;
    EXPECT_EQ(vkt::readfile(mapfile(dir, "m1")), maptext("land", want));
    EXPECT_EQ(dumpgrid(j), want);
    EXPECT_EQ(j["editstatus"], "");   // the keys after the save ended its status line
}

TEST_F(editortest, a_map_without_a_file_opens_cleared_and_saves_as_new) {
    writegame(dir);
    // Painting and then loading keeps the painting: there is no file to load yet.
    vkt::runresult r = runeditor(dir, "fresh\n", "hhhhhhhhhhhhhhhhhhhhhhhhh ]", 
                                {"dump " + dir + "/a.json", "type [", "dump " + dir + "/b.json", "shot " + dir + "/b.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    nlohmann::json a = vkt::readjson(dir + "/a.json"), b = vkt::readjson(dir + "/b.json");
    grid g = dumpgrid(a);
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) {
            if (x == 0 && y == 0)
                EXPECT_EQ(g[x][y], 25);
            else if (x == 50 || y == 50)
                ASSERT_EQ(g[x][y], 1) << "cell " << x << "," << y;
            else
                ASSERT_EQ(LANDTILES.count(g[x][y]), 1u) << "cell " << x << "," << y << " holds " << g[x][y];
        }
    EXPECT_EQ(a["mapname"], "fresh");
    EXPECT_EQ(a["editstatus"], "LOAD FAILED");   // "]" found no file
    EXPECT_EQ(b["editstatus"], "SAVED");
    EXPECT_TRUE(showstext(shotpixels(readshot(dir + "/b.png")), 240, 135, "SAVED", 1));
    EXPECT_EQ(vkt::readfile(mapfile(dir, "fresh")), maptext("land", g));
}

TEST_F(editortest, failed_save_keeps_the_old_file_and_says_so_on_the_panel) {
    writegame(dir, "m1");
    // A file size limit below the map's text makes the save's write fail part way; the pictures
    // the run takes are smaller.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 6000;
    void (*oldsignal)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    vkt::runresult r = runeditor(dir, "m1\n", "hh [", {"shot " + dir + "/a.png", "type d", "shot " + dir + "/b.png"});
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldsignal);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vkt::readfile(mapfile(dir, "m1")), maptext("land", patterngrid()));
    std::vector<uint8_t> failed = readshot(dir + "/a.png"), after = readshot(dir + "/b.png");
    EXPECT_TRUE(showstext(shotpixels(failed), 240, 135, "SAVE FAILED", 1));
    EXPECT_TRUE(showsblank(shotpixels(after), 240, 135, 80));   // gone with the next key
}

TEST_F(editortest, unreadable_map_file_opens_cleared_with_a_warning_and_is_not_replaced) {
    writegame(dir);
    mkdir(mapfile(dir, "m1").c_str(), 0755);   // a folder where the map file should be
    vkt::runresult r = runeditor(dir, "m1\n", "", {"dump " + dir + "/a.json", "shot " + dir + "/a.png", "type [",
                                                   "dump " + dir + "/b.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    nlohmann::json a = vkt::readjson(dir + "/a.json");
    EXPECT_EQ(a["editstatus"], "LOAD FAILED");
    EXPECT_TRUE(showstext(shotpixels(readshot(dir + "/a.png")), 240, 135, "LOAD FAILED", 1));
    EXPECT_EQ(dumpgrid(a)[50][50], 1);   // cleared as a new map
    EXPECT_EQ(vkt::readjson(dir + "/b.json")["editstatus"], "SAVE FAILED");
    struct stat st{};
    EXPECT_TRUE(stat(mapfile(dir, "m1").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// ---------------------------------------------------------------- the screen

TEST_F(editortest, shot_shows_window_cursor_palette_marker_and_panel_texts) {
    writegame(dir, "m1");
    // View moved to (15, 30), cursor on tile (3, 4), brush 21, collision pictures on.
    vkt::runresult r = runeditor(dir, "m1\n", "622dddssssgh.", {"shot " + dir + "/s.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> shot = readshot(dir + "/s.png");
    ASSERT_FALSE(shot.empty());
    pixelreader px = shotpixels(shot);
    EXPECT_TRUE(showsmap(px, patterngrid(), 1, 2, true));
    EXPECT_TRUE(showsbox(px, 45 - 15, 60 - 30));
    EXPECT_TRUE(showspalette(px, 21));
    EXPECT_TRUE(showsbox(px, 260, 15));
    EXPECT_TRUE(showstext(px, 260, 70, "21", 1));
    EXPECT_TRUE(showstext(px, 240, 80, "[ = Save", 1));
    EXPECT_TRUE(showstext(px, 240, 90, "] = Load", 1));
    EXPECT_TRUE(showstext(px, 240, 100, "# = Sea", 1));
    EXPECT_TRUE(showstext(px, 240, 110, "X=3", 1));
    EXPECT_TRUE(showstext(px, 240, 120, "Y=4", 1));
    EXPECT_EQ(px(319, 199), 255);
    EXPECT_EQ(px(240, 60), 255);
}

// In-process: the editor run on queued keystrokes, ending with Esc.
class editorscreen : public vkt::enginetest {
protected:
    void SetUp() override {
        vkt::enginetest::SetUp();
        writegame(dir, "m1");
        vk::loadfont();
        vk::loadtileset("land");
        vk::mapname = "m1";
    }
    // Runs the editor on the keys; the first keystroke stands for the one that ended the title.
    // Should the Esc at the end be lost, a second one typed a virtual minute later ends the run.
    void edit(const std::string &keys) {
        vk::queuekeystroke(' ');
        for (unsigned char c : keys) vk::queuekeystroke(c);
        vk::queuekeystroke(27);
        long long deadline = vk::virtualms() + 60000;
        vk::autoplay.push_back({deadline, "type", "\x1b", 0, 0});
        vk::mapedit();
        EXPECT_LT(vk::virtualms(), deadline) << "the editor did not end on the Esc after the keys";
    }
};

TEST_F(editorscreen, palette_at_the_lowest_and_highest_brush) {
    const std::vector<std::pair<std::string, int>> cases = {{"", 0}, {"h", 1}, {"ggggggggggggf", 239}, {"gggggggggggg", 240}};
    for (const auto &[keys, brush] : cases) {
        SCOPED_TRACE("keys " + keys);
        vk::edittile = 0;
        edit(keys);
        EXPECT_EQ(vk::edittile, brush);
        EXPECT_TRUE(showspalette(visiblepixels(), brush));
        EXPECT_TRUE(showstext(visiblepixels(), 260, 70, std::to_string(brush), 1));
    }
}

TEST_F(editorscreen, first_keystroke_is_discarded_and_every_later_one_acted_on_once) {
    // A full ring of 15: 'h' (the title's key), 12 'd', then the ' ' and Esc that edit() adds.
    vk::queuekeystroke('h');
    for (int i = 0; i < 12; ++i) vk::queuekeystroke('d');
    edit("");
    EXPECT_EQ(vk::edittile, 0);
    EXPECT_EQ(vk::editx, 12 * 15);
    EXPECT_EQ(vk::mapgrid[12][0], 0);   // painted by the ' ' with brush 0
    EXPECT_EQ(vk::keystrokecount(), 0);
}

TEST_F(editorscreen, cursor_box_follows_the_cursor_and_hides_under_the_panel) {
    struct boxcase {
        std::string keys;
        int x, y;        // top-left of the box on the screen
        bool seen;
    };
    const std::vector<boxcase> cases = {
        {"", 0, 0, true},
        {"ddds", 45, 15, true},
        {"dddddddddddddddd", 240, 0, false},   // column 16: under the panel
        {"66z", 0, 0, true},
        {"666", -45, 0, false},                // left of the view: not drawn
    };
    for (const boxcase &c : cases) {
        SCOPED_TRACE("keys " + c.keys);
        vk::editx = vk::edity = vk::viewx = vk::viewy = 0;
        edit(c.keys);
        if (c.seen)
            EXPECT_TRUE(showsbox(visiblepixels(), c.x, c.y));
        else
            EXPECT_NE(vk::pagepixel(vk::visiblepagenumber(), std::max(c.x, 0), c.y), 1);
    }
    // Row 13 of the view lies below the window: only the top of the box shows, cut at the screen.
    vk::editx = vk::edity = vk::viewx = vk::viewy = 0;
    edit(std::string(13, 's'));
    for (int x = 0; x < 15; ++x) EXPECT_EQ(vk::pagepixel(vk::visiblepagenumber(), x, 195), 1) << "x " << x;
    for (int y = 196; y < 200; ++y) {
        EXPECT_EQ(vk::pagepixel(vk::visiblepagenumber(), 0, y), 1) << "y " << y;
        EXPECT_EQ(vk::pagepixel(vk::visiblepagenumber(), 7, y), 0) << "y " << y;
    }
}

TEST_F(editorscreen, collision_pictures_come_and_go_and_load_shows_the_file_again) {
    edit("6.");
    EXPECT_TRUE(showsmap(visiblepixels(), patterngrid(), 1, 0, true));
    edit("'],");   // sea fill, then the file read back
    EXPECT_TRUE(showsmap(visiblepixels(), patterngrid(), 1, 0, false));
    edit(".,");    // pictures drawn and taken away again within one run
    EXPECT_TRUE(showsmap(visiblepixels(), patterngrid(), 1, 0, false));
}

// The picks follow the draws exactly: sea ⌊2r1⌋ + 29, or ⌊2r3⌋ + 49 when ⌊2r2⌋ is 0 (three draws
// always); land ⌊3r2⌋ + 20 when ⌊2r1⌋ is 0, else ⌊3r2⌋ + 40.
TEST_F(editorscreen, picks_follow_the_random_draws) {
    struct pickcase {
        char key;
        std::vector<double> draws;
        int tile;
    };
    const std::vector<pickcase> cases = {
        {'#', {0.1, 0.9, 0.9}, 29}, {'#', {0.6, 0.7, 0.0}, 30}, {'#', {0.6, 0.2, 0.4}, 49},
        {'#', {0.0, 0.4, 0.99}, 50}, {';', {0.2, 0.0}, 20},      {';', {0.4, 0.5}, 21},
        {';', {0.0, 0.9}, 22},       {';', {0.5, 0.1}, 40},      {';', {0.9, 0.4}, 41},
        {';', {0.7, 0.8}, 42},
    };
    for (const pickcase &c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key + " tile " + std::to_string(c.tile));
        vk::scripteddraws.assign(c.draws.begin(), c.draws.end());
        vk::randomdrawcount = 0;
        edit(std::string(1, c.key));
        EXPECT_EQ(vk::mapgrid[0][0], c.tile);
        EXPECT_EQ(vk::randomdrawcount, static_cast<long long>(c.draws.size()));
    }
}

// ---------------------------------------------------------------- whole runs

TEST_F(editortest, esc_ends_with_the_report_and_status_zero_without_saving) {
    writegame(dir, "m1");
    vkt::runresult r = runeditor(dir, "m1\n", "hhh ", {"press esc", "release esc", "dump " + dir + "/late.json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Enter Map:"), std::string::npos);
    EXPECT_NE(r.out.find("Vokulo v1.0 Terminated"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Execution Successful"), std::string::npos) << r.out;
    EXPECT_FALSE(vkt::readjson(dir + "/late.json").is_object()) << "the program went on after Esc";
    EXPECT_EQ(vkt::readfile(mapfile(dir, "m1")), maptext("land", patterngrid()));
}

TEST_F(editortest, the_map_prompt_takes_the_first_field_of_the_answer) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"m1\n", "m1"},
        {"m1\r\n", "m1"},
        {" \t m1,m2\n", "m1"},               // leading blanks dropped, the comma ends it
        {"m1 \n", "m1 "},                    // a trailing blank is kept
        {"\"m,1\"x,y\n", "m,1"},             // a quoted comma is kept, the rest dropped
        {"\"  q\"\n", "q"},                  // blanks right after the quote dropped
    };
    writegame(dir, "m1");
    for (const auto &[answer, name] : cases) {
        SCOPED_TRACE("answer " + answer);
        vkt::runresult r = runeditor(dir, answer, "", {"dump " + dir + "/state.json"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(vkt::readjson(dir + "/state.json")["mapname"], name);
    }
}

// Headless, the "Enter Map:" answer comes from the autoplay file's keystrokes, as a window's console
// takes typed keys: "type" and "press enter". Backspace takes back a character; keys without a
// character are passed over; standard input is not read.
TEST_F(editortest, the_map_prompt_is_answered_by_the_autoplay_keys) {
    writegame(dir, "m1");
    vkt::writefile(dir + "/input.txt",
                   "0 type mx\n5 press backspace\n6 release backspace\n10 press up\n11 release up\n20 type 1\n"
                   "30 press enter\n31 release enter\n50 press space\n70 release space\n100 press space\n120 release space\n"
                   "300 dump " + dir + "/state.json\n");
    vkt::writefile(dir + "/stdin.txt", "elsewhere\n");
    vkt::runresult r = vkt::runvokulo("--headless --editor --seed 7 --root '" + dir + "' --input '" + dir + "/input.txt'", dir,
                                      dir + "/stdin.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Enter Map:\n", 0), 0u) << r.out;
    nlohmann::json j = vkt::readjson(dir + "/state.json");
    EXPECT_EQ(j["mapname"], "m1");
    EXPECT_EQ(dumpgrid(j), patterngrid());
}

TEST_F(editortest, refused_map_name_is_asked_for_again) {
    writegame(dir, "m1");
    vkt::runresult r = runeditor(dir, "../x\nm1\n", "h", {"dump " + dir + "/state.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    size_t first = r.out.find("Enter Map:");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(r.out.find("Enter Map:", first + 1), std::string::npos) << r.out;
    nlohmann::json j = vkt::readjson(dir + "/state.json");
    EXPECT_EQ(j["mapname"], "m1");
    EXPECT_EQ(dumpgrid(j), patterngrid());
}

TEST_F(editortest, a_map_named_on_the_command_line_opens_without_the_prompt) {
    writegame(dir, "m1");
    std::string input = "0 press space\n20 release space\n100 press space\n120 release space\n200 type h\n"
                        "300 dump " + dir + "/state.json\n";
    vkt::writefile(dir + "/input.txt", input);
    vkt::runresult r = vkt::runvokulo("--headless --editor m1 --seed 7 --root '" + dir + "' --input '" + dir +
                                          "/input.txt'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Enter Map:"), std::string::npos) << r.out;
    nlohmann::json j = vkt::readjson(dir + "/state.json");
    EXPECT_EQ(j["mapname"], "m1");
    EXPECT_EQ(dumpgrid(j), patterngrid());
    EXPECT_EQ(j["edittile"], 1);
}

TEST_F(editortest, a_command_line_map_name_that_leaves_the_maps_folder_is_a_usage_error) {
    for (const char *bad : {"'../x'", "'/etc/x'", "''"}) {
        SCOPED_TRACE(bad);
        vkt::runresult r = vkt::runvokulo(std::string("--headless --editor ") + bad + " --root '" + dir + "'", dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("map name"), std::string::npos) << r.err;
    }
}

// Held modifiers change a letter's keystroke as a keyboard does: Shift gives the upper case (which the
// editor ignores), Ctrl the control character (which the editor's own keys never are).
TEST_F(editortest, modifiers_turn_letters_into_other_keystrokes) {
    struct modcase {
        const char *modifier;
        int edittile;   // after one "h" pressed with the modifier held, then one plain "h"
    };
    const modcase cases[] = {{"", 2}, {"shift", 1}, {"ctrl", 1}, {"alt", 2}};
    writegame(dir, "m1");
    for (const modcase &c : cases) {
        SCOPED_TRACE(c.modifier);
        std::string mod = c.modifier;
        std::vector<std::string> tail;
        if (!mod.empty()) tail.push_back("press " + mod);
        tail.insert(tail.end(), {"press h", "release h"});
        if (!mod.empty()) tail.push_back("release " + mod);
        tail.insert(tail.end(), {"press h", "release h", "dump " + dir + "/state.json"});
        vkt::runresult r = runeditor(dir, "m1\n", "", tail);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(vkt::readjson(dir + "/state.json")["edittile"], c.edittile);
    }
}

}  // namespace
