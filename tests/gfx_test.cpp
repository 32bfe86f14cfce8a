// The screen layer: clipping, lines and boxes, the keystroke ring, bitmap loading, the font.
#include <cstring>
#include <random>

#include "../src/gfx/autoplay.h"
#include "gfx.h"
#include "platform.h"
#include "testsupport.h"
#include "timedinput.h"

using namespace vk;
using vkt::enginetest;

namespace {

// The colour of pixel (x, y) of a numbered sprite: never 0.
constexpr int v(int x, int y) { return (x + 16 * y) % 255 + 1; }

spriteimage numbered(int w, int h) {
    spriteimage s;
    setimageheader(s, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.bytes[4 + y * w + x] = static_cast<uint8_t>(v(x, y));
    return s;
}

// Number of work-page pixels that are not colour 0.
int inked() {
    int n = 0;
    for (int y = 0; y < SCREENH; ++y)
        for (int x = 0; x < SCREENW; ++x) n += pagepixel(workpagenumber(), x, y) != 0;
    return n;
}

int px(int x, int y) { return pagepixel(workpagenumber(), x, y); }

}  // namespace

class screenlayer : public enginetest {};

struct clipcase {
    int x, y;            // where a 16x16 numbered sprite is drawn
    int visible;         // pixels that reach the screen
    int sx, sy, value;   // one screen pixel and the colour expected there (or -1 to skip)
};

TEST_F(screenlayer, blit_clips_to_the_screen_and_enters_the_source_at_the_offset) {
    const clipcase cases[] = {
        {0, 0, 256, 0, 0, v(0, 0)},
        {-3, 0, 13 * 16, 0, 0, v(3, 0)},        // columns 3.. at screen column 0
        {0, -5, 16 * 11, 0, 0, v(0, 5)},        // rows 5.. at screen row 0
        {310, 0, 10 * 16, 319, 0, v(9, 0)},     // only the first 10 columns
        {320, 0, 0, -1, -1, -1},                // wholly outside
        {0, 200, 0, -1, -1, -1},
        {-16, 0, 0, -1, -1, -1},
        {304, 184, 256, 319, 199, v(15, 15)},
        {305, 190, 15 * 10, 319, 199, v(14, 9)},
    };
    for (const clipcase &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        clearpage();
        spriteimage s = numbered(16, 16);
        blit(SCREEN, c.x, c.y, s);
        EXPECT_EQ(inked(), c.visible);
        if (c.value >= 0) {
            EXPECT_EQ(px(c.sx, c.sy), c.value);
        }
    }
}

TEST_F(screenlayer, transblit_skips_colour_zero_and_blit_copies_it) {
    fillbox(0, 0, 319, 199, 9);
    spriteimage blank;
    setimageheader(blank, 15, 15);
    transblit(SCREEN, 10, 10, blank);
    EXPECT_EQ(px(10, 10), 9);
    EXPECT_EQ(px(24, 24), 9);
    blit(SCREEN, 10, 10, blank);
    EXPECT_EQ(px(10, 10), 0);
    EXPECT_EQ(px(24, 24), 0);
    EXPECT_EQ(px(25, 25), 9);

    // Mixed: a long row exercises the wide path and its tail.
    layerimage wide;
    setimageheader(wide, 40, 1);
    for (int i = 0; i < 40; ++i) wide.bytes[4 + i] = (i % 3 == 0) ? 0 : static_cast<uint8_t>(100 + i);
    fillbox(0, 0, 319, 199, 9);
    transblit(SCREEN, 0, 0, wide);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(px(i, 0), (i % 3 == 0) ? 9 : 100 + i) << i;
}

// blit against a plain pixel-by-pixel copy, row after row from the top (as memmove would copy
// each row), on random sizes around the widths where the wide copies change their steps, random
// places half off the target, into the screen, into an image, and an image onto itself.
TEST_F(screenlayer, blit_equals_a_pixel_by_pixel_copy_at_every_width_and_place) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int widths[] = {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 159, 160, 161, 255, 256, 319, 320, 321, 400};
    auto reference = [](std::vector<uint8_t> &dst, int dw, int dh, int x, int y, const std::vector<uint8_t> &src, size_t s0,
                        int sw, int sh) {
        for (int r = 0; r < sh; ++r) {
            if (y + r < 0 || y + r >= dh) continue;
            std::vector<uint8_t> row(src.begin() + static_cast<long>(s0 + r * sw), src.begin() + static_cast<long>(s0 + (r + 1) * sw));
            for (int c = 0; c < sw; ++c)
                if (x + c >= 0 && x + c < dw) dst[static_cast<size_t>((y + r) * dw + x + c)] = row[c];
        }
    };
    static layerimage src, target;
    for (int round = 0; round < 300; ++round) {
        int w = round < 44 ? widths[round % 22] : pick(1, 420), h = pick(1, 230);
        int x = pick(-w - 2, SCREENW + 2), y = pick(-h - 2, SCREENH + 2);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << "x" << h << " at " << x << "," << y);
        setimageheader(src, w, h);
        for (size_t i = 4; i < 4 + static_cast<size_t>(w) * h; ++i) src.bytes[i] = static_cast<uint8_t>(pick(0, 255));
        std::vector<uint8_t> srcbytes(src.bytes.begin(), src.bytes.end());
        int mode = round % 3;
        if (mode == 0) {   // onto the screen
            std::vector<uint8_t> want(PAGEBYTES);
            for (int i = 0; i < PAGEBYTES; ++i) want[i] = static_cast<uint8_t>(i * 7 + 3);
            for (int i = 0; i < PAGEBYTES; ++i) setpixel(i % SCREENW, i / SCREENW, want[i]);
            reference(want, SCREENW, SCREENH, x, y, srcbytes, 4, w, h);
            blit(SCREEN, x, y, src);
            int wrong = 0;
            for (int i = 0; i < PAGEBYTES; ++i) wrong += px(i % SCREENW, i / SCREENW) != want[i];
            ASSERT_EQ(wrong, 0);
        } else {   // into an image, or an image onto itself
            int tw = mode == 1 ? pick(1, 420) : w, th = mode == 1 ? pick(1, 300) : h;
            if (mode == 2) x = pick(-w / 2, w / 2), y = pick(-h / 2, h / 2);
            layerimage &into = mode == 1 ? target : src;
            if (mode == 1) {
                setimageheader(target, tw, th);
                for (size_t i = 4; i < 4 + static_cast<size_t>(tw) * th; ++i) target.bytes[i] = static_cast<uint8_t>(i * 5);
            }
            std::vector<uint8_t> want(into.bytes.begin() + 4, into.bytes.begin() + 4 + static_cast<long>(tw) * th);
            if (mode == 1) reference(want, tw, th, x, y, srcbytes, 4, w, h);
            if (mode == 2) {   // a copy onto itself reads rows the copy has already written
                for (int r = 0; r < h; ++r) {
                    if (y + r < 0 || y + r >= h) continue;
                    int c0 = std::max(0, -x), c1 = std::min(w, w - x);
                    if (c1 > c0) std::memmove(&want[static_cast<size_t>((y + r) * w + x + c0)], &want[static_cast<size_t>(r * w + c0)], c1 - c0);
                }
            }
            blit(into, x, y, src);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), into.bytes.begin() + 4));
        }
    }
}

