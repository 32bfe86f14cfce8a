// The demo game: its generated data hangs together, and its walkthrough plays as the story says.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../src/gfx/autoplay.h"
#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "platform.h"
#include "script.h"
#include "testsupport.h"
#include "world.h"

namespace {

using nlohmann::json;

const std::string GAMEDIR = VOKULO_GAME_DIR;
const std::string PLAYDIR = std::string(VOKULO_SOURCE_DIR) + "/tests/demo";

// ---------------------------------------------------------------------------------------------
// The data: map files, spots named by the scripts, equipment.
// ---------------------------------------------------------------------------------------------

struct demomap {
    std::string name, tileset;
};
const std::vector<demomap> DEMOMAPS = {{"map1", "land"}, {"map2", "home"}};

// Map files are one line in exactly the form the engine's writer gives: "TILESET,", the name, ",MAP,",
// 2601 numbers each followed by ",", then "END" and a line end; column 50 and row 50 hold 1.
TEST(demodata, map_files_have_the_written_form) {
    for (const demomap &m : DEMOMAPS) {
        SCOPED_TRACE(m.name);
        std::string text = vkt::readfile(GAMEDIR + "/KARVELT/MAPS/" + m.name + ".map");
        std::string head = "TILESET," + m.tileset + ",MAP,";
        ASSERT_EQ(text.rfind(head, 0), 0u);
        ASSERT_GE(text.size(), head.size() + 4);
        ASSERT_EQ(text.substr(text.size() - 4), "END\n");
        std::string body = text.substr(head.size(), text.size() - head.size() - 4);
        EXPECT_EQ(body.find('\n'), std::string::npos);
        std::vector<int> cells;
        std::istringstream in(body);
        for (std::string field; std::getline(in, field, ',');) {
            ASSERT_FALSE(field.empty());
            ASSERT_EQ(field.find_first_not_of("0123456789"), std::string::npos) << field;
            cells.push_back(std::stoi(field));
        }
        ASSERT_EQ(cells.size(), 2601u);
        ASSERT_EQ(body.back(), ',');
        for (int x = 0; x <= 50; ++x)
            for (int y = 0; y <= 50; ++y) {
                int t = cells[x * 51 + y];
                if (x == 50 || y == 50)
                    EXPECT_EQ(t, 1) << x << "," << y;
                else
                    EXPECT_LE(t, 239) << x << "," << y;
            }
    }
}

// The generated data folder seen from a test's own working directory.
class demoworld : public vkt::enginetest {
protected:
    void SetUp() override {
        vkt::enginetest::SetUp();
        ASSERT_EQ(symlink((GAMEDIR + "/KARVELT").c_str(), "KARVELT"), 0);
    }
};

// The collision colour at the middle of map cell (cx, cy) of the current map.
int cellcolour(int cx, int cy) { return vk::getpixel(vk::hitlayer, 15 * cx + 7, 15 * cy + 7); }

// Loads a demo map with its own tileset.
void loaddemomap(const demomap &m) {
    vk::loadtileset(m.tileset);
    vk::tileset = m.tileset;
    ASSERT_TRUE(vk::loadmap(m.name));
}

// A cell named by a script command, with what stands there.
struct scriptcell {
    std::string command, map;
    int x, y;
};

// The cells that a map's script names: spots to act on, places to put characters, arrivals.
std::vector<scriptcell> scriptcells(const std::string &map) {
    std::vector<scriptcell> cells;
    vk::reader r = vk::openread(vk::basepath + "\\SCRIPTS\\" + map + ".scr");
    while (!vk::atend(r)) {
        std::string word = vk::readtext(r);
        if (word == "CHECKACTION") {
            int x = vk::readnumber(r), y = vk::readnumber(r);
            cells.push_back({word, map, x, y});
        } else if (word == "LOADCHAR" || word == "JUMPCHAR") {
            vk::readnumber(r);
            int x = vk::readnumber(r), y = vk::readnumber(r);
            cells.push_back({word, map, x, y});
        } else if (word == "CHANGEMAP") {
            std::string target = vk::readtext(r);
            int x = vk::readnumber(r), y = vk::readnumber(r);
            cells.push_back({word, target, x, y});
        }
    }
    vk::closeread(r);
    return cells;
}

// Every spot a script acts on is an event spot of its map, and everyone a script places (the hero
// arriving included) stands on free ground: a mismatch between a map and its script shows here.
TEST_F(demoworld, scripts_name_event_spots_and_free_ground) {
    std::vector<scriptcell> all;
    for (const demomap &m : DEMOMAPS)
        for (const scriptcell &c : scriptcells(m.name)) all.push_back(c);
    std::map<std::string, int> seen;
    for (const demomap &m : DEMOMAPS) {
        loaddemomap(m);
        for (const scriptcell &c : all) {
            if (c.map != m.name) continue;
            SCOPED_TRACE(c.command + " " + c.map + " " + std::to_string(c.x) + "," + std::to_string(c.y));
            ASSERT_TRUE(c.x >= 0 && c.x < 50 && c.y >= 0 && c.y < 50);
            int colour = cellcolour(c.x, c.y);
            if (c.command == "CHECKACTION")
                EXPECT_TRUE(colour == 3 || colour == 4 || colour == 7) << colour;
            else
                EXPECT_EQ(colour, 0);
            ++seen[c.command];
        }
    }
    for (const char *command : {"CHECKACTION", "LOADCHAR", "JUMPCHAR", "CHANGEMAP"}) EXPECT_GT(seen[command], 0) << command;
}

// The engine ignores words it does not know and jumps nowhere for names it cannot find, so a typo in
// a script shows only as a story that quietly stops working; the data checker names it instead.
TEST_F(demoworld, scripts_hold_only_known_commands_and_blocks) {
    std::string out = dir + "/check.txt";
    int status = std::system(("'" VOKULO_CHECK "' --root '" + GAMEDIR + "' >'" + out + "' 2>&1").c_str());
    std::string report = vkt::readfile(out);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("0 errors, 0 warnings; maps checked: 2"), std::string::npos) << report;
}

