// Presentation: the picture a display takes, its place in the output; palette expansion: pixel
// layouts, row pitch, palette changes between frames.
#include <gtest/gtest.h>

#include <vector>

#include "gfx.h"
#include "platform.h"

namespace {

constexpr int W = vk::SCREENW, H = vk::SCREENH;

// A palette whose entry i is (r, g, b) for the few entries given, black elsewhere.
struct paletteentry {
    int index, r, g, b;
};
std::vector<uint8_t> makepalette(std::initializer_list<paletteentry> entries) {
    std::vector<uint8_t> p(vk::PALETTESIZE * 3, 0);
    for (const paletteentry &e : entries) {
        p[e.index * 3] = static_cast<uint8_t>(e.r);
        p[e.index * 3 + 1] = static_cast<uint8_t>(e.g);
        p[e.index * 3 + 2] = static_cast<uint8_t>(e.b);
    }
    return p;
}

vk::expandformat makeformat(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    vk::expandformat f;
    f.rmask = r;
    f.gmask = g;
    f.bmask = b;
    f.amask = a;
    return f;
}

// Expands a page filled with one index and returns the pixel at (x, y).
uint32_t expandedpixel(vk::expandformat &f, const std::vector<uint8_t> &palette, uint8_t index) {
    std::vector<uint8_t> page(vk::PAGEBYTES, index);
    std::vector<uint32_t> out(vk::PAGEBYTES, 0xDEADBEEF);
    vk::expandpage(page.data(), palette.data(), out.data(), W, f);
    return out[H / 2 * W + W / 2];
}

TEST(expandpage, places_each_channel_where_the_display_format_wants_it) {
    struct formatcase {
        const char *name;
        uint32_t r, g, b, a;
        int red, green, blue;
        uint32_t expected;
    };
    const formatcase cases[] = {
        {"ARGB8888", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x12, 0x34, 0x56, 0xFF123456},
        {"ABGR8888", 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x12, 0x34, 0x56, 0xFF563412},
        {"RGBA8888", 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x12, 0x34, 0x56, 0x123456FF},
        {"XRGB8888 (no alpha)", 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0x12, 0x34, 0x56, 0x00123456},
        {"ARGB2101010 white", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 255, 255, 255, 0xFFFFFFFF},
        {"ARGB2101010 pure red", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 255, 0, 0, 0xFFF00000},
    };
    for (const formatcase &c : cases) {
        vk::expandformat f = makeformat(c.r, c.g, c.b, c.a);
        auto palette = makepalette({{77, c.red, c.green, c.blue}});
        EXPECT_EQ(expandedpixel(f, palette, 77), c.expected) << c.name;
    }
}

TEST(expandpage, maps_every_index_through_its_own_palette_entry) {
    std::vector<uint8_t> page(vk::PAGEBYTES), palette(vk::PALETTESIZE * 3);
    for (int i = 0; i < vk::PAGEBYTES; ++i) page[i] = static_cast<uint8_t>(i * 7 + i / W);
    for (int i = 0; i < vk::PALETTESIZE; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        palette[i * 3 + 2] = static_cast<uint8_t>(i ^ 0x5A);
    }
    vk::expandformat f;   // ARGB8888
    std::vector<uint32_t> out(vk::PAGEBYTES);
    vk::expandpage(page.data(), palette.data(), out.data(), W, f);
    for (int i = 0; i < vk::PAGEBYTES; ++i) {
        int c = page[i];
        uint32_t want = 0xFF000000u | uint32_t(c) << 16 | uint32_t(255 - c) << 8 | uint32_t(c ^ 0x5A);
        ASSERT_EQ(out[i], want) << "pixel " << i % W << "," << i / W;
    }
}

TEST(expandpage, writes_rows_at_the_pitch_and_leaves_the_row_padding_alone) {
    const int pitch = W + 13;
    std::vector<uint8_t> page(vk::PAGEBYTES);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) page[y * W + x] = static_cast<uint8_t>(y);
    std::vector<uint8_t> palette(vk::PALETTESIZE * 3);
    for (int i = 0; i < vk::PALETTESIZE; ++i) palette[i * 3 + 2] = static_cast<uint8_t>(i);
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * H, 0xDEADBEEF);
    vk::expandformat f;
    vk::expandpage(page.data(), palette.data(), out.data(), pitch, f);
    for (int y = 0; y < H; ++y) {
        EXPECT_EQ(out[y * pitch], 0xFF000000u | uint32_t(y)) << "row " << y;
        EXPECT_EQ(out[y * pitch + W - 1], 0xFF000000u | uint32_t(y)) << "row " << y;
        for (int x = W; x < pitch; ++x) ASSERT_EQ(out[y * pitch + x], 0xDEADBEEFu) << "padding of row " << y;
    }
}

TEST(expandpage, a_new_palette_takes_effect_on_the_next_frame) {
    vk::expandformat f;
    auto before = makepalette({{9, 10, 20, 30}});
    auto after = makepalette({{9, 200, 100, 50}});
    EXPECT_EQ(expandedpixel(f, before, 9), 0xFF0A141Eu);
    EXPECT_EQ(expandedpixel(f, after, 9), 0xFFC86432u);
    EXPECT_EQ(expandedpixel(f, before, 9), 0xFF0A141Eu);
}

