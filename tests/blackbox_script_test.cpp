// Outside-in tests of scripts, dialogue and battles: the real program, headless, on small games
// written by each test, checked through its state dumps and screenshots.
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

using nlohmann::json;

// The two start-up keys: the console banner's and the title picture's (seen at its 100 ms check, already
// released, so the game does not start with Space held).
const char *const STARTKEYS = "0 press space\n20 release space\n75 press space\n76 release space\n";

class blackbox : public vkt::enginetest {
protected:
    // The maps the tests change to, each all tile 0 on the start-up tileset.
    void SetUp() override {
        vkt::enginetest::SetUp();
        for (const char *m : {"map1", "map2", "map3"}) gamefile(std::string("KARVELT\\MAPS\\") + m + ".map", "TILESET,land,MAP,END\n");
    }

    // Writes a file of the test's game folder (paths with "\" like the game's own).
    void gamefile(const std::string &path, const std::string &text) { vkt::writefile("game/" + path, text); }

    void script(const std::string &map, const std::string &text) {
        gamefile("KARVELT\\SCRIPTS\\" + map + ".scr", text);
    }

    // A font whose every glyph is a solid 5 by 5 block, so each drawn character shows its colour.
    void solidfont() {
        std::string glyphs;
        for (int i = 0; i < 256; ++i) glyphs += std::string(25, '1') + "\n";
        gamefile("FONT.DAT", glyphs);
    }

    // Runs the game on the test's folder with the start-up keys followed by `input`.
    vkt::runresult play(const std::string &input, int seed = 1) {
        vkt::writefile("input.play", std::string(STARTKEYS) + input);
        vkt::runresult r = vkt::runvokulo(
            "--headless --root game --input input.play --seed " + std::to_string(seed), dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }

    json dump(const std::string &name) { return vkt::readjson(dir + "/" + name); }

    // Autoplay lines that dump the state every `step` ms from `from` to `to`, named by time.
    static std::string dumps(int from, int to, int step) {
        std::ostringstream s;
        for (int t = from; t <= to; t += step) s << t << " dump d" << t << ".json\n";
        return s.str();
    }

    // The first of those periodic dumps for which `pred` holds; null if none.
    json firstdump(int from, int to, int step, const std::function<bool(const json &)> &pred) {
        for (int t = from; t <= to; t += step) {
            json d = dump("d" + std::to_string(t) + ".json");
            if (pred(d)) return d;
        }
        return json();
    }

    static json flag(const json &d, int n) {
        std::string k = std::to_string(n);
        return d["flags"].contains(k) ? d["flags"][k] : json(0);
    }
};

// ---------------------------------------------------------------- interpreter and conditions

struct startupcase {
    const char *rule;
    const char *map1;     // the first map's script
    const char *map2;     // a second map's script, or nullptr
    std::vector<std::pair<int, int>> flags;   // flag number, expected value (others 0)
};

// The start-up run of the first map's script, seen from outside: which commands ran.
TEST_F(blackbox, startup_script_runs_conditions_and_map_changes_as_written) {
    const startupcase cases[] = {
        {"runs the first block whatever its name, up to its ENDTAG",
         "TAG,WHATEVER,START,SETFLAG,1,1,ENDTAG,SETFLAG,2,1,ENDTAG\n", nullptr, {{1, 1}}},
        {"a block name that is a keyword is executed: START then flag",
         "TAG,START,SETFLAG,1,3,ENDTAG\n", nullptr, {{1, 3}}},
        {"a comment is one field; the text after its comma is a command",
         "TAG,A,START\n;note,SETFLAG,2,4\n;SETFLAG,1,1\nENDTAG\n", nullptr, {{2, 4}}},
        {"ADDTOFLAG subtracts a negative value and LT compares signed",
         "TAG,A,START,ADDTOFLAG,5,-3,CHECK,5,LT,0,YES,ENDTAG\nTAG,YES,SETFLAG,1,1,ENDTAG\n", nullptr,
         {{5, -3}}},
        {"CHECK that holds goes on; one that fails jumps",
         "TAG,A,START,SETFLAG,5,2,CHECK,5,EQ,2,NO,SETFLAG,1,1,CHECK,5,GT,2,NO,SETFLAG,2,1,ENDTAG\n"
         "TAG,NO,SETFLAG,3,1,ENDTAG\n",
         nullptr, {{5, 2}, {1, 1}, {3, 1}}},
        {"a lower-case operator never holds: NULL ends the run",
         "TAG,A,START,SETFLAG,5,2,CHECK,5,eq,2,NULL,SETFLAG,1,1,ENDTAG\n", nullptr, {{5, 2}}},
        {"NE holds for a different value",
         "TAG,A,START,CHECK,7,NE,1,NULL,SETFLAG,1,1,ENDTAG\n", nullptr, {{1, 1}}},
        {"OUTCOME 0 before any battle goes",
         "TAG,A,START,OUTCOME,0,B,SETFLAG,1,1,ENDTAG\nTAG,B,SETFLAG,2,1,ENDTAG\n", nullptr, {{2, 1}}},
        {"OUTCOME with another value goes on",
         "TAG,A,START,OUTCOME,1,B,SETFLAG,1,1,ENDTAG\nTAG,B,SETFLAG,2,1,ENDTAG\n", nullptr, {{1, 1}}},
        {"CHOSE tests the cursor left by nothing yet: row 0, several times",
         "TAG,A,START,CHOSE,1,NULL,CHOSE,0,B,ENDTAG\nTAG,B,SETFLAG,2,1,CHOSE,0,C,ENDTAG\n"
         "TAG,C,SETFLAG,3,1,ENDTAG\n",
         nullptr, {{2, 1}, {3, 1}}},
        {"a jump reaches a block after ENDSCRIPT; the first of two same names",
         "TAG,A,START,CHECK,0,EQ,1,Z,ENDTAG\nENDSCRIPT\nTAG,Z,SETFLAG,1,1,ENDTAG\nTAG,Z,SETFLAG,2,1,ENDTAG\n",
         nullptr, {{1, 1}}},
        {"an ENDTAG operand does not end the block",
         "TAG,A,START,CHECK,0,EQ,0,ENDTAG,SETFLAG,1,1,ENDTAG\n", nullptr, {{1, 1}}},
        {"an ENDTAG with a trailing blank runs on into the next block",
         "TAG,A,START,SETFLAG,1,1,ENDTAG \nTAG,B,SETFLAG,2,1,ENDTAG\nTAG,C,SETFLAG,3,1,ENDTAG\n", nullptr,
         {{1, 1}, {2, 1}}},
        {"a number with a blank before its comma leaves an empty field",
         "TAG,A,START,SETFLAG,1 ,7\nSETFLAG,2,1,ENDTAG\n", nullptr, {{2, 1}}},
        {"CHANGEMAP skips the rest of its block and runs the new map's AUTO block",
         "TAG,A,START,CHANGEMAP,map2,3,4,1,SETFLAG,1,1,ENDTAG\n",
         "TAG,ACTION,SETFLAG,3,1,ENDTAG\nTAG,AUTO,SETFLAG,2,1,ENDTAG\nENDSCRIPT\n", {{2, 1}}},
        {"an AUTO block after ENDSCRIPT is not found",
         "TAG,A,START,CHANGEMAP,map2,3,4,1,ENDTAG\n", "ENDSCRIPT\nTAG,AUTO,SETFLAG,2,1,ENDTAG\n", {}},
        {"a chain of map changes continues in the same call",
         "TAG,A,START,CHANGEMAP,map2,3,4,1,ENDTAG\nTAG,AUTO,SETFLAG,4,1,ENDTAG\nENDSCRIPT\n",
         "TAG,AUTO,SETFLAG,2,1,CHANGEMAP,map1,1,1,0,ENDTAG\nENDSCRIPT\n", {{2, 1}, {4, 1}}},
        {"a map without a script file: the AUTO run ends quietly",
         "TAG,A,START,CHANGEMAP,map3,3,4,1,SETFLAG,1,1,ENDTAG\n", nullptr, {}},
        {"the end of the file ends an event search for a missing AUTO block",
         "TAG,A,START,CHANGEMAP,map2,3,4,1,ENDTAG\n", "TAG,X,SETFLAG,2,1,ENDTAG\n", {}},
        {"a conditional jump to NULL that does not go lets the run go on",
         "TAG,A,START,CHOSE,2,NULL,CHECKACTION,3,3,NULL,SETFLAG,1,1,ENDTAG\n", nullptr, {{1, 1}}},
        {"a flag number outside the table changes nothing",
         "TAG,A,START,SETFLAG,501,5,SETFLAG,-1,5,ADDTOFLAG,9999,1,SETFLAG,1,1,ENDTAG\n",
         nullptr, {{1, 1}}},
        {"the end of the file ends an execution without ENDTAG", "TAG,A,START,SETFLAG,1,1\n", nullptr,
         {{1, 1}}},
        {"IFFLAG jumps when its test holds and goes on when it does not",
         "TAG,A,START,SETFLAG,5,2,IFFLAG,5,EQ,2,YES,SETFLAG,1,1,ENDTAG\n"
         "TAG,YES,SETFLAG,2,1,IFFLAG,5,GT,2,NULL,SETFLAG,3,1,IFFLAG,5,eq,2,NULL,IFFLAG,501,EQ,0,NULL,SETFLAG,4,1,ENDTAG\n",
         nullptr, {{5, 2}, {2, 1}, {3, 1}, {4, 1}}},
        {"IFFLAG to NULL ends the run when its test holds", "TAG,A,START,IFFLAG,9,LT,1,NULL,SETFLAG,1,1,ENDTAG\n", nullptr, {}},
        {"ENDGAME ends the run", "TAG,A,START,SETFLAG,1,1,ENDGAME,SETFLAG,2,1,ENDTAG\n", nullptr, {{1, 1}}},
    };
    for (const startupcase &c : cases) {
        SCOPED_TRACE(c.rule);
        std::remove((dir + "/game/KARVELT/SCRIPTS/map2.scr").c_str());
        script("map1", c.map1);
        if (c.map2) script("map2", c.map2);
        play("500 dump d.json\n600 quit\n");
        json d = dump("d.json");
        json want = json::object();
        for (auto [n, v] : c.flags) want[std::to_string(n)] = v;
        EXPECT_EQ(d["flags"], want);
        EXPECT_EQ(d["eventname"], "");
    }
}

// A map change from the start-up script places the hero, clears the other characters after
// the change, and leaves the map name set.
TEST_F(blackbox, changemap_places_the_hero_and_deletes_the_other_characters) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,7,Pim,1,1,10,0,0,-1,0\n");
    script("map1", "TAG,A,START,LOADCHAR,2,5,5,1,7,LOADCHAR,10,6,6,1,7,CHANGEMAP,map2,3,4,2,ENDTAG\n");
    script("map2", "TAG,AUTO,SETFLAG,1,1,ENDTAG\nENDSCRIPT\n");
    play("500 dump d.json\n600 quit\n");
    json d = dump("d.json");
    EXPECT_EQ(d["mapname"], "map2");
    EXPECT_EQ(d["chars"][0]["x"], 60);
    EXPECT_EQ(d["chars"][0]["y"], 75);
    EXPECT_EQ(d["chars"][0]["dir"], 2);
    for (int i : {2, 10}) {
        EXPECT_EQ(d["chars"][i]["sprite"], -1) << i;
        EXPECT_EQ(d["chars"][i]["name"], "Pim") << i;   // deleted, not cleared
    }
    EXPECT_EQ(flag(d, 1), 1);
}