// Random pixels where colour 0 comes in runs of any length, so that see-through runs start, end
// and cross the edges of the wide copies' 16- and 32-byte blocks anywhere.
template <class Rng>
void seethrough(uint8_t *p, size_t n, Rng &rng, int zeros) {
    std::uniform_int_distribution<int> pct(0, 99), len(1, 70), colour(1, 255);
    for (size_t i = 0; i < n;) {
        size_t run = std::min<size_t>(n - i, static_cast<size_t>(len(rng)));
        bool open = pct(rng) < zeros;
        for (size_t k = 0; k < run; ++k, ++i) p[i] = open ? 0 : static_cast<uint8_t>(pct(rng) < 5 ? 0 : colour(rng));
    }
}

// Fills the work page with numbered leftovers; returns them.
std::vector<uint8_t> leftovers() {
    static screenimage page;
    setimageheader(page, SCREENW, SCREENH);
    for (int i = 0; i < PAGEBYTES; ++i) page.bytes[4 + i] = static_cast<uint8_t>(i * 7 + 3);
    blit(SCREEN, 0, 0, page);
    return std::vector<uint8_t>(page.bytes.begin() + 4, page.bytes.begin() + 4 + PAGEBYTES);
}

std::vector<uint8_t> workpage() {
    std::vector<uint8_t> page(PAGEBYTES);
    copypage(workpagenumber(), page.data());
    return page;
}

// transblit against a pixel-by-pixel see-through copy, at the widths around the steps of SIMD
// loops (8, 16, 32 and 64 bytes) and at random ones, at random places, onto the screen and a
// picture onto itself (each row read whole before it is written, as blit's rows are).
TEST_F(screenlayer, transblit_equals_a_pixel_by_pixel_see_through_copy_at_every_width_and_place) {
    const int widths[] = {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 160, 161, 255, 256, 319, 320, 321, 400};
    static layerimage src;
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        int w = round < 54 ? widths[round % 27] : pick(1, 420), h = pick(1, 230);
        int x = pick(-w - 2, SCREENW + 2), y = pick(-h - 2, SCREENH + 2);
        bool itself = round % 3 == 2;
        if (itself) x = pick(-w / 2, w / 2), y = pick(-h / 2, h / 2);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << "x" << h << " at " << x << "," << y
                                        << (itself ? " onto itself" : ""));
        setimageheader(src, w, h);
        seethrough(src.bytes.data() + 4, static_cast<size_t>(w) * h, rng, pick(0, 80));
        if (itself) {
            std::vector<uint8_t> want(src.bytes.begin() + 4, src.bytes.begin() + 4 + static_cast<long>(w) * h);
            for (int r = 0; r < h; ++r) {
                if (y + r < 0 || y + r >= h) continue;
                std::vector<uint8_t> row(want.begin() + static_cast<long>(r) * w, want.begin() + static_cast<long>(r + 1) * w);
                for (int c = 0; c < w; ++c)
                    if (row[c] != 0 && x + c >= 0 && x + c < w) want[static_cast<size_t>((y + r) * w + x + c)] = row[c];
            }
            transblit(src, x, y, src);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), src.bytes.begin() + 4));
            continue;
        }
        std::vector<uint8_t> want = leftovers();
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                uint8_t p = src.bytes[4 + static_cast<size_t>(r) * w + c];
                if (p != 0 && x + c >= 0 && x + c < SCREENW && y + r >= 0 && y + r < SCREENH) want[(y + r) * SCREENW + x + c] = p;
            }
        transblit(SCREEN, x, y, src);
        ASSERT_EQ(workpage(), want);
    }
}

TEST_F(screenlayer, blit_into_an_image_clips_to_its_header_and_never_past_its_storage) {
    spriteimage target;
    setimageheader(target, 8, 8);
    spriteimage s = numbered(16, 16);
    blit(target, 4, 4, s);
    EXPECT_EQ(getpixel(target, 4, 4), v(0, 0));
    EXPECT_EQ(getpixel(target, 7, 7), v(3, 3));
    EXPECT_EQ(getpixel(target, 3, 3), 0);

    // A header that claims more than the storage holds is not trusted.
    spriteimage liar;
    setimageheader(liar, 200, 200);
    blit(liar, 0, 0, s);
    EXPECT_EQ(liar.bytes[4], 0);
    spriteimage empty;
    blit(SCREEN, 0, 0, empty);
    EXPECT_EQ(inked(), 0);
}

struct cutcase {
    int x1, y1, x2, y2;
    bool copied;
};

TEST_F(screenlayer, cutimage_copies_only_rectangles_wholly_on_the_screen_that_fit) {
    for (int y = 0; y < SCREENH; ++y)
        for (int x = 0; x < SCREENW; ++x) setpixel(x, y, (x + y) % 251 + 1);
    const cutcase cases[] = {
        {305, 177, 319, 191, true},  {305, 193, 319, 207, false}, {-1, 0, 13, 14, false},
        {319, 191, 305, 177, true},  {0, 0, 15, 15, true},        {0, 0, 16, 15, false},   // 17 wide does not fit a slot
        {0, 0, 0, 0, true},          {0, 199, 0, 199, true},      {320, 0, 320, 0, false},
    };
    for (const cutcase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        spriteimage s;
        s.bytes.fill(0xEE);
        cutimage(c.x1, c.y1, c.x2, c.y2, s);
        if (!c.copied) {
            EXPECT_EQ(s.bytes[0], 0xEE);
            continue;
        }
        int x0 = std::min(c.x1, c.x2), y0 = std::min(c.y1, c.y2);
        EXPECT_EQ(imagewidth(s), std::abs(c.x2 - c.x1) + 1);
        EXPECT_EQ(imageheight(s), std::abs(c.y2 - c.y1) + 1);
        EXPECT_EQ(getpixel(s, 0, 0), px(x0, y0));
        EXPECT_EQ(getpixel(s, imagewidth(s) - 1, imageheight(s) - 1), px(std::max(c.x1, c.x2), std::max(c.y1, c.y2)));
    }
}

TEST_F(screenlayer, getpixel_is_minus_one_outside_the_image) {
    static layerimage layer750;
    setimageheader(layer750, 750, 750);
    layer750.bytes[4 + 10 * 750 + 749] = 7;
    EXPECT_EQ(getpixel(layer750, 749, 10), 7);
    EXPECT_EQ(getpixel(layer750, 750, 10), -1);
    EXPECT_EQ(getpixel(layer750, -1, 10), -1);
    EXPECT_EQ(getpixel(layer750, 0, 750), -1);
    EXPECT_EQ(getpixel(layer750, 0, -1), -1);
}

