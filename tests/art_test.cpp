// The generated demo data: sheet sizes, one shared palette, collision colours, font, sprites and console.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>

#include <unistd.h>

#include "frame.h"
#include "gfx.h"
#include "platform.h"
#include "testsupport.h"
#include "world.h"

using namespace vk;
using vkt::enginetest;

namespace {

// Checks the demo's art by loading each picture through the engine's own bitmap loader and
// reducing areas of it to colour sets, inked-pixel counts or pixel strings, which the tests
// compare with fixed expectations. Tiles are addressed on a 15-pixel grid and sprites on a
// 16-pixel grid with a one-pixel margin. Loading a sheet also sets the engine's palette, so tests
// that judge brightness load a sheet before they copy the palette. A few tests go further and run
// the engine's slot loaders, work page and text drawing on the same data.
const std::string GRA = std::string(VOKULO_GAME_DIR) + "/KARVELT/GRA/";

// Storage big enough for every sheet of the demo (the effect sheet is 320x256).
using sheetimage = picture<320, 256>;

// Loads a sheet of the demo into image storage through the engine's bitmap loader.
std::unique_ptr<sheetimage> loadsheet(const std::string &file) {
    // The storage holds over 80,000 pixels, so it lives on the heap, and the caller owns it.
    // Several sheets can be held side by side, while the palette is shared and keeps what the
    // latest load set.
    auto img = std::make_unique<sheetimage>();
    loadbitmap(GRA + file, img->ref());
    return img;
}

int pix(sheetimage &img, int x, int y) { return getpixel(img.ref(), x, y); }

// The colours found in a rectangle (corner and size) of a sheet.
std::set<int> coloursin(sheetimage &img, int x, int y, int w, int h) {
    // The far edges are exclusive: corner (15, 15) with size 210 by 135 covers x 15..224 and y
    // 15..149. Comparing the result with a one-colour set therefore proves that the whole
    // rectangle has that colour.
    std::set<int> found;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) found.insert(pix(img, i, j));
    return found;
}

// Pixels of a rectangle that are not colour 0.
int inkedin(sheetimage &img, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += pix(img, i, j) != 0;
    return n;
}

// Tile n of a tile sheet: the 15x15 square at (15 * (n mod 20), 15 * (n div 20)).
std::set<int> tilecolours(sheetimage &img, int n) { return coloursin(img, 15 * (n % 20), 15 * (n / 20), 15, 15); }
// Tile 25 gives column 5 and row 1, so its corner is (75, 15). A full tile counts 225, and a blank
// one counts 0.
int tileinked(sheetimage &img, int n) { return inkedin(img, 15 * (n % 20), 15 * (n / 20), 15, 15); }

// The 15x15 sprite of cell (col, row) of a 16x16-cell sheet, as a text of colour indices.
std::string cellpixels(sheetimage &img, int col, int row) {
    // The added 1 skips the cell's margin, so cell (2, 1) is read from (33, 17). Colour 0 becomes
    // a NUL character, which std::string keeps, so two results are equal only when all 225 pixels
    // agree.
    std::string s;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) s += static_cast<char>(pix(img, 16 * col + 1 + x, 16 * row + 1 + y));
    return s;
}
int cellinked(sheetimage &img, int col, int row) { return inkedin(img, 16 * col + 1, 16 * row + 1, 15, 15); }

