// "vokulo test": a game's scenes played headless and held against their expected files, the
// fields an expected JSON file holds and the pixels of a picture; --accept; where the runs write.
#include <filesystem>
#include <set>

#include "frame.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// Every file below a folder, by its path there; not the output files of the tests' own runs.
std::set<std::string> filesbelow(const std::string &folder) {
    std::set<std::string> out;
    for (const auto &f : fs::recursive_directory_iterator(folder))
        if (f.path().filename() != ".stdout" && f.path().filename() != ".stderr") out.insert(fs::relative(f.path(), folder).string());
    return out;
}

// The width and height a PNG file's header gives; 0 and 0 for a file that is no PNG.
std::pair<int, int> pngsize(const std::string &path) {
    std::string b = vkt::readfile(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be = [&](size_t at) { return (uint8_t(b[at]) << 24) | (uint8_t(b[at + 1]) << 16) | (uint8_t(b[at + 2]) << 8) | uint8_t(b[at + 3]); };
    return {be(16), be(20)};
}

// A tile put into a map file's cell (x, y), the file otherwise as it was.
void puttile(const std::string &mapfile, int x, int y, int tile) {
    std::string text = vkt::readfile(mapfile);
    size_t at = text.find(",MAP,") + 5;
    for (int i = 0; i < x * 51 + y; ++i) at = text.find(',', at) + 1;
    text.replace(at, text.find(',', at) - at, std::to_string(tile));
    vkt::writefile(mapfile, text);
}

}  // namespace

// The differences a dump shows against an expected file: only the fields the expected file holds,
// arrays element by element and of one length, values exactly.
TEST(expectedfiles, a_dump_differs_only_in_the_fields_the_expected_file_holds) {
    const struct {
        const char *expected, *got;
        std::vector<std::string> differences;
    } cases[] = {
        {R"({"a": 1})", R"({"a": 1, "b": 2})", {}},
        {R"({"a": 1})", R"({"a": 2})", {"a: expected 1, got 2"}},
        {R"({"a": 1})", R"({"a": 1.0})", {}},
        {R"({"a": "1"})", R"({"a": 1})", {"a: expected \"1\", got 1"}},
        {R"({"m": "map2"})", R"({})", {"m: expected \"map2\", got nothing (the dump has no such field)"}},
        {R"({"a": {"b": [1, 2]}})", R"({"a": {"b": [1, 3], "c": 0}})", {"a.b[1]: expected 2, got 3"}},
        {R"({"c": [{}, {"x": 5}]})", R"({"c": [{"x": 1}, {"x": 6, "y": 0}]})", {"c[1].x: expected 5, got 6"}},
        {R"({"c": [1]})", R"({"c": [1, 2]})", {"c: expected 1 element, got 2 elements"}},
        {R"({"c": []})", R"({"c": [1]})", {"c: expected 0 elements, got 1 element"}},
        {R"({"a": {}})", R"({"a": 5})", {"a: expected {}, got 5"}},
        {R"({"a": null, "b": true})", R"({"a": 0, "b": true})", {"a: expected null, got 0"}},
        {R"({"t": "x"})", R"({"t": "0123456789012345678901234567890123456789012345678901234567890123456789"})",
         {"t: expected \"x\", got \"01234567890123456789012345678901234567890123456789012345..."}},
        {R"({"a": 1, "b": 2})", R"({"b": 3, "a": 4})", {"a: expected 1, got 4", "b: expected 2, got 3"}},
        {"[1, {\"x\": 2}]", "[1, {\"x\": 2, \"y\": 3}]", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        std::string why;
        EXPECT_EQ(vk::jsondifferences(c.expected, c.got, why), c.differences);
        EXPECT_EQ(why, "");
    }
    std::string why;
    EXPECT_TRUE(vk::jsondifferences("{\"a\": ", "{}", why).empty());
    EXPECT_EQ(why, "it is not JSON");
}

// What --accept makes of an expected JSON file: its own fields with the run's values, the text as
// it was when nothing changed, the whole dump in the place of a file that is no JSON.
TEST(expectedfiles, accepting_keeps_the_fields_of_the_expected_file) {
    const struct {
        const char *expected, *got, *accepted;
    } cases[] = {
        {"{ \"a\":1 }", R"({"a": 1, "b": 2})", "{ \"a\":1 }"},
        {R"({"a": 1, "c": {"d": 1}})", R"({"a": 2, "b": 2, "c": {"d": 3, "e": 4}})", "{\n \"a\": 2,\n \"c\": {\n  \"d\": 3\n }\n}\n"},
        {R"({"gone": 1, "a": 1})", R"({"a": 2})", "{\n \"a\": 2\n}\n"},
        {R"({"l": [{}, {"x": 1}]})", R"({"l": [{"x": 0}, {"x": 2, "y": 3}]})", "{\n \"l\": [\n  {},\n  {\n   \"x\": 2\n  }\n ]\n}\n"},
        {R"({"l": [1]})", R"({"l": [1, 2]})", "{\n \"l\": [\n  1,\n  2\n ]\n}\n"},
        {"no json", R"({"a": 1})", R"({"a": 1})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(vk::acceptedjson(c.expected, c.got), c.accepted);
    }
}

class gametests : public vkt::enginetest {
protected:
    std::string game;
    void SetUp() override {
        vkt::enginetest::SetUp();
        game = dir + "/g";
        ASSERT_EQ(vkt::runvokulo("new g", dir).status, 0);
    }
    vkt::runresult test(const std::string &args = "g") { return vkt::runvokulo("test " + args, dir); }
};

// A changed map fails the scene with the fields that differ and a picture of the pixels that
// differ; --accept then writes the expected files from the run, and the scene passes.
TEST_F(gametests, a_changed_map_fails_until_accepted) {
    puttile(game + "/KARVELT/MAPS/map1.map", 19, 17, 6);   // a bush on the way to the door
    vkt::runresult r = test();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, r.out.find(" pixels differ")), "door: meadow.png: 225") << "the bush's 15x15 pixels\n" << r.out;
    EXPECT_NE(r.out.find(" pixels differ, marked in g/tests/meadow.diff.png; door.json: mapname: expected \"map2\", got \"map1\"; "),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("chars[0].y: expected 420, got "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" pixels differ, marked in g/tests/door.diff.png\n1 of 1 scenes failed\n"), std::string::npos) << r.out;
    EXPECT_EQ(pngsize(game + "/tests/door.diff.png"), std::make_pair(320, 200));
    EXPECT_EQ(pngsize(game + "/tests/meadow.diff.png"), std::make_pair(320, 200));

    r = test("--accept g");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "door: accepted meadow.expected.png, door.expected.json, door.expected.png\n1 scene accepted\n");
    EXPECT_FALSE(fs::exists(game + "/tests/door.diff.png"));
    EXPECT_FALSE(fs::exists(game + "/tests/meadow.diff.png"));
    nlohmann::json kept = vkt::readjson(game + "/tests/door.expected.json");
    EXPECT_EQ(kept["mapname"], "map1");
    EXPECT_EQ(kept["chars"][1], nlohmann::json::object()) << "only the fields the file held";
    EXPECT_EQ(kept.size(), 2u);

    r = test();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "door: ok\n1 scene ok\n");
    EXPECT_EQ(test("--accept g").out, "door: ok\n1 scene accepted\n") << "nothing to write";
}

