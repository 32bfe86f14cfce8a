// The map editor's tools, through headless runs of the program: undo and redo, the mouse, the tile
// picker, area fill, kept unsaved work, the start view, the help.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "editor.h"
#include "gfx.h"
#include "testsupport.h"
#include "world.h"

namespace {

using grid = std::array<std::array<int32_t, vk::MAPCELLS>, vk::MAPCELLS>;
using nlohmann::json;

// The control codes that the Ctrl keys type: the letter's place in the alphabet, so Z, the 26th,
// is 0x1a. None of them is a line break, which would cut a "type" line of the input script in two.
const std::string CTRLZ = "\x1a", CTRLY = "\x19", CTRLF = "\x06", CTRLR = "\x12", TAB = "\t";

// ---------------------------------------------------------------- fixture data

using vkt::testglyph;

// Base tile n is one colour, n + 2, so that a pixel names the tile drawn there.
int tilecolour(int n) { return n + 2; }

// Writes a sheet of 20 by 12 tiles, each 15 pixels square, so base tiles run from 0 to 239. Their
// colours run from 2 to 241, which keeps them apart from colour 1 of text and frames and from 255
// of the panel; a test can therefore tell from one pixel what was drawn.
void writetileset(const std::string &dir) {
    std::vector<uint8_t> base(300 * 180), blank(300 * 180, 0);
    // x / 15 is the sheet column and y / 15 the sheet row: the pixel (80, 35) lies in column 5 of
    // row 2, which is tile 45 and gets colour 47.
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 300; ++x) base[y * 300 + x] = static_cast<uint8_t>(tilecolour(20 * (y / 15) + x / 15));
    vkt::writebmp(dir + "/KARVELT/GRA/land.bmp", 300, 180, base);
    vkt::writebmp(dir + "/KARVELT/GRA/landc.bmp", 300, 180, blank);
    vkt::writebmp(dir + "/KARVELT/GRA/landm.bmp", 300, 180, blank);
}

// A map with a different tile on neighbouring cells: the view opens at (0, 0) on it.
grid patterngrid() {
    // The grid is indexed by column first, g[x][y]. A step right adds 7 and a step down adds 3
    // (mod 240), so a paint or a pick that lands one cell off shows as a wrong number. Cell (0, 0)
    // holds 0 and cell (5, 4) holds 47.
    grid g{};
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) g[x][y] = (7 * x + 3 * y) % 240;
    return g;
}

// Tests compare this text byte for byte with files the editor has saved, so the order of the
// fields, the comma after the last cell and the closing line break all matter.
std::string maptext(const grid &g, const std::string &tileset = "land") {
    std::string s = "TILESET," + tileset + ",MAP,";
    // Cells go out column by column: the whole of x = 0 from top to bottom, then x = 1. Swapping
    // the loops would turn the map about its diagonal.
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) s += std::to_string(g[x][y]) + ",";
    return s + "END\n";
}

// Turns the "mapgrid" of a dump back into a grid so that whole maps compare with ==. The dump must
// be an object holding that key, since operator[] on a const json does not check for a missing
// one; tests of a run that may have ended early look at is_object() first.
grid dumpgrid(const json &j) {
    grid g{};
    for (int x = 0; x < vk::MAPCELLS; ++x)
        for (int y = 0; y < vk::MAPCELLS; ++y) g[x][y] = j["mapgrid"][x][y].get<int32_t>();
    return g;
}

// Reads the colour indexes of a shot; an empty picture when it cannot be read.
vkt::pngimage readshot(const std::string &path) {
    // A picture of the wrong size counts as unreadable too, because the tests use fixed screen
    // positions. Callers test pixels.empty() before they rely on what they read.
    vkt::pngimage p;
    if (!vkt::readpng(path, p) || p.width != vk::SCREENW || p.height != vk::SCREENH) return vkt::pngimage{};
    return p;
}

// True when the text stands at (x, y) in the test font over the background colour.
::testing::AssertionResult showstext(const vkt::pngimage &p, int x, int y, const std::string &text, int colour,
                                     int background = 255) {
    if (p.pixels.empty()) return ::testing::AssertionFailure() << "no picture";
    // Characters stand 6 pixels apart, with the glyph in columns 1 to 5 of its place; column 0 is
    // the gap and is not looked at. The third character of a text at x 240 thus has its first
    // glyph column at 240 + 12 + 1 = 253.
    for (size_t k = 0; k < text.size(); ++k) {
        std::string g = testglyph(static_cast<unsigned char>(text[k]));
        for (int row = 0; row < 5; ++row)
            for (int col = 1; col <= 5; ++col) {
                // The glyph is a string of 25 signs, row after row. col counts from 1, hence the -
                // 1: row 2, column 3 is sign 12, the middle one. Unset signs must show the
                // background, so remains of an older text below this one fail the check as well.
                int want = g[5 * row + col - 1] == '1' ? colour : background;
                int sx = x + 6 * static_cast<int>(k) + col, sy = y + row;
                if (p.at(sx, sy) != want)
                    return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y << "): pixel ("
                                                         << sx << ", " << sy << ") is " << p.at(sx, sy);
            }
    }
    return ::testing::AssertionSuccess();
}

// True when the outline of w by h with its top-left at (x, y) is drawn in the colour.
::testing::AssertionResult showsbox(const vkt::pngimage &p, int x, int y, int w, int h, int colour = 1) {
    // Without this a missing shot would be reported as a wrong pixel, or read outside the picture.
    if (p.pixels.empty()) return ::testing::AssertionFailure() << "no picture";
    // Top and bottom edges. The far edge is at y + h - 1, as w and h count the border pixels
    // themselves.
    for (int i = 0; i < w; ++i)
        for (auto [sx, sy] : {std::pair{x + i, y}, {x + i, y + h - 1}})
            if (p.at(sx, sy) != colour) return ::testing::AssertionFailure() << "pixel (" << sx << ", " << sy << ") is " << p.at(sx, sy);
    // Left and right edges; the four corners are looked at a second time here. What lies inside
    // the outline is left to the caller.
    for (int i = 0; i < h; ++i)
        for (auto [sx, sy] : {std::pair{x, y + i}, {x + w - 1, y + i}})
            if (p.at(sx, sy) != colour) return ::testing::AssertionFailure() << "pixel (" << sx << ", " << sy << ") is " << p.at(sx, sy);
    return ::testing::AssertionSuccess();
}