// Colour-0 pixels of a cell's sprite that cannot be reached from its border: holes through which
// the ground would show inside the figure.
int enclosedholes(sheetimage &img, int col, int row) {
    // A flood fill from the border marks the colour-0 pixels it can reach; those left unmarked are
    // holes. Pixels are numbered 15 * y + x in both the marks and the stack.
    std::vector<int> seen(225, 0), stack;
    auto at = [&](int x, int y) { return pix(img, 16 * col + 1 + x, 16 * row + 1 + y); };
    // For each k this pushes one pixel of the top, bottom, left and right edge. Corners come up
    // twice, which does no harm because a marked pixel is skipped when popped.
    for (int k = 0; k < 15; ++k)
        for (int p : {k, 14 * 15 + k, 15 * k, 15 * k + 14}) stack.push_back(p);
    while (!stack.empty()) {
        int p = stack.back();
        stack.pop_back();
        int x = p % 15, y = p / 15;
        // An inked pixel stops the fill. The mark is tested here and not when pushing, since
        // several neighbours may push the same pixel before it is visited.
        if (seen[p] || at(x, y) != 0) continue;
        seen[p] = 1;
        // The edge tests keep the flat index from wrapping: without them p + 1 at x 14 would land
        // on x 0 of the next row. Only four neighbours count, so an opening that joins the outside
        // just by a corner is still a hole.
        if (x > 0) stack.push_back(p - 1);
        if (x < 14) stack.push_back(p + 1);
        if (y > 0) stack.push_back(p - 15);
        if (y < 14) stack.push_back(p + 15);
    }
    int holes = 0;
    for (int p = 0; p < 225; ++p) holes += !seen[p] && at(p % 15, p / 15) == 0;
    return holes;
}

// Perceived brightness of a palette entry, 0..255.
double brightness(const uint8_t *pal, int i) {
    // Each entry is three bytes in the order red, green, blue. The weights add up to 1, so equal
    // parts of 200 give a brightness of 200.
    return 0.299 * pal[3 * i] + 0.587 * pal[3 * i + 1] + 0.114 * pal[3 * i + 2];
}