// Each kind of spot the story relies on is where the scripts expect it.
TEST_F(demoworld, story_spots_have_their_kind) {
    struct spot {
        const char *map, *what;
        int x, y, colour;
    };
    const spot spots[] = {
        {"map1", "well", 24, 22, 4},         {"map1", "signpost", 26, 23, 4},  {"map1", "chest", 25, 25, 4},
        {"map1", "cottage door", 20, 19, 3}, {"map1", "standing stone", 43, 14, 3},
        {"map1", "mushroom ring", 24, 32, 7}, {"map2", "door mat", 24, 28, 7}, {"map2", "bookshelf", 21, 20, 4},
        {"map2", "clay pot", 20, 26, 4},
    };
    for (const demomap &m : DEMOMAPS) {
        loaddemomap(m);
        for (const spot &s : spots)
            if (m.name == s.map) {
                EXPECT_EQ(cellcolour(s.x, s.y), s.colour) << s.what;
            }
    }
}

// Every weapon and shield a demo character carries has its record, and the hero's sword offers
// other moves once he has earned 20 experience.
TEST_F(demoworld, equipment_of_every_character_is_on_file) {
    for (int id = 0; id <= 4; ++id) {
        SCOPED_TRACE("character " + std::to_string(id));
        vk::loadchar(1, 5, 5, 1, id);
        ASSERT_EQ(vk::chars[1].id, id);
        vk::fighter1 = vk::fighter2 = 1;
        vk::weap1 = vk::weap2 = vk::chars[1].weapon;
        vk::shield1 = vk::shield2 = vk::chars[1].shield;
        vk::setmoves();
        EXPECT_EQ(vk::weapons[0].id, vk::chars[1].weapon);
        EXPECT_FALSE(vk::weapons[0].name.empty());
        for (const vk::moverecord &mv : vk::moves1) EXPECT_FALSE(mv.name.empty());
        if (vk::chars[1].shield >= 0) {
            EXPECT_FALSE(vk::shieldname1.empty());
        }
    }
    auto swordmoves = [](int exp) {
        vk::chars[0].exp = exp;
        vk::fighter1 = vk::fighter2 = 0;
        vk::weap1 = vk::weap2 = 3;
        vk::shield1 = vk::shield2 = 1;
        vk::setmoves();
        return vk::moves1[0].name + "/" + vk::moves1[1].name + "/" + vk::moves1[2].name;
    };
    std::string novice = swordmoves(0);
    EXPECT_EQ(swordmoves(19), novice);
    EXPECT_NE(swordmoves(20), novice);
    EXPECT_EQ(swordmoves(500), swordmoves(20));
}

// ---------------------------------------------------------------------------------------------
// Played runs: one headless run of a play file in tests/demo, checked at its dumps.
// ---------------------------------------------------------------------------------------------

// A run of the program on the generated data with --seed 1, in a working directory of its own.
struct playedrun {
    std::string workdir;
    vkt::runresult result;

    void start(const std::string &play) {
        char tmpl[] = "/tmp/vokulodemo.XXXXXX";
        workdir = mkdtemp(tmpl);
        result = vkt::runvokulo("--headless --root " + GAMEDIR + " --seed 1 --input " + PLAYDIR + "/" + play, workdir);
    }
    void remove() {
        std::string cmd = "rm -rf '" + workdir + "'";
        if (std::system(cmd.c_str()) != 0) return;
    }
    // The state dumped under that name; fails the test when the run did not write it.
    json dump(const std::string &name) const {
        json j = vkt::readjson(workdir + "/" + name + ".json");
        EXPECT_TRUE(j.is_object()) << name << " was not dumped";
        return j.is_object() ? j : json::object();
    }
};