// Character commands: where the characters end up after the script.
TEST_F(blackbox, character_commands_leave_positions_facings_and_frames) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,7,Pim,1,1,10,0,0,-1,0\nCHAR,8,Tor,1,1,10,0,0,-1,0\n");
    script("map1",
           "TAG,A,START,CHANGEMAP,map2,10,10,1,ENDTAG\n");
    script("map2",
           "TAG,AUTO\n"
           "LOADCHAR,1,2,3,1,7\n"         // Pim on (2,3)
           "LOADCHAR,2,20,3,0,8\n"        // Tor on (20,3)
           "MOVECHAR,1,2,3\n"             // two tiles right: (4,3), through anything
           "LOOKAT,2,1\n"                 // Tor turns left to Pim
           "FRAME,1,1,7\n"                // Pim faces down, frame 7
           "JUMPCHAR,2,30,31,0\n"         // Tor jumps to (30,31) facing up
           "MOVECHAR,0,0,0\n"             // the hero moves nothing, frame becomes 0
           "ROAMCHAR,9\n"                 // an empty slot: nothing to see
           "CHARDIR,0,3\n"
           "PAUSE,0\n"
           "ENDTAG\nENDSCRIPT\n");
    play("3000 dump d.json\n3100 quit\n");
    json d = dump("d.json");
    EXPECT_EQ(d["chars"][1]["x"], 75);
    EXPECT_EQ(d["chars"][1]["y"], 60);
    EXPECT_EQ(d["chars"][1]["dir"], 1);
    EXPECT_EQ(d["chars"][1]["frame"], 7);
    EXPECT_EQ(d["chars"][2]["x"], 465);
    EXPECT_EQ(d["chars"][2]["y"], 480);
    EXPECT_EQ(d["chars"][2]["dir"], 0);
    EXPECT_EQ(d["chars"][0]["dir"], 3);
    EXPECT_EQ(d["chars"][0]["frame"], 0);
    EXPECT_EQ(d["chars"][0]["x"], 165);
}

// JUMPCHAR moves the hero without the camera; the game loop's next frame moves it.
TEST_F(blackbox, jumpchar_of_the_hero_leaves_the_camera_until_the_next_frame) {
    script("map1", "TAG,A,START,CHANGEMAP,map2,10,10,1,ENDTAG\n");
    script("map2", "TAG,AUTO,JUMPCHAR,0,20,20,3,SAY,wait,\"\",\"\",ENDTAG\nENDSCRIPT\n");
    play("300 dump during.json\n400 type  \n600 dump after.json\n700 quit\n");
    json during = dump("during.json"), after = dump("after.json");
    EXPECT_EQ(during["chars"][0]["x"], 315);
    EXPECT_EQ(during["camx"], 60);
    EXPECT_EQ(during["camy"], 90);
    EXPECT_EQ(after["camx"], 210);
    EXPECT_EQ(after["camy"], 240);
}

// MOVECHAR walks the hero one pixel per frame delay, 15 per tile, with the camera following;
// ROAMCHAR lets a character roam from the next frame until the next map change.
TEST_F(blackbox, movechar_paces_the_walk_and_roaming_ends_at_a_map_change) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,7,Pim,1,1,10,0,0,-1,0\n");
    script("map1", "TAG,A,START,CHANGEMAP,map2,10,10,1,ENDTAG\nTAG,AUTO,SETFLAG,3,1,ENDTAG\n");
    script("map2", "TAG,AUTO,LOADCHAR,2,20,20,1,7,ROAMCHAR,2,MOVECHAR,0,3,3,SETFLAG,1,1,SAY,x,\"\",\"\",ENDTAG\n"
                   "TAG,ACTION,CHANGEMAP,map1,5,5,1,ENDTAG\nENDSCRIPT\n");
    // The walk starts at the title's key (100 ms) and takes 45 delays of 21 ms.
    play("1000 dump walking.json\n1100 dump walked.json\n1200 type  \n1600 dump roaming.json\n"
         "1700 press space\n1740 release space\n1900 dump changed.json\n2000 quit\n");
    json walking = dump("walking.json"), walked = dump("walked.json"), roaming = dump("roaming.json"),
         changed = dump("changed.json");
    EXPECT_EQ(flag(walking, 1), 0);
    EXPECT_GT(walking["chars"][0]["x"], 195);
    EXPECT_LT(walking["chars"][0]["x"], 210);
    EXPECT_EQ(walking["camx"], walking["chars"][0]["x"].get<int>() - 105);
    EXPECT_EQ(walking["chars"][2]["roaming"], 0);     // not yet: the walk holds the game loop
    EXPECT_EQ(walking["chars"][2]["x"], 315);
    EXPECT_EQ(flag(walked, 1), 1);
    EXPECT_EQ(walked["chars"][0]["x"], 210);
    EXPECT_EQ(walked["chars"][0]["frame"], 0);
    EXPECT_EQ(walked["camx"], 105);
    EXPECT_NE(roaming["chars"][2]["roaming"], -1);
    EXPECT_EQ(changed["mapname"], "map1");
    for (int i = 0; i < 11; ++i) EXPECT_EQ(changed["chars"][i]["roaming"], -1) << i;
    EXPECT_EQ(flag(changed, 3), 1);
}