std::vector<std::string> fontlines() {
    std::istringstream in(vkt::readfile(std::string(VOKULO_GAME_DIR) + "/FONT.DAT"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        // A file with CR LF line ends would otherwise give every glyph one character too many and
        // fail the length check of 25.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

struct sheetsize {
    const char *file;
    int w, h;
};

// The first entry supplies the reference palette that the others are compared with. The sizes
// include sheets narrower than the screen (256 columns) and taller than it (256 rows), so both
// partial cover and clipping are exercised.
const sheetsize sheets[] = {
    {"Vokulo.bmp", 320, 200}, {"console.bmp", 320, 200}, {"char0.bmp", 256, 192},
    {"effect.bmp", 320, 256}, {"weap.bmp", 320, 192},    {"shield.bmp", 320, 192},
    {"land.bmp", 320, 200},   {"landc.bmp", 320, 200},   {"landm.bmp", 320, 200},
    {"home.bmp", 320, 200},   {"homec.bmp", 320, 200},   {"homem.bmp", 320, 200},
};

}  // namespace

class demoart : public enginetest {};

TEST_F(demoart, every_sheet_loads_into_an_image_with_its_size) {
    for (const sheetsize &s : sheets) {
        SCOPED_TRACE(s.file);
        auto img = loadsheet(s.file);
        EXPECT_EQ(imagewidth(img->ref()), s.w);
        EXPECT_EQ(imageheight(img->ref()), s.h);
    }
}

TEST_F(demoart, every_sheet_loads_onto_the_screen_as_drawn) {
    for (const sheetsize &s : sheets) {
        SCOPED_TRACE(s.file);
        auto img = loadsheet(s.file);
        // Colour 77 marks what the load must leave alone. With the 256-pixel-wide character sheet,
        // columns 256 to 319 must still be 77 afterwards, as must the rows below its 192nd.
        fillbox(0, 0, 319, 199, 77);
        loadbitmap(GRA + s.file, SCREEN);
        int differ = 0;
        for (int y = 0; y < SCREENH; ++y)
            for (int x = 0; x < SCREENW; ++x) {
                int expect = x < s.w && y < s.h ? pix(*img, x, y) : 77;
                // Differences are summed and checked once per sheet, so a wrong sheet gives one
                // failure and not up to 64,000.
                differ += pagepixel(workpagenumber(), x, y) != expect;
            }
        EXPECT_EQ(differ, 0);
    }
}

// The engine's own loaders cut the demo sheets into filled slots where the game draws from.
TEST_F(demoart, engine_loaders_fill_the_slots_the_game_draws) {
    // The slot loaders take no folder, so the demo folder is linked into the working directory
    // under the name KARVELT. The link fails if that name is already taken, and the test stops
    // there because nothing after it could be judged.
    ASSERT_EQ(symlink((std::string(VOKULO_GAME_DIR) + "/KARVELT").c_str(), "KARVELT"), 0);
    // Pixels are read straight from the storage, past the 4 header bytes. A slot whose header says
    // 0 by 0 counts as no ink and fails the checks below.
    auto inked = [](spriteimage &s) {
        int n = 0, w = imagewidth(s.ref()), h = imageheight(s.ref());
        for (int i = 0; i < w * h; ++i) n += s.bytes[4 + i] != 0;
        return n;
    };
    loadchars();
    loadfx();
    loadweaps();
    loadshields();
    // Slots run down the sheet's columns, 12 to a column and four columns to a set. Set 1,
    // direction 2, frame 3 is slot 48 + 24 + 3 = 75, which is cell (6, 3) of the sheet.
    for (int set = 0; set < 4; ++set)
        for (int dir = 0; dir < 4; ++dir)
            for (int frame = 0; frame <= 6; ++frame)
                EXPECT_GT(inked(charpics[48 * set + 12 * dir + frame]), 40) << set << "/" << dir << "/" << frame;
    for (int group : {0, 1, 2, 3, 30, 31, 32, 33})
        for (int f = 0; f < 4; ++f) EXPECT_GT(inked(fxpics[4 * group + f]), 0) << "effect " << group << "/" << f;
    for (int n = 1; n <= 5; ++n) EXPECT_GT(inked(weappics[n]), 0) << "weapon " << n;
    for (int n = 1; n <= 2; ++n) EXPECT_GT(inked(shieldpics[n]), 0) << "shield " << n;
    // Both tilesets load into the same tables, so each is checked before the next one replaces it.
    // A count of 225 means that no pixel of the 15x15 tile is see-through.
    for (const char *set : {"land", "home"}) {
        loadtileset(set);
        for (int n : {200, 201, 202}) EXPECT_EQ(inked(tilepics[n]), 225) << set << " arena tile " << n;
    }
}

TEST_F(demoart, all_bitmaps_carry_one_palette_with_black_at_zero) {
    std::vector<uint8_t> first(768), pal(768);
    for (const sheetsize &s : sheets) {
        SCOPED_TRACE(s.file);
        for (int i = 0; i < PALETTESIZE; ++i) setpaletteentry(i, 1, 2, 3);   // so a short palette shows
        // Only the effect on the palette matters here, so the returned image is dropped at once.
        loadsheet(s.file);
        copypalette(pal.data());
        if (&s == &sheets[0]) first = pal;
        EXPECT_EQ(pal, first);
    }
    // The three parts are unsigned, so their sum is 0 only when each of them is.
    EXPECT_EQ(first[0] + first[1] + first[2], 0);
}

TEST_F(demoart, engine_colours_keep_their_roles) {
    std::vector<uint8_t> pal(768);
    loadsheet("console.bmp");
    copypalette(pal.data());
    // texts over the battle background (255) and the text box must stand out from it
    for (int c : {1, 4, 7}) EXPECT_GT(brightness(pal.data(), c) - brightness(pal.data(), 255), 60) << "colour " << c;
    EXPECT_GT(brightness(pal.data(), 1), 200);
    // Red must be more than twice the stronger of green and blue: with 50 and 40 there, 101 is
    // enough and 100 is not.
    EXPECT_GT(pal[3 * 4], 2 * std::max(pal[3 * 4 + 1], pal[3 * 4 + 2])) << "fighter 2's line is red";
    EXPECT_LT(brightness(pal.data(), 255), 50);
    EXPECT_LT(brightness(pal.data(), 245), 30);
    EXPECT_GT(brightness(pal.data(), 230), 220);
    EXPECT_GT(brightness(pal.data(), 225), brightness(pal.data(), 240)) << "the highlighted row is the brighter";
    EXPECT_LT(pal[3 * 225 + 2], pal[3 * 225]) << "the highlight is yellow";
    // Equal colours collapse into one element, so a size of 6 proves that no two of entries 48 to
    // 53 match.
    std::set<std::vector<int>> stripes;
    for (int c = 48; c <= 53; ++c) stripes.insert({pal[3 * c], pal[3 * c + 1], pal[3 * c + 2]});
    EXPECT_EQ(stripes.size(), 6u) << "six distinct stripe shades";
}

TEST_F(demoart, text_colours_stand_out_on_the_text_box) {
    auto con = loadsheet("console.bmp");
    std::vector<uint8_t> pal(768);
    copypalette(pal.data());
    // The colours are measured against the brightest pixel anywhere in the box. Contrast with that
    // one implies at least as much contrast with every darker pixel behind the text.
    double brightest = 0;
    for (int y = 167; y <= 192; ++y)
        for (int x = 15; x <= 315; ++x) brightest = std::max(brightest, brightness(pal.data(), pix(*con, x, y)));
    for (int c : {225, 230, 240}) EXPECT_GT(brightness(pal.data(), c) - brightest, 80) << "colour " << c;
}

TEST_F(demoart, console_shows_the_scene_only_through_the_map_window) {
    auto con = loadsheet("console.bmp");
    // This proves the window fully open, and the loop below proves the rest closed. Together they
    // give the frame composer simple spans: rows 15 to 149 are open from column 15 up to 225,
    // exclusive, and all other rows have an empty span.
    EXPECT_EQ(coloursin(*con, 15, 15, 210, 135), std::set<int>{0});
    int holes = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool window = x >= 15 && x <= 224 && y >= 15 && y <= 149;
            holes += !window && pix(*con, x, y) == 0;
        }
    EXPECT_EQ(holes, 0) << "colour 0 outside the map window lets the scene leak through the frame";
    // the text box behind the three lines (y 169..190, 50 characters from x 15) is calm: few colours
    std::set<int> box = coloursin(*con, 15, 167, 301, 26);
    EXPECT_EQ(box.count(0), 0u);
    EXPECT_LE(box.size(), 3u);
}

TEST_F(demoart, collision_sheets_use_only_the_event_and_solid_colours) {
    // The area checked below is 300 by 180, which is the 20 by 12 tiles of the sheet. The strips
    // to the right of it and below it belong to no tile.
    const std::set<int> allowed = {0, 3, 4, 7, 8};
    for (const char *file : {"landc.bmp", "homec.bmp"}) {
        SCOPED_TRACE(file);
        auto hit = loadsheet(file);
        for (int c : coloursin(*hit, 0, 0, 300, 180)) EXPECT_TRUE(allowed.count(c)) << "colour " << c;
    }
}

struct keytile {
    const char *sheet;
    int tile;
    int colour;   // the one collision colour over the whole tile
    const char *what;
};

TEST_F(demoart, key_tiles_have_the_catalogue_collision) {
    const keytile cases[] = {
        {"landc.bmp", 20, 0, "grass"},  {"landc.bmp", 21, 0, "grass"},  {"landc.bmp", 22, 0, "grass"},
        {"landc.bmp", 40, 0, "grass"},  {"landc.bmp", 41, 0, "grass"},  {"landc.bmp", 42, 0, "grass"},
        {"landc.bmp", 2, 0, "path"},    {"landc.bmp", 18, 0, "bridge"}, {"landc.bmp", 29, 8, "water"},
        {"landc.bmp", 30, 8, "water"},  {"landc.bmp", 49, 8, "water"},  {"landc.bmp", 50, 8, "water"},
        {"landc.bmp", 1, 8, "border"},  {"landc.bmp", 15, 3, "door"},   {"landc.bmp", 10, 4, "sign"},
        {"landc.bmp", 19, 7, "mushroom ring"}, {"landc.bmp", 200, 0, "arena"}, {"landc.bmp", 201, 0, "arena"},
        {"landc.bmp", 25, 4, "chest"},  {"landc.bmp", 44, 4, "open chest"},
        {"homec.bmp", 4, 7, "door mat"}, {"homec.bmp", 25, 0, "floor"}, {"homec.bmp", 1, 8, "border"},
        {"homec.bmp", 3, 8, "wall"},    {"homec.bmp", 201, 0, "arena"},
    };
    auto land = loadsheet("landc.bmp"), home = loadsheet("homec.bmp");
    for (const keytile &k : cases) {
        SCOPED_TRACE(testing::Message() << k.sheet << " tile " << k.tile << " (" << k.what << ")");
        // The name is turned into a string so that the text is compared; comparing the bare
        // pointers would not reliably tell the two sheets apart.
        sheetimage &img = std::string(k.sheet) == "landc.bmp" ? *land : *home;
        // Set equality is stricter than finding the colour: a tile with a single pixel of another
        // collision colour fails.
        EXPECT_EQ(tilecolours(img, k.tile), std::set<int>{k.colour});
    }
}

TEST_F(demoart, tree_trunk_blocks_only_its_bottom_middle) {
    auto hit = loadsheet("landc.bmp");
    const int ox = 15 * 5, oy = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            // The solid part is five columns by five rows, x 5..9 and y 10..14, so 25 of the
            // tile's 225 pixels block and the rest can be walked through.
            bool trunk = x >= 5 && x <= 9 && y >= 10;
            EXPECT_EQ(pix(*hit, ox + x, oy + y), trunk ? 8 : 0) << x << "," << y;
        }
}