int flag(const json &d, int n) {
    std::string k = std::to_string(n);
    return d["flags"].contains(k) ? d["flags"][k].get<int>() : 0;
}

// The map cell a character's feet stand in.
std::pair<int, int> cellof(const json &c) {
    int x = c["x"], y = c["y"];
    return {(x - 8) / 15, (y - 2) / 15};
}

// ---------------------------------------------------------------------------------------------
// Recorded runs: every dump and shot of a play file as the engine gave it when the file was recorded.
// ---------------------------------------------------------------------------------------------

// FNV-1a, 64 bits: a fingerprint of a file's content, to notice any change.
uint64_t fingerprint(const void *data, size_t n, uint64_t h = 0xcbf29ce484222325ULL) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    return h;
}

// A dump by its bytes; a shot by its picture (size, palette, pixels), whatever the PNG compressor.
std::string filefingerprint(const std::string &path) {
    char hex[17];
    if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
        vkt::pngimage png;
        if (!vkt::readpng(path, png)) return "unreadable";
        int size[2] = {png.width, png.height};
        uint64_t h = fingerprint(size, sizeof size);
        h = fingerprint(png.palette.data(), png.palette.size(), h);
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint(png.pixels.data(), png.pixels.size(), h)));
        return hex;
    }
    std::string text = vkt::readfile(path);
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint(text.data(), text.size())));
    return hex;
}

// "name fingerprint" lines for every dump and shot of a run, sorted by name.
std::string runfingerprints(const std::string &workdir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(workdir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 5 && (n.substr(n.size() - 5) == ".json" || n.substr(n.size() - 4) == ".png")) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string &n : names) out += n + " " + filefingerprint(workdir + "/" + n) + "\n";
    return out;
}

// The run's dumps and shots equal those recorded in tests/demo/PLAY.prints: a change to the
// engine that alters a frame, the virtual time or any dumped state shows here. After an intended
// change, the run's own list (kept beside its files) replaces the recorded one.
void expectrecorded(const playedrun &run, const std::string &play) {
    std::string recorded = vkt::readfile(PLAYDIR + "/" + play + ".prints");
    std::string now = runfingerprints(run.workdir);
    if (now == recorded) return;
    std::string kept = "/tmp/" + play + ".prints";
    vkt::writefile(kept, now);
    ADD_FAILURE() << play << ": the dumps and shots differ from tests/demo/" << play << ".prints"
                  << " (this run's list is in " << kept << ")";
    std::istringstream a(recorded), b(now);
    std::map<std::string, std::string> was, is;
    for (std::string n, f; a >> n >> f;) was[n] = f;
    for (std::string n, f; b >> n >> f;) is[n] = f;
    for (const auto &[n, f] : is)
        if (was[n] != f) ADD_FAILURE() << n << " differs";
    for (const auto &[n, f] : was)
        if (!is.count(n)) ADD_FAILURE() << n << " is missing";
}

// The walkthrough: the ring, the well, Marta twice, the cottage and back, the sign, and Grell:
// an escape first, then a fight won.
class walkthrough : public ::testing::Test {
protected:
    static playedrun run;
    static void SetUpTestSuite() { run.start("walkthrough.play"); }
    static void TearDownTestSuite() { run.remove(); }
    static json dump(const std::string &name) { return run.dump(name); }
};
playedrun walkthrough::run;

TEST_F(walkthrough, dumps_and_shots_are_as_recorded) { expectrecorded(run, "walkthrough"); }

TEST_F(walkthrough, runs_to_the_end) {
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    json end = dump("end");
    EXPECT_EQ(end["scriptdone"], 1);
    EXPECT_EQ(end["eventname"], "");
}

// The start-up block changes to the village; its arrival places Marta, a roaming Tobin and Grell.
TEST_F(walkthrough, arrival_places_the_villagers) {
    json d = dump("ring");
    EXPECT_EQ(d["mapname"], "map1");
    EXPECT_EQ(d["tileset"], "land");
    EXPECT_EQ(flag(d, 1), 1);
    struct who {
        int slot;
        const char *name;
        int sprite, x, y;
    };
    for (const who &w : {who{1, "Marta", 1, 315, 360}, who{3, "Grell", 3, 540, 375}}) {
        const json &c = d["chars"][w.slot];
        EXPECT_EQ(c["name"], w.name);
        EXPECT_EQ(c["sprite"], w.sprite);
        EXPECT_EQ(c["x"], w.x);
        EXPECT_EQ(c["y"], w.y);
        EXPECT_EQ(c["roaming"], -1);
    }
    EXPECT_EQ(d["chars"][2]["name"], "Tobin");
    EXPECT_NE(d["chars"][2]["roaming"], -1);
}