TEST_F(screenlayer, lines_include_both_ends_and_are_clipped) {
    drawline(10, 5, 20, 5, 3);
    EXPECT_EQ(inked(), 11);
    EXPECT_EQ(px(10, 5), 3);
    EXPECT_EQ(px(20, 5), 3);
    clearpage();
    drawline(7, 30, 7, 20, 3);   // reversed vertical
    EXPECT_EQ(inked(), 11);
    clearpage();
    drawline(0, 0, 9, 3, 4);     // shallow: one pixel per column
    EXPECT_EQ(inked(), 10);
    EXPECT_EQ(px(0, 0), 4);
    EXPECT_EQ(px(9, 3), 4);
    clearpage();
    drawline(5, 0, 2, 9, 4);     // steep: one pixel per row
    EXPECT_EQ(inked(), 10);
    EXPECT_EQ(px(5, 0), 4);
    EXPECT_EQ(px(2, 9), 4);
    clearpage();
    drawline(-100, 100, 1000, 100, 5);
    EXPECT_EQ(inked(), 320);
    drawline(300, -50, 340, 10, 6);   // mostly off the screen: no crash, clipped pixels only
    EXPECT_EQ(px(319, 0) == 6 || px(319, 0) == 0, true);
}

TEST_F(screenlayer, a_line_reaching_far_off_the_screen_draws_what_the_same_slope_draws_on_it) {
    struct linepair {
        int far[4];    // a line of slope 1/2 (or 2) through the origin, ends far off the screen
        int near[4];   // the same slope from the origin, ending just off the screen
    };
    const linepair cases[] = {
        {{-2000000000, -1000000000, 2000000000, 1000000000}, {0, 0, 398, 199}},
        {{2000000000, 1000000000, -2000000000, -1000000000}, {398, 199, 0, 0}},   // walked backwards
        {{-1000000000, -2000000000, 1000000000, 2000000000}, {0, 0, 100, 200}},
        {{INT32_MIN, INT32_MIN / 2, INT32_MAX - 1, INT32_MAX / 2}, {0, 0, 398, 199}},
    };
    for (const linepair &c : cases) {
        SCOPED_TRACE(testing::Message() << "far line from " << c.far[0] << "," << c.far[1]);
        clearpage();
        drawline(c.near[0], c.near[1], c.near[2], c.near[3], 6);
        std::vector<uint8_t> want(SCREENW * SCREENH);
        copypage(workpagenumber(), want.data());
        clearpage();
        drawline(c.far[0], c.far[1], c.far[2], c.far[3], 6);
        std::vector<uint8_t> got(SCREENW * SCREENH);
        copypage(workpagenumber(), got.data());
        EXPECT_EQ(got, want);
        EXPECT_GT(inked(), 199);
    }
}

TEST_F(screenlayer, boxes_order_their_corners_and_clip) {
    drawbox(20, 20, 10, 10, 2);
    EXPECT_EQ(inked(), 40);
    EXPECT_EQ(px(10, 10), 2);
    EXPECT_EQ(px(20, 20), 2);
    EXPECT_EQ(px(15, 15), 0);
    clearpage();
    fillbox(315, 195, 400, 400, 8);
    EXPECT_EQ(inked(), 25);
    clearpage();
    fillbox(0, 0, 319, 199, 255);
    EXPECT_EQ(px(0, 0), 255);
    EXPECT_EQ(px(319, 199), 255);
    clearpage();
    drawbox(-5, -5, 5, 5, 1);   // only the bottom row and right column are on the screen
    EXPECT_EQ(inked(), 11);
}

TEST_F(screenlayer, pages_switch_work_and_visible_independently) {
    setpages(1, 0);
    fillbox(0, 0, 5, 5, 3);
    EXPECT_EQ(pagepixel(1, 0, 0), 3);
    EXPECT_EQ(pagepixel(0, 0, 0), 0);
    setpages(7, -1);   // out of range: both choices unchanged
    EXPECT_EQ(workpagenumber(), 1);
    EXPECT_EQ(visiblepagenumber(), 0);
    setpages(2, 2);
    EXPECT_EQ(workpagenumber(), 2);
    EXPECT_EQ(visiblepagenumber(), 2);
}

// True when text cell (col, row) shows character ch opaquely: glyph pixels in fg, the rest in bg.
testing::AssertionResult showscell(int col, int row, unsigned char ch, int fg, int bg) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int want = (font8x8[ch][y] & (0x80 >> x)) ? fg : bg;
            int got = px(8 * col + x, 8 * row + y);
            if (got != want)
                return testing::AssertionFailure() << "cell (" << col << ", " << row << ") pixel (" << x << ", " << y
                                                   << ") is " << got << ", not " << want;
        }
    return testing::AssertionSuccess();
}

TEST_F(screenlayer, screen_text_fills_opaque_cells_wraps_at_forty_and_scrolls_past_row_twenty_five) {
    fillbox(0, 0, 319, 199, 77);
    setcolor(5, 9);
    printtext("AB", true);
    EXPECT_TRUE(showscell(0, 0, 'A', 5, 9));
    EXPECT_TRUE(showscell(1, 0, 'B', 5, 9));
    EXPECT_EQ(px(16, 0), 77);                       // nothing past the text
    printtext(std::string(40, 'C') + "D", false);   // the 41st character starts the next row
    EXPECT_TRUE(showscell(39, 1, 'C', 5, 9));
    EXPECT_TRUE(showscell(0, 2, 'D', 5, 9));
    setcolor(6);                                    // the background stays
    printtext("E", false);
    EXPECT_TRUE(showscell(1, 2, 'E', 6, 9));

    printtext("", true);

    // Rows 3 to 24: ending the last row moves the page up a row, the new bottom row background.
    for (int row = 3; row <= 24; ++row) printtext(std::string(1, static_cast<char>('a' + row - 3)), true);
    EXPECT_TRUE(showscell(0, 0, 'C', 5, 9));        // what was row 1
    EXPECT_TRUE(showscell(0, 1, 'D', 5, 9));
    EXPECT_TRUE(showscell(0, 23, 'v', 6, 9));       // the last line written
    EXPECT_TRUE(showscell(0, 24, ' ', 6, 9));
    printtext("F", false);
    EXPECT_TRUE(showscell(0, 24, 'F', 6, 9));

    clearpage();                                    // background fill, cursor to the top-left cell
    EXPECT_EQ(px(100, 100), 9);
    printtext("G", false);
    EXPECT_TRUE(showscell(0, 0, 'G', 6, 9));
}

// ---------------------------------------------------------------- keyboard

class keyboard : public enginetest {};

TEST_F(keyboard, the_ring_keeps_the_last_fifteen_keystrokes) {
    for (int i = 0; i < 20; ++i) queuekeystroke('a' + i);
    EXPECT_EQ(keystrokecount(), 15);
    for (int i = 5; i < 20; ++i) EXPECT_EQ(pendingkey(), std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(pendingkey(), "");
}

TEST_F(keyboard, special_keys_come_as_255_and_their_scancode) {
    queuekeystroke(256 + KEY_UP);
    queuekeystroke(' ');
    std::string k = pendingkey();
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(k[0]), 255);
    EXPECT_EQ(k[1], 'H');
    EXPECT_EQ(pendingkey(), " ");
}