// Gives each test a game folder of its own with a known font, tile sheet and map "m1". The tests
// reach the program only from outside: edit() writes an input script and runs it, and the results
// come back as JSON dumps, screen shots, map files and the text it printed.
class edittools : public vkt::enginetest {
protected:
    // The base class goes first because the steps after it write into its folder dir. The font
    // file holds one glyph a line in the order of the character codes, from the same testglyph()
    // that showstext() compares with, so text on the screen can be checked pixel by pixel.
    void SetUp() override {
        vkt::enginetest::SetUp();
        std::string font;
        for (int c = 0; c < 256; ++c) font += testglyph(c) + "\n";
        vkt::writefile(dir + "/FONT.DAT", font);
        writetileset(dir);
        // mkdir makes one level only, so KARVELT has to exist by now. The folder is made before
        // the map that goes into it.
        mkdir((dir + "/KARVELT/MAPS").c_str(), 0755);
        writemap(patterngrid());
    }

    // The name may hold a folder, as in "town/inn"; that folder must be made by the test.
    std::string mapfile(const std::string &name = "m1") { return dir + "/KARVELT/MAPS/" + name + ".map"; }
    // The kept work has the map's name with ".unsaved" before the extension, m1.unsaved.map. That
    // makes it a map name like another, and a test can put one there with writemap(grid,
    // "m1.unsaved").
    std::string keptfile() { return mapfile("m1.unsaved"); }
    void writemap(const grid &g, const std::string &name = "m1") { vkt::writefile(mapfile(name), maptext(g)); }
    std::string out(const std::string &name) { return dir + "/" + name; }
    // A dump that was not written reads as something other than an object. Tests use that to see
    // whether the program had already ended when the dump line was due.
    json dump(const std::string &name) { return vkt::readjson(out(name)); }

    // Runs the editor on map "m1": keys for the banner and the title, then the autoplay lines 50 ms
    // apart (a line starting with "& " in the same millisecond as the line before); a line
    // "dump NAME" or "shot NAME" writes into the test's folder. The run ends with the lines (no
    // Esc, nothing kept) unless they hold an Esc.
    vkt::runresult edit(const std::vector<std::string> &lines, const std::string &map = "m1") {
        // The first Space leaves the banner and the second the title. Both are released before the
        // editor's own lines begin, so neither reaches the map as a paint.
        std::string input = "0 press space\n20 release space\n100 press space\n120 release space\n";
        // The time is raised before a line is written, so the first plain line runs at 200 ms and
        // the next at 250. A first line with "& " would run at 150, still after the title.
        long long ms = 150;
        for (const std::string &l : lines) {
            std::string line = l;
            // The mark is cut off before the dump and shot names are looked at below, so "& dump
            // a.json" works as well.
            if (line.rfind("& ", 0) == 0)
                line = line.substr(2);
            else
                ms += 50;
            // "dump " and "shot " are both five characters long, so one cut serves both: "dump
            // a.json" becomes "dump " followed by the full path of a.json in the test's folder.
            if (line.rfind("dump ", 0) == 0 || line.rfind("shot ", 0) == 0) line = line.substr(0, 5) + out(line.substr(5));
            input += std::to_string(ms) + " " + line + "\n";
        }
        vkt::writefile(out("input.play"), input);
        // The fixed seed makes the random tiles the same in each run. The quotes keep a folder
        // name with spaces in one piece for the shell.
        return vkt::runvokulo("--headless --editor '" + map + "' --seed 7 --root '" + dir + "' --input '" +
                                  out("input.play") + "'",
                              dir);
    }
};

// ---------------------------------------------------------------- undo and redo

TEST_F(edittools, undo_and_redo_take_back_and_make_again_every_kind_of_change) {
    struct changecase {
        const char *what;
        std::vector<std::string> before;   // lines before the map as it was ("dump a")
        std::vector<std::string> change;   // the change
    };
    // The brush starts at tile 0, h raises it by one, and d and s move the cursor right and down.
    // In "type  " the first blank belongs to the command and the second is the Space key that
    // paints. The reload case paints first, since loading an unchanged map again would change
    // nothing, and it shows that loading is itself a step that can be undone.
    const std::vector<changecase> cases = {
        {"paint", {"type hhhdds"}, {"type  "}},
        {"random sea tile", {"type dd"}, {"type #"}},
        {"random land tile", {"type s"}, {"type ;"}},
        {"sea fill", {}, {"type '"}},
        {"clear", {}, {"type n"}},
        {"reload", {"type hhh "}, {"type ]"}},
        {"area fill", {"type hhhhh"}, {"type " + CTRLF}},
        {"mouse stroke", {"mouse 20 20"}, {"mousedown left", "mouse 100 20", "mouse 100 80", "mouseup left"}},
        {"mouse click", {"type h", "mouse 50 50"}, {"mousedown left", "mouseup left"}},
    };
    for (const changecase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = c.before;
        lines.push_back("dump a.json");
        lines.insert(lines.end(), c.change.begin(), c.change.end());
        // Undo, redo and undo again, then the second way to redo. Ctrl+Shift+Z is given as held
        // keys because the typed control code is the same with and without Shift.
        lines.insert(lines.end(), {"dump b.json", "type " + CTRLZ, "dump c.json", "type " + CTRLY, "dump d.json",
                                   "type " + CTRLZ, "press ctrl", "press shift", "press z", "release z",
                                   "release shift", "release ctrl", "dump e.json"});
        vkt::runresult r = edit(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        grid before = dumpgrid(dump("a.json")), after = dumpgrid(dump("b.json"));
        // Checks the case itself: if the change left the map as it was, the comparisons after undo
        // and redo would pass without proving anything.
        EXPECT_NE(before, after) << "the change changed nothing";
        // Counted from the dump before the change, as some cases have a step behind them already:
        // the reload case goes from 1 to 2.
        EXPECT_EQ(dump("b.json")["undosteps"], 1 + dump("a.json")["undosteps"].get<int>());
        EXPECT_EQ(dumpgrid(dump("c.json")), before) << "Ctrl+Z";
        EXPECT_EQ(dumpgrid(dump("d.json")), after) << "Ctrl+Y";
        EXPECT_EQ(dumpgrid(dump("e.json")), after) << "Ctrl+Shift+Z";
        // The last redo used up the step that the second undo had put back.
        EXPECT_EQ(dump("e.json")["redosteps"], 0);
    }
}

TEST_F(edittools, a_thousand_steps_undo_and_saving_keeps_the_history) {
    // 1,000 paints of cell (0, 0), alternately with tiles 1 and 0, each its own step.
    std::string keys;
    // h raises the brush to 1 and Space paints, then f lowers it to 0 and Space paints: two steps
    // in four keys. The cell starts at 0, so the first paint changes it too, and so does each one
    // after it.
    for (int i = 0; i < 500; ++i) keys += "h f ";
    std::vector<std::string> lines;
    // The 2,000 keys go out in 200 lines of ten. Ten is even, so a letter stays with the Space
    // after it, and each line makes five paints.
    for (size_t i = 0; i < keys.size(); i += 10) lines.push_back("type " + keys.substr(i, 10));
    // "[" saves the map with 1,000 steps behind it; the undos that follow show that saving did not
    // shorten the history.
    lines.insert(lines.end(), {"type [", "dump saved.json"});
    std::string undos(1000, CTRLZ[0]);
    for (size_t i = 0; i < undos.size(); i += 10) lines.push_back("type " + undos.substr(i, 10));
    // The extra Ctrl+Z comes when no step is left; it must give a message and leave the map alone.
    lines.insert(lines.end(), {"dump undone.json", "type " + CTRLZ, "dump extra.json"});
    // The painted file stays as saved; the grid goes back to the map as it was opened.
    vkt::runresult r = edit(lines);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("saved.json")["undosteps"], 1000);
    EXPECT_EQ(dump("saved.json")["editstatus"], "SAVED");
    EXPECT_EQ(dumpgrid(dump("undone.json")), patterngrid());
    EXPECT_EQ(dump("undone.json")["undosteps"], 0);
    // Undone steps move over to the redo side one for one, and the save in between did not drop
    // them.
    EXPECT_EQ(dump("undone.json")["redosteps"], 1000);
    EXPECT_EQ(dump("extra.json")["editstatus"], "NO MORE UNDO");
    EXPECT_EQ(vkt::readfile(mapfile()), maptext(patterngrid()));   // (0, 0) was 0 after the last paint
}