// The mushroom ring stops the hero on his first visit and offers three choices; the wish sends him
// back to the south gate, and on the way north again he walks over the ring up to the well.
TEST_F(walkthrough, mushroom_ring_holds_the_hero_once) {
    json ring = dump("ring");
    EXPECT_EQ(ring["chars"][0]["x"], 375);
    EXPECT_EQ(ring["chars"][0]["y"], 497);   // the ring's row starts at world y 495: still below it
    EXPECT_EQ(ring["textline1"], "A RING OF TALL WHITE MUSHROOMS GROWS HERE.");
    EXPECT_EQ(flag(ring, 30), 1);

    json choice = dump("ringchoice");
    EXPECT_EQ(choice["textline1"], "DANCE IN THE RING");
    EXPECT_EQ(choice["textline2"], "MAKE A WISH");
    EXPECT_EQ(choice["textline3"], "STEP AWAY");
    EXPECT_EQ(choice["cursor"], 0);

    json wish = dump("wish");
    EXPECT_EQ(wish["cursor"], 1);
    EXPECT_EQ(wish["chars"][0]["x"], 375);
    EXPECT_EQ(wish["chars"][0]["y"], 645);
    EXPECT_EQ(flag(wish, 31), 0);

    json well = dump("well");
    EXPECT_EQ(well["chars"][0]["x"], 375);
    EXPECT_EQ(well["chars"][0]["y"], 347);   // stopped by the well, two cells above the ring
    EXPECT_EQ(well["chars"][0]["dir"], 0);
}

// The well offers two options; drinking sets its flag.
TEST_F(walkthrough, well_choice_is_answered) {
    EXPECT_EQ(flag(dump("well"), 50), 0);
    EXPECT_EQ(flag(dump("marta"), 50), 1);
}

// Marta welcomes the hero the first time and reminds him the second time.
TEST_F(walkthrough, marta_words_change_the_second_time) {
    json at = dump("marta");
    EXPECT_EQ(cellof(at["chars"][0]), cellof(at["chars"][1]));
    EXPECT_EQ(flag(at, 10), 0);

    json first = dump("martafirst");
    EXPECT_EQ(flag(first, 10), 1);
    EXPECT_EQ(first["textline1"], "MARTA: WELCOME TO HOLLOWMERE, DEAR!");
    EXPECT_EQ(first["chars"][1]["dir"], 0);   // she turned to face the hero

    json second = dump("martasecond");
    EXPECT_EQ(flag(second, 10), 2);
    EXPECT_EQ(second["textline1"], "MARTA: STILL HERE, DEAR? GRELL WAITS BY THE");
}

// Through the cottage door into the "home" map and back out over the door mat; each arrival places
// that map's people again, and nobody roams indoors.
TEST_F(walkthrough, cottage_door_and_mat_change_the_map) {
    json in = dump("cottage");
    EXPECT_EQ(in["mapname"], "map2");
    EXPECT_EQ(in["tileset"], "home");
    EXPECT_EQ(in["chars"][0]["x"], 375);
    EXPECT_EQ(in["chars"][0]["y"], 362);   // walked up from the mat to the table
    EXPECT_EQ(in["chars"][4]["name"], "Bram");
    EXPECT_EQ(in["chars"][4]["x"], 435);
    EXPECT_EQ(in["chars"][4]["y"], 315);
    for (int slot : {1, 2, 3}) EXPECT_EQ(in["chars"][slot]["sprite"], -1) << slot;
    for (const json &c : in["chars"]) EXPECT_EQ(c["roaming"], -1);

    json out = dump("village");
    EXPECT_EQ(out["mapname"], "map1");
    EXPECT_EQ(out["tileset"], "land");
    EXPECT_EQ(out["chars"][0]["x"], 300);   // out beside the door, walked down to the flower bed
    EXPECT_EQ(out["chars"][0]["y"], 343);
    EXPECT_EQ(out["chars"][0]["dir"], 1);
    EXPECT_EQ(out["chars"][1]["name"], "Marta");
    EXPECT_NE(cellof(out["chars"][0]), cellof(out["chars"][1]));   // Down held did not walk him into her
    EXPECT_EQ(out["chars"][3]["name"], "Grell");
    EXPECT_NE(out["chars"][2]["roaming"], -1);
    EXPECT_EQ(out["chars"][4]["sprite"], -1);
}

TEST_F(walkthrough, signpost_is_read) {
    json d = dump("sign");
    EXPECT_EQ(d["textline1"], "HOLLOWMERE");
    EXPECT_EQ(cellof(d["chars"][0]), std::make_pair(25, 23));   // stopped by the sign, two or three pixels short
    EXPECT_GE(d["chars"][0]["x"], 395);
    EXPECT_EQ(d["chars"][0]["dir"], 3);
}