TEST_F(keyboard, keydown_reflects_held_keys_and_ignores_scancodes_out_of_range) {
    EXPECT_EQ(keydown(KEY_ESC), 0);
    setkeystate(KEY_ESC, true);
    EXPECT_EQ(keydown(KEY_ESC), -1);
    setkeystate(KEY_ESC, false);
    EXPECT_EQ(keydown(KEY_ESC), 0);
    EXPECT_EQ(keydown(-1), 0);
    EXPECT_EQ(keydown(128), 0);
}

TEST_F(keyboard, waitkey_empties_the_queue_and_returns_at_the_next_keystroke) {
    queuekeystroke('x');
    queuekeystroke('y');
    vkt::at(120, "press", "q");
    waitkey();
    EXPECT_EQ(keystrokecount(), 1);
    EXPECT_EQ(pendingkey(), "q");
    EXPECT_GE(virtualms(), 120);
    EXPECT_LT(virtualms(), 200);   // checked about every 50 ms
}

// Lets the headless clock run up to `ms`.
void runclockto(long long ms) {
    while (virtualms() < ms) yieldpoll();
}

TEST_F(keyboard, autoplay_keys_hold_repeat_and_type_as_a_keyboard_would) {
    vkt::writefile("in.play",
                   "# a held arrow, then typed text that keeps its leading blank\n"
                   "100 press right\n"
                   "  720   release right\r\n"
                   "\n"
                   "800 type  a;\n"
                   "900 press o\n");
    std::string error;
    ASSERT_TRUE(readautoplay("in.play", autoplay, error)) << error;
    runclockto(110);
    EXPECT_EQ(keydown(KEY_RIGHT), -1);
    EXPECT_EQ(keystrokecount(), 1);
    runclockto(599);
    EXPECT_EQ(keystrokecount(), 1);   // the first repeat comes 500 ms after the press
    runclockto(730);
    EXPECT_EQ(keydown(KEY_RIGHT), 0);
    EXPECT_EQ(keystrokecount(), 4);   // the press, then 600, 650 and 700
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pendingkey(), "\xff" "M");
    runclockto(790);
    EXPECT_EQ(pendingkey(), "");      // no repeats after the release
    runclockto(910);
    EXPECT_EQ(pendingkey(), " ");
    EXPECT_EQ(pendingkey(), "a");
    EXPECT_EQ(pendingkey(), ";");
    EXPECT_EQ(keydown(KEY_O), -1);
    EXPECT_EQ(pendingkey(), "o");
}

struct keyname {
    const char *name;
    int scancode, keystroke;
};

TEST_F(keyboard, autoplay_key_names_give_the_pc_scancodes_and_characters) {
    const keyname cases[] = {
        {"esc", KEY_ESC, 27},  {"space", KEY_SPACE, ' '},     {"enter", 0x1C, 13},        {"backspace", 0x0E, 8},
        {"o", KEY_O, 'o'},     {"up", KEY_UP, 256 + KEY_UP},  {"down", KEY_DOWN, 256 + KEY_DOWN},
        {"left", KEY_LEFT, 256 + KEY_LEFT},                   {"right", KEY_RIGHT, 256 + KEY_RIGHT},
        {"a", 0x1E, 'a'},      {"z", 0x2C, 'z'},              {"1", 0x02, '1'},           {"0", 0x0B, '0'},
        {"'", 0x28, '\''},     {"[", 0x1A, '['},              {"]", 0x1B, ']'},
        {"tab", 0x0F, 9},      {"f1", 0x3B, 256 + 0x3B},      {"f5", 0x3F, 256 + 0x3F},  {"f10", 0x44, 256 + 0x44},
        {"f11", 0x57, NOKEYSTROKE},                           {"f12", 0x58, NOKEYSTROKE},
        {"ctrl", 0x1D, NOKEYSTROKE}, {"shift", 0x2A, NOKEYSTROKE}, {"alt", 0x38, NOKEYSTROKE},
        // The rest of the PC keyboard, which recordings name.
        {"-", 0x0C, '-'},      {"/", 0x35, '/'},              {"rshift", 0x36, NOKEYSTROKE},
        {"home", 0x47, 256 + 0x47}, {"delete", 0x53, 256 + 0x53}, {"kp+", 0x4E, '+'},
    };
    for (const keyname &k : cases) {
        SCOPED_TRACE(k.name);
        int scancode = -1, keystroke = -1;
        ASSERT_TRUE(autoplaykey(k.name, scancode, keystroke));
        EXPECT_EQ(scancode, k.scancode);
        EXPECT_EQ(keystroke, k.keystroke);
    }
    int scancode, keystroke;
    for (const char *bad : {"A", "F1", "f0", "f13", "", "escape", "?"}) EXPECT_FALSE(autoplaykey(bad, scancode, keystroke)) << bad;
}

TEST_F(keyboard, draws_are_fifteen_bit_fractions_and_a_seed_repeats_them) {
    seedrandom(42.9);
    std::vector<double> first;
    for (int i = 0; i < 200; ++i) {
        double r = randomfraction();
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
        EXPECT_EQ(r * 32768, std::floor(r * 32768));
        first.push_back(r);
    }
    seedrandom(42.0);   // the whole part is the seed
    for (int i = 0; i < 200; ++i) EXPECT_EQ(randomfraction(), first[i]);
    scripteddraws = {0.5, 0.25};
    EXPECT_EQ(randomfraction(), 0.5);
    EXPECT_EQ(randomfraction(), 0.25);
}

// ---------------------------------------------------------------- bitmaps

