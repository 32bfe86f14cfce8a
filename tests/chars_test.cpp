// Characters: the table and the character file, the input pass, movement and roaming.
#include <algorithm>
#include <cstring>
#include <functional>

#include "../src/gfx/autoplay.h"
#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "testsupport.h"
#include "timedinput.h"
#include "world.h"

using namespace vk;
using vkt::enginetest;

namespace {

// A free collision layer, the map "map1", helpers to paint walls, place characters and hold keys.
class charstest : public enginetest {
protected:
    // Each test starts from the same state: map name "map1", which script() relies on for its file
    // name, a layer full of colour 0, and no queued random draws left to shift the results.
    void SetUp() override {
        enginetest::SetUp();
        mapname = "map1";
        setimageheader(hitlayer, LAYERSIZE, LAYERSIZE);
        // The pixels start after a 4 byte header, so the fill must skip those bytes or it would
        // wipe the size that setimageheader has just written. Colour 0 is free ground.
        std::fill(hitlayer.bytes.begin() + 4, hitlayer.bytes.end(), 0);
        scripteddraws.clear();
    }
    // Paints the collision rectangle (x1, y1)..(x2, y2), layer pixels, both corners included.
    static void paint(int x1, int y1, int x2, int y2, int colour) {
        // Rows follow one another, so pixel (160, 164) is byte 4 + 164 * LAYERSIZE + 160. Nothing
        // clips the corners here: they must lie inside the layer.
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) hitlayer.bytes[4 + static_cast<size_t>(y) * LAYERSIZE + x] = colour;
    }
    // Puts character i on cell (cx, cy), facing dir, with a sprite so that it counts as present.
    static void place(int i, int cx, int cy, int dir) {
        // Cell c maps to world position 15 * (c + 1), so cell 10 gives 165. The feet are at (x -
        // 8, y - 1), here (157, 164), which lies in the cell's pixels 150 to 164.
        chars[i].x = 15 * (cx + 1);
        chars[i].y = 15 * (cy + 1);
        // Directions are 0 up, 1 down, 2 left and 3 right. Frame, stepcount, roaming and hp are
        // not touched, so a test that places a character again in a loop must set those itself if
        // they matter.
        chars[i].dir = dir;
        chars[i].sprite = 1;
    }
    static void script(const std::string &text) { vkt::writefile("KARVELT\\SCRIPTS\\map1.scr", text); }
    static void charfile(const std::string &text) { vkt::writefile("KARVELT\\SCRIPTS\\chars.scr", text); }
    // The keys stay down until setkeystate(k, false) or a scheduled release, so a test that loops
    // over cases must let them go before the next one.
    static void hold(std::initializer_list<int> keys) {
        for (int k : keys) setkeystate(k, true);
    }
    // Schedules an autoplay command `ms` virtual milliseconds from now.
    static void later(long long ms, const std::string &verb, const std::string &key) { vkt::at(virtualms() + ms, verb, key); }
};

// Compares the raw bytes of all slots, so a change to a field that no test names is caught as
// well.
bool sametable(const std::array<charrecord, CHARSLOTS> &a) {
    return std::memcmp(a.data(), chars.data(), sizeof(charrecord) * CHARSLOTS) == 0;
}

}  // namespace

// ================================================================ character table and file

const char *CHARFILE =
    "CHARFILES,1\n"
    "CHAR,7,\"Bartholomew Longname\",3,2,25,1,4,2,10\n"
    "CHAR\n8\nMira\n1\n\n1\n12\n2\n1\n-1\n0\n"
    "CHAR,9,Old,1,1,1,1,1,1,1\n"
    "CHAR,9,New,2,3,4,5,6,7,8\n";

// After the number, a record gives name, actions, parry, hp, sprite, weapon, shield and exp, in
// that order. The one hp field fills both hp and maxhp.
TEST_F(charstest, loadchar_fills_a_slot_from_the_matching_record) {
    charfile(CHARFILE);
    // Leftover values from an earlier occupant: they tell the field that loadchar resets (frame)
    // from those it leaves alone (roaming, stepcount).
    chars[2].roaming = 4;
    chars[2].stepcount = 2;
    chars[2].frame = 3;
    loadchar(2, 3, 4, 1, 7);
    const charrecord &c = chars[2];
    EXPECT_EQ(getname(c), "Bartholomew Lon");   // cut to 15 characters
    EXPECT_EQ(c.name[15], 0);
    EXPECT_EQ(c.id, 7);
    EXPECT_EQ(c.actions, 3);
    EXPECT_EQ(c.parry, 2);
    EXPECT_EQ(c.hp, 25);
    EXPECT_EQ(c.maxhp, 25);
    EXPECT_EQ(c.sprite, 1);
    EXPECT_EQ(c.weapon, 4);
    EXPECT_EQ(c.shield, 2);
    EXPECT_EQ(c.exp, 10);
    // Cell (3, 4) becomes 15 * 4 = 60 and 15 * 5 = 75.
    EXPECT_EQ(c.x, 60);
    EXPECT_EQ(c.y, 75);
    EXPECT_EQ(c.dir, 1);
    EXPECT_EQ(c.frame, 0);
    EXPECT_EQ(c.roaming, 4);     // a roaming slot keeps roaming with its new occupant
    EXPECT_EQ(c.stepcount, 2);
}