// PAUSE n lets n + 1 frame delays pass, each a little over 20 ms (21 ms on the virtual clock);
// a negative count none.
TEST_F(blackbox, pause_waits_one_tick_more_than_its_count) {
    struct pausecase { int ticks; int before, after; };
    const pausecase cases[] = {{49, 1040, 1060}, {0, 15, 30}, {-5, 0, 10}};
    for (const pausecase &c : cases) {
        SCOPED_TRACE(c.ticks);
        script("map1", "TAG,A,START,SAY,go,\"\",\"\",PAUSE," + std::to_string(c.ticks) +
                           ",SETFLAG,1,1,ENDTAG\n");
        // The message is dismissed at 500 ms; SAY's redraw takes no time.
        std::string before = c.before > 0 ? std::to_string(500 + c.before) + " dump before.json\n" : "";
        play("500 type  \n" + before + std::to_string(500 + c.after) + " dump after.json\n2000 quit\n");
        if (c.before > 0) {
            EXPECT_EQ(flag(dump("before.json"), 1), 0);
        }
        EXPECT_EQ(flag(dump("after.json"), 1), 1);
    }
}

struct talkcase {
    const char *rule;
    int cx, cy;      // the character's tile; the hero stands on (5, 5)
    int herodir;
    bool talks;
};

// Space in the game raises ACTION; IFTALK goes when the hero faces the character one tile away
// or stands on its tile.
TEST_F(blackbox, space_in_front_of_a_character_runs_its_talk) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,7,Pim,1,1,10,0,0,-1,0\n");
    const talkcase cases[] = {
        {"below, facing down", 5, 6, 1, true},   {"above, facing up", 5, 4, 0, true},
        {"left, facing left", 4, 5, 2, true},    {"right, facing right", 6, 5, 3, true},
        {"below, facing up", 5, 6, 0, false},    {"two tiles below", 5, 7, 1, false},
        {"on the hero's tile", 5, 5, 2, true},   {"diagonal", 6, 6, 1, false},
    };
    for (const talkcase &c : cases) {
        SCOPED_TRACE(c.rule);
        script("map1", "TAG,A,START,CHANGEMAP,map2,5,5," + std::to_string(c.herodir) + ",ENDTAG\n");
        script("map2", "TAG,AUTO,LOADCHAR,4," + std::to_string(c.cx) + "," + std::to_string(c.cy) +
                           ",1,7,ENDTAG\n"
                           "TAG,ACTION,ADDTOFLAG,2,1,IFTALK,3,NULL,IFTALK,4,TALK,ENDTAG\n"
                           "TAG,TALK,SETFLAG,1,1,ENDTAG\nENDSCRIPT\n");
        play("300 press space\n340 release space\n500 dump d.json\n600 quit\n");
        json d = dump("d.json");
        EXPECT_EQ(flag(d, 2), 1);                 // one ACTION run for one press
        EXPECT_EQ(flag(d, 1), c.talks ? 1 : 0);
        EXPECT_EQ(d["eventname"], "");
    }
}

// A "land" tileset whose collision tiles 1, 2, 3 and 4 are walk-on (7), touch (3), action (4)
// and solid (9) spots, and map2 with the given cells set to those tiles; the hero starts on
// cell (5, 5) facing down.
static void spotmap(const std::vector<std::array<int, 3>> &cells) {
    std::vector<uint8_t> hit(300 * 180, 0);
    const int colours[5] = {0, 7, 3, 4, 9};
    for (int t = 1; t <= 4; ++t)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) hit[y * 300 + 15 * t + x] = static_cast<uint8_t>(colours[t]);
    std::vector<uint8_t> blank(300 * 180, 0);
    vkt::writebmp("game/KARVELT\\GRA\\land.bmp", 300, 180, blank);
    vkt::writebmp("game/KARVELT\\GRA\\landc.bmp", 300, 180, hit);
    vkt::writebmp("game/KARVELT\\GRA\\landm.bmp", 300, 180, blank);
    std::vector<int> grid(51 * 51, 0);
    for (const auto &c : cells) grid[c[0] * 51 + c[1]] = c[2];
    std::string map = "TILESET,land,MAP,";
    for (int v : grid) map += std::to_string(v) + ",";
    vkt::writefile("game/KARVELT\\MAPS\\map2.map", map + "END\n");
    vkt::writefile("game/KARVELT\\SCRIPTS\\map1.scr", "TAG,A,START,CHANGEMAP,map2,5,5,1,ENDTAG\n");
}

struct spotcase {
    const char *rule;
    const char *action;     // the ACTION block's commands after its counting one
    bool steps;
};

// Walking down into a walk-on spot runs ACTION for the spot's cell; the hero steps on unless a
// CHECK of the run held or jumped.
TEST_F(blackbox, walk_on_spot_lets_the_hero_step_as_the_last_check_decides) {
    const spotcase cases[] = {
        {"no CHECK: steps on", "", true},
        {"a CHECK that holds: stays", "CHECK,1,EQ,0,NULL", false},
        {"a CHECK that fails with NULL: steps on", "CHECK,1,EQ,1,NULL", true},
        {"a CHECK that jumps: stays", "CHECK,1,EQ,1,B", false},
        {"a CHECK that holds, then one that ends the run: steps on", "CHECK,1,EQ,0,NULL,CHECK,1,EQ,5,NULL", true},
        {"CHECKACTION jumps to the spot's block; no CHECK, so steps on", "CHECKACTION,5,6,SPOT", true},
    };
    for (const spotcase &c : cases) {
        SCOPED_TRACE(c.rule);
        spotmap({{5, 6, 1}});
        script("map2", std::string("TAG,ACTION,ADDTOFLAG,2,1,") + c.action +
                           ",ENDTAG\nTAG,B,SETFLAG,3,1,ENDTAG\nTAG,SPOT,SETFLAG,4,1,ENDTAG\nENDSCRIPT\n");
        play("300 press down\n400 release down\n500 dump d.json\n600 quit\n");
        json d = dump("d.json");
        EXPECT_EQ(d["mapname"], "map2");
        EXPECT_GE(flag(d, 2), 1);
        if (c.steps) {
            EXPECT_GT(d["chars"][0]["y"], 90);
        } else {
            EXPECT_EQ(d["chars"][0]["y"], 90);
        }
    }
    json d = dump("d.json");
    EXPECT_EQ(flag(d, 4), 1);
    EXPECT_EQ(d["actionx"], 5);
    EXPECT_EQ(d["actiony"], 6);
}

// A touch spot runs ACTION and never lets the hero on; a solid tile and an action spot block
// without an event; Space before an action spot names its cell, before anything else no spot.
TEST_F(blackbox, touch_solid_and_action_spots) {
    struct kindcase { const char *rule; int tile; const char *key; int events; int spotx, spoty; };
    const kindcase cases[] = {
        {"walking into a touch spot", 2, "down", -1, 5, 6},
        {"walking into a solid tile", 4, "down", 0, 0, 0},
        {"walking into an action spot", 3, "down", 0, 0, 0},
        {"Space before an action spot", 3, "space", 1, 5, 6},
        {"Space before a touch spot", 2, "space", 1, -1, -1},
    };
    for (const kindcase &c : cases) {
        SCOPED_TRACE(c.rule);
        spotmap({{5, 6, c.tile}});
        script("map2", "TAG,ACTION,ADDTOFLAG,2,1,CHECKACTION,5,6,SPOT,ENDTAG\n"
                       "TAG,SPOT,SETFLAG,4,1,ENDTAG\nENDSCRIPT\n");
        play(std::string("300 press ") + c.key + "\n400 release " + c.key + "\n500 dump d.json\n600 quit\n");
        json d = dump("d.json");
        EXPECT_EQ(d["chars"][0]["y"], 90);
        if (c.events < 0) {
            EXPECT_GE(flag(d, 2), 1);       // every probe of the held key runs it
        } else {
            EXPECT_EQ(flag(d, 2), c.events);
        }
        if (c.events != 0) {
            EXPECT_EQ(d["actionx"], c.spotx);
            EXPECT_EQ(d["actiony"], c.spoty);
            EXPECT_EQ(flag(d, 4), c.spotx == 5 ? 1 : 0);
        }
    }
}