TEST_F(edittools, a_new_change_ends_the_redo_and_keys_that_change_nothing_make_no_step) {
    // The first line moves the cursor and the view about and ends with the cursor back at (0, 0).
    // The brush then becomes 1, (0, 0) is painted and undone, and "d " paints (1, 0) instead. That
    // paint must drop the undone one, so Ctrl+Y finds nothing to do.
    vkt::runresult r = edit({"type dsswasdz.,68", "dump moved.json", "type h ", "type " + CTRLZ, "type d ",
                             "type " + CTRLY, "dump redo.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("moved.json")["undosteps"], 0);
    json j = dump("redo.json");
    EXPECT_EQ(j["undosteps"], 1);   // the second paint; the first was undone and its redo is gone
    EXPECT_EQ(j["editstatus"], "NO MORE REDO");
    grid want = patterngrid();
    // If the redo had survived, cell (0, 0) would hold 1 as well.
    want[1][0] = 1;
    EXPECT_EQ(dumpgrid(j), want);
}

// ---------------------------------------------------------------- the mouse

// A drag from the middle of cell (0, 0) to the middle of (2, 2) passes two corners; the cell to the
// right of each is painted too, so the stroke is joined edge to edge.
TEST_F(edittools, a_drag_paints_every_cell_it_crosses_as_one_step) {
    struct dragcase {
        const char *what;
        std::vector<std::string> moves;   // after "mousedown left" at the first point
        std::set<std::pair<int, int>> cells;
        int cursorx, cursory;             // the cursor ends on the last cell painted
    };
    // Cells are 15 pixels wide, so the pixel (67, 50) is in cell (4, 3). The map window is 16
    // cells wide and shows 13 full rows. A stroke that leaves it paints up to the edge and goes on
    // where the pointer comes back, without joining the two places: after the panel (15, 2) and
    // (15, 3) stay as they were, and after the bottom edge (7, 12) does.
    const std::vector<dragcase> cases = {
        {"straight", {"mouse 7 22", "mousedown left", "mouse 67 22", "mouse 67 50"},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}, 4, 3},
        {"diagonal through corners", {"mouse 7 7", "mousedown left", "mouse 37 37"},
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}, 2, 2},
        {"out over the panel and back", {"mouse 200 20", "mousedown left", "mouse 260 20", "mouse 290 60", "mouse 230 60"},
         {{13, 1}, {14, 1}, {15, 1}, {15, 4}}, 15, 4},
        {"out of the window and back", {"mouse 100 100", "mousedown left", "mouse 100 199", "mouse 130 190"},
         {{6, 6}, {6, 7}, {6, 8}, {6, 9}, {6, 10}, {6, 11}, {6, 12}, {8, 12}}, 8, 12},
    };
    for (const dragcase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {"type hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh"};
        lines.insert(lines.end(), c.moves.begin(), c.moves.end());
        // The first dump is taken with the button still down, to tell the painting, which happens
        // at once, from the undo step, which comes with the release.
        lines.insert(lines.end(), {"dump during.json", "mouseup left", "dump a.json", "type " + CTRLZ, "dump b.json"});
        vkt::runresult r = edit(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        json j = dump("a.json");
        // The brush is read from the dump, so the number of h keys above need not be known here.
        int brush = j["edittile"];
        grid want = patterngrid();
        for (auto [x, y] : c.cells) want[x][y] = brush;
        EXPECT_EQ(dumpgrid(j), want);
        EXPECT_EQ(dumpgrid(dump("during.json")), want) << "cells are painted as the pointer moves";
        EXPECT_EQ(dump("during.json")["undosteps"], 0) << "the stroke is one step when the button goes up";
        EXPECT_EQ(j["undosteps"], 1);
        // The dump gives the cursor in pixels of the map, 15 to a cell: a cursor on (4, 3) reads
        // 60 and 45.
        EXPECT_EQ(j["editx"], 15 * c.cursorx);
        EXPECT_EQ(j["edity"], 15 * c.cursory);
        // A single Ctrl+Z takes back the whole stroke, whatever the number of cells.
        EXPECT_EQ(dumpgrid(dump("b.json")), patterngrid());
    }
}

// Keys and clicks given in the same millisecond are taken in the order they came: each click paints
// with the brush the keys before it chose, and the undo after them takes back the last click.
TEST_F(edittools, clicks_and_keys_given_together_keep_their_order) {
    // Brush 3 paints (0, 0); brush 4 paints (1, 0), which Ctrl+Z takes back; then a stroke with
    // brush 4 runs from (2, 0) to (2, 1) until "s" ends it. Handling all keys before the mouse, or
    // the other way round, would give other tiles or undo another paint.
    vkt::runresult r = edit({"type hhh", "& mouse 7 7", "& mousedown left", "& mouseup left", "& type h", "& mouse 22 7",
                             "& mousedown left", "& mouseup left", "& type " + CTRLZ, "& mouse 37 7", "& mousedown left",
                             "& mouse 37 22", "& type s", "& mouse 37 37", "& mouseup left", "dump a.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json a = dump("a.json");
    grid want = patterngrid();
    want[0][0] = 3;
    want[2][0] = want[2][1] = 4;   // the key "s" ended the last stroke before its move to row 2
    EXPECT_EQ(dumpgrid(a), want);
    // One for the first click and one for the stroke. The second click was undone, and the stroke
    // after it left nothing to redo.
    EXPECT_EQ(a["undosteps"], 2);
    EXPECT_EQ(a["edity"], 30);     // "s" moved the cursor from (2, 1)
}

TEST_F(edittools, a_key_during_a_stroke_ends_it_and_moves_after_do_not_paint) {
    // The pointer goes from (0, 0) to (1, 0) with the button down, then a key comes, then it moves
    // on to (3, 0) with the button still down. That last move must not start the stroke again.
    vkt::runresult r = edit({"mouse 7 7", "mousedown left", "mouse 22 7", "type s", "mouse 52 7", "mouseup left",
                             "dump a.json", "type " + CTRLZ, "dump b.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    grid want = patterngrid();
    // The brush is 0 and (0, 0) holds 0 already, so only (1, 0) really changes, from 7 to 0; the
    // stroke is still one step.
    want[0][0] = want[1][0] = 0;
    json a = dump("a.json");
    EXPECT_EQ(dumpgrid(a), want);
    EXPECT_EQ(a["undosteps"], 1);
    EXPECT_EQ(a["edity"], 15);   // "s" moved the cursor from (1, 0)
    EXPECT_EQ(dumpgrid(dump("b.json")), patterngrid());
}

TEST_F(edittools, right_clicks_take_a_cells_tile_and_palette_clicks_choose_the_brush) {
    grid g = patterngrid();
    g[3][2] = 300;   // past the highest brush
    // Replaces the map written by SetUp. No case below changes or saves it, so one write serves
    // them all.
    writemap(g);
    struct clickcase {
        const char *what;
        std::vector<std::string> lines;
        int brush;
    };
    // The palette shows the brush at x 260 to 274, y 15 to 29, with its sheet neighbours around
    // it. A place right adds 1 and a row down adds 20: (300, 59) is two right and two down, so
    // brush 4 becomes 4 + 2 + 40 = 46. The key g adds 20. Brushes run from 0 to 240; a place that
    // would fall outside leaves the brush as it is, while a map tile above 240 is taken as 240.
    const std::vector<clickcase> cases = {
        {"right click on cell (5, 4)", {"mouse 80 70", "mousedown right", "mouseup right"}, (7 * 5 + 3 * 4) % 240},
        {"right click on a tile past 240", {"mouse 50 35", "mousedown right"}, 240},
        {"right click on the panel", {"type hh", "mouse 300 150", "mousedown right"}, 2},
        {"palette: the brush itself", {"type hhhh", "mouse 265 20", "mousedown left"}, 4},
        {"palette: left of the brush", {"type hhhh", "mouse 250 20", "mousedown left"}, 3},
        {"palette: two on, two rows down", {"type hhhh", "mouse 300 59", "mousedown left"}, 4 + 2 + 40},
        {"palette: a row up", {"type ggh", "mouse 270 5", "mousedown right"}, 21},
        {"palette: an empty place left of tile 0", {"mouse 250 20", "mousedown left"}, 0},
        {"palette: an empty place above the first row", {"type h", "mouse 265 5", "mousedown left"}, 1},
        {"palette: past 240", {"type gggggggggggg", "mouse 280 20", "mousedown left"}, 240},
        {"below the palette", {"type h", "mouse 265 61", "mousedown left"}, 1},
    };
    for (const clickcase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = c.lines;
        lines.push_back("dump a.json");
        vkt::runresult r = edit(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        json j = dump("a.json");
        EXPECT_EQ(j["edittile"], c.brush);
        // Choosing a brush must leave the map, the history and the cursor alone, even when the
        // click was on a map cell.
        EXPECT_EQ(dumpgrid(j), g);
        EXPECT_EQ(j["undosteps"], 0);
        EXPECT_EQ(j["editx"], 0);
    }
}

TEST_F(edittools, the_wheel_moves_the_view_a_tile_a_step_within_its_range) {
    struct wheelcase {
        std::vector<std::string> lines;
        int viewx, viewy;
    };
    // A step is 15 pixels; negative turns go down, or right with Shift. The view stops where its
    // last full column and row are number 50: 525 / 15 + 15 = 50 across and 570 / 15 + 12 = 50
    // down. In the last case the turn after Shift is released goes up, so it leaves x at 525.
    const std::vector<wheelcase> cases = {
        {{"wheel -3"}, 0, 45},
        {{"wheel -3", "wheel 1"}, 0, 30},
        {{"press shift", "wheel -2", "release shift"}, 30, 0},
        {{"wheel 5"}, 0, 0},
        {{"wheel -100"}, 0, 570},
        {{"press shift", "wheel -100", "release shift", "wheel 2"}, 525, 0},
    };
    for (const wheelcase &c : cases) {
        SCOPED_TRACE(c.lines.front());
        // The pointer is put over the map window before the wheel turns.
        std::vector<std::string> lines = {"mouse 100 100"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        lines.push_back("dump a.json");
        vkt::runresult r = edit(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dump("a.json")["viewx"], c.viewx);
        EXPECT_EQ(dump("a.json")["viewy"], c.viewy);
    }
    // A click after the wheel paints the cell the moved view shows there.
    vkt::runresult r = edit({"mouse 7 7", "wheel -2", "mousedown left", "mouseup left", "dump a.json", "shot a.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Two steps down put row 2 at the top, so the pixel (7, 7) now belongs to cell (0, 2). It held
    // 6 and gets brush 0. The pixel checked next shows that drawing uses the same shift as the
    // click.
    EXPECT_EQ(dumpgrid(dump("a.json"))[0][2], 0);
    EXPECT_EQ(readshot(out("a.png")).at(7, 7), tilecolour(0));
}

TEST_F(edittools, the_cell_under_the_pointer_is_framed_with_dots) {
    // Three states: no pointer yet, the pointer on cell (3, 2), and the pointer at x 250, which is
    // on the panel as the map window ends at 239.
    vkt::runresult r = edit({"shot none.png", "mouse 50 35", "shot hover.png", "mouse 250 35", "shot panel.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    vkt::pngimage none = readshot(out("none.png")), hover = readshot(out("hover.png")), panel = readshot(out("panel.png"));
    ASSERT_FALSE(hover.pixels.empty());
    // Cell (3, 2): every other pixel of its edges in colour 1.
    for (int i = 0; i < 15; ++i) {
        // The dots lie on even pixels and the tile shows between them: cell (3, 2) holds 27, so
        // odd pixels have colour 29. An edge has 15 pixels, 0 to 14, so it begins and ends with a
        // dot and the edges agree at the corners.
        int want = i % 2 == 0 ? 1 : tilecolour(patterngrid()[3][2]);
        EXPECT_EQ(hover.at(45 + i, 30), want) << i;
        EXPECT_EQ(hover.at(45, 30 + i), want) << i;
        EXPECT_EQ(hover.at(59, 30 + i), want) << i;
    }
    EXPECT_EQ(none.pixels, panel.pixels) << "no frame without the pointer over the map window";
}

// The mouse before the editor opens (a window opening under the pointer, a click on the title)
// does nothing in it: the screen is the editor's own until the pointer moves there.
TEST_F(edittools, the_mouse_before_the_editor_opens_changes_nothing) {
    // Writes its script by hand because edit() gives its lines only after the title is gone. The
    // mouse lines carry their own times, which must lie between the two presses of Space at 0 and
    // 100 ms, and must end with a line break.
    auto run = [&](const std::string &name, const std::string &mouse) {
        vkt::writefile(out(name + ".play"), "0 press space\n20 release space\n" + mouse + "100 press space\n120 release space\n"
                                                "500 shot " + out(name + ".png") + "\n500 dump " + out(name + ".json") + "\n");
        vkt::runresult r = vkt::runvokulo("--headless --editor m1 --seed 7 --root '" + dir + "' --input '" +
                                              out(name + ".play") + "'",
                                          dir);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    run("plain", "");
    run("pointed", "60 mouse 50 35\n60 mousedown left\n70 mouseup left\n");
    vkt::pngimage plain = readshot(out("plain.png")), pointed = readshot(out("pointed.png"));
    // Two shots that could not be read would both be empty and so compare as equal.
    ASSERT_FALSE(plain.pixels.empty());
    EXPECT_EQ(pointed.pixels, plain.pixels) << "no frame on the cell under a pointer that has not moved in the editor";
    EXPECT_EQ(dump("pointed.json")["undosteps"], 0) << "a click before the editor paints nothing";
    EXPECT_EQ(dumpgrid(dump("pointed.json")), patterngrid());
}

// ---------------------------------------------------------------- the tile picker

constexpr int GRIDX = 2, GRIDY = 2, PITCH = 16;   // the picker's first tile and the step between tiles

TEST_F(edittools, tab_shows_the_sheet_with_the_brush_framed_and_the_keys_move_the_frame) {
    // Five h and two g make brush 5 + 40 = 45. The frame then goes right to 46 and down a row of
    // 20 to 66, and Enter takes it.
    vkt::runresult r = edit({"type hhhhhgg", "type " + TAB, "dump open.json", "shot open.png", "press right",
                             "release right", "press down", "release down", "dump moved.json", "press enter",
                             "release enter", "dump taken.json", "shot closed.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    json open = dump("open.json");
    EXPECT_EQ(open["pickeropen"], true);
    EXPECT_EQ(open["pickertile"], 45);
    vkt::pngimage shot = readshot(out("open.png"));
    ASSERT_FALSE(shot.pixels.empty());
    // Page 1: sheet columns 0..9, every tile in its place one pixel apart; the brush framed.
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 10; ++i) {
            int tile = 20 * j + i;
            // The picker shows ten columns at a time, but a row of the sheet has 20 tiles, so the
            // tile below number 5 is 25 and not 15. Adding 7 reaches the middle of a tile, clear
            // of the frame.
            ASSERT_EQ(shot.at(GRIDX + PITCH * i + 7, GRIDY + PITCH * j + 7), tilecolour(tile)) << "tile " << tile;
        }
    // The frame lies in the one-pixel gaps around the tile: 15 pixels and one on each side make
    // 17, and it starts one pixel before the tile. For tile 45, column 5 of row 2, that is (81,
    // 33).
    EXPECT_TRUE(showsbox(shot, GRIDX + PITCH * 5 - 1, GRIDY + PITCH * 2 - 1, 17, 17));
    EXPECT_TRUE(showstext(shot, 167, 67, "Tile 45", 1));
    EXPECT_EQ(shot.at(260 + 4, 15 + 4), tilecolour(45)) << "the panel still shows the brush";
    EXPECT_EQ(dump("moved.json")["pickertile"], 66);
    EXPECT_EQ(dump("moved.json")["edittile"], 45) << "moving the frame does not change the brush";
    json taken = dump("taken.json");
    EXPECT_EQ(taken["edittile"], 66);
    EXPECT_EQ(taken["pickeropen"], false);
    EXPECT_EQ(readshot(out("closed.png")).at(7, 7), tilecolour(patterngrid()[0][0])) << "the map is back";
}

TEST_F(edittools, the_frame_stays_on_the_sheet_and_crosses_to_the_second_page) {
    struct pickcase {
        const char *what;
        std::vector<std::string> keys;   // special keys pressed in the picker, after the brush keys
        std::string brushkeys;
        int tile;
    };
    // Nine h give tile 9, the last column of page 1, so one step right must turn the page. Twelve
    // g and an f give 239, the last tile; eleven g give 220, the first tile of the last row. Brush
    // 240 has no place on the sheet of 240 tiles, and the frame goes to 239 instead.
    const std::vector<pickcase> cases = {
        {"up and left stop at tile 0", {"up", "left", "left"}, "", 0},
        {"right across the page edge", {"right"}, "hhhhhhhhh", 10},
        {"left back across it", {"right", "left"}, "hhhhhhhhh", 9},
        {"right stops at column 19", {"right"}, "ggggggggggggf", 239},
        {"down stops at row 11", {"down"}, "ggggggggggg", 220},
        {"brush 240 opens on 239", {}, "gggggggggggggg", 239},
    };
    for (const pickcase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        // A case without brush keys starts from brush 0; a "type" line with nothing to type is
        // left out.
        if (!c.brushkeys.empty()) lines.push_back("type " + c.brushkeys);
        lines.push_back("type " + TAB);
        for (const std::string &k : c.keys) lines.insert(lines.end(), {"press " + k, "release " + k});
        lines.insert(lines.end(), {"dump a.json", "shot a.png"});
        vkt::runresult r = edit(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        json j = dump("a.json");
        EXPECT_EQ(j["pickertile"], c.tile);
        vkt::pngimage shot = readshot(out("a.png"));
        // Columns 0 to 9 are on page 1 and 10 to 19 on page 2. The tile drawn in the top-left
        // place, 0 or 10, tells which page is open.
        int first = c.tile % 20 >= 10 ? 10 : 0;   // the page's first sheet column
        EXPECT_EQ(shot.at(GRIDX + 7, GRIDY + 7), tilecolour(first));
        // Within its page the column is tile % 10: tile 239 is on page 2 in column 9, row 11.
        EXPECT_TRUE(showsbox(shot, GRIDX + PITCH * (c.tile % 10) - 1, GRIDY + PITCH * (c.tile / 20) - 1, 17, 17));
    }
}

TEST_F(edittools, esc_leaves_the_picker_unchanged_and_the_editor_goes_on) {
    // The frame moves to 4 but is not taken, so Esc must leave brush 3. In the editor "[" would
    // save, and typed in the picker it must not. The "d" at the end shows that keys reach the map
    // again.
    vkt::runresult r = edit({"type hhh", "type " + TAB, "press right", "release right", "type xw[", "press esc",
                             "release esc", "dump a.json", "shot a.png", "type d", "dump b.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json a = dump("a.json");
    // Had Esc gone on to the editor, the run would have ended before this dump was written.
    ASSERT_TRUE(a.is_object()) << "Esc in the picker left the editor";
    EXPECT_EQ(a["edittile"], 3);
    EXPECT_EQ(a["pickeropen"], false);
    EXPECT_EQ(a["editstatus"], "") << "keys in the picker do nothing else: no save";
    EXPECT_EQ(dump("b.json")["editx"], 15);
    EXPECT_FALSE(std::filesystem::exists(keptfile()));
}

TEST_F(edittools, tab_or_a_click_takes_the_framed_tile_and_the_pointer_moves_the_frame) {
    struct takecase {
        const char *what;
        std::vector<std::string> lines;   // in the picker
        int tile;
    };
    // A place is found from (x - 2) / 16 and (y - 2) / 16: the pixel (40, 60) is column 2 of row
    // 3, tile 62. On page 2 ten is added, so (10, 26) is 20 + 10 = 30. The click on the arrow at
    // (222, 80) only turns the page; the picker stays open for the second click.
    const std::vector<takecase> cases = {
        {"tab", {"press down", "release down", "type " + TAB}, 20},
        {"pointer and click", {"mouse 40 60", "dump hover.json", "mousedown left", "mouseup left"}, 3 * 20 + 2},
        {"right click", {"mouse 150 190", "mousedown right"}, 11 * 20 + 9},
        {"wheel to page 2, then a click", {"mouse 10 10", "wheel -1", "mousedown left"}, 10},
        {"the page arrow, then a click", {"mouse 222 80", "mousedown left", "mouseup left", "mouse 10 26", "mousedown left"}, 30},
    };
    for (const takecase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {"type " + TAB};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        lines.push_back("dump a.json");
        vkt::runresult r = edit(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dump("a.json")["edittile"], c.tile);
        EXPECT_EQ(dump("a.json")["pickeropen"], false);
        EXPECT_EQ(dump("a.json")["undosteps"], 0) << "taking a tile paints nothing";
        EXPECT_EQ(dumpgrid(dump("a.json")), patterngrid());
    }
    // Only the pointer case writes this dump, before its click, so it shows that moving the
    // pointer alone moves the frame.
    EXPECT_EQ(dump("hover.json")["pickertile"], 62);
}

// ---------------------------------------------------------------- area fill

// Reads a picture of tiles: '.' is 9, '#' is 8, 'o' is 7, '*' is 5 (the brush), at the top-left
// corner of a map of 9s.
grid gridfrom(const std::vector<std::string> &rows) {
    grid g{};
    // The loop takes each column by reference; a copy would leave the grid full of zeros.
    for (auto &column : g) column.fill(9);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            char c = rows[y][x];
            // The picture is written in rows but the grid is indexed by column, so the sign at
            // rows[y][x] goes to g[x][y].
            g[x][y] = c == '#' ? 8 : c == 'o' ? 7 : c == '*' ? 5 : 9;
        }
    return g;
}

TEST_F(edittools, ctrl_f_fills_the_cursors_area_joined_edge_to_edge) {
    writemap(gridfrom({
        "oooo#o..",
        "o##o#o..",
        "o#oo#...",
        "oo##.o..",
        "#o#o....",
        "..o.....",
    }));
    // The cursor on (1, 0), brush 5: the 'o's joined to it by edges; not those touching only at
    // corners, nor those past the wall.
    vkt::runresult r = edit({"type dhhhhh" + CTRLF, "dump a.json", "type " + CTRLZ, "dump b.json"});
    // Twelve cells change. The area winds around the walls and ends at (1, 4); the 'o's at (2, 5)
    // touch that end at a corner only, and those from column 5 on lie past the wall or open
    // ground.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dumpgrid(dump("a.json")), gridfrom({
                                            "****#o..",
                                            "*##*#o..",
                                            "*#**#...",
                                            "**##.o..",
                                            "#*#o....",
                                            "..o.....",
                                        }));
    // The fill is one step however many cells it paints, and the one Ctrl+Z that follows gives the
    // start cell its 7 back.
    EXPECT_EQ(dump("a.json")["undosteps"], 1);
    EXPECT_EQ(dumpgrid(dump("b.json"))[1][0], 7);
}

TEST_F(edittools, ctrl_f_reaches_column_and_row_50_and_a_fill_with_the_same_tile_is_no_step) {
    grid g{};
    for (auto &column : g) column.fill(9);
    // One tile everywhere makes the whole map a single area, the largest a fill can meet.
    writemap(g);
    // Brush 9 on 9: nothing; then brush 5 from (50, 50) fills the whole grid.
    vkt::runresult r = edit({"type hhhhhhhhh" + CTRLF, "dump same.json", "type ffff", "type " + std::string(50, 'd'),
                             "type " + std::string(50, 's'), "type " + CTRLF, "dump all.json"});
    // Four f lower the brush from 9 to 5, and fifty moves each way put the cursor on (50, 50), the
    // last cell. Starting there proves that the edge cells can be filled and that the area is
    // followed to the left and upwards too.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("same.json")["undosteps"], 0);
    grid five{};
    for (auto &column : five) column.fill(5);
    EXPECT_EQ(dumpgrid(dump("all.json")), five);
}

// ---------------------------------------------------------------- unsaved work

TEST_F(edittools, esc_keeps_unsaved_work_beside_the_map_and_says_where) {
    // The dump after Esc is there to show that the program has gone: a run that is over cannot
    // write it.
    vkt::runresult r = edit({"type hhh ", "press esc", "release esc", "dump late.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dump("late.json").is_object()) << "Esc still leaves at once";
    grid want = patterngrid();
    want[0][0] = 3;
    // The kept work has the same format as a map file, which is what lets Ctrl+R load it later.
    EXPECT_EQ(vkt::readfile(keptfile()), maptext(want));
    EXPECT_EQ(vkt::readfile(mapfile()), maptext(patterngrid())) << "the map itself is untouched";
    // canonical() gives the absolute path with links resolved, which is the form the message must
    // have. It throws if the file does not exist.
    std::string path = std::filesystem::canonical(keptfile()).string();
    EXPECT_NE(r.out.find("Unsaved work kept in " + path + "\n"), std::string::npos) << r.out;
    EXPECT_LT(r.out.find(path), r.out.find("Vokulo v1.0 Terminated")) << r.out;
    EXPECT_NE(r.out.find("Execution Successful"), std::string::npos) << r.out;
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(dir + "/KARVELT/MAPS")) left.push_back(e.path().filename());
    // The map and its kept work are the two.
    EXPECT_EQ(left.size(), 2u) << "no temporary file is left behind";
}

TEST_F(edittools, the_work_of_a_map_in_a_folder_is_kept_beside_it) {
    mkdir((dir + "/KARVELT/MAPS/town").c_str(), 0755);
    writemap(patterngrid(), "town/inn");
    vkt::runresult r = edit({"type h ", "press esc", "release esc"}, "town/inn");
    ASSERT_EQ(r.status, 0) << r.err;
    grid want = patterngrid();
    want[0][0] = 1;
    EXPECT_EQ(vkt::readfile(mapfile("town/inn.unsaved")), maptext(want));
    // A second run in the same folder, so what the first one kept is found when the map opens.
    r = edit({"dump a.json", "type " + CTRLR, "dump b.json"}, "town/inn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("a.json")["unsavedwaiting"], true);
    EXPECT_EQ(dumpgrid(dump("b.json")), want);
}

TEST_F(edittools, esc_keeps_nothing_when_the_map_is_as_saved_or_loaded) {
    // What counts is whether the map differs from its file as last loaded or saved, and not
    // whether keys were pressed or paints made. A cursor move after the save does not make the
    // work unsaved again.
    const std::vector<std::vector<std::string>> cases = {
        {"type dsh"},                                    // nothing painted
        {"type h ", "type " + CTRLZ},                    // painted and undone
        {"type h [", "type d"},                          // painted and saved
        {"type h ]"},                                    // painted and loaded again
    };
    for (const auto &keys : cases) {
        SCOPED_TRACE(keys.front());
        // The case that saves leaves a changed map behind; the next one needs the plain map again.
        writemap(patterngrid());
        std::vector<std::string> lines = keys;
        lines.insert(lines.end(), {"press esc", "release esc"});
        vkt::runresult r = edit(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(std::filesystem::exists(keptfile()));
        EXPECT_EQ(r.out.find("Unsaved work"), std::string::npos) << r.out;
    }
}

TEST_F(edittools, the_next_open_says_work_is_kept_and_ctrl_r_loads_it_back_as_one_step) {
    grid kept = patterngrid();
    kept[4][4] = 200;
    // Stands for work kept by an earlier run: it differs from the map in one cell, (4, 4), which
    // holds 40 in the map and 200 here.
    writemap(kept, "m1.unsaved");
    // The restore is undone and made again before the save. The save must still see the map as the
    // loaded work and remove the kept file.
    vkt::runresult r = edit({"dump open.json", "shot open.png", "type " + CTRLR, "dump restored.json", "shot restored.png",
                             "type " + CTRLZ, "dump undone.json", "type " + CTRLY, "type [", "dump saved.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json open = dump("open.json");
    EXPECT_EQ(open["unsavedwaiting"], true);
    EXPECT_EQ(dumpgrid(open), patterngrid()) << "the map opens as its file has it";
    EXPECT_TRUE(showstext(readshot(out("open.png")), 240, 150, "UNSAVED WORK", 1));
    // The note takes two lines on the panel, which starts at x 240; twelve characters of 6 pixels
    // fit in its 80.
    EXPECT_TRUE(showstext(readshot(out("open.png")), 240, 160, "CTRL+R = LOAD", 1));
    json restored = dump("restored.json");
    EXPECT_EQ(dumpgrid(restored), kept);
    EXPECT_EQ(restored["editstatus"], "RESTORED");
    EXPECT_EQ(restored["unsavedwaiting"], false);
    EXPECT_EQ(restored["undosteps"], 1);
    vkt::pngimage shot = readshot(out("restored.png"));
    EXPECT_TRUE(showstext(shot, 240, 135, "RESTORED", 1));
    // y 152 is the middle row of the text that stood at 150, so a remaining letter would leave a
    // mark here.
    for (int x = 240; x < 320; ++x) EXPECT_EQ(shot.at(x, 152), 255) << "the note is gone at x " << x;
    EXPECT_EQ(dumpgrid(dump("undone.json")), patterngrid());
    // Saved after the restore: the map file holds the work, and the kept file has done its job.
    EXPECT_EQ(vkt::readfile(mapfile()), maptext(kept));
    EXPECT_EQ(dump("saved.json")["editstatus"], "SAVED");
    // Left in place, it would be offered again at the next open although the map now holds it.
    EXPECT_FALSE(std::filesystem::exists(keptfile()));
}

TEST_F(edittools, kept_work_stays_until_it_is_loaded_back_and_saved) {
    grid kept = patterngrid();
    kept[4][4] = 200;
    writemap(kept, "m1.unsaved");
    // Saved without loading it back: the kept file stays, and so does the note.
    vkt::runresult r = edit({"type h [", "dump a.json", "shot a.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The save wrote other work than the kept file holds. Removing that file here would lose work
    // that is in no other place.
    EXPECT_EQ(vkt::readfile(keptfile()), maptext(kept));
    EXPECT_EQ(dump("a.json")["unsavedwaiting"], true);
    EXPECT_TRUE(showstext(readshot(out("a.png")), 240, 150, "UNSAVED WORK", 1));
    // Without a kept file Ctrl+R says so and changes nothing.
    std::filesystem::remove(keptfile());
    // The note depends on the file itself: once that is removed, a new run neither shows it nor
    // finds anything to load.
    r = edit({"dump b.json", "shot b.png", "type " + CTRLR, "dump c.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("b.json")["unsavedwaiting"], false);
    for (int x = 240; x < 320; ++x) EXPECT_EQ(readshot(out("b.png")).at(x, 152), 255) << x;
    EXPECT_EQ(dump("c.json")["editstatus"], "NOTHING KEPT");
    EXPECT_EQ(dump("c.json")["undosteps"], 0);
}

TEST_F(edittools, a_kept_file_that_cannot_be_written_holds_the_editor_until_a_second_esc) {
    // A file cannot be written where a folder of that name stands, so keeping the work has to
    // fail, whatever rights the user has.
    mkdir(keptfile().c_str(), 0755);   // a folder where the kept file would go
    vkt::runresult r = edit({"type h ", "press esc", "release esc", "dump a.json", "shot a.png", "press esc",
                             "release esc", "dump late.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json a = dump("a.json");
    // Losing the paint without a word would be the worst outcome, so the first Esc stays in the
    // editor and shows the failure on the panel and on the error output.
    ASSERT_TRUE(a.is_object()) << "the first Esc left without keeping the work";
    EXPECT_EQ(a["editstatus"], "KEEP FAILED");
    EXPECT_TRUE(showstext(readshot(out("a.png")), 240, 135, "KEEP FAILED", 1));
    EXPECT_NE(r.err.find("cannot keep the unsaved work"), std::string::npos) << r.err;
    EXPECT_FALSE(dump("late.json").is_object()) << "the second Esc leaves";
    // The second Esc gives the paint up; it must not be written to the map as a way out.
    EXPECT_EQ(vkt::readfile(mapfile()), maptext(patterngrid()));
    EXPECT_NE(r.out.find("Execution Successful"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------- the start view

TEST_F(edittools, the_view_opens_on_the_painted_area) {
    struct viewcase {
        const char *what;
        std::vector<std::pair<int, int>> painted;   // cells holding 3 in a map of 9s
        int viewx, viewy;
    };
    // The view starts at the smallest x and the smallest y of the painted cells, even if these
    // come from different cells: in the room 12 is from (12, 25) and 17 from (14, 17). The far
    // corner would be 675 and 735, past the end of the range, so it stops at 525 and 570.
    const std::vector<viewcase> cases = {
        {"one tile everywhere", {}, 0, 0},
        {"a room", {{14, 17}, {20, 21}, {12, 25}}, 12 * 15, 17 * 15},
        {"far corner, clamped", {{45, 49}}, 525, 570},
        {"column and row 50 do not count", {{50, 3}, {4, 50}, {50, 50}}, 0, 0},
    };
    for (const viewcase &c : cases) {
        SCOPED_TRACE(c.what);
        grid g{};
        for (auto &column : g) column.fill(9);
        for (auto [x, y] : c.painted) g[x][y] = 3;
        writemap(g);
        vkt::runresult r = edit({"dump a.json", "shot a.png", "type z", "dump b.json"});
        ASSERT_EQ(r.status, 0) << r.err;
        json a = dump("a.json");
        EXPECT_EQ(a["viewx"], c.viewx);
        EXPECT_EQ(a["viewy"], c.viewy);
        EXPECT_EQ(a["editx"], 0) << "the cursor starts at (0, 0) as ever";
        // The top-left cell on the screen must be the one the view names. In the room that is (12,
        // 17), which is still a 9, as no painted cell lies on that corner.
        EXPECT_EQ(readshot(out("a.png")).at(7, 7), tilecolour(g[c.viewx / 15][c.viewy / 15]));
        EXPECT_EQ(dump("b.json")["editx"], c.viewx) << "z brings the cursor to the view";
    }
}

// ---------------------------------------------------------------- help

TEST_F(edittools, f1_shows_every_key_until_the_next_key_which_does_nothing_else) {
    // The help is opened three times and closed by a letter, by Esc and by a click. Each of them
    // would do something in the editor: move the cursor, leave, or paint cell (3, 3).
    vkt::runresult r = edit({"shot before.png", "press f1", "release f1", "dump help.json", "shot help.png", "type d",
                             "dump closed.json", "shot closed.png", "press f1", "release f1", "press esc", "release esc",
                             "dump stayed.json", "press f1", "release f1", "mouse 50 50", "mousedown left", "mouseup left",
                             "dump clicked.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dump("help.json")["helpshown"], true);
    vkt::pngimage help = readshot(out("help.png"));
    EXPECT_TRUE(showstext(help, 4, 3, "Editor keys", 1));
    // The name of a key and the y of its line. The lines between those listed belong to keys that
    // are not checked here.
    const std::vector<std::pair<std::string, int>> keys = {
        {"w s a d", 15}, {"Space", 55}, {"Esc", 103}, {"Ctrl+Z", 111}, {"Ctrl+Y", 119}, {"Ctrl+F", 127},
        {"Ctrl+R", 135}, {"Tab", 143}, {"F1", 151}, {"Mouse", 159},
    };
    for (const auto &[key, y] : keys) EXPECT_TRUE(showstext(help, 4, y, key, 1)) << key;
    // What a key does stands in a second column at x 58, in a colour of its own.
    EXPECT_TRUE(showstext(help, 58, 111, "undo", 240));
    EXPECT_EQ(help.at(300, 190), 255) << "the panel stays";
    json closed = dump("closed.json");
    EXPECT_EQ(closed["helpshown"], false);
    EXPECT_EQ(closed["editx"], 0) << "the key that closes the help does nothing else";
    // Compared pixel by pixel with the shot from before the help, so nothing of it may stay on the
    // map or the panel.
    EXPECT_EQ(readshot(out("closed.png")).pixels, readshot(out("before.png")).pixels);
    ASSERT_TRUE(dump("stayed.json").is_object()) << "Esc closes the help and stays in the editor";
    EXPECT_EQ(dump("stayed.json")["helpshown"], false);
    json clicked = dump("clicked.json");
    EXPECT_EQ(clicked["helpshown"], false);
    EXPECT_EQ(dumpgrid(clicked), patterngrid()) << "the click that closes the help paints nothing";
}

}  // namespace