TEST_F(demoart, overlays_cover_only_what_stands_over_characters) {
    auto land = loadsheet("landm.bmp"), home = loadsheet("homem.bmp");
    const std::set<int> landover = {5, 11, 15, 25, 28, 32, 33, 34, 35, 38, 43, 44}, homeover = {9, 13, 15};
    for (int n = 0; n < 240; ++n) {
        // The comparison works both ways: a listed tile without ink fails, and so does stray ink
        // in an unlisted tile, which would be drawn over characters.
        EXPECT_EQ(tileinked(*land, n) > 0, landover.count(n) > 0) << "land overlay " << n;
        EXPECT_EQ(tileinked(*home, n) > 0, homeover.count(n) > 0) << "home overlay " << n;
    }
}

// A tall object (well, chest, lamp posts, market stall; bookshelf, clay pot, cupboard) stands in
// its cell and goes on up in its overlay, drawn in the cell above over the characters: its top
// meets its base without a gap, so a character behind it is behind the whole of it.
TEST_F(demoart, tall_objects_go_on_up_into_their_overlays) {
    struct tallcase {
        const char *sheet, *overlay;
        int tile;
    };
    const tallcase cases[] = {{"land.bmp", "landm.bmp", 11}, {"land.bmp", "landm.bmp", 25}, {"land.bmp", "landm.bmp", 28},
                              {"land.bmp", "landm.bmp", 38}, {"land.bmp", "landm.bmp", 43}, {"land.bmp", "landm.bmp", 44}, {"home.bmp", "homem.bmp", 9},
                              {"home.bmp", "homem.bmp", 13}, {"home.bmp", "homem.bmp", 15}};
    for (const tallcase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet << " tile " << c.tile);
        auto over = loadsheet(c.overlay);
        int ox = 15 * (c.tile % 20), oy = 15 * (c.tile / 20);
        int joined = 0;
        // The overlay is rendered one cell higher than its ground tile, so its row 14 lies
        // directly above the ground tile's row 0. Ink in that row is what lets the two halves
        // join.
        for (int x = 0; x < 15; ++x) joined += pix(*over, ox + x, oy + 14) != 0;
        EXPECT_GE(joined, 2) << "the overlay's lowest row holds the object";
    }
}

