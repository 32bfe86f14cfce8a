// Tests of the sprite sheets: cutting cells into slots, and the put routines.
#include <cstring>
#include <functional>
#include <vector>

#include "frame.h"
#include "gfx.h"
#include "testsupport.h"
#include "world.h"

namespace {

using vkt::enginetest;

// A sheet of 16x16 cells: margin pixels (row 0 and column 0 of a cell) colour 255, the sprite
// of cell (col, row) colour f(col, row).
void writecellsheet(const std::string &path, int cols, int rows, const std::function<int(int, int)> &f) {
    int w = 16 * cols, h = 16 * rows;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = (x % 16 == 0 || y % 16 == 0) ? 255 : static_cast<uint8_t>(f(x / 16, y / 16));
    vkt::writebmp(path, w, h, px);
}

// True when slot holds a 15x15 sprite of one colour.
::testing::AssertionResult solid(vk::spriteimage &img, int colour) {
    if (vk::imagewidth(img) != 15 || vk::imageheight(img) != 15)
        return ::testing::AssertionFailure() << "size " << vk::imagewidth(img) << "x" << vk::imageheight(img);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            if (vk::getpixel(img, x, y) != colour)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << vk::getpixel(img, x, y);
    return ::testing::AssertionSuccess();
}

bool empty(vk::spriteimage &img) { return vk::imagewidth(img) == 0; }

int screen(int x, int y) { return vk::pagepixel(vk::workpagenumber(), x, y); }

// Sheet 0 cell (col, row) is colour 1 + 12 col + row, sheet 1's 200 - (12 col + row).
int sheet0(int col, int row) { return 1 + 12 * col + row; }
int sheet1(int col, int row) { return 200 - (12 * col + row); }

TEST_F(enginetest, character_sheet_is_cut_column_by_column) {
    writecellsheet("KARVELT\\GRA\\char0.bmp", 16, 12, sheet0);
    vk::loadchars();   // no character file: sheet 0 only
    int wrong = 0;
    for (int col = 0; col < 16; ++col)
        for (int row = 0; row < 12; ++row) wrong += !solid(vk::charpics[12 * col + row], sheet0(col, row));
    EXPECT_EQ(wrong, 0);
    for (int slot = 192; slot <= 300; ++slot) EXPECT_TRUE(empty(vk::charpics[slot])) << slot;

    // Set 1, direction 2, frame 5 is slot 77: column 6, row 5 of sheet 0.
    vk::clearpage();
    vk::putchar(1, 10, 20, 2, 5);
    EXPECT_EQ(screen(10, 20), sheet0(6, 5));
    EXPECT_EQ(screen(24, 34), sheet0(6, 5));
    EXPECT_EQ(screen(25, 20), 0);
    EXPECT_EQ(screen(10, 35), 0);
}

TEST_F(enginetest, second_character_sheet_fills_the_table_to_its_end) {
    writecellsheet("KARVELT\\GRA\\char0.bmp", 16, 12, sheet0);
    writecellsheet("KARVELT\\GRA\\char1.bmp", 16, 12, sheet1);
    // Every field is looked at; the last CHARFILES wins.
    vkt::writefile("KARVELT\\SCRIPTS\\chars.scr", "CHARFILES,4\nCHAR,1,HERO,CHARFILES\n,CHARFILES,1\n");
    vk::loadchars();
    EXPECT_TRUE(solid(vk::charpics[191], sheet0(15, 11)));
    EXPECT_TRUE(solid(vk::charpics[192], sheet1(0, 0)));
    EXPECT_TRUE(solid(vk::charpics[299], sheet1(8, 11)));
    EXPECT_TRUE(solid(vk::charpics[300], sheet1(9, 0))) << "the 109th cell is the last stored";
    // Set 6 keeps direction 0 and frame 0 of direction 1; its later frames draw nothing.
    vk::clearpage();
    vk::putchar(6, 0, 0, 1, 0);
    EXPECT_EQ(screen(0, 0), sheet1(9, 0));
    vk::putchar(6, 50, 0, 1, 1);
    vk::putchar(7, 100, 0, 0, 0);
    EXPECT_EQ(screen(50, 0), 0);
    EXPECT_EQ(screen(100, 0), 0);
}

// Sheets past the table fill nothing, but the last one still ends on the page with its palette.
TEST_F(enginetest, sheets_past_the_table_leave_the_last_on_the_page) {
    writecellsheet("KARVELT\\GRA\\char0.bmp", 16, 12, sheet0);
    writecellsheet("KARVELT\\GRA\\char9.bmp", 16, 12, [](int, int) { return 77; });
    vkt::writefile("KARVELT\\SCRIPTS\\chars.scr", "CHARFILES,9\n");
    vk::loadchars();
    EXPECT_TRUE(solid(vk::charpics[0], sheet0(0, 0)));
    EXPECT_TRUE(solid(vk::charpics[192], 0)) << "missing sheet 1 is cut from a cleared page";
    EXPECT_EQ(screen(1, 1), 77);
    EXPECT_EQ(screen(0, 0), 255);
    EXPECT_EQ(screen(300, 150), 0);
}

// Every sheet up to N is still drawn: a missing last sheet leaves a cleared page and the
// palette of the sheet before it.
TEST_F(enginetest, missing_last_sheet_keeps_the_palette_of_the_one_before) {
    std::vector<uint8_t> px(16 * 16, 66);
    vkt::writebmp("KARVELT\\GRA\\char0.bmp", 16, 16, px, 10);   // palette entries 0..9 only
    vkt::writebmp("KARVELT\\GRA\\char2.bmp", 16, 16, px, 256);
    vkt::writefile("KARVELT\\SCRIPTS\\chars.scr", "CHARFILES,3\n");
    vk::setpaletteentry(200, 1, 2, 3);
    vk::loadchars();
    uint8_t pal[768];
    vk::copypalette(pal);
    EXPECT_EQ(pal[3 * 200], 100) << "red of entry 200 from sheet 2";
    EXPECT_EQ(pal[3 * 200 + 1], 55);
    EXPECT_EQ(pal[3 * 200 + 2], 200);
    EXPECT_EQ(screen(5, 5), 0) << "the page cleared for the missing sheet 3";

    // The largest count ends too, on its own cleared page.
    vkt::writefile("KARVELT\\SCRIPTS\\chars.scr", "CHARFILES,2147483647\n");
    vk::fillbox(0, 0, 319, 199, 9);
    vk::loadchars();
    EXPECT_EQ(screen(5, 5), 0);
    EXPECT_EQ(vk::getpixel(vk::charpics[0], 0, 0), 66);
}

TEST_F(enginetest, missing_character_sheet_gives_blank_sprites) {
    vk::fillbox(0, 0, 319, 199, 5);
    vk::loadchars();
    EXPECT_TRUE(solid(vk::charpics[0], 0));
    EXPECT_TRUE(solid(vk::charpics[191], 0));
}

// Effects, weapons and shields: row by row, 20 cells a row; effect rows 12..15 are off the screen.
TEST_F(enginetest, item_sheets_are_cut_row_by_row) {
    auto fx = [](int col, int row) { return 1 + (20 * row + col) % 250; };
    auto weap = [](int col, int row) { return 250 - (20 * row + col) % 240; };
    writecellsheet("KARVELT\\GRA\\effect.bmp", 20, 16, fx);
    writecellsheet("KARVELT\\GRA\\weap.bmp", 20, 12, weap);
    vk::loadfx();
    vk::loadweaps();
    int wrong = 0;
    for (int slot = 0; slot < 240; ++slot) {
        wrong += !solid(vk::fxpics[slot], fx(slot % 20, slot / 20));
        wrong += !solid(vk::weappics[slot], weap(slot % 20, slot / 20));
    }
    EXPECT_EQ(wrong, 0);
    for (int slot = 240; slot <= 300; ++slot) {
        EXPECT_TRUE(empty(vk::fxpics[slot])) << slot;
        EXPECT_TRUE(empty(vk::weappics[slot])) << slot;
    }
    // Group 7, frame 2 is slot 30: row 1, column 10.
    vk::clearpage();
    vk::putfx(7, 30, 40, 2);
    EXPECT_EQ(screen(30, 40), fx(10, 1));
    vk::putweap(45, 60, 40);
    EXPECT_EQ(screen(60, 40), weap(5, 2));
}

// A missing sheet is cut from what the page still shows: the sheet loaded before it.
TEST_F(enginetest, missing_item_sheet_repeats_the_previous_one) {
    auto fx = [](int col, int row) { return 1 + (20 * row + col) % 250; };
    writecellsheet("KARVELT\\GRA\\effect.bmp", 20, 16, fx);
    vk::loadfx();
    vk::loadweaps();
    vk::loadshields();
    for (int slot : {0, 21, 239}) {
        EXPECT_TRUE(solid(vk::weappics[slot], fx(slot % 20, slot / 20))) << slot;
        EXPECT_TRUE(solid(vk::shieldpics[slot], fx(slot % 20, slot / 20))) << slot;
    }
    vk::clearpage();
    vk::putshield(21, 0, 0);
    EXPECT_EQ(screen(0, 0), fx(1, 1));
}

// Every put routine draws its table's slot with colour 0 see-through and clipped; slots
// outside the table and empty slots draw nothing.
TEST_F(enginetest, put_routines_draw_their_slot_or_nothing) {
    struct table {
        const char *name;
        vk::spritetable *pics;
        std::function<void(int, int, int)> put;   // slot, x, y
    } tables[] = {
        {"putchar", &vk::charpics, [](int n, int x, int y) { vk::putchar(0, x, y, 0, n); }},
        {"putfx", &vk::fxpics, [](int n, int x, int y) { vk::putfx(0, x, y, n); }},
        {"putweap", &vk::weappics, vk::putweap},
        {"putshield", &vk::shieldpics, vk::putshield},
        {"puttile", &vk::tilepics, vk::puttile},
        {"puthit", &vk::hitpics, vk::puthit},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.name);
        for (int slot : {0, 150, 300}) {
            vk::spriteimage &img = (*t.pics)[slot];
            vk::setimageheader(img, 15, 15);
            std::memset(img.bytes.data() + 4, 40 + slot % 50, 225);
            img.bytes[4] = 0;   // top-left pixel see-through
        }
        vk::fillbox(0, 0, 319, 199, 3);
        t.put(150, 100, 100);
        EXPECT_EQ(screen(101, 100), 40);
        EXPECT_EQ(screen(100, 100), 3) << "colour 0 is see-through";
        t.put(300, 310, 190);   // clipped at the screen's corner
        EXPECT_EQ(screen(319, 199), 40);
        t.put(0, -14, -14);
        EXPECT_EQ(screen(0, 0), 40);
        vk::fillbox(0, 0, 319, 199, 3);
        for (int slot : {-1, 301, 100000, -100000, 2147483647}) t.put(slot, 50, 50);
        t.put(200, 50, 50);   // empty slot
        EXPECT_EQ(screen(55, 55), 3);
    }
    // Large sets and directions do not wrap into the table.
    vk::fillbox(0, 0, 319, 199, 3);
    vk::putchar(2147483647, 50, 50, 2147483647, 2147483647);
    vk::putchar(-2147483647, 50, 50, 0, 0);
    vk::putfx(2147483647, 50, 50, 2);
    EXPECT_EQ(screen(55, 55), 3);
}

TEST_F(enginetest, resetsprites_empties_the_tables) {
    writecellsheet("KARVELT\\GRA\\char0.bmp", 16, 12, sheet0);
    vk::loadchars();
    vk::setimageheader(vk::fxpics[4], 15, 15);
    vk::resetsprites();
    EXPECT_TRUE(empty(vk::charpics[0]));
    EXPECT_TRUE(empty(vk::fxpics[4]));
}

}  // namespace
