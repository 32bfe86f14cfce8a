// The fight end to end with scripted keys and draws: menus, escapes, the won fight, animations.
#include <string>
#include <vector>

#include "battle.h"
#include "timedinput.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "testsupport.h"

namespace {

using vkt::at;
using vkt::tap;
using vkt::taps;

constexpr int OPENINGDRAWS = 81 * 60;   // streak colours of the opening: 81 frames of 60 lines
constexpr int ARENADRAWS = 45;          // streak colours of one exchange frame

class fighttest : public vkt::enginetest {
protected:
    void SetUp() override {
        vkt::enginetest::SetUp();
        vkt::writefile("KARVELT\\SCRIPTS\\weap.scr",
                       "WEAPON,3,Sword,5,4,0\nEXP,0,-1,Slash,-40,100,Stab,0,0,Cut,0,0\nENDWEAPON\n"
                       "WEAPON,7,Fangs,1,1,0\nEXP,0,-1,Bite,100,0,Claw,100,0,Tail,100,0\nENDWEAPON\n"
                       "WEAPON,8,Claws,5,1,0\nEXP,0,-1,Rake,-40,100,Rip,-40,100,Maul,-40,100\nENDWEAPON\n");
        vkt::writefile("KARVELT\\SCRIPTS\\shield.scr", "SHIELD,1,Buckler,2\n");
        vk::charrecord &foe = vk::chars[1];
        vk::setname(foe, "Grub");
        foe.hp = foe.maxhp = 5;
        foe.actions = 0;   // the foe never attacks, so only the hero's draws matter
        foe.weapon = 7;
        foe.shield = -1;
        foe.sprite = 1;
        foe.id = 42;
    }
    void script(std::vector<double> draws) {
        vk::scripteddraws.assign(draws.begin(), draws.end());
        vk::randomdrawcount = 0;
    }
};

void pad(std::vector<double> &v, int n) { v.insert(v.end(), n, 0.0); }

struct menucase {
    const char *what;
    const char *lastrow;          // empty: a two-row menu
    std::vector<std::string> keys;
    int chosen;
};

TEST_F(fighttest, menu_moves_one_row_per_key_and_stays_inside_its_rows) {
    const std::vector<menucase> cases = {
        {"up on the first row", "C", {"up"}, 0},
        {"down past the last row", "C", {"down", "down", "down"}, 2},
        {"down then up", "C", {"down", "up"}, 0},
        {"two rows", "", {"down", "down"}, 1},
        {"other keys ignored", "C", {"a", "down", "enter"}, 1},
    };
    for (const menucase &c : cases) {
        SCOPED_TRACE(c.what);
        vk::autoplay.clear();
        vk::resetheadless();
        vk::cursor = 0;
        tap(taps(100, c.keys), "space");
        vk::menu("A", "B", c.lastrow);
        EXPECT_EQ(vk::cursor, c.chosen);
        EXPECT_EQ(vk::selected, 0);
        EXPECT_EQ(vk::textline1, "");
        EXPECT_EQ(vk::textline3, "");
    }
}

TEST_F(fighttest, menu_key_held_down_acts_once) {
    at(100, "press", "down");   // auto-repeat keystrokes follow, but the menu reads held keys
    at(1500, "dump", "held.json");
    at(2000, "release", "down");
    tap(2100, "space");
    vk::menu("A", "B", "C");
    EXPECT_EQ(vk::cursor, 1);
    nlohmann::json held = vkt::readjson("held.json");
    EXPECT_EQ(held["cursor"], 1);
    EXPECT_EQ(held["textline2"], "B");   // drawn in upper case, in place
}

// A key held down as the menu opens (the Space that closed the message before it, a person's press)
// counts only once it has been let go; a key let go before the opening or pressed after it counts
// as ever. The menu starts on row 1, so Up and Down both show.
TEST_F(fighttest, keys_held_when_the_menu_opens_count_only_after_their_release) {
    struct heldcase {
        const char *rule;
        const char *held;             // key held as the menu opens; nullptr: none
        long long from;               // then from this time, 200 ms apart:
        std::vector<std::string> later;   // "release KEY", a tap of KEY, or nothing
        int row;
        long long chosenat;           // the tap of Space that chooses
    };
    const heldcase cases[] = {
        {"Space held across the opening chooses nothing", "space", 100, {"release space", "space"}, 1, 300},
        {"Space held long chooses nothing either", "space", 100, {"", "", "", "release space", "space"}, 1, 900},
        {"Up held across the opening does not move", "up", 100, {"release up", "space"}, 1, 300},
        {"Up held, let go and pressed again moves", "up", 100, {"release up", "up", "space"}, 0, 500},
        {"Down held across the opening does not move", "down", 100, {"release down", "space"}, 1, 300},
        {"Down held, let go and pressed again moves", "down", 100, {"release down", "down", "space"}, 2, 500},
        {"Space let go while the menu is drawn", "space", 5, {"release space", "space"}, 1, 205},
        {"Down pressed after the opening moves", nullptr, 100, {"down", "space"}, 2, 300},
    };
    for (const heldcase &c : cases) {
        SCOPED_TRACE(c.rule);
        vk::autoplay.clear();
        vk::resetheadless();
        for (int sc = 0; sc < vk::NUMSCANCODES; ++sc) vk::setkeystate(sc, false);
        if (c.held) {
            int scancode = 0, keystroke = 0;
            ASSERT_TRUE(vk::autoplaykey(c.held, scancode, keystroke));
            vk::setkeystate(scancode, true);
        }
        long long t = c.from;
        for (const std::string &k : c.later) {
            if (k.rfind("release ", 0) == 0) at(t, "release", k.substr(8));
            else if (!k.empty()) tap(t, k);
            t += 200;
        }
        vk::cursor = 1;
        vk::menu("A", "B", "C");
        EXPECT_EQ(vk::cursor, c.row);
        EXPECT_GE(vk::virtualms(), c.chosenat);
        EXPECT_LT(vk::virtualms(), c.chosenat + 100);   // chosen by that tap, not a later key
        EXPECT_EQ(vk::selected, 0);
    }
}

TEST_F(fighttest, won_fight_queues_moves_marks_the_foe_and_awards_experience) {
    long long t = taps(100, std::vector<std::string>(7, "space"));   // "Combat", then move 1 six times
    at(t + 500, "dump", "queued.json");
    at(20000, "dump", "message.json");
    tap(20100, "space");
    std::vector<double> draws;
    pad(draws, OPENINGDRAWS + ARENADRAWS);
    // Trigger 1, move 0, effect, connect, critical, experience 0.625 * 20 = 12, spread 0;
    // then the foe's trigger.
    draws.insert(draws.end(), {0.34, 0.0, 0.0, 0.0, 0.0, 0.625, 0.0, 0.0});
    script(draws);
    long long flips = vk::flipcount;
    vk::fight(0, 1);

    nlohmann::json queued = vkt::readjson("queued.json");
    EXPECT_EQ(queued["movecount"], nlohmann::json::array({6, 0, 0}));
    EXPECT_EQ(queued["weapons"][0]["name"], "Sword");
    EXPECT_EQ(queued["shieldname1"], "Buckler");
    nlohmann::json message = vkt::readjson("message.json");
    EXPECT_EQ(message["textline1"], "Vadudi gains12");
    EXPECT_EQ(message["textline2"], "experience.");
    EXPECT_EQ(message["textline3"], "Experience is now12");

    EXPECT_EQ(vk::chars[0].exp, 12);
    EXPECT_EQ(vk::chars[0].hp, 60);
    EXPECT_EQ(vk::defeated[42], 1);
    EXPECT_EQ(vk::chars[1].sprite, -1);
    EXPECT_EQ(vk::chars[1].weapon, -1);
    EXPECT_EQ(vk::getname(vk::chars[1]), "");
    EXPECT_EQ(vk::chars[1].id, 42);
    EXPECT_EQ(vk::escapestate, 0);
    // The exchange: 45 + 8 draws, then two flash frames of two triggers each. The walk home
    // after a push of -3 takes 90 frames, then 5 sliding frames, each 60 streak colours.
    EXPECT_EQ(vk::randomdrawcount, OPENINGDRAWS + ARENADRAWS + 8 + 4 + 95 * 60);
    // 7 menus, the opening's 103 frames, 3 exchange frames, 157 closing frames, the message.
    EXPECT_EQ(vk::flipcount - flips, 7 + 103 + 3 + 157 + 2);
}

TEST_F(fighttest, beaten_foe_without_a_defeated_entry_is_still_cleared) {
    vk::chars[1].id = 600;
    taps(100, std::vector<std::string>(7, "space"));
    tap(20100, "space");
    std::vector<double> draws;
    pad(draws, OPENINGDRAWS + ARENADRAWS);
    draws.insert(draws.end(), {0.34, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    script(draws);
    vk::fight(0, 1);
    EXPECT_EQ(vk::chars[1].sprite, -1);
    EXPECT_EQ(vk::chars[1].id, 600);
    for (int32_t d : vk::defeated) ASSERT_EQ(d, 0);
}

TEST_F(fighttest, hero_beaten_after_a_failed_escape_keeps_the_foe_and_still_gains) {
    vk::chars[0].hp = 2;
    vk::chars[1].weapon = 8;   // every attack a critical of 10
    vk::chars[1].actions = 1;
    long long t = taps(100, {"down", "down", "space"});
    tap(t + 300, "space");   // dismisses "You fail to escape!"
    at(20000, "dump", "message.json");
    tap(20100, "space");
    std::vector<double> draws = {0.6};
    pad(draws, OPENINGDRAWS + ARENADRAWS);
    // The hero's trigger; the foe's trigger, effect, move, experience 2, connect, critical,
    // spread, experience 10. The second frame finds both out of attacks.
    draws.insert(draws.end(), {0.0, 0.34, 0.0, 0.0, 0.4, 0.0, 0.0, 0.0, 0.5});
    script(draws);
    vk::fight(0, 1);

    nlohmann::json message = vkt::readjson("message.json");
    EXPECT_EQ(message["textline1"], "Vadudi gains12");
    EXPECT_EQ(message["textline3"], "Experience is now12");
    EXPECT_EQ(vk::escapestate, 2);
    EXPECT_EQ(vk::chars[0].hp, -8);
    EXPECT_EQ(vk::chars[0].exp, 12);
    EXPECT_EQ(vk::chars[1].sprite, 1);
    EXPECT_EQ(vk::chars[1].hp, 5);
    for (int32_t d : vk::defeated) ASSERT_EQ(d, 0);
    // The walk home after a push of +3 takes 90 frames, then 5 sliding frames.
    EXPECT_EQ(vk::randomdrawcount, 1 + OPENINGDRAWS + ARENADRAWS + 9 + 95 * 60);
}

TEST_F(fighttest, magic_menu_returns_to_the_command_menu_whatever_is_chosen) {
    struct magiccase {
        const char *row;
        std::vector<std::string> keys;   // in the magic menu, whose highlight starts on row 1
        int cursorinmagic;
    };
    const std::vector<magiccase> cases = {
        {"Offensive", {"up"}, 0}, {"Defensive", {}, 1}, {"Back", {"down"}, 2}};
    for (const magiccase &c : cases) {
        SCOPED_TRACE(c.row);
        TearDown();   // each case from a fresh engine and folder
        SetUp();
        long long t = taps(100, {"down", "space"});
        at(t, "dump", "magic.json");
        t = taps(t + 100, c.keys);
        at(t, "dump", "inmagic.json");
        t = taps(t + 100, {"space"});
        at(t, "dump", "command.json");
        t = taps(t + 100, {"down", "down", "space"});   // "Run"
        at(t + 200, "dump", "escape.json");
        tap(t + 300, "space");
        script({0.2});   // 20 is below 50: the escape succeeds
        vk::fight(0, 1);

        nlohmann::json magic = vkt::readjson("magic.json");
        EXPECT_EQ(magic["textline1"], "OFFENSIVE");
        EXPECT_EQ(magic["textline3"], "BACK");
        EXPECT_EQ(magic["cursor"], 1);
        EXPECT_EQ(vkt::readjson("inmagic.json")["cursor"], c.cursorinmagic);
        nlohmann::json command = vkt::readjson("command.json");
        EXPECT_EQ(command["textline1"], "COMBAT");
        EXPECT_EQ(command["cursor"], 0);
        EXPECT_EQ(command["movecount"], nlohmann::json::array({0, 0, 0}));
        EXPECT_EQ(vkt::readjson("escape.json")["textline1"], "You escape from battle.");
        EXPECT_EQ(vk::escapestate, 1);
        EXPECT_EQ(vk::randomdrawcount, 1);
        EXPECT_EQ(vk::chars[0].exp, 0);
        EXPECT_EQ(vk::chars[1].sprite, 1);
    }
}

TEST_F(fighttest, failed_escape_runs_the_exchange_without_the_hero_then_next_turn_escapes) {
    vk::chars[1].hp = 4;   // the records keep the hit points of earlier turns
    long long t = taps(100, {"down", "down", "space"});
    at(t + 200, "dump", "fail.json");
    tap(t + 300, "space");
    at(14000, "dump", "turn2.json");
    taps(15000, {"down", "down", "space"});
    at(15500, "dump", "escape.json");
    tap(15600, "space");
    std::vector<double> draws = {0.6};        // 60: the first escape fails
    pad(draws, OPENINGDRAWS + ARENADRAWS);    // nobody has attacks: the exchange is one frame
    pad(draws, 80 * 60);                      // the walk home, 75 frames, and 5 sliding frames
    draws.push_back(0.2);                     // the second escape succeeds
    script(draws);
    vk::fight(0, 1);

    EXPECT_EQ(vkt::readjson("fail.json")["textline1"], "You fail to escape!");
    nlohmann::json turn2 = vkt::readjson("turn2.json");
    EXPECT_EQ(turn2["textline1"], "COMBAT");
    EXPECT_EQ(turn2["hp1"], 60);
    EXPECT_EQ(turn2["hp2"], 4);
    EXPECT_EQ(vkt::readjson("escape.json")["textline1"], "You escape from battle.");
    EXPECT_TRUE(vk::scripteddraws.empty());
    EXPECT_EQ(vk::randomdrawcount, 1 + OPENINGDRAWS + ARENADRAWS + 80 * 60 + 1);
    EXPECT_EQ(vk::escapestate, 1);
    EXPECT_EQ(vk::chars[1].hp, 4);
    EXPECT_EQ(vk::chars[0].exp, 0);
}

TEST_F(fighttest, fighter_indices_outside_the_table_start_no_fight) {
    for (auto [a, b] : std::vector<std::pair<int, int>>{{11, 1}, {0, -1}, {-1, 0}, {0, 11}}) {
        long long flips = vk::flipcount;
        vk::fight(a, b);
        EXPECT_EQ(vk::flipcount, flips);
        EXPECT_EQ(vk::randomdrawcount, 0);
    }
}

TEST_F(fighttest, opening_and_closing_take_their_frames_and_draws) {
    vk::seedrandom(3);
    long long flips = vk::flipcount;
    vk::startbattle();
    EXPECT_EQ(vk::flipcount - flips, 103);
    EXPECT_EQ(vk::randomdrawcount, OPENINGDRAWS);
    struct closecase {
        int shift, hp2, frames;
    };
    const std::vector<closecase> cases = {{0, 5, 142}, {-15, 5, 217}, {15, 5, 217}, {4, 5, 162}, {-3, 0, 157}};
    for (const closecase &c : cases) {
        SCOPED_TRACE(c.shift);
        vk::fighter2 = 1;
        vk::chars[1].sprite = 1;
        vk::battleshift = c.shift;
        vk::hp2 = c.hp2;
        vk::randomdrawcount = 0;
        flips = vk::flipcount;
        vk::endbattle();
        EXPECT_EQ(vk::flipcount - flips, c.frames);
        EXPECT_EQ(vk::randomdrawcount, 60 * (c.frames - 62));   // all but the 62 frames at home
        EXPECT_EQ(vk::chars[1].sprite, c.hp2 <= 0 ? -1 : 1);
    }
}

}  // namespace

namespace {

// The real program on a small game: a start-up script starts a fight with "FIGHT", the player
// picks "Combat" and a move six times, the foe falls, the script goes on after the fight.
TEST_F(fighttest, program_runs_a_script_fight_to_its_end_and_the_script_goes_on) {
    vkt::writefile("KARVELT\\SCRIPTS\\map1.scr",
                   "TAG,INIT\nSTART\nLOADCHAR,1,5,5,1,9\nFIGHT,0,1\nOUTCOME,1,FLED\nSETFLAG,1,1\nENDTAG\n"
                   "TAG,FLED\nSETFLAG,2,1\nENDTAG\nENDSCRIPT\n");
    vkt::writefile("KARVELT\\SCRIPTS\\chars.scr", "CHARFILES,0\nCHAR,9,Rat,0,0,5,1,7,-1,0\n");
    std::string play = "0 press space\n50 release space\n100 press space\n150 release space\n";
    for (int k = 0; k < 7; ++k)
        play += std::to_string(400 + 100 * k) + " press space\n" + std::to_string(450 + 100 * k) + " release space\n";
    play += "1500 dump queued.json\n40000 dump message.json\n40100 press space\n40150 release space\n"
            "41000 dump after.json\n41100 quit\n";
    vkt::writefile("input.play", play);
    vkt::runresult r = vkt::runvokulo("--headless --root . --input input.play --seed 4", dir);
    ASSERT_EQ(r.status, 0) << r.err;

    nlohmann::json queued = vkt::readjson("queued.json");
    EXPECT_EQ(queued["movecount"], nlohmann::json::array({6, 0, 0}));
    EXPECT_EQ(queued["moves2"][2]["name"], "Tail");
    nlohmann::json message = vkt::readjson("message.json");
    nlohmann::json after = vkt::readjson("after.json");
    int exp = after["chars"][0]["exp"];
    EXPECT_GT(exp, 0);
    EXPECT_EQ(message["textline1"], "Vadudi gains" + std::to_string(exp));
    EXPECT_EQ(message["textline3"], "Experience is now" + std::to_string(exp));
    EXPECT_EQ(after["flags"], nlohmann::json({{"1", 1}}));   // no escape: the script went on
    EXPECT_EQ(after["defeated"], nlohmann::json::array({9}));
    EXPECT_EQ(after["chars"][1]["sprite"], -1);
    EXPECT_EQ(after["chars"][0]["hp"], 60);
}

}  // namespace