// At a whole scale each page pixel is a square of the pixel expandpage makes of it, at its place
// in the picture; only the rows asked for are written, and nothing beside the picture.
TEST(expandscaled, each_pixel_a_square_of_the_plain_expansion_in_the_rows_asked_for) {
    struct scalecase {
        int scale, first, last;
    };
    const scalecase cases[] = {
        {1, 0, H - 1}, {2, 0, H - 1}, {3, 0, H - 1}, {5, 0, H - 1},   // whole pictures
        {3, 15, 149},                                                   // a band of rows
        {2, 0, 0}, {4, H - 1, H - 1},                                   // the first row, the last
        {3, 10, 9},                                                     // none
    };
    std::vector<uint8_t> page(vk::PAGEBYTES), palette(vk::PALETTESIZE * 3);
    for (int i = 0; i < vk::PAGEBYTES; ++i) page[i] = static_cast<uint8_t>(i * 13 + i / W * 5);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 29);
    vk::expandformat f;
    std::vector<uint32_t> plain(vk::PAGEBYTES);
    vk::expandpage(page.data(), palette.data(), plain.data(), W, f);
    const uint32_t untouched = 0xDEADBEEF;
    for (const scalecase &c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", rows " + std::to_string(c.first) + " to " +
                     std::to_string(c.last));
        // The picture at (7, 3) of an output with a margin of 7 pixels after each row and 3 rows below.
        const int left = 7, top = 3, pitch = W * c.scale + 2 * left, rows = H * c.scale + 2 * top;
        std::vector<uint32_t> out(static_cast<size_t>(pitch) * rows, untouched);
        vk::expandscaled(page.data(), palette.data(), out.data() + top * pitch + left, pitch, c.scale, c.first,
                         c.last, f);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < pitch; ++x) {
                int px = (x - left) / c.scale, py = (y - top) / c.scale;
                bool written = x >= left && x < left + W * c.scale && y >= top && y < top + H * c.scale &&
                               py >= c.first && py <= c.last;
                uint32_t want = written ? plain[py * W + px] : untouched;
                ASSERT_EQ(out[static_cast<size_t>(y) * pitch + x], want) << "output pixel " << x << "," << y;
            }
    }
}

// A display takes the visible page whenever it shows none, and after that only when the page or
// the palette differs from the picture it shows: a flip to a page with the same picture is no frame.
TEST(takeframe, takes_a_picture_only_when_it_differs_from_the_one_shown) {
    vk::resetgfx();
    vk::shownframe f;
    EXPECT_TRUE(vk::takeframe(f));
    EXPECT_TRUE(vk::takeframe(f)) << "none shown yet";
    f.shown = true;
    EXPECT_FALSE(vk::takeframe(f)) << "the layer did not change";
    vk::setpages(1, 1);
    EXPECT_FALSE(vk::takeframe(f)) << "another page with the same picture";
    vk::setpixel(5, 2, 7);
    ASSERT_TRUE(vk::takeframe(f));
    EXPECT_EQ(f.page[2 * W + 5], 7);
    vk::setpages(0, 0);
    ASSERT_TRUE(vk::takeframe(f)) << "back to the page without the pixel";
    EXPECT_EQ(f.page[2 * W + 5], 0);
    vk::setpaletteentry(7, 1, 2, 3);
    ASSERT_TRUE(vk::takeframe(f));
    EXPECT_EQ(f.palette[7 * 3 + 2], 3);
    vk::resetgfx();
}

// The picture takes the largest whole multiple that fits the output, centred; an output smaller
// than the picture shows it shrunk, keeping its shape.
TEST(placepicture, largest_whole_scale_that_fits_centred) {
    struct placecase {
        int w, h;
        vk::picturearea want;
    };
    const placecase cases[] = {
        {320, 200, {0, 0, 320, 200}},         // exactly one
        {960, 600, {0, 0, 960, 600}},         // a --scale 3 window
        {1024, 768, {32, 84, 960, 600}},      // bars on all four sides
        {1280, 800, {0, 0, 1280, 800}},       // 16:10 at 4
        {1920, 1080, {160, 40, 1600, 1000}},  // the height decides: 6x would be 1200 high
        {700, 500, {30, 50, 640, 400}},
        {639, 399, {159, 99, 320, 200}},      // just short of 2: 1
        {3000, 210, {1340, 5, 320, 200}},     // the height decides
        {160, 100, {0, 0, 160, 100}},         // half: shrunk
        {100, 300, {0, 119, 100, 62}},        // narrow: the width decides
        {0, 0, {0, 0, 320, 200}},             // no output yet: nothing sensible to fit
    };
    for (const placecase &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        vk::picturearea a = vk::placepicture(c.w, c.h);
        EXPECT_EQ(a.x, c.want.x);
        EXPECT_EQ(a.y, c.want.y);
        EXPECT_EQ(a.w, c.want.w);
        EXPECT_EQ(a.h, c.want.h);
    }
}

}  // namespace