class bitmaps : public enginetest {
protected:
    std::vector<uint8_t> ramp(int w, int h) {
        std::vector<uint8_t> p(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x + 3 * y) % 250 + 1);
        return p;
    }
    std::array<uint8_t, 768> palette() {
        std::array<uint8_t, 768> p;
        copypalette(p.data());
        return p;
    }
    // Writes a valid 4x2 bitmap and returns its bytes, to be damaged by a test.
    std::string goodfile() {
        vkt::writebmp("good.bmp", 4, 2, ramp(4, 2), 256);
        return vkt::readfile("good.bmp");
    }
    static void put32(std::string &s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

TEST_F(bitmaps, a_bitmap_loads_onto_the_page_bottom_up_and_installs_its_palette) {
    std::vector<uint8_t> p = ramp(200, 100);
    vkt::writebmp("KARVELT\\GRA\\pic.bmp", 200, 100, p, 256);
    fillbox(0, 0, 319, 199, 77);
    loadbitmap("KARVELT\\GRA\\pic.bmp", SCREEN);
    EXPECT_EQ(px(0, 0), p[0]);
    EXPECT_EQ(px(199, 99), p[99 * 200 + 199]);
    EXPECT_EQ(px(200, 0), 77);   // the old picture stays right of the bitmap
    EXPECT_EQ(px(0, 100), 77);   // and below it
    auto pal = palette();
    EXPECT_EQ(pal[3 * 10 + 0], 10 / 2);      // red
    EXPECT_EQ(pal[3 * 10 + 1], 255 - 10);    // green
    EXPECT_EQ(pal[3 * 10 + 2], 10);          // blue
}

TEST_F(bitmaps, a_bitmap_into_an_image_writes_its_header_and_changes_the_palette) {
    vkt::writebmp("s.bmp", 15, 15, ramp(15, 15), 16);
    setpaletteentry(200, 1, 2, 3);
    spriteimage s;
    loadbitmap("s.bmp", s);
    EXPECT_EQ(imagewidth(s), 15);
    EXPECT_EQ(imageheight(s), 15);
    EXPECT_EQ(getpixel(s, 14, 14), ramp(15, 15)[14 * 15 + 14]);
    auto pal = palette();
    EXPECT_EQ(pal[3 * 15 + 1], 255 - 15);   // entry 15 from the file
    EXPECT_EQ(pal[3 * 200], 1);              // entries past the file's count untouched
    spriteimage small;
    vkt::writebmp("big.bmp", 17, 16, ramp(17, 16));
    loadbitmap("big.bmp", small);            // larger than a slot: refused
    EXPECT_EQ(imagewidth(small), 0);
}

TEST_F(bitmaps, pixel_rows_follow_the_palette_directly_and_entries_past_256_are_dropped) {
    struct palettecase {
        const char *what;
        int entries;       // palette entries written
        int offsetextra;   // added to the pixel offset field without moving the rows
    };
    const palettecase cases[] = {
        {"offset two bytes past a 16-entry palette", 16, 2},
        {"300 entries", 300, 0},
    };
    const std::vector<uint8_t> p = ramp(6, 3);
    for (const palettecase &c : cases) {
        SCOPED_TRACE(c.what);
        vkt::writebmp("p.bmp", 6, 3, p, c.entries);
        std::string s = vkt::readfile("p.bmp");
        put32(s, 10, 54 + 4 * c.entries + c.offsetextra);
        vkt::writefile("p.bmp", s);
        fillbox(0, 0, 319, 199, 77);
        loadbitmap("p.bmp", SCREEN);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(px(x, y), p[y * 6 + x]) << x << "," << y;
        EXPECT_EQ(px(6, 0), 77);
        auto pal = palette();
        EXPECT_EQ(pal[0], 0);                // entry 256 does not come round onto entry 0
        EXPECT_EQ(pal[3 * 10 + 1], 255 - 10);
    }
}

TEST_F(bitmaps, wide_and_tall_bitmaps_are_cut_to_the_screen) {
    vkt::writebmp("wide.bmp", 400, 250, ramp(400, 250), 256);
    loadbitmap("wide.bmp", SCREEN);
    EXPECT_EQ(px(319, 199), ramp(400, 250)[199 * 400 + 319]);
}

struct damage {
    const char *what;
    size_t at;          // byte offset to overwrite (or truncate at, when length is 0)
    uint32_t value;
    int width;          // 0: 32-bit value, 2: 16-bit value, -1: truncate
};

TEST_F(bitmaps, damaged_files_change_nothing) {
    const damage cases[] = {
        {"not BM", 0, 'X', 2},
        {"header size 12", 14, 12, 0},
        {"24 bits", 28, 24, 2},
        {"4 bits", 28, 4, 2},
        {"RLE4", 30, 2, 0},
        {"bit fields", 30, 3, 0},
        {"JPEG inside", 30, 4, 0},
        {"width huge", 18, 0x7FFFFFFF, 0},
        {"height huge", 22, 0x7FFFFFFF, 0},
        {"top-down and huge", 22, static_cast<uint32_t>(-0x7FFFFFFF), 0},
        {"width negative", 18, static_cast<uint32_t>(-4), 0},
        {"pixel offset past the end", 10, 0xFFFFFFF0u, 0},
        {"shorter than its headers", 40, 0, -1},
        {"ends inside the palette", 300, 0, -1},
    };
    for (const damage &d : cases) {
        SCOPED_TRACE(d.what);
        std::string s = goodfile();
        if (d.width == -1) {
            s.resize(d.at);
        } else if (d.width == 2) {
            s[d.at] = static_cast<char>(d.value & 0xFF);
            s[d.at + 1] = static_cast<char>(d.value >> 8);
        } else {
            put32(s, d.at, d.value);
        }
        vkt::writefile("bad.bmp", s);
        resetgfx();
        openscreen();
        fillbox(0, 0, 319, 199, 77);
        auto before = palette();
        loadbitmap("bad.bmp", SCREEN);
        EXPECT_EQ(px(0, 0), 77);
        EXPECT_EQ(palette(), before);
        spriteimage img;
        loadbitmap("bad.bmp", img);
        EXPECT_EQ(img.bytes[0], 0);
    }
    loadbitmap("missing.bmp", SCREEN);
    EXPECT_EQ(px(0, 0), 77);
}

TEST_F(bitmaps, a_file_that_ends_inside_the_pixels_keeps_the_palette_and_the_rows_read) {
    std::vector<uint8_t> p = ramp(8, 4);
    vkt::writebmp("t.bmp", 8, 4, p, 256);
    std::string s = vkt::readfile("t.bmp");
    s.resize(s.size() - 8 - 3);   // the top row and part of the next are lost
    vkt::writefile("t.bmp", s);
    fillbox(0, 0, 319, 199, 77);
    loadbitmap("t.bmp", SCREEN);
    EXPECT_EQ(px(0, 3), p[3 * 8]);    // bottom row (stored first) arrived
    EXPECT_EQ(px(0, 2), p[2 * 8]);
    EXPECT_EQ(px(0, 1), 77);          // the cut row is not drawn
    EXPECT_EQ(px(0, 0), 77);
    EXPECT_EQ(palette()[3 * 7 + 1], 255 - 7);
}

// A bitmap file as common tools write it: 40-byte header, `entries` palette entries (entry i is
// blue i, green 255 - i, red i / 2), then `data` as the pixel data. `height` is stored as given
// (negative: top-down); `compression` 0 is plain rows, 1 RLE8.
std::string bmpfile(int width, int height, uint32_t compression, const std::string &data, int entries = 256) {
    std::string s = "BM";
    auto add32 = [&s](uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    add32(static_cast<uint32_t>(54 + 4 * entries + data.size()));
    add32(0);
    add32(54 + 4 * entries);
    add32(40);
    add32(static_cast<uint32_t>(width));
    add32(static_cast<uint32_t>(height));
    s += std::string("\1\0\x08\0", 4);
    add32(compression);
    add32(static_cast<uint32_t>(data.size()));
    for (uint32_t v : {2835u, 2835u, static_cast<uint32_t>(entries), 0u}) add32(v);
    for (int i = 0; i < entries; ++i) s += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2), '\0'};
    return s + data;
}