TEST_F(charstest, loadchar_reads_spread_records_and_the_last_of_a_number) {
    charfile(CHARFILE);
    loadchar(3, 0, 0, 2, 8);
    // The empty line between "1" and "1" is no field: a record spreads over lines freely.
    EXPECT_EQ(getname(chars[3]), "Mira");
    // If the empty line counted as a field, parry would be empty and hp would read the following 1
    // instead of 12.
    EXPECT_EQ(chars[3].hp, 12);
    EXPECT_EQ(chars[3].shield, -1);
    // Number 9 has two records. The later one, "New", must win in all its fields, from the first
    // (actions 2) to the last (exp 8).
    loadchar(4, 1, 1, 0, 9);
    EXPECT_EQ(getname(chars[4]), "New");
    EXPECT_EQ(chars[4].actions, 2);
    EXPECT_EQ(chars[4].exp, 8);
}

// A UTF-8 name from the character file is kept as its bytes, cut to 15 of them without leaving a
// character in halves; bytes that are no UTF-8 count one each, as ever.
TEST_F(charstest, loadchar_cuts_a_utf8_name_between_characters) {
    // The literals are split before "bing" and "e" because a hex escape takes in every hex digit
    // that follows: without the split, b and e would become part of the escape.
    charfile("CHAR,1,\"\xc3\x85ngstr\xc3\xb6m-\xc3\x86r\xc3\xb8sk\xc3\xb8" "bing\",1,1,1,1,1,1,1\n"
             "CHAR,2,\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9,1,1,1,1,1,1,1\n"
             "CHAR,3,Ren\xc3\xa9" "e,1,1,1,1,1,1,1\n");
    loadchar(1, 0, 0, 0, 1);
    loadchar(2, 0, 0, 0, 2);
    loadchar(3, 0, 0, 0, 3);
    EXPECT_EQ(getname(chars[1]), "\xc3\x85ngstr\xc3\xb6m-\xc3\x86r");   // 14 bytes: the next one takes two
    // 0xE9 would open a three byte UTF-8 character, but no continuation bytes follow it, so each
    // byte stands alone and the cut falls at exactly 15.
    EXPECT_EQ(getname(chars[2]), std::string(15, '\xe9'));
    EXPECT_EQ(getname(chars[3]), "Ren\xc3\xa9" "e");
}

// The record supplies the name and stats and the call supplies position and direction, so one
// number may fill several slots. Cells (5, 6) and (8, 9) give (90, 105) and (135, 150).
TEST_F(charstest, loadchar_same_number_into_two_slots_gives_own_positions) {
    charfile(CHARFILE);
    loadchar(2, 5, 6, 0, 7);
    loadchar(3, 8, 9, 3, 7);
    charrecord a = chars[2], b = chars[3];
    EXPECT_EQ(getname(a), getname(b));
    EXPECT_EQ(a.hp, b.hp);
    EXPECT_EQ(a.weapon, b.weapon);
    EXPECT_EQ(a.x, 90);
    EXPECT_EQ(a.y, 105);
    EXPECT_EQ(b.x, 135);
    EXPECT_EQ(b.y, 150);
    EXPECT_EQ(b.dir, 3);
}

TEST_F(charstest, loadchar_cells_map_to_world_positions) {
    charfile(CHARFILE);
    // The cases take the corners of the 50 by 50 cell map: cell 0 gives 15 and cell 49 gives 15 *
    // 50 = 750. The last one has unequal coordinates, so swapped axes would show.
    const struct {
        int cx, cy, x, y;
    } cases[] = {{0, 0, 15, 15}, {49, 49, 750, 750}, {0, 49, 15, 750}, {12, 3, 195, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cx << "," << c.cy);
        loadchar(5, c.cx, c.cy, 0, 7);
        EXPECT_EQ(chars[5].x, c.x);
        EXPECT_EQ(chars[5].y, c.y);
    }
}

TEST_F(charstest, loadchar_refusals_leave_the_whole_table_unchanged) {
    charfile(CHARFILE);
    // The table of defeated characters is indexed by character number, not by slot. Number 8 has a
    // valid record in the file, so this mark alone must cause the refusal.
    defeated[8] = 1;
    const struct {
        const char *what;
        int slot, cx, cy, id;
    } cases[] = {
        {"defeated number", 2, 1, 1, 8},
        {"number without a record", 2, 1, 1, 42},
        {"slot past the table", 11, 1, 1, 7},
        {"negative slot", -1, 1, 1, 7},
        {"number past 500", 2, 1, 1, 501},
        {"negative number", 2, 1, 1, -1},
        {"column 50", 2, 50, 1, 7},
        {"row 50", 2, 1, 50, 7},
        {"negative column", 2, -1, 1, 7},
        {"far row", 2, 1, 100000, 7},
    };
    // A value unlike the cleared state, so that a routine which empties the slot before it refuses
    // the load would be noticed.
    chars[2].hp = 99;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot is taken anew for each case, so a failure is reported for the case that
        // caused it.
        auto before = chars;
        loadchar(c.slot, c.cx, c.cy, 1, c.id);
        EXPECT_TRUE(sametable(before));
    }
}

// No charfile() call comes first, so loadchar has nothing to read and must return before it
// touches slot 2.
TEST_F(charstest, loadchar_without_character_file_changes_nothing) {
    auto before = chars;
    loadchar(2, 1, 1, 1, 7);
    EXPECT_TRUE(sametable(before));
}