// Running from Grell: the first try fails, the second succeeds; the script then sends the hero off
// three tiles west, and Grell stays at the bridge unbeaten.
TEST_F(walkthrough, escape_from_grell_branches_on_the_outcome) {
    json at = dump("grell");   // in the cell west of Grell, facing him, not hidden behind him
    EXPECT_EQ(cellof(at["chars"][0]).first + 1, cellof(at["chars"][3]).first);
    EXPECT_EQ(cellof(at["chars"][0]).second, cellof(at["chars"][3]).second);
    EXPECT_EQ(at["chars"][0]["dir"], 3);

    json failed = dump("escapefailed");
    EXPECT_EQ(failed["escapestate"], 2);
    EXPECT_EQ(failed["textline1"], "You fail to escape!");

    json escaped = dump("escaped");
    EXPECT_EQ(escaped["escapestate"], 1);
    EXPECT_EQ(escaped["textline1"], "You escape from battle.");
    EXPECT_EQ(dump("fled")["textline1"], "GRELL: RUN, LITTLE RABBIT! HA HA HA!");

    json away = dump("ranaway");
    EXPECT_EQ(away["chars"][0]["x"], at["chars"][0]["x"].get<int>() - 45);
    EXPECT_EQ(away["chars"][0]["dir"], 2);
    EXPECT_EQ(away["chars"][3]["sprite"], 3);
    EXPECT_EQ(away["chars"][3]["frame"], 0);
    EXPECT_TRUE(away["defeated"].empty());
    EXPECT_EQ(flag(away, 20), 0);
    EXPECT_EQ(away["chars"][0]["exp"], 0);
}

// The second fight is won: the experience message, the story flags, Grell off the map and marked.
TEST_F(walkthrough, grell_is_beaten_and_remembered) {
    json message;
    for (int n = 0; n < 130 && message.is_null(); ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "fight%03d", n);
        json d = vkt::readjson(run.workdir + "/" + name + ".json");
        if (d.is_object() && d["textline1"].get<std::string>().rfind("Vadudi gains", 0) == 0) message = d;
    }
    ASSERT_FALSE(message.is_null()) << "no dump shows the experience message";
    int gained = message["expgained"];
    EXPECT_GT(gained, 0);
    EXPECT_EQ(message["textline1"], "Vadudi gains" + std::to_string(gained));
    EXPECT_EQ(message["textline2"], "experience.");
    EXPECT_EQ(message["textline3"], "Experience is now" + std::to_string(gained));
    EXPECT_EQ(message["moves1"][0]["name"], "Slash");   // chosen at 0 experience

    json end = dump("end");
    EXPECT_EQ(end["defeated"], json::array({3}));
    EXPECT_EQ(flag(end, 20), 1);
    EXPECT_EQ(flag(end, 24), 1);
    EXPECT_EQ(end["escapestate"], 0);
    EXPECT_EQ(end["chars"][0]["exp"], gained);
    EXPECT_GT(end["chars"][0]["hp"], 0);
    const json &grell = end["chars"][3];
    EXPECT_EQ(grell["sprite"], -1);
    EXPECT_EQ(grell["id"], 3);
    EXPECT_EQ(end["mapname"], "map1");
}

// After the fight the hero goes into the cottage and out again: the village's arrival tries to place
// Grell, and the engine refuses the beaten character; the hero keeps his wounds and experience. He
// comes out beside the door, and Down held walks him to the flower bed, not into Marta below the door.
TEST_F(walkthrough, beaten_grell_is_not_placed_again) {
    json end = dump("end");
    json d = dump("afterfight");
    EXPECT_EQ(d["mapname"], "map1");
    EXPECT_EQ(cellof(d["chars"][0]), std::make_pair(19, 22));
    EXPECT_NE(cellof(d["chars"][0]), cellof(d["chars"][1]));
    EXPECT_EQ(d["chars"][3]["sprite"], -1);
    EXPECT_EQ(d["defeated"], json::array({3}));
    EXPECT_EQ(d["chars"][1]["name"], "Marta");
    EXPECT_EQ(d["chars"][0]["hp"], end["chars"][0]["hp"]);
    EXPECT_EQ(d["chars"][0]["exp"], end["chars"][0]["exp"]);
}

// Marta's thanks say how Grell was dealt with: here he was beaten (the peaceful path pays him).
TEST_F(walkthrough, marta_thanks_the_hero_for_beating_grell) {
    json d = dump("martathanks");
    EXPECT_EQ(cellof(d["chars"][0]), cellof(d["chars"][1]));
    EXPECT_EQ(d["textline1"], "MARTA: YOU SENT GRELL PACKING! BLESS YOU.");
    EXPECT_EQ(flag(d, 22), 1);
}