// A talk from end to end: Space below a character runs its block, the message waits for a new
// Space, the flag set after it changes what the character says the second time.
TEST_F(blackbox, talking_twice_to_a_character) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,7,Pim,1,1,10,0,0,-1,0\n");
    script("map1", "TAG,A,START,CHANGEMAP,map2,5,5,0,ENDTAG\n");
    script("map2", "TAG,AUTO,LOADCHAR,1,5,4,1,7,ENDTAG\n"
                   "TAG,ACTION,IFTALK,1,PIM,ENDTAG\n"
                   "TAG,PIM,CHECK,1,EQ,0,AGAIN,SAY,Hello there,\"\",\"\",SETFLAG,1,1,ENDTAG\n"
                   "TAG,AGAIN,SAY,Hello again,\"\",\"\",ADDTOFLAG,2,1,ENDTAG\nENDSCRIPT\n");
    play("300 press space\n340 release space\n400 dump first.json\n500 type  \n600 dump between.json\n"
         "700 press space\n740 release space\n800 dump second.json\n900 type  \n1000 dump end.json\n1100 quit\n");
    json first = dump("first.json"), between = dump("between.json"), second = dump("second.json"),
         end = dump("end.json");
    EXPECT_EQ(first["textline1"], "HELLO THERE");
    EXPECT_EQ(first["eventname"], "");
    EXPECT_EQ(flag(first, 1), 0);
    EXPECT_EQ(between["textline1"], "");
    EXPECT_EQ(flag(between, 1), 1);
    EXPECT_EQ(second["textline1"], "HELLO AGAIN");
    EXPECT_EQ(end["textline1"], "");
    EXPECT_EQ(flag(end, 2), 1);
    EXPECT_EQ(end["chars"][0]["y"], 90);     // talking does not move the hero
}

// Walking off each edge of the map runs that edge's exit block; an exit block that changes the
// map goes on with the new map's AUTO block.
TEST_F(blackbox, walking_off_an_edge_runs_its_exit_block) {
    struct exitcase { const char *key; int cx, cy; int mark; };
    const exitcase cases[] = {{"up", 20, 0, 1}, {"down", 20, 49, 2}, {"left", 0, 20, 3}, {"right", 49, 20, 4}};
    for (const exitcase &c : cases) {
        SCOPED_TRACE(c.key);
        spotmap({});
        script("map1", "TAG,A,START,CHANGEMAP,map2," + std::to_string(c.cx) + "," + std::to_string(c.cy) +
                           ",1,ENDTAG\nTAG,AUTO,SETFLAG,9,1,ENDTAG\n");
        script("map2", "TAG,EXITUP,SETFLAG,1,1,CHANGEMAP,map1,5,5,1,ENDTAG\n"
                       "TAG,EXITDOWN,SETFLAG,2,1,CHANGEMAP,map1,5,5,1,ENDTAG\n"
                       "TAG,EXITLEFT,SETFLAG,3,1,CHANGEMAP,map1,5,5,1,ENDTAG\n"
                       "TAG,EXITRIGHT,SETFLAG,4,1,CHANGEMAP,map1,5,5,1,ENDTAG\nENDSCRIPT\n");
        play(std::string("300 press ") + c.key + "\n500 release " + c.key + "\n700 dump d.json\n800 quit\n");
        json d = dump("d.json");
        json want = {{std::to_string(c.mark), 1}, {"9", 1}};
        EXPECT_EQ(d["flags"], want);
        EXPECT_EQ(d["mapname"], "map1");
    }
}

// ---------------------------------------------------------------- text box

// SAY upper-cases letters only, waits for Space (not another key, not a Space typed before the
// message appeared), then shows the scene without text.
TEST_F(blackbox, say_shows_upper_case_lines_and_waits_for_a_new_space) {
    solidfont();
    script("map1", "TAG,A,START,SAY,\"Hi, you 2!\",second,\"\",SETFLAG,1,1,SAY,next,\"a\xe9z\",\"\",SETFLAG,2,1,ENDTAG\n");
    play("200 dump a.json\n200 shot a.png\n"
         "300 type x\n"
         "400 dump b.json\n"
         "500 type   \n"            // two Spaces: the first dismisses, the second comes too early
         "700 dump c.json\n"
         "800 type  \n"
         "1000 dump e.json\n1000 shot e.png\n1100 quit\n");
    json a = dump("a.json"), b = dump("b.json"), c = dump("c.json"), e = dump("e.json");
    EXPECT_EQ(a["textline1"], "HI, YOU 2!");
    EXPECT_EQ(a["textline2"], "SECOND");
    EXPECT_EQ(a["textline3"], "");
    EXPECT_EQ(flag(a, 1), 0);
    EXPECT_EQ(b["textline1"], "HI, YOU 2!");
    EXPECT_EQ(c["textline1"], "NEXT");
    EXPECT_EQ(c["textline2"], "A\u00e9Z");                // only a to z change (the dump writes Latin-1 as UTF-8)
    EXPECT_EQ(flag(c, 1), 1);
    EXPECT_EQ(flag(c, 2), 0);
    EXPECT_EQ(e["textline1"], "");
    EXPECT_EQ(flag(e, 2), 1);

    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/a.png", shot));
    EXPECT_EQ(shot.at(16, 169), 230);      // line 1 text (glyph columns start at x + 1)
    EXPECT_EQ(shot.at(21, 174), 245);      // its shadow, one pixel right and down
    EXPECT_EQ(shot.at(16, 177), 230);      // line 2
    EXPECT_EQ(shot.at(16, 185), 0);        // line 3 empty
    ASSERT_TRUE(vkt::readpng(dir + "/e.png", shot));
    EXPECT_EQ(shot.at(16, 169), 0);        // the box is clear again
}

// ---------------------------------------------------------------- choices

struct choicecase {
    const char *rule;
    const char *options;     // the three operands of CHOICE
    const char *keys;        // autoplay lines after the box opened (from 200 ms)
    int row;
};

TEST_F(blackbox, choice_moves_one_row_per_press_and_clamps_to_its_rows) {
    const choicecase cases[] = {
        {"Space picks row 0", "a,b,c", "300 press space\n420 release space\n", 0},
        {"a press of Down, then Space, picks row 1", "a,b,c",
         "300 press down\n450 release down\n600 press space\n700 release space\n", 1},
        {"two options: two presses of Down stay on row 1", "a,b,\"\"",
         "300 press down\n400 release down\n500 press down\n600 release down\n700 press space\n800 release space\n",
         1},
        {"three options: Down held half a second reaches row 2", "a,b,c",
         "250 press down\n750 release down\n800 press space\n880 release space\n", 2},
        {"Up on row 0 stays on row 0", "a,b,c",
         "300 press up\n400 release up\n500 press space\n600 release space\n", 0},
        {"an empty second option is still a row", "a,\"\",c",
         "300 press down\n400 release down\n500 press space\n600 release space\n", 1},
        {"Up and Down held together: Up wins", "a,b,c",
         "250 press down\n350 release down\n400 press down\n400 press up\n550 release up\n550 release down\n"
         "650 press space\n750 release space\n",
         0},
        {"a move beats Space in the same pass", "a,b,c",
         "300 press space\n300 press down\n400 release down\n400 release space\n", 1},
    };
    for (const choicecase &c : cases) {
        SCOPED_TRACE(c.rule);
        script("map1", std::string("TAG,A,START,CHOICE,") + c.options +
                           ",CHOSE,0,R0,CHOSE,1,R1,CHOSE,2,R2,ENDTAG\n"
                           "TAG,R0,SETFLAG,1,10,ENDTAG\nTAG,R1,SETFLAG,1,11,ENDTAG\nTAG,R2,SETFLAG,1,12,ENDTAG\n");
        play(std::string("200 dump open.json\n") + c.keys + "900 dump d.json\n1000 quit\n");
        json open = dump("open.json"), d = dump("d.json");
        EXPECT_EQ(open["textline1"], "A");
        EXPECT_EQ(d["cursor"], c.row);
        EXPECT_EQ(flag(d, 1), 10 + c.row);
        EXPECT_EQ(d["textline1"], "");
        EXPECT_EQ(d["textline3"], "");
    }
}