TEST_F(charstest, cleanchars_empties_slots_1_to_10_and_keeps_the_hero) {
    chars[0].x = 33;
    chars[0].hp = 44;
    // Every slot but the hero's gets values that differ from the emptied ones. The ids differ per
    // slot too, so a number moved between slots would show.
    for (int i = 1; i < CHARSLOTS; ++i) {
        place(i, i, i, 2);
        setname(chars[i], "someone");
        chars[i].hp = chars[i].maxhp = chars[i].exp = 5;
        chars[i].roaming = 3;
        chars[i].id = 20 + i;
        chars[i].stepcount = 2;
        chars[i].frame = 3;
    }
    charrecord herobefore = chars[0];
    cleanchars();
    EXPECT_EQ(currentroutine, "cleanchars");   // it empties the slots itself, not through cleanchar
    // The whole record of slot 0 is compared, not just the x and hp set above.
    EXPECT_EQ(std::memcmp(&herobefore, &chars[0], sizeof(charrecord)), 0);
    for (int i = 1; i < CHARSLOTS; ++i) {
        SCOPED_TRACE(i);
        const charrecord &c = chars[i];
        // Emptied means -1 for position, direction, sprite, roaming and equipment, but 0 for
        // frame, hp, maxhp and exp. In the last two fields and in weapon, 0 and -1 are not
        // interchangeable.
        EXPECT_EQ(c.x, -1);
        EXPECT_EQ(c.y, -1);
        EXPECT_EQ(c.dir, -1);
        EXPECT_EQ(c.frame, 0);
        EXPECT_EQ(c.sprite, -1);
        EXPECT_EQ(c.roaming, -1);
        EXPECT_EQ(c.weapon, -1);
        EXPECT_EQ(c.shield, -1);
        EXPECT_EQ(c.hp, 0);
        EXPECT_EQ(c.maxhp, 0);
        EXPECT_EQ(c.exp, 0);
        EXPECT_EQ(getname(c), "");
        EXPECT_EQ(c.id, 20 + i);        // the beaten opponent's number stays readable
        EXPECT_EQ(c.stepcount, 2);
    }
}

// Unlike cleanchar, which moves a slot to (-1, -1), delchar parks it at (0, 0) and keeps name, hp
// and even the roaming state. Sprite -1 is what marks the character as absent.
TEST_F(charstest, delchar_hides_a_character_but_keeps_its_record) {
    place(4, 6, 7, 3);
    setname(chars[4], "Mira");
    chars[4].hp = 12;
    chars[4].roaming = 5;
    delchar(4);
    EXPECT_EQ(chars[4].sprite, -1);
    EXPECT_EQ(chars[4].x, 0);
    EXPECT_EQ(chars[4].y, 0);
    EXPECT_EQ(chars[4].dir, 0);
    EXPECT_EQ(getname(chars[4]), "Mira");
    EXPECT_EQ(chars[4].hp, 12);
    EXPECT_EQ(chars[4].roaming, 5);
}

TEST_F(charstest, chardir_turns_and_shows_the_frame) {
    place(3, 5, 5, 0);
    // flipcount grows by one for each frame shown, so the difference tells how many frames a
    // routine drew.
    long long flips = flipcount;
    chardir(3, 2);
    EXPECT_EQ(chars[3].dir, 2);
    EXPECT_EQ(flipcount, flips + 1);
}

// resetchars goes further than cleanchars: it also covers the hero's slot and sets id and
// stepcount to 0. The hero ends with sprite 0, the other slots with -1.
TEST_F(charstest, resetchars_gives_the_start_up_table) {
    for (charrecord &c : chars) {
        c.x = c.hp = c.id = c.stepcount = 7;
        c.roaming = 2;
    }
    quitflag = -1;
    resetchars();
    EXPECT_EQ(hero, 0);
    EXPECT_EQ(quitflag, 0);
    EXPECT_EQ(chars[0].x, 0);
    EXPECT_EQ(chars[0].hp, 0);
    EXPECT_EQ(chars[0].sprite, 0);
    EXPECT_EQ(chars[0].roaming, -1);
    for (int i = 1; i < CHARSLOTS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chars[i].x, -1);
        EXPECT_EQ(chars[i].sprite, -1);
        EXPECT_EQ(chars[i].weapon, -1);
        EXPECT_EQ(chars[i].roaming, -1);
        EXPECT_EQ(chars[i].hp, 0);
        EXPECT_EQ(chars[i].id, 0);
        EXPECT_EQ(chars[i].stepcount, 0);
    }
}

TEST_F(charstest, routines_given_a_slot_outside_the_table_change_nothing) {
    // The lambdas give routines with different parameters one common signature, so each can be
    // called with just the slot under test.
    const struct {
        const char *what;
        std::function<void(int)> call;
    } routines[] = {
        {"cleanchar", [](int i) { cleanchar(i); }},
        {"delchar", [](int i) { delchar(i); }},
        {"chardir", [](int i) { chardir(i, 1); }},
        {"movespr", [](int i) { movespr(i, 2, 3); }},
        {"movechar", [](int i) { movechar(i, 1, 3); }},
        {"lookat as a", [](int i) { lookat(i, 1); }},
        {"lookat as b", [](int i) { lookat(1, i); }},
        {"checktalk", [](int i) { checktalk(i); }},
    };
    // lookat takes two slots. With slot 1 in place, the bad index is the only thing wrong in
    // either position.
    place(1, 3, 3, 0);
    for (const auto &r : routines) {
        for (int i : {-1, 11, 1000000}) {
            SCOPED_TRACE(testing::Message() << r.what << " " << i);
            auto before = chars;
            // checktalk answers through condition, where 1 means no one to talk to. Starting from
            // 0 proves that the 1 was written by this call and not left from the previous one.
            condition = 0;
            r.call(i);
            EXPECT_TRUE(sametable(before));
            if (std::string(r.what) == "checktalk") {
                EXPECT_EQ(condition, 1);
            }
        }
    }
}