// ---------------------------------------------------------------------------------------------
// The peaceful path: the south edge, the ring left alone, a shut door, the chest's coin paid to
// Grell, Marta's thanks and the end at home.
// ---------------------------------------------------------------------------------------------

class peacefulpath : public ::testing::Test {
protected:
    static playedrun run;
    static void SetUpTestSuite() { run.start("peaceful.play"); }
    static void TearDownTestSuite() { run.remove(); }
    static json dump(const std::string &name) { return run.dump(name); }
};
playedrun peacefulpath::run;

TEST_F(peacefulpath, dumps_and_shots_are_as_recorded) { expectrecorded(run, "peaceful"); }

TEST_F(peacefulpath, runs_to_the_end) {
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(dump("outside")["eventname"], "");
}

// Walking off the south edge runs "EXITDOWN": a message, then the hero is walked back one tile.
TEST_F(peacefulpath, south_edge_sends_the_hero_back) {
    json edge = dump("southedge");
    EXPECT_EQ(edge["textline1"], "THIS IS THE ROAD YOU CAME BY.");
    EXPECT_EQ(edge["chars"][0]["y"], 749);   // the probe 3 pixels below his feet left the map
    EXPECT_EQ(edge["chars"][0]["dir"], 1);
    json back = dump("backfromedge");
    EXPECT_EQ(back["chars"][0]["y"], 749 - 15);
    EXPECT_EQ(back["chars"][0]["dir"], 0);
    EXPECT_EQ(back["mapname"], "map1");
}

// The last option of the ring and the second option of the well change nothing but the ring's flag.
TEST_F(peacefulpath, choices_left_alone) {
    json ring = dump("stepaway");
    EXPECT_EQ(ring["cursor"], 2);
    EXPECT_EQ(ring["textline1"], "YOU LEAVE THE MUSHROOMS IN PEACE.");
    EXPECT_EQ(flag(ring, 30), 1);
    EXPECT_EQ(flag(ring, 31), 0);
    json well = dump("leftwater");
    EXPECT_EQ(well["cursor"], 1);
    EXPECT_EQ(well["chars"][0]["y"], 348);   // walked over the ring up to the well
    EXPECT_EQ(flag(well, 50), 0);
}

// Marta's door is a touch spot guarded by her flag: before she has spoken, it stays shut.
TEST_F(peacefulpath, door_is_shut_until_marta_has_spoken) {
    json d = dump("doorshut");
    EXPECT_EQ(d["textline1"], "THE COTTAGE DOOR IS SHUT.");
    EXPECT_EQ(d["mapname"], "map1");
    EXPECT_EQ(flag(d, 10), 0);
    EXPECT_EQ(cellof(d["chars"][0]), std::make_pair(20, 20));
    json back = dump("doorback");
    EXPECT_EQ(back["chars"][0]["y"], d["chars"][0]["y"].get<int>() + 15);   // stepped back from the door
    EXPECT_EQ(back["mapname"], "map1");
}

// The chest's coin pays Grell's toll: he walks off and is not beaten, and the bridge is free.
TEST_F(peacefulpath, grell_takes_the_coin_and_leaves) {
    json chest = dump("chest");
    EXPECT_EQ(chest["textline1"], "YOU LIFT THE HEAVY LID OF THE OLD CHEST...");
    EXPECT_EQ(flag(chest, 25), 1);
    EXPECT_EQ(flag(chest, 26), 1);

    json paying = dump("paying");
    EXPECT_EQ(paying["cursor"], 1);
    EXPECT_EQ(paying["textline1"], "YOU HAND GRELL A SILVER COIN. GRELL: PLEASURE");
    EXPECT_EQ(flag(paying, 26), 0);
    EXPECT_EQ(flag(paying, 21), 1);
    EXPECT_EQ(flag(paying, 24), 1);

    json paid = dump("paid");
    const json &grell = paid["chars"][3];
    EXPECT_EQ(grell["sprite"], -1);   // removed from the map, record kept
    EXPECT_EQ(grell["name"], "Grell");
    EXPECT_EQ(grell["x"], 0);
    EXPECT_EQ(grell["y"], 0);
    EXPECT_TRUE(paid["defeated"].empty());
    EXPECT_EQ(flag(paid, 20), 0);
}