// A scene recorded with --record becomes a test by moving it into tests/: its closing dump names
// its expected file, which --accept makes whole; the run's files go to a scratch folder, never
// where the recording's lines point, nor into the folder the tests were started in, nor into the
// game (an editor scene that saves a map leaves the game's map as it was).
TEST_F(gametests, a_recorded_scene_becomes_a_test_and_runs_write_only_expected_files) {
    vkt::writefile(dir + "/rec/in.play", "0 press enter\n50 release enter\n100 press enter\n150 release enter\n"
                                         "1000 press space\n1050 release space\n1500 press right\n1800 release right\n");
    ASSERT_EQ(vkt::runvokulo("--headless --root ../g --input in.play --record walk.play", dir + "/rec").status, 0);
    fs::rename(dir + "/rec/walk.play", game + "/tests/walk.play");
    vkt::writefile(game + "/tests/far.play", "0 press enter\n100 dump " + dir + "/elsewhere/far.json\n100 shot " + dir + "/elsewhere/far.png\n");
    vkt::writefile(game + "/tests/edit.play", "0 editor map1\n50 press enter\n70 release enter\n100 press enter\n120 release enter\n"
                                              "500 type hhh [\n1000 dump edit.json\n");
    std::string map = vkt::readfile(game + "/KARVELT/MAPS/map1.map");
    std::set<std::string> before = filesbelow(game);
    fs::create_directories(dir + "/work");

    vkt::runresult r = vkt::runvokulo("test ../g", dir + "/work");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("walk: walk.play.expected.json is missing (make it with: vokulo test --accept ../g)\n"), std::string::npos)
        << r.out;
    r = vkt::runvokulo("test --accept ../g", dir + "/work");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = vkt::runvokulo("test ../g", dir + "/work");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "door: ok\nedit: ok\nfar: ok\nwalk: ok\n4 scenes ok\n");

    nlohmann::json walked = vkt::readjson(game + "/tests/walk.play.expected.json");
    EXPECT_EQ(walked["time_ms"], 1800) << "the recording's own end";
    EXPECT_EQ(vkt::readjson(game + "/tests/edit.expected.json")["editstatus"], "SAVED");
    EXPECT_EQ(vkt::readfile(game + "/KARVELT/MAPS/map1.map"), map);
    std::set<std::string> after = filesbelow(game);
    for (const char *made : {"tests/walk.play.expected.json", "tests/edit.expected.json", "tests/far.expected.json", "tests/far.expected.png"})
        EXPECT_EQ(after.erase(made), 1u) << made;
    EXPECT_EQ(after, before);
    EXPECT_TRUE(filesbelow(dir + "/work").empty());
    EXPECT_FALSE(fs::exists(dir + "/elsewhere"));
    EXPECT_EQ(filesbelow(dir + "/rec"), (std::set<std::string>{"in.play", "walk.play.json"}));
}