// Plain rows of a picture (row-major from the top) in file order, padded to 4 bytes.
std::string plainrows(int w, int h, const std::vector<uint8_t> &p, bool topdown) {
    std::string out;
    for (int i = 0; i < h; ++i) {
        int r = topdown ? i : h - 1 - i;
        for (int x = 0; x < w; ++x) out += static_cast<char>(p[static_cast<size_t>(r) * w + x]);
        out += std::string(static_cast<size_t>((4 - w % 4) % 4), '\0');
    }
    return out;
}

// The pixels of a 16x16 sprite slot, row-major from the top, as far as its header says.
std::vector<uint8_t> slotpixels(spriteimage &img) {
    std::vector<uint8_t> out;
    for (int y = 0; y < imageheight(img); ++y)
        for (int x = 0; x < imagewidth(img); ++x) out.push_back(static_cast<uint8_t>(getpixel(img, x, y)));
    return out;
}

// Top-down files (a negative height) are read the right way up, onto the page and into an image.
TEST_F(bitmaps, a_top_down_bitmap_loads_the_right_way_up) {
    std::vector<uint8_t> p = ramp(5, 3);
    vkt::writefile("down.bmp", bmpfile(5, -3, 0, plainrows(5, 3, p, true)));
    vkt::writefile("up.bmp", bmpfile(5, 3, 0, plainrows(5, 3, p, false)));
    for (const char *file : {"down.bmp", "up.bmp"}) {
        SCOPED_TRACE(file);
        fillbox(0, 0, 319, 199, 77);
        loadbitmap(file, SCREEN);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(px(x, y), p[y * 5 + x]) << x << "," << y;
        EXPECT_EQ(px(0, 3), 77);
        spriteimage img;
        loadbitmap(file, img);
        EXPECT_EQ(imageheight(img), 3);
        EXPECT_EQ(slotpixels(img), p);
    }
}

// RLE8 pictures are decoded: runs, literal stretches (padded to 16 bits), line ends, deltas and the
// end mark. Runs and deltas are held to the picture; pixels the data skips are colour 0.
TEST_F(bitmaps, rle8_bitmaps_are_decoded_within_the_picture) {
    auto bytes = [](std::initializer_list<int> b) {
        std::string s;
        for (int v : b) s += static_cast<char>(v);
        return s;
    };
    struct rlecase {
        const char *what;
        int width, height;             // as stored (a negative height: top-down)
        std::string data;
        std::vector<uint8_t> picture;  // expected, row-major from the top; 77 where the page kept its colour
    } cases[] = {
        {"runs and line ends, bottom row first", 4, 2, bytes({4, 5, 0, 0, 2, 6, 2, 7, 0, 0, 0, 1}),
         {6, 6, 7, 7, 5, 5, 5, 5}},
        {"literal stretches, an odd one padded", 4, 2, bytes({0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 4, 9, 8, 7, 6, 0, 1}),
         {9, 8, 7, 6, 1, 2, 3, 4}},
        {"a delta moves right and up, keeping the column", 4, 3, bytes({1, 5, 0, 2, 1, 1, 1, 6, 0, 0, 1, 7, 0, 1}),
         {7, 0, 0, 0, 0, 0, 6, 0, 5, 0, 0, 0}},
        {"the end mark leaves the rest colour 0", 3, 3, bytes({3, 9, 0, 1, 3, 8}), {0, 0, 0, 0, 0, 0, 9, 9, 9}},
        {"a run past the right edge is cut", 3, 2, bytes({200, 4, 0, 0, 1, 3, 0, 1}), {3, 0, 0, 4, 4, 4}},
        {"a literal stretch past the right edge is cut", 2, 1, bytes({0, 5, 1, 2, 3, 4, 5, 0, 0, 1}), {1, 2}},
        {"a delta past the right edge drops what follows on the row", 3, 2,
         bytes({1, 4, 0, 2, 250, 0, 2, 6, 0, 0, 1, 5, 0, 1}), {5, 0, 0, 4, 0, 0}},
        {"a delta past the last row ends the picture", 2, 2, bytes({2, 3, 0, 2, 0, 200, 2, 9, 0, 1}), {0, 0, 3, 3}},
        {"line ends past the last row are not drawn", 2, 1, bytes({2, 3, 0, 0, 0, 0, 2, 9, 0, 0}), {3, 3}},
        {"a top-down RLE picture", 2, -2, bytes({2, 3, 0, 0, 2, 4, 0, 1}), {3, 3, 4, 4}},
        {"a file that ends inside a row keeps the rows before", 2, 3, bytes({2, 3, 0, 0, 1, 4}), {77, 77, 77, 77, 3, 3}},
        {"a file that ends inside a literal stretch", 3, 2, bytes({3, 1, 0, 0, 0, 3, 5}), {77, 77, 77, 1, 1, 1}},
    };
    for (const rlecase &c : cases) {
        SCOPED_TRACE(c.what);
        vkt::writefile("rle.bmp", bmpfile(c.width, c.height, 1, c.data));
        int h = c.height < 0 ? -c.height : c.height;
        fillbox(0, 0, 319, 199, 77);
        loadbitmap("rle.bmp", SCREEN);
        std::vector<uint8_t> onpage;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < c.width; ++x) onpage.push_back(static_cast<uint8_t>(px(x, y)));
        EXPECT_EQ(onpage, c.picture);
        EXPECT_EQ(px(c.width, 0), 77) << "nothing right of the picture";
        EXPECT_EQ(px(0, h), 77) << "nothing below it";
        EXPECT_EQ(palette()[3 * 9 + 1], 255 - 9);
        spriteimage img;
        img.bytes.fill(77);
        loadbitmap("rle.bmp", img);
        EXPECT_EQ(imagewidth(img), c.width);
        EXPECT_EQ(slotpixels(img), c.picture);
        EXPECT_EQ(img.bytes[4 + c.width * h], 77) << "nothing written past the picture";
    }
}

// A picture of no pixels brings its palette: onto the page nothing is drawn, an image is emptied.
TEST_F(bitmaps, a_bitmap_without_pixels_installs_its_palette) {
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        vkt::writefile("none.bmp", bmpfile(0, 0, static_cast<uint32_t>(compression), "", 16));
        setpaletteentry(7, 1, 1, 1);
        setpaletteentry(100, 1, 1, 1);
        fillbox(0, 0, 319, 199, 77);
        loadbitmap("none.bmp", SCREEN);
        EXPECT_EQ(px(0, 0), 77);
        EXPECT_EQ(palette()[3 * 7 + 1], 255 - 7);
        EXPECT_EQ(palette()[3 * 100], 1) << "entries past the file's count untouched";
        spriteimage img;
        setimageheader(img, 15, 15);
        loadbitmap("none.bmp", img);
        EXPECT_EQ(imagewidth(img), 0);
        EXPECT_EQ(imageheight(img), 0);
    }
}

// ---------------------------------------------------------------- font

class font : public enginetest {};