// With the bridge free, Marta thanks the hero for paying Grell off and goes home; inside, the end.
TEST_F(peacefulpath, marta_goes_home_for_the_end) {
    json before = dump("martaagain");
    EXPECT_EQ(cellof(before["chars"][0]), cellof(before["chars"][1]));
    json thanks = dump("martathanks");
    EXPECT_EQ(thanks["textline1"], "MARTA: YOU PAID THAT RASCAL OFF? WELL, THE");
    EXPECT_EQ(thanks["textline2"], "BRIDGE IS FREE AND NOBODY GOT HURT. BLESS YOU.");

    json gone = dump("martahome");
    EXPECT_EQ(flag(gone, 22), 1);
    EXPECT_EQ(gone["chars"][1]["sprite"], -1);

    json inside = dump("inside");
    EXPECT_EQ(inside["mapname"], "map2");
    EXPECT_EQ(inside["chars"][1]["name"], "Marta");
    EXPECT_EQ(inside["chars"][1]["x"], 390);
    EXPECT_EQ(inside["chars"][1]["y"], 375);
    EXPECT_EQ(inside["chars"][4]["name"], "Bram");

    json end = dump("theend");
    EXPECT_EQ(end["textline1"], "THE END");
    EXPECT_EQ(flag(end, 23), 1);
    EXPECT_EQ(end["chars"][4]["dir"], 2);   // Bram turned to the hero
    EXPECT_EQ(end["chars"][1]["dir"], 2);   // and so did Marta
}

// Back in the village, neither Marta (at home) nor Grell (paid) is placed again.
TEST_F(peacefulpath, village_remembers_who_left) {
    json d = dump("outside");
    EXPECT_EQ(d["mapname"], "map1");
    EXPECT_EQ(d["chars"][1]["sprite"], -1);
    EXPECT_EQ(d["chars"][3]["sprite"], -1);
    EXPECT_EQ(d["chars"][2]["name"], "Tobin");
    EXPECT_NE(d["chars"][2]["roaming"], -1);
    EXPECT_EQ(cellof(d["chars"][0]), std::make_pair(19, 22));   // out beside the door, down to the flower bed
}

// ---------------------------------------------------------------------------------------------
// Exploring: a dance in the ring, the clay pot and Bram in the cottage, the standing stone.
// ---------------------------------------------------------------------------------------------

class exploring : public ::testing::Test {
protected:
    static playedrun run;
    static void SetUpTestSuite() { run.start("explorer.play"); }
    static void TearDownTestSuite() { run.remove(); }
    static json dump(const std::string &name) { return run.dump(name); }
};
playedrun exploring::run;

TEST_F(exploring, dumps_and_shots_are_as_recorded) { expectrecorded(run, "explorer"); }

TEST_F(exploring, runs_to_the_end) {
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(dump("end")["eventname"], "");
}

// Dancing turns the hero round with his frames and leaves him standing, facing up again.
TEST_F(exploring, dance_in_the_ring) {
    json d = dump("dance");
    EXPECT_EQ(d["textline1"], "YOU DANCE ROUND AND ROUND UNTIL YOU ARE DIZZY.");
    EXPECT_EQ(flag(d, 31), 1);
    EXPECT_EQ(d["chars"][0]["dir"], 0);
    EXPECT_EQ(d["chars"][0]["frame"], 0);
    EXPECT_EQ(d["chars"][0]["y"], 497);
}

// The clay pot holds a coin once; Bram speaks two messages the first time and turns to the hero.
TEST_F(exploring, cottage_pot_and_bram) {
    json pot = dump("pot");
    EXPECT_EQ(pot["textline1"], "UNDER THE DRIED BEANS IN THE CLAY POT YOU FIND");
    EXPECT_EQ(flag(pot, 26), 1);
    EXPECT_EQ(flag(pot, 27), 1);
    EXPECT_EQ(pot["chars"][0]["dir"], 1);

    json bram = dump("bram");
    EXPECT_EQ(cellof(bram["chars"][0]), cellof(bram["chars"][4]));
    EXPECT_EQ(bram["textline1"], "BRAM: OOF, MY BACK! FORGIVE ME FOR NOT GETTING UP.");
    EXPECT_EQ(bram["chars"][4]["dir"], 0);
    EXPECT_EQ(flag(bram, 80), 1);
    EXPECT_EQ(dump("bram2")["textline3"], "AND TAKE THE COIN IN THE POT. IT MAY HELP.");

    json out = dump("village");
    EXPECT_EQ(out["mapname"], "map1");
    EXPECT_EQ(cellof(out["chars"][0]), std::make_pair(19, 22));   // out beside the door, down to the flower bed
}

// The standing stone is a touch spot: the first touch describes it, the next one, after the dance,
// reads its marks. The hero never steps onto it.
TEST_F(exploring, standing_stone_remembers_the_dance) {
    json first = dump("stone");
    EXPECT_EQ(first["textline1"], "A TALL STANDING STONE, OLDER THAN THE VILLAGE.");
    EXPECT_EQ(flag(first, 40), 1);
    EXPECT_EQ(cellof(first["chars"][0]), std::make_pair(43, 15));
    json second = dump("stone2");
    EXPECT_EQ(second["textline2"], "WHO DANCES IN THE RING IS NEVER LOST.");
    EXPECT_EQ(second["chars"][0]["y"], first["chars"][0]["y"]);
}