// The Space that dismisses a message is still held when the choice opens: it chooses nothing; a
// person's next presses do. The choice stays open, showing the highlighted row, until then.
TEST_F(blackbox, space_held_from_a_message_does_not_choose) {
    script("map1", "TAG,A,START,SAY,hello,\"\",\"\",CHOICE,a,b,c,SETFLAG,1,1,CHOSE,1,B,ENDTAG\n"
                   "TAG,B,SETFLAG,2,1,ENDTAG\n");
    play("200 press down\n300 release down\n"          // a message takes no Down
         "500 press space\n650 release space\n"        // ends the message, held 150 ms
         "700 dump open.json\n"
         "1000 press down\n1120 release down\n"
         "1300 press space\n1400 release space\n1600 dump d.json\n1700 quit\n");
    json open = dump("open.json"), d = dump("d.json");
    EXPECT_EQ(open["textline1"], "A");
    EXPECT_EQ(flag(open, 1), 0);
    EXPECT_EQ(d["cursor"], 1);
    EXPECT_EQ(flag(d, 1), 1);
    EXPECT_EQ(flag(d, 2), 1);
}

// The box's rows as drawn: the highlight one pixel up and left in colour 225, the others 240,
// shadows 245.
TEST_F(blackbox, choice_box_draws_rows_and_highlight_where_they_belong) {
    solidfont();
    script("map1", "TAG,A,START,CHOICE,one,two,three,ENDTAG\n");
    play("200 press down\n201 release down\n300 shot s.png\n400 quit\n");
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/s.png", shot));
    EXPECT_EQ(shot.at(16, 169), 240);     // row 0 plain (glyph columns start at x + 1)
    EXPECT_EQ(shot.at(21, 174), 245);
    EXPECT_EQ(shot.at(15, 176), 225);     // row 1 highlighted: text at (14, 176)
    EXPECT_EQ(shot.at(20, 181), 245);     // its shadow at (15, 177)
    EXPECT_EQ(shot.at(21, 182), 0);       // nothing at the plain shadow's corner
    EXPECT_EQ(shot.at(16, 185), 240);     // row 2 plain
}

// UTF-8 in messages and choices: each character one glyph, Latin-1's letters upper-cased to their
// capitals (ß stays), any other character drawn as "?"; the dump shows the texts as written.
TEST_F(blackbox, utf8_texts_draw_their_latin1_glyphs_in_upper_case) {
    std::string glyphs;
    for (int i = 0; i < 256; ++i) glyphs += vkt::testglyph(i) + "\n";
    gamefile("FONT.DAT", glyphs);
    script("map1", "TAG,A,START,SAY,\"Caf\xc3\xa9 o\xc3\xb9\",na\xc3\xafve,\xc3\x9f\xe2\x82\xac,"
                   "CHOICE,\"oui, tr\xc3\xa8s\",non,\"\",ENDTAG\n");
    play("200 dump say.json\n200 shot say.png\n300 type  \n500 dump choice.json\n600 quit\n");
    json say = dump("say.json");
    EXPECT_EQ(say["textline1"], "CAF\u00c9 O\u00d9");
    EXPECT_EQ(say["textline2"], "NA\u00cfVE");
    EXPECT_EQ(say["textline3"], "\u00df\u20ac");
    EXPECT_EQ(dump("choice.json")["textline1"], "OUI, TR\u00c8S");
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/say.png", shot));
    const struct {
        int line;
        std::vector<int> codes;
    } lines[] = {{0, {'C', 'A', 'F', 0xC9, ' ', 'O', 0xD9}}, {2, {0xDF, '?'}}};
    for (const auto &l : lines)
        for (size_t k = 0; k < l.codes.size(); ++k) {
            std::string g = vkt::testglyph(l.codes[k]), seen;
            for (int row = 0; row < 5; ++row)
                for (int col = 1; col <= 5; ++col) seen += shot.at(15 + 6 * static_cast<int>(k) + col, 169 + 8 * l.line + row) == 230 ? '1' : '0';
            EXPECT_EQ(seen, g) << "line " << l.line << ", character " << k;
        }
}

// ---------------------------------------------------------------- battles

// A small battle game: the hero "Kell" (one attack a turn, weapon 3, shield 1) against a foe
// with one hit point that never attacks; the hero's only move always connects.
class battlegame : public blackbox {
protected:
    void setup(const std::string &after = "SETFLAG,9,1") {
        gamefile("KARVELT\\SCRIPTS\\chars.scr",
                 "CHAR,50,Kell,1,0,40,0,3,1,7\n"
                 "CHAR,60,Grub,0,0,1,0,4,-1,11\n");
        gamefile("KARVELT\\SCRIPTS\\weap.scr",
                 "WEAPON,3,Short blade of Kell,5,0,9\n"
                 "EXP,0,10,Slash,-100,0,Stab,0,0,Bash,0,0\n"
                 "EXP,5,-1,Late,0,0,Late2,0,0,Late3,0,0\n"
                 "ENDWEAPON\n"
                 "WEAPON,4,Club,1,2,0\n"
                 "EXP,0,10,Early,0,0,x,0,0,y,0,0\n"
                 "EXP,5,-1,Swing,10,20,Thump,30,40,Abcdefghijklmnopqrst,50,60\n"
                 "ENDWEAPON\n");
        gamefile("KARVELT\\SCRIPTS\\shield.scr", "SHIELD,1,Buckler,2\nSHIELD,1,Tower,5\nSHIELD,2,Other,9\n");
        script("map1", "TAG,A,START,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1," + after +
                           ",LOADCHAR,3,7,7,1,60,ENDTAG\n");
    }
};

// The fight set up by FIGHT: the equipment looked up by experience, names cut to 15
// characters, the later of two shields with one number, no shield for -1.
TEST_F(battlegame, fight_looks_up_weapons_moves_and_shields) {
    setup();
    play("300 dump d.json\n400 quit\n");
    json d = dump("d.json");
    EXPECT_EQ(d["fighter1"], 0);
    EXPECT_EQ(d["fighter2"], 1);
    EXPECT_EQ(d["hp1"], 40);
    EXPECT_EQ(d["hp2"], 1);
    EXPECT_EQ(d["weapons"][0], json({{"name", "Short blade of "}, {"id", 3}, {"damage", 5}, {"spread", 0}, {"spare", 9}}));
    EXPECT_EQ(d["weapons"][1], json({{"name", "Club"}, {"id", 4}, {"damage", 1}, {"spread", 2}, {"spare", 0}}));
    EXPECT_EQ(d["moves1"][0]["name"], "Slash");          // experience 7: the first line covering it
    EXPECT_EQ(d["moves2"][0], json({{"name", "Swing"}, {"miss", 10}, {"critical", 20}}));   // 11: the open line
    EXPECT_EQ(d["moves2"][2]["name"], "Abcdefghijklmno");
    EXPECT_EQ(d["shieldname1"], "Tower");
    EXPECT_EQ(d["shieldbonus1"], 5);
    EXPECT_EQ(d["shieldname2"], "");
    EXPECT_EQ(d["shieldbonus2"], 0);
    EXPECT_EQ(d["textline1"], "COMBAT");                 // the command menu, upper-cased for drawing
    EXPECT_EQ(d["textline2"], "MAGIC");
    EXPECT_EQ(d["textline3"], "RUN");
    EXPECT_EQ(d["cursor"], 0);
}