TEST_F(demoart, catalogued_tiles_have_pictures_and_the_rest_are_blank) {
    auto land = loadsheet("land.bmp"), home = loadsheet("home.bmp");
    // Tile 0 is in neither set, so it must be blank on both sheets. A newly drawn tile has to be
    // added here, or the two-way comparison below fails.
    std::set<int> landtiles, hometiles = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 25, 26, 200, 201, 202};
    for (int n = 1; n <= 44; ++n) landtiles.insert(n);
    for (int n : {49, 50, 200, 201, 202}) landtiles.insert(n);
    for (int n = 0; n < 240; ++n) {
        EXPECT_EQ(tileinked(*land, n) > 0, landtiles.count(n) > 0) << "land tile " << n;
        EXPECT_EQ(tileinked(*home, n) > 0, hometiles.count(n) > 0) << "home tile " << n;
    }
    for (int n = 1; n < 240; ++n) {   // ground is opaque: colour 0 would show the black page
        // Unlisted tiles are skipped because they are blank, and so consist of nothing but colour
        // 0.
        if (landtiles.count(n)) {
            EXPECT_EQ(tilecolours(*land, n).count(0), 0u) << "land tile " << n;
        }
        if (hometiles.count(n)) {
            EXPECT_EQ(tilecolours(*home, n).count(0), 0u) << "home tile " << n;
        }
    }
    for (int n : {200, 201, 202}) {   // the arena is drawn see-through over the battle background
        EXPECT_EQ(tileinked(*land, n), 225) << "land arena tile " << n;
        EXPECT_EQ(tileinked(*home, n), 225) << "home arena tile " << n;
    }
}