// ================================================================ movement

TEST_F(charstest, movespr_moves_and_advances_the_phase_every_third_move) {
    // A real move adds one to stepcount. At 3 the count returns to 0 and the frame goes on by one,
    // modulo 4, so six moves from 0 end at frame 2. Frames 7 and 8 are set to 0 before that, which
    // is why 7 ends at 1 and not at 0. Directions outside 0 to 3 neither move nor count.
    const struct {
        const char *what;
        int frame, stepcount, d, direction, calls;
        int dx, dy, dir, endframe, endstep;
    } cases[] = {
        {"three moves advance one phase", 0, 0, 1, 3, 3, 3, 0, 3, 1, 0},
        {"a fourth move only counts", 0, 0, 1, 3, 4, 4, 0, 3, 1, 1},
        {"hero steps of 2, six moves", 0, 0, 2, 2, 6, -12, 0, 2, 2, 0},
        {"up", 1, 0, 1, 0, 1, 0, -1, 0, 1, 1},
        {"down at the third move", 1, 2, 1, 1, 1, 0, 1, 1, 2, 0},
        {"phase 3 wraps to 0", 3, 2, 1, 3, 1, 1, 0, 3, 0, 0},
        {"script frame 8 is reset first", 8, 0, 1, 0, 1, 0, -1, 0, 0, 1},
        {"script frame 5 becomes 2", 5, 2, 1, 0, 1, 0, -1, 0, 2, 0},
        {"frame 6 is kept and becomes 3", 6, 2, 1, 0, 1, 0, -1, 0, 3, 0},
        {"frame 7 is reset and becomes 1", 7, 2, 1, 0, 1, 0, -1, 0, 1, 0},
        {"direction 4 moves nothing but resets frame 8", 8, 1, 1, 4, 1, 0, 0, 1, 0, 1},
        {"direction -1 moves nothing", 2, 2, 1, -1, 3, 0, 0, 1, 2, 2},
        {"direction 4 still advances a phase that is due", 1, 3, 1, 4, 1, 0, 0, 1, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        place(2, 10, 10, 1);
        // place() leaves the phase alone, so both counters are set here or they would carry over
        // from the previous case.
        chars[2].frame = c.frame;
        chars[2].stepcount = c.stepcount;
        for (int k = 0; k < c.calls; ++k) movespr(2, c.d, c.direction);
        EXPECT_EQ(chars[2].x, 165 + c.dx);
        EXPECT_EQ(chars[2].y, 165 + c.dy);
        EXPECT_EQ(chars[2].dir, c.dir);
        EXPECT_EQ(chars[2].frame, c.endframe);
        EXPECT_EQ(chars[2].stepcount, c.endstep);
    }
}

TEST_F(charstest, movechar_walks_15_pixels_per_tile_with_the_camera_on_the_hero) {
    place(hero, 20, 20, 1);
    chars[hero].frame = 2;
    long long flips = flipcount, t0 = virtualms();
    movechar(hero, 2, 3);
    // Two tiles are 30 pixels, walked one pixel per frame. From cell 20, at 15 * 21 = 315, the
    // hero ends at 345, and each frame takes at least 20 virtual milliseconds.
    EXPECT_EQ(flipcount, flips + 30);
    EXPECT_GE(virtualms() - t0, 30 * 20);
    EXPECT_EQ(chars[hero].x, 345);
    EXPECT_EQ(chars[hero].y, 315);
    EXPECT_EQ(chars[hero].dir, 3);
    // The walk ends in the standing frame 0, whatever phase the steps had reached.
    EXPECT_EQ(chars[hero].frame, 0);
    EXPECT_EQ(camx, 345 - 105);
    EXPECT_EQ(camy, 315 - 75);
}

TEST_F(charstest, movechar_of_another_character_leaves_the_camera) {
    place(hero, 20, 20, 1);
    place(3, 5, 5, 0);
    // Values that a camera placed on either character would not give: any camera update during the
    // walk would overwrite them.
    camx = 7;
    camy = 9;
    movechar(3, 1, 1);
    EXPECT_EQ(chars[3].y, 90 + 15);
    EXPECT_EQ(chars[3].frame, 0);
    EXPECT_EQ(camx, 7);
    EXPECT_EQ(camy, 9);
}

TEST_F(charstest, movechar_without_tiles_only_stands_the_character) {
    // A negative count is treated like 0: no frame is shown and nothing moves, but the frame is
    // still set back to 0.
    for (int tiles : {0, -3}) {
        SCOPED_TRACE(tiles);
        place(3, 5, 5, 0);
        chars[3].frame = 3;
        long long flips = flipcount;
        movechar(3, tiles, 1);
        EXPECT_EQ(flipcount, flips);
        EXPECT_EQ(chars[3].y, 90);
        EXPECT_EQ(chars[3].frame, 0);
    }
}

TEST_F(charstest, lookat_faces_the_other_character_horizontal_on_ties) {
    // The larger distance picks the axis and its sign picks the side. For (110, 111) dx is 10 and
    // dy is 11, so character 1 turns down. For (90, 110) both are 10, so the tie goes to the
    // horizontal and it turns left.
    const struct {
        int bx, by, startdir, dir;
    } cases[] = {
        {110, 110, 0, 3},   // dx = dy = 10: horizontal wins
        {90, 110, 0, 2},    //
        {90, 90, 1, 2},     //
        {110, 111, 0, 1},   // dy > dx: vertical
        {100, 95, 1, 0},    //
        {100, 100, 1, 1},   // same place: unchanged
        {100, 100, 2, 2},   //
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bx << "," << c.by);
        chars[1].x = 100;
        chars[1].y = 100;
        chars[1].dir = c.startdir;
        chars[2].x = c.bx;
        chars[2].y = c.by;
        long long flips = flipcount;
        lookat(1, 2);
        EXPECT_EQ(chars[1].dir, c.dir);
        // One frame is shown even when the direction stays the same.
        EXPECT_EQ(flipcount, flips + 1);
    }
}