// Menus: a held key moves the command menu by one row; Magic and any of its rows return to the
// command menu on row 0; Combat shows the moves with their counts.
TEST_F(battlegame, menus_move_once_per_press_and_magic_leads_back) {
    setup();
    play("300 press down\n800 release down\n900 dump held.json\n"
         "1000 press space\n1050 release space\n1100 dump magic.json\n"
         "1200 press space\n1250 release space\n1300 dump back.json\n"
         "1400 press down\n1410 release down\n1420 press down\n1430 release down\n1440 press down\n"
         "1450 release down\n1500 dump bottom.json\n"
         "1600 press up\n1610 release up\n1620 press up\n1630 release up\n1640 press up\n1650 release up\n"
         "1700 press space\n1750 release space\n1800 dump moves.json\n1900 quit\n");
    json held = dump("held.json"), magic = dump("magic.json"), back = dump("back.json");
    EXPECT_EQ(held["cursor"], 1);
    EXPECT_EQ(magic["textline1"], "OFFENSIVE");
    EXPECT_EQ(magic["textline3"], "BACK");
    EXPECT_EQ(magic["cursor"], 1);
    EXPECT_EQ(back["textline1"], "COMBAT");
    EXPECT_EQ(back["cursor"], 0);
    EXPECT_EQ(back["movecount"], json({0, 0, 0}));
    EXPECT_EQ(dump("bottom.json")["cursor"], 2);
    json moves = dump("moves.json");
    EXPECT_EQ(moves["textline1"], "SLASH0");
    EXPECT_EQ(moves["textline2"], "STAB0");
    EXPECT_EQ(moves["textline3"], "BASH0");
}

// "ENDGAME" after a won fight: the title picture comes back with the ended story's state, and a
// key starts a new game as at start-up: flags, characters, the beaten list and the battle state
// as they first were, the start-up script run again (here it starts the same fight again).
TEST_F(battlegame, endgame_shows_the_title_and_a_key_starts_the_game_anew) {
    setup("SETFLAG,9,1,ENDGAME,SETFLAG,8,1");
    vkt::writebmp("game/KARVELT/GRA/Vokulo.bmp", 320, 200, std::vector<uint8_t>(320 * 200, 77));
    play("290 dump first.json\n300 press space\n350 release space\n500 press space\n550 release space\n"
         "20100 press space\n20150 release space\n20500 dump title.json\n20500 shot title.png\n"
         "20600 type x\n20815 dump again.json\n20900 quit\n");
    json title = dump("title.json");
    EXPECT_EQ(title["defeated"], json({60}));
    EXPECT_EQ(flag(title, 9), 1);
    EXPECT_EQ(flag(title, 8), 0) << "ENDGAME ends the run";
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/title.png", shot));
    EXPECT_EQ(shot.at(0, 0), 77);
    EXPECT_EQ(shot.at(319, 199), 77);
    json first = dump("first.json"), again = dump("again.json");
    for (const char *k : {"flags", "defeated", "chars", "hp1", "hp2", "fighter1", "fighter2", "weapons", "moves1", "moves2",
                          "expgained", "escapestate", "mapname", "tileset", "scriptdone", "textline1", "textline2",
                          "textline3", "cursor", "camx", "camy", "mapgrid", "actionx", "actiony"})
        EXPECT_EQ(again[k], first[k]) << k;
    EXPECT_EQ(again["chars"][1]["id"], 60) << "the foe beaten in the ended story is back";
}

// The hero wins in one turn: the foe is cleared and marked defeated, the message tells the
// experience, the script continues, and the defeated foe is never loaded again.
TEST_F(battlegame, won_fight_tells_the_experience_and_removes_the_foe) {
    setup();
    play("300 press space\n350 release space\n500 press space\n550 release space\n" + dumps(1000, 20000, 250) +
         "20100 press space\n20150 release space\n20500 dump end.json\n20600 quit\n");
    json msg = firstdump(1000, 20000, 250, [](const json &d) { return d["textline2"] == "experience."; });
    ASSERT_FALSE(msg.is_null()) << "no experience message";
    int gained = msg["expgained"];
    EXPECT_GE(gained, 0);
    EXPECT_EQ(msg["textline1"], "Kell gains" + std::to_string(gained));
    EXPECT_EQ(msg["textline3"], "Experience is now" + std::to_string(7 + gained));
    EXPECT_EQ(msg["chars"][0]["exp"], 7 + gained);
    EXPECT_EQ(msg["chars"][1]["sprite"], -1);             // cleared by the closing animation
    EXPECT_EQ(msg["chars"][1]["id"], 60);
    EXPECT_LE(msg["chars"][1]["hp"], 0);
    EXPECT_EQ(msg["chars"][0]["hp"], 40);
    EXPECT_EQ(msg["escapestate"], 0);
    EXPECT_EQ(msg["movecount"], json({0, 0, 0}));
    EXPECT_EQ(msg["hp2"], -4);
    EXPECT_EQ(msg["cursor"], 0);                         // set back after the move menu                           // 1 less the blade's 5, spread 0
    EXPECT_LE(gained, 9);                                // one hit's experience, the foe made none
    json hit = firstdump(1000, 20000, 250, [](const json &d) { return d["actiontext1"] != ""; });
    if (!hit.is_null()) {
        EXPECT_EQ(hit["actiontext1"], "SlashHit");
    }
    json end = dump("end.json");
    EXPECT_EQ(end["defeated"], json({60}));
    EXPECT_EQ(flag(end, 9), 1);
    EXPECT_EQ(end["chars"][3]["sprite"], -1);             // LOADCHAR of a defeated foe: nothing
    EXPECT_EQ(end["chars"][3]["name"], "");
    EXPECT_EQ(end["textline1"], "");
}