TEST_F(demoart, ground_variants_differ_but_match_in_tone) {
    auto land = loadsheet("land.bmp");
    std::vector<uint8_t> pal(768);
    copypalette(pal.data());
    // tiles the engine fills new maps with must not form a visible checkerboard
    auto tone = [&](int n) {
        double sum = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) sum += brightness(pal.data(), pix(*land, 15 * (n % 20) + x, 15 * (n / 20) + y));
        return sum / 225;
    };
    // The first group is exactly what cleanmap scatters over a new "land" map: 20 or 40 plus 0, 1
    // or 2. The second is the water tiles of the collision table.
    const std::vector<std::vector<int>> groups = {{20, 21, 22, 40, 41, 42}, {29, 30, 49, 50}};
    for (const auto &g : groups) {
        std::set<std::string> looks;
        for (int n : g) {
            // Each tile is held to within 6 of the group's first tile, not of every other one, so
            // two later tiles may lie up to 12 apart.
            EXPECT_NEAR(tone(n), tone(g[0]), 6.0) << "tile " << n;
            EXPECT_EQ(tilecolours(*land, n).count(0), 0u) << "tile " << n << " has see-through holes";
            std::string p;
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 15; ++x) p += static_cast<char>(pix(*land, 15 * (n % 20) + x, 15 * (n / 20) + y));
            looks.insert(p);
        }
        EXPECT_EQ(looks.size(), g.size()) << "variants should not be copies";
    }
}

TEST_F(demoart, every_sprite_set_has_all_its_walking_and_battle_poses) {
    auto chars = loadsheet("char0.bmp");
    for (int set = 0; set < 4; ++set)
        for (int dir = 0; dir < 4; ++dir) {
            // A set takes four neighbouring columns, one per direction, and its frames run down
            // the column: set 2, direction 3 is column 11.
            int col = 4 * set + dir;
            for (int frame = 0; frame <= 6; ++frame)
                EXPECT_GT(cellinked(*chars, col, frame), 40) << "set " << set << " dir " << dir << " frame " << frame;
            // walking shows frames 0, 1, 0, 2: both steps must differ from standing
            EXPECT_NE(cellpixels(*chars, col, 1), cellpixels(*chars, col, 0)) << "set " << set << " dir " << dir;
            EXPECT_NE(cellpixels(*chars, col, 2), cellpixels(*chars, col, 0)) << "set " << set << " dir " << dir;
            EXPECT_NE(cellpixels(*chars, col, 1), cellpixels(*chars, col, 2)) << "set " << set << " dir " << dir;
        }
}