// The headless example of the README, as written there, walks the hero right on the demo.
TEST(readme, headless_example_walks_the_hero) {
    std::string readme = vkt::readfile(std::string(VOKULO_SOURCE_DIR) + "/README.md");
    size_t at = readme.find("\nExample, on the demo");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(readme.substr(at));
    std::string line, play;
    bool inblock = false;
    while (std::getline(in, line)) {
        bool indented = line.rfind("    ", 0) == 0;
        if (inblock && !indented) break;
        if (indented) play += line.substr(4) + "\n";
        inblock = inblock || indented;
    }
    ASSERT_NE(play.find("dump walked.json"), std::string::npos) << play;
    playedrun run;
    char tmpl[] = "/tmp/vokulodemo.XXXXXX";
    run.workdir = mkdtemp(tmpl);
    vkt::writefile(run.workdir + "/walk.play", play);
    run.result = vkt::runvokulo("--headless --root " + GAMEDIR + " --input walk.play", run.workdir);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    json walked = run.dump("walked");
    EXPECT_EQ(walked["textline1"], "");   // no message left waiting
    EXPECT_EQ(walked["chars"][0]["dir"], 3);
    EXPECT_GE(walked["chars"][0]["x"].get<int>(), 375 + 40);   // from the arrival at cell 24
    vkt::pngimage shot;
    EXPECT_TRUE(vkt::readpng(run.workdir + "/walked.png", shot));
    run.remove();
}

// ---------------------------------------------------------------------------------------------
// By hand: the choices and the battle menu answer a person's presses (every press 150 ms or more,
// the Space that ends a message still down when the choice or menu after it opens), so every
// option of the story can be reached, Run on a battle's first turn among them, and the end.
// ---------------------------------------------------------------------------------------------

class byhand : public ::testing::Test {
protected:
    static playedrun run;
    static void SetUpTestSuite() { run.start("byhand.play"); }
    static void TearDownTestSuite() { run.remove(); }
    static json dump(const std::string &name) { return run.dump(name); }
};
playedrun byhand::run;

TEST_F(byhand, second_options_are_reached_by_one_press_of_down) {
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    json open = dump("ringchoice");
    EXPECT_EQ(open["textline2"], "MAKE A WISH");
    EXPECT_EQ(open["cursor"], 0);   // the Space still held from the message chose nothing

    json wish = dump("wish");
    EXPECT_EQ(wish["cursor"], 1);
    EXPECT_EQ(wish["textline1"], "YOU LAND BY THE SOUTH GATE. THE MUSHROOMS");
    EXPECT_EQ(wish["chars"][0]["y"], 645);

    json paying = dump("paying");
    EXPECT_EQ(paying["cursor"], 1);
    EXPECT_EQ(paying["textline1"], "YOU HAND GRELL A SILVER COIN. GRELL: PLEASURE");
    EXPECT_EQ(flag(paying, 21), 1);
    EXPECT_EQ(flag(paying, 26), 0);
    EXPECT_EQ(dump("paid")["chars"][3]["sprite"], -1);
}

// The Space that ends Grell's last line is still held when the battle menu opens: the command menu
// shows and waits (it used to take that Space as "Combat"), and two presses of Down and one of
// Space choose Run on the first turn.
TEST_F(byhand, the_battle_menu_waits_for_a_new_press_and_run_is_there_on_the_first_turn) {
    json menu = dump("battlemenu");
    EXPECT_EQ(menu["textline1"], "COMBAT");
    EXPECT_EQ(menu["textline3"], "RUN");
    EXPECT_EQ(menu["cursor"], 0);
    EXPECT_EQ(menu["currentroutine"], "pageflip");   // waiting in the menu, nothing chosen
    EXPECT_EQ(menu["movecount"], json::array({0, 0, 0}));

    json escaped = dump("escaped");
    EXPECT_EQ(escaped["cursor"], 2);
    EXPECT_EQ(escaped["escapestate"], 1);
    EXPECT_EQ(escaped["textline1"], "You escape from battle.");
    EXPECT_EQ(escaped["chars"][0]["hp"], 60);   // no blow was exchanged
    EXPECT_EQ(dump("fled")["textline1"], "GRELL: RUN, LITTLE RABBIT! HA HA HA!");
}

// Played by hand to the end: Grell paid after the escape, Marta's thanks for it, the end at home.
TEST_F(byhand, reaches_the_end_with_grell_paid_off) {
    json thanks = dump("martathanks");
    EXPECT_EQ(thanks["textline1"], "MARTA: YOU PAID THAT RASCAL OFF? WELL, THE");
    json end = dump("theend");
    EXPECT_EQ(end["mapname"], "map2");
    EXPECT_EQ(end["textline1"], "THE END");
    EXPECT_EQ(flag(end, 21), 1);
    EXPECT_EQ(flag(end, 20), 0);
    EXPECT_EQ(flag(end, 23), 1);
}

}  // namespace