// Run: the escape roll's result decides the message, the fight's end and what OUTCOME sees.
// Several seeds, so both a success and a failure are seen.
TEST_F(battlegame, escape_roll_decides_message_and_outcome) {
    setup("OUTCOME,1,ESC,SETFLAG,9,1");
    script("map1", "TAG,A,START,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,OUTCOME,1,ESC,SETFLAG,9,1,ENDTAG\n"
                   "TAG,ESC,SETFLAG,8,1,CHOSE,2,RAN,ENDTAG\nTAG,RAN,SETFLAG,7,1,ENDTAG\n");
    // A font in which "O" inks its top-left pixel and "o" its bottom-right one.
    std::string glyphs;
    for (int i = 0; i < 256; ++i) {
        std::string g(25, '0');
        if (i == 'O') g[0] = '1';
        if (i == 'o') g[24] = '1';
        glyphs += g + "\n";
    }
    gamefile("FONT.DAT", glyphs);
    bool seen[2] = {false, false};
    for (int seed = 1; seed <= 12 && !(seen[0] && seen[1]); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        play("300 press down\n310 release down\n400 press down\n410 release down\n"
             "500 press space\n510 release space\n700 dump msg.json\n700 shot msg.png\n"
             "800 press space\n810 release space\n" + dumps(900, 12000, 200) + "12100 quit\n", seed);
        json msg = dump("msg.json");
        // The battle's message box draws "You ..." in upper case: the "O" of its second cell.
        vkt::pngimage shot;
        ASSERT_TRUE(vkt::readpng(dir + "/msg.png", shot));
        EXPECT_EQ(shot.at(15 + 6 + 1, 169), 230);
        EXPECT_EQ(shot.at(15 + 6 + 1 + 1, 170), 245);
        EXPECT_NE(shot.at(15 + 6 + 5, 173), 230);
        if (msg["escapestate"] == 1) {
            seen[0] = true;
            EXPECT_EQ(msg["textline1"], "You escape from battle.");
            json d = dump("d900.json");
            EXPECT_EQ(flag(d, 8), 1);
            EXPECT_EQ(flag(d, 7), 1);        // the command menu left its row "Run" in the cursor
            EXPECT_EQ(flag(d, 9), 0);
            EXPECT_EQ(d["chars"][1]["hp"], 1);
            EXPECT_EQ(d["chars"][1]["sprite"], 0);
            EXPECT_EQ(d["chars"][0]["exp"], 7);
            EXPECT_EQ(d["defeated"], json::array());
        } else {
            seen[1] = true;
            EXPECT_EQ(msg["escapestate"], 2);
            EXPECT_EQ(msg["textline1"], "You fail to escape!");
            EXPECT_EQ(msg["textline2"], "");
            // Fighter 1 makes no attack and the foe has none: the next turn's menu, nothing lost.
            json next = firstdump(900, 12000, 200, [](const json &d) { return d["textline1"] == "COMBAT"; });
            ASSERT_FALSE(next.is_null()) << "no second turn";
            EXPECT_EQ(next["hp2"], 1);
            EXPECT_EQ(next["chars"][1]["hp"], 1);
            EXPECT_EQ(next["expgained"], 0);
            EXPECT_EQ(next["escapestate"], 0);
        }
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// The battle layout of the console panel during the command menu: the arena's outline, the
// fighters' lines in their colours, the menu rows.
TEST_F(battlegame, battle_menu_frame_shows_the_panel_and_the_rows) {
    setup();
    solidfont();
    play("300 shot s.png\n400 quit\n");
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/s.png", shot));
    struct pix { int x, y, colour; const char *what; };
    const pix want[] = {
        {89, 60, 1, "outline top-left"},   {150, 105, 1, "outline bottom-right"},
        {120, 60, 1, "outline top"},       {89, 80, 1, "outline left"},
        {120, 80, 255, "arena inside"},    {31, 24, 7, "fighter 1 line"},
        {31, 32, 1, "weapon 1 name"},      {31, 40, 1, "shield 1 name"},
        {31, 120, 4, "fighter 2 line"},    {31, 128, 1, "weapon 2 name"},
        {15, 168, 225, "row 0 highlighted"}, {16, 177, 240, "row 1"},
        {16, 185, 240, "row 2"},           {300, 10, 255, "background"},
    };
    for (const pix &p : want) EXPECT_EQ(shot.at(p.x, p.y), p.colour) << p.what;
}

// The default hero's six attacks a turn: the move menu comes six times, shows each move's count
// and keeps the highlight on the move chosen last.
TEST_F(battlegame, move_menu_queues_one_attack_per_choice) {
    setup();
    script("map1", "TAG,A,START,LOADCHAR,1,6,6,1,60,FIGHT,0,1,ENDTAG\n");
    play("300 press space\n310 release space\n"                       // Combat
         "400 press space\n410 release space\n450 dump m1.json\n"      // Slash
         "500 press down\n510 release down\n"
         "600 press space\n610 release space\n650 dump m2.json\n"      // Stab
         "700 press space\n710 release space\n"                       // Stab
         "800 press down\n810 release down\n"
         "900 press space\n910 release space\n950 dump m4.json\n"      // Bash
         "1000 press up\n1010 release up\n"
         "1100 press space\n1110 release space\n"                     // Stab
         "1200 press space\n1210 release space\n1250 dump go.json\n"   // Stab: the sixth
         "1300 quit\n");
    json m1 = dump("m1.json"), m2 = dump("m2.json"), m4 = dump("m4.json"), go = dump("go.json");
    EXPECT_EQ(m1["textline1"], "SLASH1");
    EXPECT_EQ(m1["cursor"], 0);
    EXPECT_EQ(m2["textline2"], "STAB1");
    EXPECT_EQ(m2["cursor"], 1);
    EXPECT_EQ(m4["movecount"], json({1, 2, 1}));
    EXPECT_EQ(m4["textline3"], "BASH1");
    EXPECT_EQ(m4["cursor"], 2);
    EXPECT_EQ(go["movecount"], json({1, 4, 1}));
    EXPECT_EQ(go["textline1"], "");                      // the menu is closed: the exchange begins
}

// A second fight against a foe whose weapon and shield no record carries: the foe's slot holds
// an empty name and zeros, not the first fight's equipment.
TEST_F(battlegame, missing_equipment_does_not_keep_the_last_fights) {
    setup();
    gamefile("KARVELT\\SCRIPTS\\chars.scr",
             "CHAR,50,Kell,1,0,40,0,3,1,7\n"
             "CHAR,60,Grub,0,0,1,0,4,2,11\n"
             "CHAR,62,Ghost,0,0,1,0,77,-1,0\n");
    script("map1", "TAG,A,START,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,"
                   "LOADCHAR,2,6,6,1,62,FIGHT,0,2,ENDTAG\n");
    json second;
    for (int seed = 1; seed <= 12 && second.is_null(); ++seed) {
        play("300 dump first.json\n"
             "400 press down\n410 release down\n500 press down\n510 release down\n"   // Run
             "600 press space\n610 release space\n"
             "700 press space\n740 release space\n800 dump second.json\n900 quit\n", seed);
        json first = dump("first.json");
        EXPECT_EQ(first["weapons"][1]["name"], "Club");
        EXPECT_EQ(first["shieldname2"], "Other");
        json d = dump("second.json");
        if (d["fighter2"] == 2) second = d;    // this seed's escape succeeded
    }
    ASSERT_FALSE(second.is_null()) << "no seed escaped the first fight";
    EXPECT_EQ(second["weapons"][1], json({{"name", ""}, {"id", 0}, {"damage", 0}, {"spread", 0}, {"spare", 0}}));
    EXPECT_EQ(second["moves2"][0], json({{"name", ""}, {"miss", 0}, {"critical", 0}}));
    EXPECT_EQ(second["shieldname2"], "");
    EXPECT_EQ(second["shieldbonus2"], 0);
    EXPECT_EQ(second["weapons"][0]["name"], "Short blade of ");
}

// A turn in which nobody can attack, paced by its frames and delays: the opening's 103 frames
// with its 21-step wait, one exchange frame, the closing's 142 frames with its 51-step wait,
// then the next turn's menu.
TEST_F(battlegame, a_turn_without_attacks_has_the_frames_of_its_animations) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,50,Kell,0,0,40,0,3,-1,0\nCHAR,60,Grub,0,0,9,0,4,-1,0\n");
    gamefile("KARVELT\\SCRIPTS\\weap.scr", "WEAPON,3,Stick,1,0,0,EXP,0,-1,Poke,0,0,Jab,0,0,Hit,0,0,ENDWEAPON\n");
    script("map1", "TAG,A,START,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,ENDTAG\n");
    // Combat at 300, the move at 500: the exchange's animations start when Space is let go.
    play("300 press space\n310 release space\n450 dump menu.json\n500 press space\n510 release space\n"
         "700 dump opening.json\n2000 shot a.png\n2100 shot b.png\n"
         "6700 dump closing.json\n7400 dump next.json\n7500 quit\n");
    long long f0 = dump("menu.json")["frames"];
    json opening = dump("opening.json"), closing = dump("closing.json"), next = dump("next.json");
    EXPECT_EQ(dump("menu.json")["textline1"], "POKE0");
    EXPECT_EQ(opening["frames"], f0 + 1);                  // within the 21-step wait
    EXPECT_EQ(opening["movecount"], json({1, 0, 0}));
    EXPECT_EQ(closing["frames"], f0 + 103 + 1 + 142);      // within the 51-step wait
    EXPECT_EQ(closing["battleshift"], 0);
    EXPECT_EQ(closing["chars"][1]["hp"], 9);
    EXPECT_EQ(next["frames"], f0 + 103 + 1 + 142 + 1);     // the next turn's command menu
    EXPECT_EQ(next["textline1"], "COMBAT");
    EXPECT_EQ(next["movecount"], json({0, 0, 0}));
    EXPECT_EQ(next["expgained"], 0);

    // The fighters' charge: the arena under random vertical stripes of colours 48 to 53 inside
    // its outline, new colours every frame, the rest of the screen blank.
    vkt::pngimage a, b;
    ASSERT_TRUE(vkt::readpng(dir + "/a.png", a));
    ASSERT_TRUE(vkt::readpng(dir + "/b.png", b));
    bool differ = false;
    for (int x = 90; x <= 149; ++x) {
        for (int y = 61; y <= 104; ++y) {
            ASSERT_GE(a.at(x, y), 48) << x << "," << y;
            ASSERT_LE(a.at(x, y), 53) << x << "," << y;
            EXPECT_EQ(a.at(x, y), a.at(x, 61)) << "a stripe is one colour from top to bottom";
        }
        differ = differ || a.at(x, 61) != b.at(x, 61);
    }
    EXPECT_TRUE(differ);
    EXPECT_EQ(a.at(89, 80), 1);
    EXPECT_EQ(a.at(200, 150), 255);
}

// Ten hits in one turn: each takes the blade's damage, and the push stops at 15 pixels.
TEST_F(battlegame, many_hits_push_the_fighters_no_further_than_fifteen_pixels) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,50,Kell,10,0,40,0,3,-1,0\nCHAR,60,Grub,0,0,100,0,4,-1,0\n");
    gamefile("KARVELT\\SCRIPTS\\weap.scr",
             "WEAPON,3,Blade,5,0,0,EXP,0,-1,Cut,-100,0,Jab,0,0,Hit,0,0,ENDWEAPON\n");
    script("map1", "TAG,A,START,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,ENDTAG\n");
    std::ostringstream keys;
    for (int k = 0; k < 11; ++k) keys << 300 + 100 * k << " press space\n" << 310 + 100 * k << " release space\n";
    play(keys.str() + dumps(1500, 30000, 500) + "30100 quit\n");
    json next = firstdump(1500, 30000, 500, [](const json &d) { return d["textline1"] == "COMBAT"; });
    ASSERT_FALSE(next.is_null()) << "no second turn";
    int hp = next["chars"][1]["hp"];
    EXPECT_EQ((100 - hp) % 5, 0);
    EXPECT_GE(hp, 50);                  // at most ten hits of 5
    EXPECT_LE(hp, 60);                  // a parry needs a draw of 0: hardly ever
    json last;
    for (int t = 1500; t <= 30000; t += 500) {
        json d = dump("d" + std::to_string(t) + ".json");
        if (d["textline1"] == "COMBAT") break;
        EXPECT_GE(d["battleshift"], -15);
        EXPECT_LE(d["battleshift"], 15);
        last = d;
    }
    EXPECT_EQ(last["battleshift"], -15);   // the closing animation keeps the turn's push
}