TEST_F(charstest, checktalk_finds_the_faced_neighbour_or_the_same_cell) {
    // Condition 0 means that talking is possible. Cells are compared by the feet at x - 8: 8
    // pixels right gives (173 - 8) / 15 = 11, the next cell, while 7 pixels right gives 164 / 15 =
    // 10, the hero's own. In the same cell the facing does not matter.
    const struct {
        const char *what;
        int dx, dy;   // character's offset from the hero, pixels
        int facing, condition;
    } cases[] = {
        {"below, facing down", 0, 15, 1, 0},
        {"below, facing up", 0, 15, 0, 1},
        {"below, facing left", 0, 15, 2, 1},
        {"above, facing up", 0, -15, 0, 0},
        {"above, facing down", 0, -15, 1, 1},
        {"left, facing left", -15, 0, 2, 0},
        {"left, facing right", -15, 0, 3, 1},
        {"right, facing right", 15, 0, 3, 0},
        {"right, facing up", 15, 0, 0, 1},
        {"same cell, facing up", 0, 0, 0, 0},
        {"same cell, no facing", 0, 0, -1, 0},
        {"diagonal", 15, 15, 1, 1},
        {"two below", 0, 30, 1, 1},
        {"8 pixels right is the next cell", 8, 0, 3, 0},
        {"7 pixels right is the same cell", 7, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        place(hero, 10, 10, c.facing);
        chars[4].x = chars[hero].x + c.dx;
        chars[4].y = chars[hero].y + c.dy;
        checktalk(4);
        EXPECT_EQ(condition, c.condition);
    }
}

TEST_F(charstest, checktalk_rounds_cells_down_for_an_emptied_slot) {
    // A cleaned slot stands at (-1, -1): its cell is (-1, -1), not the hero's (0, 0).
    place(hero, 0, 0, 0);
    // The feet are then at (-9, -2). Plain integer division rounds towards zero and would give
    // cell (0, 0), so the empty slot would seem to share the hero's cell and condition would be 0.
    cleanchar(4);
    checktalk(4);
    EXPECT_EQ(condition, 1);
}

// ================================================================ the input pass

// A map script that counts its "ACTION" runs in flag 1 and marks the spot (10, 10) in flag 2.
const char *COUNTINGSCRIPT =
    "TAG,ACTION\n"
    "ADDTOFLAG,1,1\n"
    "CHECKACTION,10,10,SPOT\n"
    "ENDTAG\n"
    "TAG,SPOT\n"
    "SETFLAG,2,1\n"
    "ENDTAG\n"
    "TAG,EXITUP\nADDTOFLAG,3,1\nENDTAG\n"
    "TAG,EXITLEFT\nADDTOFLAG,3,1\nENDTAG\n"
    "ENDSCRIPT\n";

TEST_F(charstest, checkinput_handles_one_direction_in_key_order) {
    // Taken together, the cases fix the order right, up, down, left: the first held key in that
    // order wins and the others are ignored, so there is no diagonal step. Two passes of 2 pixels
    // each give twice the listed offset.
    const struct {
        std::vector<int> keys;
        int dx, dy, dir;
    } cases[] = {
        {{KEY_RIGHT, KEY_UP}, 2, 0, 3},
        {{KEY_UP, KEY_DOWN}, 0, -2, 0},
        {{KEY_DOWN, KEY_LEFT}, 0, 2, 1},
        {{KEY_LEFT}, -2, 0, 2},
        {{KEY_LEFT, KEY_DOWN, KEY_UP, KEY_RIGHT}, 2, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        place(hero, 10, 10, 1);
        for (int k : c.keys) setkeystate(k, true);
        checkinput();
        checkinput();
        for (int k : c.keys) setkeystate(k, false);
        EXPECT_EQ(chars[hero].x, 165 + 2 * c.dx);
        EXPECT_EQ(chars[hero].y, 165 + 2 * c.dy);
        EXPECT_EQ(chars[hero].dir, c.dir);
        EXPECT_EQ(keylatch, 1);
    }
}

TEST_F(charstest, walking_into_each_collision_colour) {
    // Each ACTION run adds 1 to flag 1, and CHECKACTION sets flag 2 only if the event carries cell
    // (10, 10). The two flags thus tell how often the event ran and whether it had the right
    // place.
    script(COUNTINGSCRIPT);
    // Hero on cell (10, 10) walking right: the probe is layer pixel (160, 164), in cell (10, 10).
    const struct {
        int colour, passes;
        int dx, runs, spotmatched;
    } cases[] = {
        {0, 1, 2, 0, 0},    // free: steps on
        {3, 3, 0, 3, 1},    // touch spot: the event at every pass, never a step
        {7, 1, 2, 1, 1},    // walk-on spot: the event, then the step
        {4, 1, 0, 0, 0},    // action spot: blocked, no event
        {1, 1, 0, 0, 0},    // solid colours
        {9, 1, 0, 0, 0},
        {255, 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colour);
        // The script adds to flag 1 rather than setting it, so the count must start from 0 in each
        // case.
        flags.fill(0);
        place(hero, 10, 10, 0);
        paint(160, 164, 160, 164, c.colour);
        hold({KEY_RIGHT});
        for (int k = 0; k < c.passes; ++k) checkinput();
        setkeystate(KEY_RIGHT, false);
        EXPECT_EQ(chars[hero].x, 165 + c.dx);
        EXPECT_EQ(chars[hero].y, 165);
        EXPECT_EQ(chars[hero].dir, 3);      // turned even when blocked
        EXPECT_EQ(flags[1], c.runs);
        EXPECT_EQ(flags[2], c.spotmatched);
        // The event is handled and its name cleared within the same pass, so nothing is left over
        // for the next one.
        EXPECT_EQ(eventname, "");
    }
}

TEST_F(charstest, walk_on_spot_steps_only_while_no_check_held) {
    // A CHECK that holds keeps the hero off the spot, and a failed one lets the step happen. In
    // the last case the later failure overrides the earlier success.
    const struct {
        const char *what;
        const char *block;
        int dx;
    } cases[] = {
        {"no CHECK", "SETFLAG,1,1\n", 2},
        {"CHECK holds", "CHECK,5,EQ,0,NULL\nSETFLAG,1,1\n", 0},
        {"CHECK fails to NULL", "CHECK,5,EQ,1,NULL\nSETFLAG,1,1\n", 2},
        {"CHECK holds, a later one fails to NULL", "CHECK,5,EQ,0,NULL\nCHECK,5,EQ,1,NULL\n", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        script(std::string("TAG,ACTION\n") + c.block + "ENDTAG\nENDSCRIPT\n");
        // The hero goes back to cell (10, 10), since after a step the probe would miss the one
        // painted pixel.
        place(hero, 10, 10, 3);
        paint(160, 164, 160, 164, 7);
        hold({KEY_RIGHT});
        checkinput();
        setkeystate(KEY_RIGHT, false);
        EXPECT_EQ(chars[hero].x, 165 + c.dx);
    }
}

TEST_F(charstest, hero_stops_before_a_wall_two_or_three_pixels_ahead) {
    // Hero on cell (10, 10): feet at layer pixel (157, 164). Walls 11 pixels thick on each side.
    const struct {
        int key, x1, y1, x2, y2;
        int x, y;
    } cases[] = {
        {KEY_RIGHT, 170, 0, 180, 749, 175, 165},   // first solid column 3 ahead of the feet
        {KEY_LEFT, 140, 0, 150, 749, 161, 165},    // 3 ahead
        {KEY_UP, 0, 140, 749, 150, 165, 153},      // 2 ahead
        {KEY_DOWN, 0, 170, 749, 180, 165, 169},    // 2 ahead
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // The wall of the previous case has to go, or it would still stand in the hero's way.
        std::fill(hitlayer.bytes.begin() + 4, hitlayer.bytes.end(), 0);
        paint(c.x1, c.y1, c.x2, c.y2, 1);
        place(hero, 10, 10, 0);
        hold({c.key});
        // The longest walk takes 6 steps (165 to 153), so the remaining passes show that the hero
        // stays put while the key is held.
        for (int k = 0; k < 20; ++k) checkinput();
        setkeystate(c.key, false);
        EXPECT_EQ(chars[hero].x, c.x);
        EXPECT_EQ(chars[hero].y, c.y);
    }
}

TEST_F(charstest, walking_phase_stays_when_the_key_is_released) {
    place(hero, 10, 10, 1);
    hold({KEY_DOWN});
    // Seven moves are two full counts of three plus one: frame 2, stepcount 1. Passes without a
    // key leave both as they are, unlike movechar, which ends in frame 0.
    for (int k = 0; k < 7; ++k) checkinput();
    setkeystate(KEY_DOWN, false);
    EXPECT_EQ(chars[hero].y, 165 + 14);
    EXPECT_EQ(chars[hero].frame, 2);
    EXPECT_EQ(chars[hero].stepcount, 1);
    for (int k = 0; k < 3; ++k) checkinput();
    EXPECT_EQ(chars[hero].frame, 2);
    EXPECT_EQ(chars[hero].y, 165 + 14);
}

TEST_F(charstest, space_runs_one_action_and_waits_for_the_release) {
    script(COUNTINGSCRIPT);
    place(hero, 10, 10, 0);
    queuekeystroke('a');
    queuekeystroke('b');
    hold({KEY_SPACE});
    // checkinput does not return while Space is down, so the release must be scheduled before the
    // call.
    later(300, "release", "space");
    long long t0 = virtualms();
    checkinput();
    EXPECT_GE(virtualms() - t0, 300);
    EXPECT_EQ(keydown(KEY_SPACE), 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(keystrokecount(), 0);     // typed keys are discarded
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(actionx, -1);             // nothing in front: no action spot
    EXPECT_EQ(actiony, -1);
    EXPECT_EQ(eventname, "");
    // selected is 1 only for the pass that handled Space. This pass, with the key up, sets it back
    // to 0 and runs no second action.
    checkinput();
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(selected, 0);
}

TEST_F(charstest, space_sets_the_action_spot_of_a_colour_4_pixel_only) {
    script(COUNTINGSCRIPT);
    const struct {
        // With colour 4 the probed pixel (37, 52) gives the cell 37 / 15 = 2 and 52 / 15 = 3. For
        // other colours the action still runs, but with (-1, -1) as its place.
        int colour, ax, ay;
    } cases[] = {{4, 2, 3}, {3, -1, -1}, {7, -1, -1}, {0, -1, -1}, {1, -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colour);
        flags.fill(0);
        // Facing up from world (45, 56): the probe is layer pixel (37, 52), in cell (2, 3).
        chars[hero].x = 45;
        chars[hero].y = 56;
        chars[hero].dir = 0;
        paint(37, 52, 37, 52, c.colour);
        hold({KEY_SPACE});
        later(50, "release", "space");
        checkinput();
        EXPECT_EQ(flags[1], 1);
        EXPECT_EQ(actionx, c.ax);
        EXPECT_EQ(actiony, c.ay);
        EXPECT_EQ(chars[hero].y, 56);
    }
}

TEST_F(charstest, o_starts_the_test_battle_and_that_pass_handles_no_direction) {
    place(hero, 10, 10, 1);
    // The opponent in slot 1 is a copy of the hero, and both get 30 hp so that the fight has two
    // living sides.
    chars[1] = chars[hero];
    chars[hero].hp = chars[1].hp = 30;
    hold({KEY_O, KEY_RIGHT});
    scripteddraws.assign(5, 0.1);   // the escape roll succeeds
    // All times count from now, before checkinput is called, because the battle runs inside that
    // one call and the test cannot press keys in between. Down is released between its two presses
    // so that each counts.
    later(100, "release", "o");
    // The command menu: Down, Down to "Run", Space; then Space for the escape message.
    later(200, "press", "down");
    later(250, "release", "down");
    later(400, "press", "down");
    later(450, "release", "down");
    later(600, "press", "space");
    later(650, "release", "space");
    later(900, "press", "space");
    later(950, "release", "space");
    checkinput();
    EXPECT_EQ(escapestate, 1);
    EXPECT_GE(virtualms(), 900);
    EXPECT_EQ(keylatch, 1);
    EXPECT_EQ(chars[hero].x, 165);   // Right was held, but the battle's latch stopped the step
    EXPECT_EQ(chars[hero].dir, 1);
    // Right is still held. With the battle over, this pass takes the normal step of 2 pixels.
    checkinput();
    EXPECT_EQ(chars[hero].x, 167);
}

TEST_F(charstest, esc_ends_the_program_with_status_0) {
    place(hero, 10, 10, 0);
    hold({KEY_ESC, KEY_UP});
    // In the tests the end of the program arrives as an exception that carries the exit status, so
    // checkinput must not return normally here.
    try {
        checkinput();
        FAIL() << "checkinput returned with Esc held";
    } catch (const vkt::programended &e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(quitflag, -1);
    EXPECT_EQ(chars[hero].y, 163);   // the pass handled its direction first
}

TEST_F(charstest, quitflag_is_0_without_esc) {
    quitflag = -1;
    // A pass without Esc overwrites the old -1, so an earlier request to quit does not linger.
    checkinput();
    EXPECT_EQ(quitflag, 0);
}

// ================================================================ roaming

TEST_F(charstest, roaming_starts_walking_up_one_pixel_per_frame) {
    place(2, 10, 10, 1);
    chars[2].roaming = 0;
    long long draws = randomdrawcount;
    for (int k = 0; k < 6; ++k) {
        // A draw of 0.0 keeps the current state, so the walk stays the same in all six frames. Six
        // moves of one pixel make two phase changes, hence frame 2.
        scripteddraws.push_back(0.0);
        roam();
    }
    EXPECT_EQ(chars[2].y, 165 - 6);
    EXPECT_EQ(chars[2].dir, 0);
    EXPECT_EQ(chars[2].frame, 2);
    EXPECT_EQ(chars[2].roaming, 0);
    EXPECT_EQ(randomdrawcount - draws, 6);   // one draw per roaming character and frame
}

TEST_F(charstest, roaming_state_changes_when_the_first_draw_gives_1) {
    // The first draw picks t from 0 to 14 as the whole part of r * 15: 0.06 gives 0, 0.07 gives 1
    // (1.05) and 0.14 gives 2 (2.1). At t = 1 a second draw gives the new state as the whole part
    // of r2 * 10, so 0.35 becomes 3. In r2, -1 means that no second draw is queued.
    const struct {
        double r, r2;
        int state;
    } cases[] = {
        {0.0, -1, 0},      // t = 0: no change, no second draw
        {0.06, -1, 0},     // t = 0
        {0.07, 0.0, 0},    // t = 1: new state 0
        {0.07, 0.35, 3},   //
        {0.1333, 0.45, 4}, // t = 1 up to 2/15
        {0.07, 0.95, 9},   //
        {0.14, -1, 0},     // t = 2
        {0.99, -1, 0},     // t = 14
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.r2);
        place(2, 10, 10, 1);
        chars[2].roaming = 0;
        scripteddraws.clear();
        scripteddraws.push_back(c.r);
        if (c.r2 >= 0) scripteddraws.push_back(c.r2);
        roam();
        EXPECT_TRUE(scripteddraws.empty());
        EXPECT_EQ(chars[2].y, 164);          // this frame walked with the old state
        EXPECT_EQ(chars[2].roaming, c.state);
    }
}

TEST_F(charstest, roaming_standing_states_draw_but_do_not_move) {
    // States 0 to 3 are the walking directions; these higher ones stand still. The draw is still
    // used up in each frame, which is how a standing character can get a new state later.
    for (int state : {4, 9, 12}) {
        SCOPED_TRACE(state);
        place(2, 10, 10, 1);
        chars[2].roaming = state;
        scripteddraws.assign(1, 0.0);
        roam();
        EXPECT_TRUE(scripteddraws.empty());
        EXPECT_EQ(chars[2].x, 165);
        EXPECT_EQ(chars[2].y, 165);
        EXPECT_EQ(chars[2].roaming, state);
    }
}

TEST_F(charstest, roaming_character_blocked_by_a_wall_stays) {
    place(3, 10, 10, 0);
    chars[3].roaming = 3;
    // State 3 walks right. The feet at (157, 164) probe 3 pixels ahead, so this single pixel is
    // enough to block every step.
    paint(160, 164, 160, 164, 1);   // right of its feet
    for (int k = 0; k < 50; ++k) {
        scripteddraws.push_back(0.0);
        roam();
    }
    EXPECT_EQ(chars[3].x, 165);
    EXPECT_EQ(chars[3].y, 165);
    EXPECT_EQ(chars[3].roaming, 3);
}

TEST_F(charstest, seeded_roaming_stays_inside_a_walled_pocket) {
    // Everything solid except cell (10, 10): the feet never leave the free cell.
    paint(0, 0, 749, 749, 1);
    // Opens exactly the 15 by 15 pixels of cell (10, 10). The probe looks ahead of the feet, so
    // they stop before they reach the solid part.
    paint(150, 150, 164, 164, 0);
    place(1, 10, 10, 1);
    chars[1].roaming = 0;
    // A fixed seed makes the long walk repeatable, so the frame number in a failure message can be
    // reached again.
    seedrandom(1234);
    bool moved = false;
    for (int k = 0; k < 3000; ++k) {
        roam();
        int fx = chars[1].x - 8, fy = chars[1].y - 1;
        ASSERT_TRUE(fx >= 150 && fx <= 164 && fy >= 150 && fy <= 164) << "frame " << k;
        moved = moved || chars[1].x != 165 || chars[1].y != 165;
    }
    // Without this check the test would also pass if the character had never moved at all.
    EXPECT_TRUE(moved);
}

TEST_F(charstest, roaming_at_the_map_edge_raises_an_exit_only_for_the_hero) {
    script(COUNTINGSCRIPT);
    const struct {
        // From y = 15 to y = 3 takes 12 of the 24 frames. In the other 12 the probe is off the
        // map, and each of those raises EXITUP for the hero, but none for character 1.
        int i, exits;
    } cases[] = {{1, 0}, {hero, 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.i);
        flags.fill(0);
        place(c.i, 0, 0, 1);
        chars[c.i].roaming = 0;
        for (int k = 0; k < 24; ++k) {
            scripteddraws.push_back(0.0);
            roam();
        }
        // Roaming is switched off before the next case, or this character would keep walking and
        // take draws meant for the other one.
        chars[c.i].roaming = -1;
        // Up from y = 15 one pixel per frame: the probe leaves the map at y = 3.
        EXPECT_EQ(chars[c.i].y, 3);
        EXPECT_EQ(flags[3], c.exits);
        EXPECT_EQ(eventname, "");
    }
}

TEST_F(charstest, seeded_roaming_near_a_corner_never_raises_an_exit) {
    script(COUNTINGSCRIPT);
    place(1, 0, 0, 1);
    chars[1].roaming = 0;
    seedrandom(99);
    for (int k = 0; k < 3000; ++k) {
        roam();
        // At x = 10 the feet are at 2 and the probe at -1, off the map. At y = 3 the same holds
        // upwards, so these are the smallest positions that roaming can reach.
        ASSERT_TRUE(chars[1].x >= 10 && chars[1].y >= 3) << "frame " << k;
    }
    // EXITUP and EXITLEFT both add to flag 3, so an exit on either side of the corner would show
    // here.
    EXPECT_EQ(flags[3], 0);
}

TEST_F(charstest, deleted_roaming_character_never_moves) {
    place(5, 4, 4, 0);
    // delchar keeps this walking state, so it must be the missing sprite that makes roam() pass
    // the character over.
    chars[5].roaming = 0;
    delchar(5);
    seedrandom(7);
    for (int k = 0; k < 1000; ++k) roam();
    EXPECT_EQ(chars[5].x, 0);
    EXPECT_EQ(chars[5].y, 0);
}

TEST_F(charstest, unroamall_stops_every_character) {
    // The stopped state is -1, not 0: state 0 would send the characters walking up. The hero's
    // slot is included.
    for (charrecord &c : chars) c.roaming = 4;
    unroamall();
    for (const charrecord &c : chars) EXPECT_EQ(c.roaming, -1);
}