TEST_F(font, glyph_lines_ink_columns_one_to_five_and_advance_six) {
    std::string lines;
    for (int code = 0; code < 256; ++code) {
        std::string g(25, '0');
        if (code == 'A') g = std::string(5, '1') + std::string(20, '0');   // top row only
        if (code == 'B') g = std::string(30, '1');                          // 30 characters: first 25 count
        if (code == 'C') g = std::string(10, '1');                          // 10 characters: two rows
        if (code == 200) g = "1";
        lines += g + (code % 2 ? "\r\n" : "\n");
    }
    vkt::writefile("FONT.DAT", lines);
    loadfont();
    struct textcase {
        const char *text;
        int inkedpixels;
    };
    const textcase cases[] = {{"", 0}, {" ", 0}, {"A", 5}, {"B", 25}, {"C", 10}, {"\xC8", 1}, {" A", 5}};
    for (const textcase &c : cases) {
        SCOPED_TRACE(c.text);
        clearpage();
        drawtext(0, 0, c.text, 9);
        EXPECT_EQ(inked(), c.inkedpixels);
    }
    clearpage();
    drawtext(0, 0, "A", 9);
    EXPECT_EQ(px(0, 0), 0);
    EXPECT_EQ(px(1, 0), 9);
    EXPECT_EQ(px(5, 0), 9);
    clearpage();
    drawtext(0, 0, " A", 9);   // the space moves the next character six pixels on
    EXPECT_EQ(px(6, 0), 0);
    EXPECT_EQ(px(7, 0), 9);
    EXPECT_EQ(px(11, 0), 9);
    clearpage();
    drawtext(316, 198, "B", 9);   // pixels off the screen are skipped
    EXPECT_EQ(inked(), 6);
}

// The bytes a well-formed UTF-8 sequence of `n` bytes may have after a first byte b: the table of
// the Unicode standard (no overlong forms, no surrogates, nothing past U+10FFFF).
bool wellformed(const std::string &t, size_t i, int &n) {
    auto at = [&](size_t k) { return k < t.size() ? static_cast<unsigned char>(t[k]) : 0x100u; };
    auto in = [](unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
    unsigned b = at(i), c = at(i + 1), d = at(i + 2), e = at(i + 3);
    if (in(b, 0xC2, 0xDF) && in(c, 0x80, 0xBF)) return n = 2, true;
    unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    if (in(b, 0xE0, 0xEF) && in(c, lo, hi) && in(d, 0x80, 0xBF)) return n = 3, true;
    lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    if (in(b, 0xF0, 0xF4) && in(c, lo, hi) && in(d, 0x80, 0xBF) && in(e, 0x80, 0xBF)) return n = 4, true;
    return false;
}

// The glyph codes of a text: a two-byte sequence of U+00A0..U+00FF its code, any other sequence
// "?", every other byte its own code.
std::vector<int> glyphcodes(const std::string &t) {
    std::vector<int> out;
    for (size_t i = 0; i < t.size();) {
        int n = 1;
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (b >= 0x80 && wellformed(t, i, n)) {
            int code = n == 2 ? ((b & 0x1F) << 6) | (static_cast<unsigned char>(t[i + 1]) & 0x3F) : 0;
            out.push_back(code >= 0xA0 && code <= 0xFF ? code : '?');
        } else {
            out.push_back(b);
        }
        i += static_cast<size_t>(n);
    }
    return out;
}

// drawtext as the glyph rule reads: for the k-th glyph of the text, position 5 row + col of its
// line, "1" inks pixel (x + 6k + col, y + row), by setpixel.
void plaindrawtext(int x, int y, const std::string &text, int colour) {
    std::vector<int> codes = glyphcodes(text);
    for (size_t k = 0; k < codes.size(); ++k) {
        const std::string &g = fontglyphs[static_cast<size_t>(codes[k])];
        for (int row = 0; row < 5; ++row)
            for (int col = 1; col <= 5; ++col) {
                size_t pos = 5 * row + col;
                if (pos <= g.size() && g[pos - 1] == '1') setpixel(x + 6 * static_cast<int>(k) + col, y + row, colour);
            }
    }
}

// UTF-8 in a text: each sequence one glyph, Latin-1's U+00A0..U+00FF their own glyphs, any other
// character "?", and bytes that form no sequence their own glyphs as before.
TEST_F(font, utf8_sequences_draw_one_glyph_each) {
    for (int code = 0; code < NUMGLYPHS; ++code) fontglyphs[static_cast<size_t>(code)] = vkt::testglyph(code);
    const struct {
        const char *what, *text;
        std::vector<int> glyphs;
    } cases[] = {
        {"a, e acute", "a\xC3\xA9", {'a', 0xE9}},
        {"no-break space and y diaeresis", "\xC2\xA0\xC3\xBF", {0xA0, 0xFF}},
        {"a control character U+0085", "\xC2\x85", {'?'}},
        {"euro sign", "\xE2\x82\xAC!", {'?', '!'}},
        {"a four-byte sequence", "\xF0\x9F\x98\x80", {'?'}},
        {"an 8-bit e acute", "\xE9z", {0xE9, 'z'}},
        {"a lead byte alone", "\xC3", {0xC3}},
        {"a cut sequence", "\xE2\x82", {0xE2, 0x82}},
        {"an overlong slash", "\xC0\xAF", {0xC0, 0xAF}},
        {"a surrogate", "\xED\xA0\x80", {0xED, 0xA0, 0x80}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},
    };
    std::vector<uint8_t> mine(64000), plain(64000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(glyphcodes(c.text), c.glyphs);
        EXPECT_EQ(drawnlength(c.text), c.glyphs.size());
        clearpage();
        drawtext(10, 20, c.text, 9);
        copypage(workpagenumber(), mine.data());
        clearpage();
        std::string bytes;
        for (int g : c.glyphs) bytes += static_cast<char>(g);
        plaindrawtext(10, 20, bytes, 9);   // the glyphs' codes as bytes of their own
        copypage(workpagenumber(), plain.data());
        EXPECT_EQ(mine, plain);
    }
}

// Random glyph lines (any characters, any length) and texts at places on and off the screen;
// glyphs changed between texts are drawn as they now read.
TEST_F(font, text_is_inked_as_the_glyph_rule_reads) {
    std::mt19937 gen(77);
    std::uniform_int_distribution<int> len(0, 32), pick(0, 3), code(0, 255), place(-40, 330);
    auto randomglyph = [&] {
        std::string g;
        for (int n = len(gen); n > 0; --n) g += "101x"[pick(gen)];
        return g;
    };
    for (std::string &g : fontglyphs) g = randomglyph();
    std::vector<uint8_t> mine(64000), plain(64000);
    for (int i = 0; i < 400; ++i) {
        std::string text;
        for (int n = len(gen); n > 0; --n) text += static_cast<char>(code(gen));
        int x = place(gen), y = place(gen) % 210, colour = code(gen);
        clearpage();
        drawtext(x, y, text, colour);
        copypage(workpagenumber(), mine.data());
        clearpage();
        plaindrawtext(x, y, text, colour);
        copypage(workpagenumber(), plain.data());
        ASSERT_EQ(mine, plain) << "text " << i << " " << ::testing::PrintToString(text);
        fontglyphs[code(gen)] = randomglyph();   // the next texts see the glyph as it is now
    }
}

TEST_F(font, a_missing_font_draws_nothing) {
    loadfont();
    drawtext(10, 10, "HELLO", 9);
    EXPECT_EQ(inked(), 0);
}

TEST_F(keyboard, typed_text_longer_than_the_ring_waits_for_room_and_keeps_its_order) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123";   // 30 characters, twice the ring
    vkt::at(1, "type", text);
    vkt::at(2, "press", "space");   // a press after the text comes after it
    std::string got;
    for (int polls = 0; polls < 200 && got.size() < text.size() + 1; ++polls) {
        yieldpoll();
        EXPECT_LE(keystrokecount(), 15);
        std::string k = pendingkey();
        got += k;
    }
    EXPECT_EQ(got, text + " ");
}

