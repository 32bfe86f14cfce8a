// Battle drawing: the console panel's layouts, the arena scenery and streaks, fighters' poses.
#include <string>
#include <vector>

#include "battle.h"
#include "timedinput.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "testsupport.h"
#include "world.h"

namespace {

constexpr int BACK = 255;          // what the tests fill the page with first
constexpr int MARKER = 24;         // glyph pixel present in every character

// A font whose glyph for code c shows c's eight bits in its first pixels and always the last
// pixel, so that text drawn on the page can be read back.
void writecodedfont() {
    std::string all;
    for (int c = 0; c < vk::NUMGLYPHS; ++c) {
        std::string g(25, '0');
        for (int b = 0; b < 8; ++b)
            if (c & (1 << b)) g[b] = '1';
        g[MARKER] = '1';
        all += g + "\n";
    }
    vkt::writefile("FONT.DAT", all);
    vk::loadfont();
}

int workpixel(int x, int y) { return vk::pagepixel(vk::workpagenumber(), x, y); }
int shownpixel(int x, int y) { return vk::pagepixel(vk::visiblepagenumber(), x, y); }

// Reads back text drawn with the coded font at (x, y) in `colour`.
std::string textat(int x, int y, int colour) {
    std::string out;
    for (int x0 = x; x0 + 6 < vk::SCREENW; x0 += 6) {
        auto lit = [&](int i) { return workpixel(x0 + i % 5 + 1, y + i / 5) == colour; };
        if (!lit(MARKER)) break;
        int code = 0;
        for (int b = 0; b < 8; ++b)
            if (lit(b)) code |= 1 << b;
        out += static_cast<char>(code);
    }
    return out;
}

// Fills a sprite slot with one colour.
void solid(vk::spriteimage &slot, int colour) {
    vk::setimageheader(slot, 15, 15);
    std::fill(slot.bytes.begin() + 4, slot.bytes.end(), static_cast<uint8_t>(colour));
}

class consoletest : public vkt::enginetest {
protected:
    void SetUp() override {
        vkt::enginetest::SetUp();
        writecodedfont();
        vk::setimageheader(vk::consolepic, 320, 200);   // all colour 0, see-through ...
        vk::consolepic.bytes[4] = 9;                     // ... but for its top-left pixel
        vk::fighter1 = 0;
        vk::fighter2 = 1;
        vk::setname(vk::chars[0], "Vadudi  ");
        vk::chars[0].maxhp = 60;
        vk::setname(vk::chars[1], "Grub");
        vk::chars[1].maxhp = 60;
        vk::hp1 = 60;
        vk::hp2 = -4;
        vk::weap1 = 3;
        vk::weap2 = 7;
        vk::shield1 = 1;
        vk::shield2 = -1;
        vk::weapons[0].name = "Sword  ";
        vk::weapons[1].name = "Fangs";
        vk::shieldname1 = "Buckler ";
        vk::actiontext1 = "SlashHit";
        vk::actiontext2 = "BiteMiss";
        solid(vk::weappics[3], 21);
        solid(vk::weappics[7], 22);
        solid(vk::shieldpics[1], 23);
        solid(vk::shieldpics[2], 24);
        blank();
    }
    static void blank() { vk::fillbox(0, 0, vk::SCREENW - 1, vk::SCREENH - 1, BACK); }
};

TEST_F(consoletest, hood_layout_places_every_line_and_picture) {
    struct textcase {
        int x, y, colour;
        const char *text;
    };
    const std::vector<textcase> texts = {
        {30, 24, 7, "Vadudi60/60"}, {30, 32, 1, "Sword"},    {30, 40, 1, "Buckler "},
        {30, 48, 1, "SlashHit"},    {30, 112, 1, "BiteMiss"}, {30, 120, 4, "Grub-4/60"},
        {30, 128, 1, "Fangs"},      {30, 136, 1, ""},
    };
    struct pixelcase {
        int x, y, colour;
    };
    const std::vector<pixelcase> pixels = {
        {0, 0, 9},                                   // the console bitmap
        {180, 24, 21},  {194, 38, 21},               // weapon 3
        {195, 24, 23},  {209, 38, 23},               // shield 1
        {180, 120, 22}, {194, 134, 22},              // weapon 7
        {195, 120, BACK},                            // no shield: no picture
        {89, 60, 1},    {150, 105, 1}, {120, 60, 1}, {89, 90, 1}, {150, 70, 1},   // arena frame
        {90, 61, BACK}, {149, 104, BACK},            // inside the frame nothing
    };
    for (const char *layout : {"hood", "HOOD", "hOoD"}) {
        SCOPED_TRACE(layout);
        blank();
        vk::drawconsole(layout);
        for (const textcase &t : texts) EXPECT_EQ(textat(t.x, t.y, t.colour), t.text) << t.x << "," << t.y;
        for (const pixelcase &p : pixels) EXPECT_EQ(workpixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST_F(consoletest, all_layout_draws_only_the_bitmap_and_others_nothing) {
    struct layoutcase {
        const char *layout;
        int corner;   // pixel (0, 0) afterwards
    };
    for (const layoutcase &c : std::vector<layoutcase>{{"all", 9}, {"All", 9}, {"ALL", 9}, {"", BACK}, {"hoods", BACK},
                                                       {"map", BACK}}) {
        SCOPED_TRACE(c.layout);
        blank();
        vk::drawconsole(c.layout);
        EXPECT_EQ(workpixel(0, 0), c.corner);
        EXPECT_EQ(textat(30, 24, 7), "");
        EXPECT_EQ(workpixel(89, 60), BACK);
        EXPECT_EQ(workpixel(180, 24), BACK);
    }
}

TEST_F(consoletest, numbers_without_a_picture_slot_draw_no_picture) {
    struct slotcase {
        int weapon, shield;
    };
    for (const slotcase &c : std::vector<slotcase>{{-1, 301}, {301, -5}, {100000, 100000}}) {
        blank();
        vk::weap1 = vk::weap2 = c.weapon;
        vk::shield1 = vk::shield2 = c.shield;
        vk::drawconsole("hood");
        for (int y : {24, 120}) {
            EXPECT_EQ(workpixel(180, y), BACK) << c.weapon;
            EXPECT_EQ(workpixel(195, y), BACK) << c.shield;
        }
        EXPECT_EQ(textat(30, 40, 1), "Buckler ");   // the shield's name line is drawn as usual
    }
}

TEST_F(consoletest, scenery_tiles_in_three_rows_slide_with_the_offset) {
    solid(vk::tilepics[200], 11);
    solid(vk::tilepics[201], 12);
    solid(vk::tilepics[202], 13);
    struct tilecase {
        int offset, x, y, colour;
    };
    const std::vector<tilecase> cases = {
        {0, 90, 90, 11},   {0, 149, 104, 11}, {0, 90, 75, 12},  {0, 149, 89, 12},  {0, 90, 60, 13},
        {0, 149, 60, 13},  {0, 150, 60, BACK}, {0, 90, 59, BACK}, {0, 89, 80, BACK}, {0, 90, 105, BACK},
        {45, 90, 135, 11}, {45, 149, 149, 11}, {45, 90, 105, 13}, {45, 90, 104, BACK},
    };
    for (const tilecase &c : cases) {
        blank();
        vk::battlegra(c.offset);
        EXPECT_EQ(workpixel(c.x, c.y), c.colour) << c.offset << ": " << c.x << "," << c.y;
    }
}

TEST_F(consoletest, streaks_take_one_colour_draw_per_line) {
    std::vector<double> draws;
    for (int k = 0; k < 60; ++k) draws.push_back((k % 6) / 6.0 + 0.01);
    vk::scripteddraws.assign(draws.begin(), draws.end());
    vk::streak(123);
    EXPECT_EQ(vk::randomdrawcount, 60);
    for (int k = 0; k < 60; ++k) {
        EXPECT_EQ(workpixel(90 + k, 60), 48 + k % 6) << k;
        EXPECT_EQ(workpixel(90 + k, 105), 48 + k % 6) << k;
    }
    EXPECT_EQ(workpixel(150, 80), BACK);
    EXPECT_EQ(workpixel(100, 106), BACK);

    blank();
    vk::randomdrawcount = 0;
    vk::scripteddraws.assign(draws.begin(), draws.begin() + 45);
    vk::streak2(0);
    EXPECT_EQ(vk::randomdrawcount, 45);
    for (int k = 0; k < 45; ++k) {
        EXPECT_EQ(workpixel(90, 60 + k), 48 + k % 6) << k;
        EXPECT_EQ(workpixel(150, 60 + k), 48 + k % 6) << k;
    }
    EXPECT_EQ(workpixel(100, 105), BACK);

    struct modecase {
        int mode, inside;
    };
    for (const modecase &c : std::vector<modecase>{{1, 1}, {2, BACK}, {-1, BACK}}) {
        blank();
        vk::randomdrawcount = 0;
        vk::streak2(c.mode);
        EXPECT_EQ(vk::randomdrawcount, 0);
        EXPECT_EQ(workpixel(90, 60), c.inside) << c.mode;
        EXPECT_EQ(workpixel(150, 105), c.inside) << c.mode;
        EXPECT_EQ(workpixel(151, 105), BACK) << c.mode;
    }
}

// Character slots 0..95 (sprite sets 0 and 1) each in colour 100 + slot.
void numberedcharacters() {
    for (int s = 0; s < 96; ++s) solid(vk::charpics[s], 100 + s);
    vk::sprite1 = 0;
    vk::sprite2 = 1;
}

int slot(int set, int dir, int frame) { return 48 * set + 12 * dir + frame; }

TEST_F(consoletest, menu_frame_shows_both_fighters_at_home_in_stance) {
    numberedcharacters();
    vkt::tap(100, "space");
    vk::menu("Combat", "Magic", "Run");
    EXPECT_EQ(shownpixel(140, 80), 100 + slot(0, 2, 0));
    EXPECT_EQ(shownpixel(95, 80), 100 + slot(1, 3, 0));
    EXPECT_EQ(shownpixel(0, 0), 9);
}

TEST_F(consoletest, exchange_frame_shows_attacker_hurt_defender_and_effect) {
    numberedcharacters();
    solid(vk::fxpics[4 * 2 + 1], 33);   // effect group 2, frame 1
    vk::chars[0].actions = 1;
    vk::chars[1].actions = 0;
    vk::movecount = {1, 0, 0};
    vk::hp2 = 40;
    vk::weapons[0].damage = 1;
    std::vector<double> draws(45, 0.0);
    // Trigger 1, move 0, effect 2, connect, no critical, hit, spread, experience; foe's trigger.
    draws.insert(draws.end(), {0.34, 0.0, 0.5, 0.0, 0.99, 0.99, 0.0, 0.0, 0.0});
    draws.insert(draws.end(), 45, 0.0);
    vk::scripteddraws.assign(draws.begin(), draws.end());
    vk::dobattle();
    ASSERT_EQ(vk::battleshift, -2);
    // The last frame: fighter 1 at 118 still in its attack, fighter 2 at 103 hurt, the effect at
    // 107 in its second frame, over fighter 2.
    EXPECT_EQ(shownpixel(125, 80), 100 + slot(0, 1, 3));
    EXPECT_EQ(shownpixel(104, 80), 100 + slot(1, 2, 6));
    EXPECT_EQ(shownpixel(115, 80), 33);
    EXPECT_EQ(shownpixel(100, 62), 48);   // the streak backdrop around them
}

TEST_F(consoletest, both_fighters_attack_in_one_frame_and_both_effects_show) {
    numberedcharacters();
    solid(vk::fxpics[4 * 2 + 2], 33);    // fighter 1's effect group 2, frame 2
    solid(vk::fxpics[4 * 30 + 1], 34);   // fighter 2's effect group 30, frame 1
    vk::chars[0].actions = 1;
    vk::chars[1].actions = 1;
    vk::chars[0].parry = 0;
    vk::movecount = {1, 0, 0};
    vk::hp1 = 60;
    vk::hp2 = 40;
    vk::weapons[1].damage = 3;
    vk::moves1[0].name = "Slash";
    vk::moves2[0] = {"Bite", 0, 10};
    std::vector<double> draws(45, 0.0);
    // Fighter 1: trigger 1, move 0, effect 2, a miss. Fighter 2 in the same frame: trigger 1,
    // effect 30, move 0, experience, connect, no critical, hit, spread.
    draws.insert(draws.end(), {0.34, 0.0, 0.5, 0.99, 0.34, 0.0, 0.0, 0.0, 0.0, 0.99, 0.5, 0.0});
    draws.insert(draws.end(), 45, 0.0);   // the second frame: both are out of attacks
    vk::scripteddraws.assign(draws.begin(), draws.end());
    vkt::at(5, "dump", "frame1.json");
    vk::dobattle();
    EXPECT_TRUE(vk::scripteddraws.empty());
    nlohmann::json frame1 = vkt::readjson("frame1.json");
    EXPECT_EQ(frame1["actiontext1"], "SlashMiss");
    EXPECT_EQ(frame1["actiontext2"], "BiteHit");
    EXPECT_EQ(vk::hp1, 57);
    ASSERT_EQ(vk::battleshift, 2);
    // The last frame: fighter 1 at 122 hurt, fighter 2 at 107 attacking with move 1, fighter 1's
    // effect at 111 over fighter 2 and fighter 2's at 116, drawn last, over fighter 1.
    EXPECT_EQ(shownpixel(108, 80), 100 + slot(1, 3, 3));
    EXPECT_EQ(shownpixel(113, 80), 33);
    EXPECT_EQ(shownpixel(120, 80), 34);
    EXPECT_EQ(shownpixel(128, 80), 34);
    EXPECT_EQ(shownpixel(136, 80), 100 + slot(0, 0, 6));
}

TEST_F(consoletest, closing_frame_shows_the_beaten_fighter_down_where_it_fell) {
    numberedcharacters();
    struct downcase {
        int hp1, hp2, x1, colour1, x2, colour2;
    };
    const std::vector<downcase> cases = {
        {5, 5, 140, 100 + slot(0, 2, 0), 95, 100 + slot(1, 3, 0)},
        {0, 5, 125, 100 + slot(0, 1, 6), 95, 100 + slot(1, 3, 0)},
        {5, -1, 140, 100 + slot(0, 2, 0), 110, 100 + slot(1, 3, 6)},
    };
    for (const downcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.hp1) + "/" + std::to_string(c.hp2));
        vk::fighter2 = 1;
        vk::chars[1].sprite = 1;
        vk::battleshift = 0;
        vk::hp1 = c.hp1;
        vk::hp2 = c.hp2;
        vk::endbattle();
        EXPECT_EQ(shownpixel(c.x1, 80), c.colour1);
        EXPECT_EQ(shownpixel(c.x2, 80), c.colour2);
    }
}

}  // namespace
