// Weapon and shield look-ups: which record and which experience line a fighter gets.
#include <string>
#include <vector>

#include "battle.h"
#include "chars.h"
#include "testsupport.h"

namespace {

using vkt::writefile;

// Each test writes its weapon and shield files, sets both fighters with arm, then calls
// vk::setmoves and checks the globals it fills: weapons, moves1 and moves2, and the shield names
// and bonuses. The files and arm must come first, since the look-up works from both.
class setmovestest : public vkt::enginetest {
protected:
    // Both fighters from table slots 0 and 1 with the given weapons, experience and shields.
    void arm(int w1, int exp1, int w2, int exp2, int s1 = -1, int s2 = -1) {
        // These indices must name the same table slots whose experience is set below, or the
        // look-up would go by another character's experience.
        vk::fighter1 = 0;
        vk::fighter2 = 1;
        vk::weap1 = w1;
        vk::weap2 = w2;
        vk::chars[0].exp = exp1;
        vk::chars[1].exp = exp2;
        vk::shield1 = s1;
        vk::shield2 = s2;
    }
    static void weapfile(const std::string &text) { writefile("KARVELT\\SCRIPTS\\weap.scr", text); }
    static void shieldfile(const std::string &text) { writefile("KARVELT\\SCRIPTS\\shield.scr", text); }
};

// A WEAPON line holds number, name, damage, spread and a spare value. An EXP line holds the low
// and high experience, then three moves of name, miss and critical. Weapon 3's ranges overlap from
// 5 to 10; weapon 4 covers 20 to 30 and leaves gaps on both sides.
const char *RANGEWEAPONS =
    "WEAPON,3,Longsword,5,3,9\n"
    "EXP,0,10,Slash,10,5,Thrust,20,10,Chop,0,0\n"
    "EXP,5,-1,Whirl,1,2,Lunge,3,4,Cleave,5,6\n"
    "ENDWEAPON\n"
    "WEAPON,4,Axe,7,2,0\n"
    "EXP,20,30,Hack,1,1,Split,2,2,Hew,3,3\n"
    "ENDWEAPON\n";

TEST_F(setmovestest, first_experience_line_covering_the_experience_wins) {
    weapfile(RANGEWEAPONS);
    struct rangecase {
        int weapon, exp;
        const char *firstmove;   // empty: no line covers the experience
    };
    const std::vector<rangecase> cases = {
        {3, 0, "Slash"},      {3, 7, "Slash"},       // overlap: the earlier line wins
        {3, 10, "Slash"},     {3, 11, "Whirl"},      // high bound inclusive
        {3, 100000, "Whirl"}, {4, 20, "Hack"},       // -1 is open; low bound inclusive
        {4, 30, "Hack"},      {4, 19, ""},     {4, 31, ""},
    };
    for (const rangecase &c : cases) {
        SCOPED_TRACE("weapon " + std::to_string(c.weapon) + " exp " + std::to_string(c.exp));
        // Only fighter 1 varies; fighter 2 keeps a valid weapon and is not checked here.
        arm(c.weapon, c.exp, 3, 0);
        vk::setmoves();
        EXPECT_EQ(vk::weapons[0].id, c.weapon);   // the header is taken even without a line
        // The order of cases matters for the empty ones: weapon 4 at 30 has just loaded "Hack", so
        // at 19 a leftover move would show up.
        EXPECT_EQ(vk::moves1[0].name, c.firstmove);
    }
}

TEST_F(setmovestest, weapon_header_and_moves_fill_each_fighters_own_slot) {
    weapfile(RANGEWEAPONS);
    // Same weapon, different experience: 7 takes the Slash line and 11 the Whirl line, so the
    // headers agree while moves1 and moves2 must differ.
    arm(3, 7, 3, 11);
    vk::setmoves();
    for (const vk::weaponrecord &w : vk::weapons) {
        EXPECT_EQ(w.name, "Longsword");
        EXPECT_EQ(w.id, 3);
        EXPECT_EQ(w.damage, 5);
        EXPECT_EQ(w.spread, 3);
        EXPECT_EQ(w.spare, 9);
    }
    EXPECT_EQ(vk::moves1[1].name, "Thrust");
    EXPECT_EQ(vk::moves1[1].miss, 20);
    EXPECT_EQ(vk::moves1[1].critical, 10);
    EXPECT_EQ(vk::moves2[2].name, "Cleave");
    EXPECT_EQ(vk::moves2[2].miss, 5);
    EXPECT_EQ(vk::moves2[2].critical, 6);
}

TEST_F(setmovestest, later_record_of_same_number_used_when_earlier_has_no_matching_line) {
    weapfile("WEAPON,5,Old,1,1,1\nEXP,50,60,No,0,0,No,0,0,No,0,0\nENDWEAPON\n"
             "WEAPON,5,New,2,2,2\nEXP,0,-1,Yes,1,1,Yes,2,2,Yes,3,3\nENDWEAPON\n"
             "WEAPON,5,Third,3,3,3\nEXP,0,-1,Never,0,0,Never,0,0,Never,0,0\nENDWEAPON\n");
    // Experience 0 is outside Old's 50 to 60, so the search goes on to New and stops there, before
    // Third. Experience 55 fits Old at once.
    arm(5, 0, 5, 55);
    vk::setmoves();
    EXPECT_EQ(vk::weapons[0].name, "New");
    EXPECT_EQ(vk::moves1[0].name, "Yes");
    EXPECT_EQ(vk::weapons[1].name, "Old");
    EXPECT_EQ(vk::moves2[0].name, "No");
}

TEST_F(setmovestest, records_spread_over_lines_and_names_cut_to_15) {
    weapfile("WEAPON\n6\nABCDEFGHIJKLMNOPQRST\n4\n2\n0\nEXP\n0\n-1\n"
             "abcdefghijklmnopqrst\n1\n2\nB\n3\n4\nC\n5\n6\nENDWEAPON\n");
    arm(6, 0, 6, 0);
    vk::setmoves();
    EXPECT_EQ(vk::weapons[0].name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(vk::moves1[0].name, "abcdefghijklmno");
    // The cut-off tail of the 20-letter name must not spill into the next field, or miss would not
    // be 1.
    EXPECT_EQ(vk::moves1[0].miss, 1);
    EXPECT_EQ(vk::moves1[2].critical, 6);
}

TEST_F(setmovestest, keywords_must_match_exactly) {
    weapfile("weapon,1,Low,1,1,1\nEXP,0,-1,A,0,0,B,0,0,C,0,0\nENDWEAPON\n"
             "WEAPON ,2,Blank,1,1,1\nEXP,0,-1,A,0,0,B,0,0,C,0,0\nENDWEAPON\n"
             "WEAPON,3,Good,1,1,1\nexp,0,-1,A,0,0,B,0,0,C,0,0\nEXP ,0,-1,A,0,0,B,0,0,C,0,0\nENDWEAPON\n");
    shieldfile("shield,1,Low,5\nSHIELD ,2,Blank,5\n");
    // The number serves as both weapon and shield, so one pass checks the misspelt keywords of
    // both files.
    for (int w : {1, 2}) {
        arm(w, 0, w, 0, w, w);
        vk::setmoves();
        EXPECT_EQ(vk::weapons[0].name, "") << w;
        EXPECT_EQ(vk::shieldname1, "") << w;
        EXPECT_EQ(vk::shieldbonus2, 0) << w;
    }
    // Record 3 has a valid header, but neither of its experience lines has the exact keyword, so
    // the name is filled and the moves stay empty.
    arm(3, 0, 3, 0);
    vk::setmoves();
    EXPECT_EQ(vk::weapons[0].name, "Good");
    EXPECT_EQ(vk::moves1[0].name, "");
}

TEST_F(setmovestest, shield_scan_reads_to_the_end_and_the_later_record_wins) {
    // Unlike the weapon search, which stops at the first record with a fitting line, a repeated
    // shield number takes its last record: shield 1 ends as Kite with 4, not Buckler with 2.
    shieldfile("SHIELD,1,Buckler,2\nSHIELD,2,Tower,6\nSHIELD,1,Kite,4\nSHIELD,-1,Ghost,9\n");
    weapfile("");
    arm(0, 0, 0, 0, 1, 2);
    vk::setmoves();
    EXPECT_EQ(vk::shieldname1, "Kite");
    EXPECT_EQ(vk::shieldbonus1, 4);
    EXPECT_EQ(vk::shieldname2, "Tower");
    EXPECT_EQ(vk::shieldbonus2, 6);
    // A negative number means no shield: the record numbered -1 is never read.
    arm(0, 0, 0, 0, -1, 1);
    vk::setmoves();
    // Fighter 1 held Kite after the previous call, so an empty name shows that the old shield was
    // cleared.
    EXPECT_EQ(vk::shieldname1, "");
    EXPECT_EQ(vk::shieldbonus1, 0);
    EXPECT_EQ(vk::shieldname2, "Kite");
}

TEST_F(setmovestest, nothing_found_leaves_empty_equipment_not_the_last_fights) {
    weapfile(RANGEWEAPONS);
    shieldfile("SHIELD,1,Buckler,2\n");
    arm(3, 0, 3, 0, 1, 1);
    vk::setmoves();
    // Without this filled starting point, the empty results checked below would prove nothing.
    ASSERT_EQ(vk::weapons[1].name, "Longsword");
    ASSERT_EQ(vk::shieldname2, "Buckler");
    struct emptycase {
        const char *what;
        int weapon, exp, shield;
        bool removefiles;
    };
    const std::vector<emptycase> cases = {
        {"unknown numbers", 99, 0, 77, false},
        {"no shield", 99, 0, -1, false},
        {"files missing", 3, 0, 1, true},
    };
    for (const emptycase &c : cases) {
        SCOPED_TRACE(c.what);
        // Fills fighter 2's slot again before each case, so that the second look-up has something
        // to clear.
        arm(3, 0, 3, 0, 1, 1);
        vk::setmoves();
        // The files are not written again, so this case has to stay last: a later one could not
        // fill the slots first. It asks for weapon 3 and shield 1, which would be found if a
        // removal failed.
        if (c.removefiles) {
            std::remove("KARVELT/SCRIPTS/weap.scr");
            std::remove("KARVELT/SCRIPTS/shield.scr");
        }
        arm(3, 0, c.weapon, c.exp, 1, c.shield);
        vk::setmoves();
        EXPECT_EQ(vk::weapons[1].name, "");
        EXPECT_EQ(vk::weapons[1].id, 0);
        EXPECT_EQ(vk::weapons[1].damage, 0);
        EXPECT_EQ(vk::moves2[0].name, "");
        EXPECT_EQ(vk::moves2[0].critical, 0);
        EXPECT_EQ(vk::shieldname2, "");
        EXPECT_EQ(vk::shieldbonus2, 0);
    }
}

TEST_F(setmovestest, matching_header_without_a_line_keeps_header_but_empties_moves) {
    weapfile(RANGEWEAPONS);
    arm(4, 25, 4, 25);
    vk::setmoves();
    ASSERT_EQ(vk::moves2[0].name, "Hack");
    // Experience 5 is below weapon 4's low bound of 20. The header is still taken, but the moves
    // loaded at 25 must go.
    arm(4, 25, 4, 5);
    vk::setmoves();
    EXPECT_EQ(vk::weapons[1].name, "Axe");
    EXPECT_EQ(vk::weapons[1].damage, 7);
    for (const vk::moverecord &m : vk::moves2) {
        EXPECT_EQ(m.name, "");
        EXPECT_EQ(m.miss, 0);
    }
}

TEST_F(setmovestest, record_without_end_mark_stops_at_end_of_file) {
    weapfile("WEAPON,8,Broken,1,1,1\nEXP,50,60,A,0,0,B,0,0,C,0,0\n");
    // Experience 0 misses the only line, so fighter 1's search runs into the end of the file and
    // must stop there with the header kept. Fighter 2's 55 matches before the end is reached.
    arm(8, 0, 8, 55);
    vk::setmoves();
    EXPECT_EQ(vk::weapons[0].name, "Broken");
    EXPECT_EQ(vk::moves1[0].name, "");
    EXPECT_EQ(vk::moves2[0].name, "A");
}

TEST_F(setmovestest, clearmovelist_and_reset_empty_the_battle_state) {
    vk::movecount = {4, -2, 7};
    vk::clearmovelist();
    // The outer parentheses keep the preprocessor from splitting the array's commas into extra
    // macro arguments.
    EXPECT_EQ(vk::movecount, (std::array<int32_t, vk::NUMMOVES>{0, 0, 0}));
    // Each value is made non-empty first, so the checks after resetbattle can tell a reset from a
    // value that was never set.
    vk::defeated[500] = 1;
    vk::weapons[1].name = "X";
    vk::actiontext2 = "Y";
    vk::escapestate = 2;
    vk::resetbattle();
    EXPECT_EQ(vk::defeated[500], 0);
    EXPECT_EQ(vk::weapons[1].name, "");
    EXPECT_EQ(vk::actiontext2, "");
    EXPECT_EQ(vk::escapestate, 0);
}

}  // namespace