// What fails a scene, each on its own line, and what stops the command before any scene.
TEST_F(gametests, what_fails_a_scene_and_what_stops_the_command) {
    const struct {
        const char *scene, *play, *line;   // the line with GAME for the game's folder
    } scenes[] = {
        {"bad", "0 press enter\n10 frobnicate\n", "bad: GAME/tests/bad.play:2: unknown command \"frobnicate\""},
        {"early", "0 press enter\n10 quit\n20 dump late.json\n", "early: late.json: the run wrote no such file (it ended before that line?)"},
        {"nosave", "0 load nosuch.json\n", "nosave: the run ended with status 1: vokulo: cannot load GAME/tests/nosuch.json: "},
        {"twice", "10 dump door.json\n", "twice: door.expected.json is door.play's already: name this dump otherwise"},
        {"unnamed", "10 shot pictures/..\n", "unnamed: shot pictures/..: the file needs a name"},
    };
    for (const auto &s : scenes) vkt::writefile(game + "/tests/" + s.scene + ".play", s.play);
    vkt::runresult r = test();
    EXPECT_EQ(r.status, 1);
    for (const auto &s : scenes) {
        std::string line = s.line;
        size_t at = line.find("GAME");
        if (at != std::string::npos) line.replace(at, 4, game);
        EXPECT_NE(("\n" + r.out).find("\n" + line), std::string::npos) << line << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("\ndoor: ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n5 of 6 scenes failed\n"), std::string::npos) << r.out;

    fs::remove(game + "/tests/door.expected.png");
    for (const auto &s : scenes) fs::remove(game + "/tests/" + s.scene + ".play");
    r = test();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "door: door.expected.png is missing (make it with: vokulo test --accept g)\n1 of 1 scenes failed\n");

    const struct {
        const char *args;
        int status;
        std::string said;
    } commands[] = {
        {"", 2, "vokulo test: test needs a game folder"},
        {"g h", 2, "vokulo test: one game folder only"},
        {"--frob g", 2, "vokulo test: unknown option --frob"},
        {"nowhere", 1, "vokulo test: no game in nowhere: neither FONT.DAT nor KARVELT is there"},
        {"g/KARVELT/..", 0, ""},
    };
    fs::remove_all(game + "/tests");
    for (const auto &c : commands) {
        SCOPED_TRACE(c.args);
        r = test(c.args);
        if (c.status == 0) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "vokulo test: no scenes: " + game + "/tests holds no .play file\n");
            continue;
        }
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.said);
    }
}

// A game whose pictures are a link to a folder elsewhere (shared between games) is copied with
// them for its runs, and nothing lands beside the linked folder.
TEST_F(gametests, a_game_with_a_linked_folder_plays_with_it) {
    fs::rename(game + "/KARVELT/GRA", dir + "/shared-gra");
    fs::create_directory_symlink(dir + "/shared-gra", game + "/KARVELT/GRA");
    std::set<std::string> shared = filesbelow(dir + "/shared-gra");
    vkt::runresult r = test();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "door: ok\n1 scene ok\n");
    EXPECT_EQ(filesbelow(dir + "/shared-gra"), shared);
}