TEST_F(demoart, sprite_sets_are_told_apart_and_directions_differ) {
    auto chars = loadsheet("char0.bmp");
    std::set<std::string> standing;
    for (int set = 0; set < 4; ++set) {
        // Direction 1 stands for the whole set here, so the final count of 4 shows that the sets
        // differ when seen from the same side.
        standing.insert(cellpixels(*chars, 4 * set + 1, 0));
        std::set<std::string> facings;
        for (int dir = 0; dir < 4; ++dir) facings.insert(cellpixels(*chars, 4 * set + dir, 0));
        EXPECT_EQ(facings.size(), 4u) << "set " << set;
        // the two fighters' versions of a pose face opposite ways
        for (int frame = 3; frame <= 6; ++frame) {
            // Directions 0 and 2 are opposites, as are 1 and 3, so each pose is compared across
            // those pairs.
            EXPECT_NE(cellpixels(*chars, 4 * set + 0, frame), cellpixels(*chars, 4 * set + 2, frame)) << set << "/" << frame;
            EXPECT_NE(cellpixels(*chars, 4 * set + 1, frame), cellpixels(*chars, 4 * set + 3, frame)) << set << "/" << frame;
        }
    }
    EXPECT_EQ(standing.size(), 4u);
}

TEST_F(demoart, figures_and_equipment_have_no_see_through_holes) {
    auto chars = loadsheet("char0.bmp"), weap = loadsheet("weap.bmp"), shield = loadsheet("shield.bmp");
    for (int col = 0; col < 16; ++col)
        for (int frame = 0; frame <= 6; ++frame) EXPECT_EQ(enclosedholes(*chars, col, frame), 0) << "char0 cell " << col << "," << frame;
    // Picture n sits in column n of the top row. Column 0 is left out, as the numbering starts at
    // 1.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(enclosedholes(*weap, n, 0), 0) << "weapon " << n;
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(enclosedholes(*shield, n, 0), 0) << "shield " << n;
}

TEST_F(demoart, sprite_cells_keep_their_margin_clear) {
    auto chars = loadsheet("char0.bmp"), fx = loadsheet("effect.bmp");
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(inkedin(*chars, 16 * k, 0, 1, 192), 0) << "char0 column " << k;
        EXPECT_EQ(inkedin(*fx, 0, 16 * k, 320, 1), 0) << "effect row " << k;
    }
    // The character sheet is only 192 pixels high, so it has 12 cell rows against 16 in the effect
    // sheet. Its rows need this shorter loop to stay inside the picture.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(inkedin(*chars, 0, 16 * k, 256, 1), 0) << "char0 row " << k;
}

TEST_F(demoart, battle_effects_animate_in_four_frames) {
    auto fx = loadsheet("effect.bmp");
    for (int group : {0, 1, 2, 3, 30, 31, 32, 33}) {
        // Twenty cells across hold five groups of four frames. Group 33 gives row 6 and first
        // column 12, which is cell 6 * 20 + 12 = 132, the same as slot 4 * 33 in the loaded table.
        int row = group / 5, first = 4 * (group % 5);
        std::set<std::string> frames;
        for (int f = 0; f < 4; ++f) {
            EXPECT_GT(cellinked(*fx, first + f, row), 0) << "group " << group << " frame " << f;
            frames.insert(cellpixels(*fx, first + f, row));
        }
        EXPECT_EQ(frames.size(), 4u) << "group " << group;
    }
    EXPECT_EQ(inkedin(*fx, 0, 192, 320, 64), 0) << "rows 12..15 cannot be used";
}

TEST_F(demoart, every_catalogued_weapon_and_shield_has_a_picture) {
    auto weap = loadsheet("weap.bmp"), shield = loadsheet("shield.bmp");
    std::set<std::string> weapons;
    for (int n = 1; n <= 5; ++n) {
        EXPECT_GT(cellinked(*weap, n, 0), 20) << "weapon " << n;
        weapons.insert(cellpixels(*weap, n, 0));
    }
    EXPECT_EQ(weapons.size(), 5u);
    for (int n = 1; n <= 2; ++n) EXPECT_GT(cellinked(*shield, n, 0), 20) << "shield " << n;
    EXPECT_NE(cellpixels(*shield, 1, 0), cellpixels(*shield, 2, 0));
}