// ---------------------------------------------------------------- mouse

class mouse : public enginetest {};

// Takes every mouse event waiting, as kind@x,y:value texts.
std::vector<std::string> takemouse() {
    std::vector<std::string> out;
    mouseinput m;
    while (pendingmouse(m))
        out.push_back(std::to_string(m.kind) + "@" + std::to_string(m.x) + "," + std::to_string(m.y) + ":" +
                      std::to_string(m.value));
    return out;
}

std::string ev(int kind, int x, int y, int value) {
    return std::to_string(kind) + "@" + std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(value);
}

TEST_F(mouse, events_keep_their_order_moves_merge_and_places_off_the_picture_are_minus_one) {
    mouseevent(MOUSEMOVE, 10, 10, 0);
    mouseevent(MOUSEMOVE, 20, 30, 0);     // merged into the move before
    mouseevent(MOUSEMOVE, 20, 30, 0);     // no new place: nothing
    mouseevent(MOUSEDOWN, 21, 30, MOUSELEFT);
    EXPECT_EQ(mousebuttons(), MOUSELEFT);
    mouseevent(MOUSEMOVE, 320, 5, 0);     // right of the picture
    mouseevent(MOUSEDOWN, 5, 5, 3);       // a button the game does not use: nothing
    mouseevent(MOUSEWHEEL, 100, 100, 2);  // at the pointer's place, not its own
    mouseevent(MOUSEWHEEL, 0, 0, 0);      // no steps: nothing
    mouseevent(MOUSEUP, 319, 199, MOUSELEFT);
    mouseevent(MOUSESIDEWHEEL, 0, 0, -1);
    EXPECT_EQ(mousebuttons(), 0);
    int x, y;
    mouseposition(x, y);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 199);
    EXPECT_EQ(takemouse(), (std::vector<std::string>{ev(MOUSEMOVE, 20, 30, 0), ev(MOUSEDOWN, 21, 30, MOUSELEFT),
                                                     ev(MOUSEMOVE, -1, -1, 0), ev(MOUSEWHEEL, -1, -1, 2),
                                                     ev(MOUSEUP, 319, 199, MOUSELEFT), ev(MOUSESIDEWHEEL, 319, 199, -1)}));
    EXPECT_EQ(mousecount(), 0);
}

// Keystrokes and mouse events are numbered in one order; a move does not merge across a keystroke.
TEST_F(mouse, keystrokes_and_mouse_events_share_one_order) {
    EXPECT_EQ(keystrokeorder(), NOINPUTORDER);
    mouseevent(MOUSEMOVE, 1, 1, 0);
    queuekeystroke('a');
    mouseevent(MOUSEMOVE, 2, 2, 0);
    mouseevent(MOUSEMOVE, 3, 3, 0);
    long long key = keystrokeorder();
    mouseinput m;
    ASSERT_TRUE(pendingmouse(m, key));
    EXPECT_EQ(m.x, 1);
    EXPECT_FALSE(pendingmouse(m, key)) << "the next move came after the keystroke";
    EXPECT_EQ(pendingkey(), "a");
    ASSERT_TRUE(pendingmouse(m, keystrokeorder()));
    EXPECT_EQ(m.x, 3);
    EXPECT_GT(m.order, key);
    EXPECT_FALSE(pendingmouse(m));
}

TEST_F(mouse, a_full_ring_loses_its_oldest_events) {
    for (int i = 0; i < 40; ++i) {
        mouseevent(MOUSEDOWN, i, 0, MOUSERIGHT);
        mouseevent(MOUSEUP, i, 0, MOUSERIGHT);
    }
    std::vector<std::string> got = takemouse();
    ASSERT_EQ(got.size(), static_cast<size_t>(MOUSERINGSIZE - 1));
    EXPECT_EQ(got.front(), ev(MOUSEUP, 8, 0, MOUSERIGHT));   // 80 events, the first 17 lost
    EXPECT_EQ(got.back(), ev(MOUSEUP, 39, 0, MOUSERIGHT));
}

TEST_F(mouse, autoplay_moves_presses_releases_and_turns_the_wheel) {
    vkt::writefile("in.play",
                   "10 mousedown left\n"         // before any move the pointer is off the picture
                   "20 mouse 319 199\n"
                   "30 mousedown right\n"
                   "40 mouse  0   7\n"
                   "50 mouseup right\n"
                   "60 wheel -3\n");
    std::string error;
    ASSERT_TRUE(readautoplay("in.play", autoplay, error)) << error;
    runclockto(70);
    EXPECT_EQ(takemouse(), (std::vector<std::string>{ev(MOUSEDOWN, -1, -1, MOUSELEFT), ev(MOUSEMOVE, 319, 199, 0),
                                                     ev(MOUSEDOWN, 319, 199, MOUSERIGHT), ev(MOUSEMOVE, 0, 7, 0),
                                                     ev(MOUSEUP, 0, 7, MOUSERIGHT), ev(MOUSEWHEEL, 0, 7, -3)}));
    EXPECT_EQ(mousebuttons(), MOUSELEFT);
}

TEST_F(mouse, bad_mouse_lines_are_refused_with_the_reason) {
    struct badline {
        const char *text, *why;
    };
    const badline cases[] = {
        {"10 mouse 320 5", "0..319"},    {"10 mouse 5 200", "0..199"},  {"10 mouse -1 5", "0..319"},
        {"10 mouse 5", "X and Y"},       {"10 mouse 1 2 3", "X and Y"}, {"10 mouse a b", "X and Y"},
        {"10 mousedown", "left or right"}, {"10 mouseup middle", "left or right"},
        {"10 mousedown left right", "left or right"}, {"10 wheel", "whole number"}, {"10 wheel 1.5", "whole number"},
        {"10 wheel up", "whole number"},
    };
    for (const badline &c : cases) {
        SCOPED_TRACE(c.text);
        vkt::writefile("bad.play", std::string("0 press space\n") + c.text + "\n");
        std::vector<autoplaycommand> out;
        std::string error;
        EXPECT_FALSE(readautoplay("bad.play", out, error));
        EXPECT_NE(error.find("bad.play:2:"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}
