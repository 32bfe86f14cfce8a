// The exchange of blows driven through chosen paths by scripted random draws.
#include <string>
#include <vector>

#include "battle.h"
#include "timedinput.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "testsupport.h"

namespace {

constexpr int STREAKDRAWS = 45;   // colour draws of a frame's streak backdrop

class exchangetest : public vkt::enginetest {
protected:
    void SetUp() override {
        vkt::enginetest::SetUp();
        vk::fighter1 = 0;
        vk::fighter2 = 1;
        vk::hp1 = 60;
        vk::hp2 = 40;
        vk::chars[0].parry = 3;
        vk::chars[1].parry = 1;
        vk::shieldbonus1 = 2;   // fighter 1 parries draws up to 4 * 5 = 20
        vk::shieldbonus2 = 1;   // fighter 2 parries draws up to 4 * 2 = 8
        vk::weapons[0] = {"Sword", 3, 5, 4, 0};
        vk::weapons[1] = {"Fangs", 7, 3, 2, 0};
        vk::moves1 = {{{"Slash", 0, 10}, {"Stab", 0, 10}, {"Cut", 0, 10}}};
        vk::moves2 = {{{"Bite", 0, 10}, {"Claw", 0, 10}, {"Tail", 0, 10}}};
    }
    // Attacks per turn of both fighters; fighter 1's queue holds its attacks on move `move`.
    void attacks(int a1, int a2, int move = 0) {
        vk::chars[0].actions = a1;
        vk::chars[1].actions = a2;
        vk::movecount = {0, 0, 0};
        vk::movecount[move] = a1;
    }
    // The scripted draws; the exchange must use exactly these.
    void script(const std::vector<double> &draws) {
        vk::scripteddraws.assign(draws.begin(), draws.end());
        vk::randomdrawcount = 0;
        expected = static_cast<long long>(draws.size());
    }
    void expectalldrawsused() {
        EXPECT_TRUE(vk::scripteddraws.empty()) << vk::scripteddraws.size() << " scripted draws left";
        EXPECT_EQ(vk::randomdrawcount, expected);
    }
    long long expected = 0;
};

// The delay steps that took `seconds`: headless, a step lasts one frame delay plus at most a
// millisecond, so this count is exact below 20 steps.
int delaystepsin(double seconds) { return static_cast<int>(seconds / vk::FRAMEDELAY + 1e-6); }

// Appends n draws of 0 (the colours of a streak backdrop).
void pad(std::vector<double> &v, int n = STREAKDRAWS) { v.insert(v.end(), n, 0.0); }

void append(std::vector<double> &v, const std::vector<double> &more) { v.insert(v.end(), more.begin(), more.end()); }

struct attackcase {
    const char *what;
    int attacker;                 // 1 or 2
    std::vector<double> draws;    // the draws after the move is chosen
    const char *text;             // the attacker's result line
    int hp1, hp2, shift, exp;
    bool flash;                   // the next frame shows the flash, which draws nothing
    int delaysteps;               // both frames' delay steps: 3 each, 1 more after a hit, 6 after a critical
};

TEST_F(exchangetest, each_outcome_of_an_attack_changes_exactly_its_numbers) {
    // Fighter 1 draws: trigger 1, move 0 ("Slash"), effect. Fighter 2 draws: trigger 1, effect,
    // move 1 ("Claw"), experience 0.4 * 5 = 2.
    const std::vector<attackcase> cases = {
        {"fighter 1 miss", 1, {0.6}, "SlashMiss", 60, 40, 0, 0, false, 6},
        {"fighter 1 critical", 1, {0.0, 0.05, 0.25, 0.75}, "SlashCRITICAL", 60, 27, -3, 5, true, 18},
        {"fighter 1 hit", 1, {0.0, 0.5, 0.09, 0.75, 0.7}, "SlashHit", 60, 32, -2, 7, false, 8},
        {"fighter 1 parried", 1, {0.0, 0.5, 0.08}, "SlashParried", 60, 40, 0, 0, false, 6},
        {"fighter 2 miss", 2, {0.6}, "ClawMiss", 60, 40, 0, 2, false, 6},
        {"fighter 2 critical", 2, {0.0, 0.05, 0.75, 0.25}, "ClawCRITICAL", 53, 40, 3, 7, true, 18},
        {"fighter 2 hit", 2, {0.0, 0.5, 0.21, 0.5}, "ClawHit", 56, 40, 2, 2, false, 8},
        {"fighter 2 parried", 2, {0.0, 0.5, 0.2, 0.3}, "ClawParried", 60, 40, 0, 5, false, 6},
    };
    for (const attackcase &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();   // each case from a fresh engine and folder
        SetUp();
        std::vector<double> draws;
        pad(draws);
        if (c.attacker == 1) {
            attacks(1, 0);
            append(draws, {0.34, 0.0, 0.5});
            append(draws, c.draws);
            append(draws, {0.0});   // fighter 2's trigger, drawn although it has no attacks
        } else {
            attacks(0, 1);
            append(draws, {0.0, 0.34, 0.25, 0.5, 0.4});
            append(draws, c.draws);
        }
        if (!c.flash) pad(draws);   // the second frame ends the exchange: both are out of attacks
        script(draws);
        vkt::at(5, "dump", "frame1.json");
        double start = vk::seconds();
        vk::dobattle();
        int steps = delaystepsin(vk::seconds() - start);
        expectalldrawsused();
        EXPECT_EQ(steps, c.delaysteps);
        nlohmann::json frame1 = vkt::readjson("frame1.json");
        EXPECT_EQ(frame1[c.attacker == 1 ? "actiontext1" : "actiontext2"], c.text);
        EXPECT_EQ(frame1[c.attacker == 1 ? "actiontext2" : "actiontext1"], "");
        EXPECT_EQ(vk::hp1, c.hp1);
        EXPECT_EQ(vk::hp2, c.hp2);
        EXPECT_EQ(vk::chars[0].hp, c.hp1);
        EXPECT_EQ(vk::chars[1].hp, c.hp2);
        EXPECT_EQ(vk::battleshift, c.shift);
        EXPECT_EQ(vk::expgained, c.exp);
        EXPECT_EQ(vk::actiontext1, "");
        EXPECT_EQ(vk::actiontext2, "");
        EXPECT_EQ(vk::movecount[0], 0);
    }
}

struct boundarycase {
    const char *what;
    int miss, critical, parry;    // fighter 1's move, fighter 2's parry value
    std::vector<double> draws;    // the draws after fighter 1's move and effect
    const char *text;
};

// d / 100 as a draw that gives the whole number d out of 0..99.
double pct(int d) { return d / 100.0 + 0.001; }

TEST_F(exchangetest, stage_boundaries_decide_miss_critical_hit_and_parry) {
    const std::vector<boundarycase> cases = {
        {"miss 60 never connects", 60, 10, 0, {pct(0)}, "SlashMiss"},
        {"miss -40 always connects", -40, 0, 0, {pct(99), pct(0), pct(99), 0.0, 0.0}, "SlashHit"},
        {"connects below 60 - miss", 0, 10, 0, {pct(59), pct(99), pct(50), 0.0, 0.0}, "SlashHit"},
        {"60 - miss itself misses", 0, 10, 0, {pct(60)}, "SlashMiss"},
        {"critical 100 always", 0, 100, 0, {pct(0), pct(99), 0.0, 0.0}, "SlashCRITICAL"},
        {"critical 0 never", 0, 0, 0, {pct(0), pct(0), pct(50), 0.0, 0.0}, "SlashHit"},
        {"parry 25 parries everything", 0, 10, 25, {pct(0), pct(99), pct(99)}, "SlashParried"},
        {"parry 0 parries draw 0", 0, 10, 0, {pct(0), pct(99), pct(0)}, "SlashParried"},
        {"parry 0 lets draw 1 hit", 0, 10, 0, {pct(0), pct(99), pct(1), 0.0, 0.0}, "SlashHit"},
        {"parry 24 parries 96", 0, 10, 24, {pct(0), pct(99), pct(96)}, "SlashParried"},
        {"parry 24 lets 97 hit", 0, 10, 24, {pct(0), pct(99), pct(97), 0.0, 0.0}, "SlashHit"},
    };
    for (const boundarycase &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();   // each case from a fresh engine and folder
        SetUp();
        attacks(1, 0);
        vk::moves1[0] = {"Slash", c.miss, c.critical};
        vk::shieldbonus2 = 0;
        vk::chars[1].parry = c.parry;
        std::vector<double> draws;
        pad(draws);
        append(draws, {0.34, 0.0, 0.0});
        append(draws, c.draws);
        append(draws, {0.0});
        if (std::string(c.text) != "SlashCRITICAL") pad(draws);
        script(draws);
        vkt::at(5, "dump", "frame1.json");
        vk::dobattle();
        expectalldrawsused();
        EXPECT_EQ(vkt::readjson("frame1.json")["actiontext1"], c.text);
    }
}

TEST_F(exchangetest, failed_escape_costs_fighter1_all_its_attacks) {
    attacks(6, 1);
    vk::escapestate = 2;
    std::vector<double> draws;
    pad(draws);
    append(draws, {0.34, 0.34, 0.0, 0.0, 0.0, 0.99});   // both triggers 1; fighter 2 misses
    pad(draws);                                         // second frame: nothing left to do
    script(draws);
    vk::dobattle();
    expectalldrawsused();
    EXPECT_EQ(vk::movecount[0], 6);
    EXPECT_EQ(vk::hp2, 40);
    EXPECT_EQ(vk::expgained, 0);
}

TEST_F(exchangetest, move_pick_tries_101_times_then_gives_up_without_using_anything) {
    attacks(1, 0, 1);
    std::vector<double> draws;
    pad(draws);
    append(draws, {0.34});
    pad(draws, 101);                    // 101 tries at move 0, which is not queued
    append(draws, {0.0});               // fighter 2's trigger
    pad(draws);
    append(draws, {0.34, 0.0, 0.9, 0.4, 0.0, 0.99, 0.0});   // tries 0, 2, then 1; a miss
    pad(draws);
    script(draws);
    vkt::at(90, "dump", "frame2.json");   // the first frame takes three delay steps
    vk::dobattle();
    expectalldrawsused();
    EXPECT_EQ(vkt::readjson("frame2.json")["actiontext1"], "StabMiss");
    EXPECT_EQ(vk::movecount, (std::array<int32_t, vk::NUMMOVES>{0, 0, 0}));
}

TEST_F(exchangetest, beaten_fighter_ends_the_exchange_once_its_countdown_is_over) {
    attacks(6, 3);
    vk::hp2 = 5;
    std::vector<double> draws;
    pad(draws);
    append(draws, {0.34, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});   // critical: 5 - 0 - 10
    append(draws, {0.34});        // fighter 2, hurt in this very frame, cannot attack
    append(draws, {0.0, 0.34});   // frame 2, flash: fighter 2 still hurt, cannot attack
    append(draws, {0.0, 0.0});    // frame 3: its countdown reaches 0; it does not attack
    script(draws);
    vk::dobattle();
    expectalldrawsused();
    EXPECT_EQ(vk::hp2, -5);
    EXPECT_EQ(vk::chars[1].hp, -5);
    EXPECT_EQ(vk::movecount[0], 5);
}

TEST_F(exchangetest, queue_shorter_than_the_attacks_still_ends_the_exchange) {
    attacks(3, 0);
    vk::movecount = {1, 0, 0};   // the move menu never leaves this, but the exchange must end
    vk::seedrandom(11);
    vk::dobattle();
    EXPECT_EQ(vk::movecount[0], 0);
}

TEST_F(exchangetest, push_is_clamped_to_fifteen_either_way) {
    struct clampcase {
        int a1, a2, shift;
    };
    for (const clampcase &c : std::vector<clampcase>{{12, 0, -15}, {0, 12, 15}}) {
        SCOPED_TRACE(c.shift);
        TearDown();   // each case from a fresh engine and folder
        SetUp();
        vk::seedrandom(7);
        attacks(c.a1, c.a2);
        vk::hp1 = vk::hp2 = 100000;
        for (vk::moverecord &m : vk::moves1) m = {"Smash", -40, 100};   // every attack a critical
        for (vk::moverecord &m : vk::moves2) m = {"Smash", -40, 100};
        vk::dobattle();
        EXPECT_EQ(vk::battleshift, c.shift);
        EXPECT_LE(vk::hp1 + vk::hp2, 200000 - 12 * 2 * 3);   // all twelve attacks landed
    }
}

}  // namespace