TEST_F(demoart, font_file_has_a_glyph_for_every_code_and_printables_are_inked) {
    std::vector<std::string> lines = fontlines();
    // The checks below index lines up to 255, so a shorter file must end the test here.
    ASSERT_GE(lines.size(), 256u);
    // ASCII's printable characters and Latin-1's (U+00A1 to U+00FF) are inked; the blanks, the
    // control characters and the codes 127 to 160 are not.
    auto printable = [](int c) { return (c > 32 && c < 127) || c > 160; };
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(testing::Message() << "code " << c);
        EXPECT_EQ(lines[c].size(), 25u);
        EXPECT_EQ(lines[c].find_first_not_of("01"), std::string::npos);
        bool inked = lines[c].find('1') != std::string::npos;
        EXPECT_EQ(inked, printable(c));
    }
    // Every printable character has a glyph of its own, but the soft hyphen, drawn as the hyphen.
    std::set<std::string> distinct;
    for (int c = 0; c < 256; ++c) {
        if (!printable(c) || c == 0xAD) continue;
        // The insertion reports false when an equal glyph is already in the set, so the later of
        // two equal codes is the one named.
        EXPECT_TRUE(distinct.insert(lines[c]).second) << "code " << c << " shares a glyph";
    }
    EXPECT_EQ(lines[0xAD], lines['-']);
    // Small letters lie 32 codes above their capitals, in ASCII ('A' 65, 'a' 97) and in the
    // Latin-1 range checked next (0xC0 and 0xE0).
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_NE(lines[c], lines[c + 32]) << c;
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c == 0xD7) continue;   // the multiplication sign; 0xF7 is the division sign
        EXPECT_NE(lines[c], lines[c + 32]) << "Latin-1 capital " << c << " and its small letter";
    }
}

TEST_F(demoart, engine_reads_the_font_file) {
    // The font is copied into the working directory before loadfont runs, since that call is given
    // no path.
    vkt::writefile("FONT.DAT", vkt::readfile(std::string(VOKULO_GAME_DIR) + "/FONT.DAT"));
    loadfont();
    std::vector<std::string> lines = fontlines();
    for (int c : {' ', '0', 'A', 'a', 'z', '~'}) EXPECT_EQ(fontglyphs[c], lines[c]) << char(c);
    // The page is cleared first so that the pixels of colour 7 counted below can only come from
    // the text. Its 11 characters are looked for in 66 columns, six to a character.
    clearpage();
    drawtext(0, 0, "Vadudi60/60", 7);
    int inked = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 66; ++x) inked += pagepixel(workpagenumber(), x, y) == 7;
    EXPECT_GT(inked, 60);
}

TEST_F(demoart, screen_font_has_every_printable_character) {
    for (int c = 0; c < 256; ++c) {
        int bits = 0;
        // This counts the rows that hold ink, from 0 to 8, which is enough to tell a blank
        // character from a drawn one.
        for (int r = 0; r < 8; ++r) bits += font8x8[c][r] != 0;
        EXPECT_EQ(bits > 0, c > 32 && c < 127) << "code " << c;
    }
    std::set<std::vector<uint8_t>> distinct;
    for (int c = 33; c < 127; ++c) distinct.insert(std::vector<uint8_t>(font8x8[c], font8x8[c] + 8));
    // Codes 33 to 126 make 94 characters, so this size means that no two of them look alike.
    EXPECT_EQ(distinct.size(), 94u);
}

TEST_F(demoart, title_shows_a_picture_and_its_name) {
    auto title = loadsheet("Vokulo.bmp");
    std::set<int> colours = coloursin(*title, 0, 0, 320, 200);
    EXPECT_GT(colours.size(), 30u) << "a picture, not a flat field";
    // The title has no see-through pixel, so nothing drawn earlier could show through it.
    EXPECT_EQ(colours.count(0), 0u);
}