// The panel's fighter lines join name, hit points, "/" and the maximum without blanks, a
// negative count with its minus sign: with a font that inks only "/", the slash of "Kell40/40"
// and of "Grub-4/1" stands in the seventh character cell.
TEST_F(battlegame, panel_lines_join_name_and_hit_points) {
    setup();
    std::string glyphs;
    for (int i = 0; i < 256; ++i) glyphs += std::string(25, i == '/' ? '1' : '0') + "\n";
    gamefile("FONT.DAT", glyphs);
    std::ostringstream shots;
    for (int t = 3000; t <= 12000; t += 500) shots << t << " shot s" << t << ".png\n" << t << " dump d" << t << ".json\n";
    play("300 press space\n350 release space\n500 press space\n550 release space\n" + shots.str() + "12100 quit\n");
    int when = -1;
    for (int t = 3000; t <= 12000 && when < 0; t += 500) {
        json d = dump("d" + std::to_string(t) + ".json");
        if (d["hp2"] == -4 && d["textline2"] != "experience.") when = t;
    }
    ASSERT_GE(when, 0) << "no frame of the closing animation caught";
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/s" + std::to_string(when) + ".png", shot));
    const int slash = 30 + 6 * 6 + 1;     // first inked column of the seventh character
    EXPECT_EQ(shot.at(slash, 24), 7);
    EXPECT_EQ(shot.at(slash + 4, 28), 7);
    EXPECT_NE(shot.at(slash - 1, 24), 7);
    EXPECT_EQ(shot.at(slash, 120), 4);
    EXPECT_NE(shot.at(slash + 6, 120), 4);
}

// A critical: double damage, the result line, and the arena flashing in colour 1. A frame is
// shown after its delays, so the flash drawn in the frame after the critical stays visible while
// the following frame waits; two attacks a turn keep the exchange going that long.
TEST_F(battlegame, a_critical_hit_flashes_the_arena) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,50,Kell,2,0,40,0,3,-1,0\nCHAR,60,Grub,0,0,100,0,4,-1,0\n");
    gamefile("KARVELT\\SCRIPTS\\weap.scr",
             "WEAPON,3,Blade,5,0,0,EXP,0,-1,Cut,-100,100,Jab,0,0,Hit,0,0,ENDWEAPON\n");
    script("map1", "TAG,A,START,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,60,FIGHT,0,1,ENDTAG\n");
    std::ostringstream shots;
    for (int t = 3000; t <= 8000; t += 50) shots << t << " shot s" << t << ".png\n" << t << " dump d" << t << ".json\n";
    play("300 press space\n310 release space\n400 press space\n410 release space\n500 press space\n510 release space\n" +
         shots.str() + "8100 quit\n");
    json crit = firstdump(3000, 8000, 50, [](const json &d) { return d["actiontext1"] != ""; });
    ASSERT_FALSE(crit.is_null()) << "no attack seen";
    EXPECT_EQ(crit["actiontext1"], "CutCRITICAL");
    EXPECT_EQ(crit["hp2"], 90);
    EXPECT_LE(crit["expgained"], 19);
    EXPECT_EQ(crit["battleshift"], -3);
    int flashes = 0;
    for (int t = 3000; t <= 8000; t += 50) {
        vkt::pngimage shot;
        ASSERT_TRUE(vkt::readpng(dir + "/s" + std::to_string(t) + ".png", shot));
        bool flash = true;
        for (int y = 61; y <= 104 && flash; ++y)
            for (int x = 90; x <= 149 && flash; ++x) flash = shot.at(x, y) == 1;
        flashes += flash ? 1 : 0;
    }
    EXPECT_GE(flashes, 2);     // shown while a frame of 9 delay steps waits
}

// A foe that always hits a hero of one hit point. The hero runs; when the roll fails, the foe
// wins that very turn: the hero is not removed, nothing is marked, the experience is still
// given, and OUTCOME sees 2.
TEST_F(battlegame, lost_fight_after_a_failed_escape) {
    gamefile("KARVELT\\SCRIPTS\\chars.scr",
             "CHAR,50,Kell,2,0,1,0,3,-1,0\n"
             "CHAR,61,Brute,1,0,30,0,5,-1,0\n");
    gamefile("KARVELT\\SCRIPTS\\weap.scr",
             "WEAPON,3,Stick,1,0,0,EXP,0,-1,Poke,0,0,Poke,0,0,Poke,0,0,ENDWEAPON\n"
             "WEAPON,5,Maul,10,0,0,EXP,0,-1,Crush,-100,0,Crush,-100,0,Crush,-100,0,ENDWEAPON\n");
    script("map1", "TAG,A,START,LOADCHAR,0,5,5,1,50,LOADCHAR,1,6,6,1,61,FIGHT,0,1,OUTCOME,2,LOST,ENDTAG\n"
                   "TAG,LOST,SETFLAG,4,1,ENDTAG\n");
    bool failed = false;
    for (int seed = 1; seed <= 12 && !failed; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        play("300 press down\n310 release down\n400 press down\n410 release down\n"
             "500 press space\n510 release space\n700 dump msg.json\n"
             "800 press space\n810 release space\n" + dumps(900, 30000, 250) +
             "30100 press space\n30110 release space\n30500 dump end.json\n30600 quit\n", seed);
        if (dump("msg.json")["escapestate"] != 2) continue;
        failed = true;
        json fight = firstdump(900, 30000, 250, [](const json &d) { return d["actiontext1"] != ""; });
        EXPECT_TRUE(fight.is_null()) << "fighter 1 attacked after a failed escape";
        json msg = firstdump(900, 30000, 250, [](const json &d) { return d["textline2"] == "experience."; });
        ASSERT_FALSE(msg.is_null()) << "no experience message";
        int gained = msg["expgained"];
        EXPECT_GE(gained, 0);
        EXPECT_LE(gained, 4);                            // the foe's attack only
        EXPECT_EQ(msg["textline1"], "Kell gains" + std::to_string(gained));
        EXPECT_EQ(msg["textline3"], "Experience is now" + std::to_string(gained));
        EXPECT_EQ(msg["hp1"], -9);
        EXPECT_EQ(msg["chars"][0]["hp"], -9);
        EXPECT_EQ(msg["chars"][1]["sprite"], 0);         // the winner stays on the map
        EXPECT_EQ(msg["chars"][1]["hp"], 30);
        EXPECT_EQ(msg["escapestate"], 2);
        json end = dump("end.json");
        EXPECT_EQ(end["defeated"], json::array());
        EXPECT_EQ(flag(end, 4), 1);
        EXPECT_EQ(end["chars"][0]["exp"], gained);
    }
    EXPECT_TRUE(failed) << "no seed failed its escape";
}

}  // namespace
