// Outside-in tests of start-up, pacing, the field reader, font, sprite sheets and the editor,
// run through the headless program on small data folders written by each test.
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testsupport.h"

using vkt::enginetest;

namespace {

constexpr int GROUND = 9;   // colour of every ground tile in the game fixture

void put16(std::string &s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string &s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// How a test bitmap departs from a plain 8-bit file with a full palette.
struct bmpshape {
    int palettecount = 256;
    int infosize = 40;
    const char *magic = "BM";
    size_t cut = 0;   // bytes dropped from the end of the file
};

// An 8-bit BMP whose palette entry i is (i, tint, 255 - i) in red, green, blue, so that two
// files with other tints can be told apart by the palette the screen shows.
void writetintedbmp(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels, int tint,
                    const bmpshape &shape = {}) {
    int rowbytes = (w + 3) & ~3;
    uint32_t offset = 54 + 4 * shape.palettecount;
    std::string s = shape.magic;
    put32(s, offset + rowbytes * h);
    put32(s, 0);
    put32(s, offset);
    put32(s, shape.infosize);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, 8);
    put32(s, 0);
    put32(s, rowbytes * h);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, shape.palettecount);
    put32(s, 0);
    for (int i = 0; i < shape.palettecount; ++i) {
        s += static_cast<char>(255 - i);
        s += static_cast<char>(tint);
        s += static_cast<char>(i);
        s += '\0';
    }
    for (int r = h - 1; r >= 0; --r) {
        for (int c = 0; c < w; ++c) s += static_cast<char>(pixels[static_cast<size_t>(r) * w + c]);
        for (int p = w; p < rowbytes; ++p) s += '\0';
    }
    vkt::writefile(path, s.substr(0, s.size() - shape.cut));
}

// A 24-bit BMP of one grey colour: the engine must refuse it.
void writetruecolourbmp(const std::string &path, int w, int h) {
    int rowbytes = (3 * w + 3) & ~3;
    std::string s = "BM";
    put32(s, 54 + rowbytes * h);
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, 24);
    for (int i = 0; i < 6; ++i) put32(s, 0);
    s += std::string(static_cast<size_t>(rowbytes) * h, '\x80');
    vkt::writefile(path, s);
}

// A map file of one tileset with every cell holding the value tile(x, y).
template <class F>
std::string maptext(const std::string &tileset, F tile) {
    std::string s = "TILESET," + tileset + ",MAP,";
    for (int x = 0; x < 51; ++x)
        for (int y = 0; y < 51; ++y) s += std::to_string(tile(x, y)) + ",";
    return s + "END\n";
}

// A tileset sheet of 300 by 180 whose tile n has colour colour(n), or 0 when colour gives -1.
template <class F>
std::vector<uint8_t> tilesheet(F colour) {
    std::vector<uint8_t> p(300 * 180, 0);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 300; ++x) p[y * 300 + x] = static_cast<uint8_t>(colour(20 * (y / 15) + x / 15));
    return p;
}

// A character sheet whose cell (col, row) has colour colour(col, row) and a margin of colour 250.
template <class F>
std::vector<uint8_t> charsheet(F colour) {
    std::vector<uint8_t> p(256 * 192, 250);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if (x % 16 != 0 && y % 16 != 0) p[y * 256 + x] = static_cast<uint8_t>(colour(x / 16, y / 16));
    return p;
}

// Font text: glyph lines by code, every other code empty.
std::string fonttext(const std::vector<std::pair<int, std::string>> &glyphs) {
    std::vector<std::string> lines(256);
    for (const auto &g : glyphs) lines[g.first] = g.second;
    std::string s;
    for (const std::string &l : lines) s += l + "\n";
    return s;
}

class blackboxtest : public enginetest {
protected:
    std::string root, play;
    std::vector<std::string> lines;

    void SetUp() override {
        enginetest::SetUp();
        root = dir + "/root";
        play = dir + "/input.play";
    }
    std::string gra(const std::string &name) { return root + "/KARVELT/GRA/" + name; }
    std::string scripts(const std::string &name) { return root + "/KARVELT/SCRIPTS/" + name; }
    std::string out(const std::string &name) { return dir + "/" + name; }

    // The game's data: a 320 by 200 title, one-colour ground tiles, an all-zero map, no console.
    void writegame(const std::string &script, const std::string &chars = "CHARFILES,0\n") {
        writetintedbmp(gra("Vokulo.bmp"), 320, 200, std::vector<uint8_t>(320 * 200, 3), 11);
        writetintedbmp(gra("land.bmp"), 300, 180, tilesheet([](int) { return GROUND; }), 22);
        writetintedbmp(gra("landc.bmp"), 300, 180, tilesheet([](int) { return 0; }), 33);
        writetintedbmp(gra("landm.bmp"), 300, 180, tilesheet([](int) { return 0; }), 44);
        writetintedbmp(gra("char0.bmp"), 256, 192, charsheet([](int c, int r) { return 20 + 12 * c + r; }), 55);
        vkt::writefile(root + "/KARVELT/MAPS/map1.map", maptext("land", [](int, int) { return 0; }));
        vkt::writefile(scripts("map1.scr"), script);
        vkt::writefile(scripts("chars.scr"), chars);
    }
    void at(int ms, const std::string &command) { lines.push_back(std::to_string(ms) + " " + command); }
    // Console key and title key, then the game or the editor starts at about 100 ms.
    void passtitle(const std::string &firstkey = "space") {
        at(0, "press " + firstkey);
        at(20, "release " + firstkey);
        at(60, "press space");
        at(80, "release space");
    }
    vkt::runresult run(const std::string &extra = "", const std::string &stdinfile = "") {
        std::string text;
        for (const std::string &l : lines) text += l + "\n";
        vkt::writefile(play, text);
        return vkt::runvokulo("--headless --seed 1 --root '" + root + "' --input '" + play + "' " + extra, dir,
                              stdinfile);
    }
};

// ---------------------------------------------------------------- start-up and shutdown

TEST_F(blackboxtest, StartupBannerTitleHeroDefaultsAndEscEnd) {
    writegame("START,CHANGEMAP,map1,20,20,1,ENDTAG\n");
    // A title smaller than the screen: the rest of page 0 stays cleared.
    std::vector<uint8_t> title(200 * 100);
    for (int i = 0; i < 200 * 100; ++i) title[i] = static_cast<uint8_t>(1 + (i % 200 + i / 200) % 200);
    writetintedbmp(gra("Vokulo.bmp"), 200, 100, title, 77);
    at(0, "press a");   // any key leaves the console
    at(20, "release a");
    at(150, "shot title.png");   // the console checks its keyboard every 50 ms
    at(200, "press space");
    at(220, "release space");
    at(400, "dump game.json");
    at(400, "shot game.png");
    at(500, "press esc");
    at(2000, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string(31, ' ') + "Vokulo v1.1 Startup" + std::string(30, ' ')), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Ready... Press Space"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Terminated"), std::string::npos) << "Esc in the game ends without a report";

    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("title.png"), shot));
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int want = (x < 200 && y < 100) ? title[y * 200 + x] : 0;
            wrong += shot.at(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shot.palette[3 * 5 + 1], 77) << "the title shows with its own palette";

    nlohmann::json j = vkt::readjson(out("game.json"));
    const nlohmann::json &h = j["chars"][0];
    EXPECT_EQ(h["name"], "Vadudi");
    EXPECT_EQ(h["maxhp"], 60);
    EXPECT_EQ(h["hp"], 60);
    EXPECT_EQ(h["weapon"], 3);
    EXPECT_EQ(h["shield"], 1);
    EXPECT_EQ(h["actions"], 6);
    EXPECT_EQ(h["parry"], 3);
    EXPECT_EQ(h["sprite"], 0);
    EXPECT_EQ(h["exp"], 0);
    EXPECT_EQ(j["mapname"], "map1");
    EXPECT_EQ(j["tileset"], "land");
    EXPECT_EQ(j["scriptdone"], 1);
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(j["chars"][c]["sprite"], -1) << c;

    // After init the palette is the overlay sheet's, the last bitmap loaded.
    ASSERT_TRUE(vkt::readpng(out("game.png"), shot));
    EXPECT_EQ(shot.palette[3 * 5 + 1], 44);
    EXPECT_EQ(shot.at(200, 150), GROUND) << "no console picture: the world shows everywhere";
}

TEST_F(blackboxtest, TitleThatCannotBeShownLeavesPageCleared) {
    struct titlecase {
        const char *what;
        bool truecolour;
    } cases[] = {{"missing", false}, {"24-bit", true}};
    for (const titlecase &c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        writegame("START,ENDTAG\n");
        std::remove(gra("Vokulo.bmp").c_str());
        if (c.truecolour) writetruecolourbmp(gra("Vokulo.bmp"), 320, 200);
        at(0, "press space");
        at(20, "release space");
        at(150, "shot title.png");
        at(200, "quit");
        vkt::runresult r = run();
        EXPECT_EQ(r.status, 0);
        vkt::pngimage shot;
        ASSERT_TRUE(vkt::readpng(out("title.png"), shot));
        int inked = 0;
        for (uint8_t p : shot.pixels) inked += p != 0;
        EXPECT_EQ(inked, 0);
    }
}

// The Space that ends the title stays queued, but the first message discards it.
TEST_F(blackboxtest, TitleKeyDoesNotAnswerTheFirstMessage) {
    writegame("START,SAY,hello,,,SETFLAG,2,1,ENDTAG\n");
    at(0, "press space");
    at(20, "release space");
    at(100, "type  ");
    at(400, "dump waiting.json");
    at(450, "type  ");
    at(700, "dump done.json");
    at(800, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0);
    nlohmann::json waiting = vkt::readjson(out("waiting.json")), done = vkt::readjson(out("done.json"));
    EXPECT_EQ(waiting["textline1"], "HELLO");
    EXPECT_EQ(waiting["flags"].value("2", 0), 0);
    EXPECT_EQ(done["textline1"], "");
    EXPECT_EQ(done["flags"].value("2", 0), 1);
}

// Title bitmaps of odd shapes: what reaches page 0 and the palette.
TEST_F(blackboxtest, TitleBitmapShapes) {
    auto colour = [](int x, int y) { return 1 + (x + 2 * y) % 250; };
    struct shapecase {
        const char *what;
        int w, h;
        bmpshape shape;
        int shownfrom;     // first picture row that reaches the page (rows stored bottom-up)
        bool shown;        // false: refused, the page stays cleared
        bool palette;      // the file's palette is installed
    } cases[] = {
        {"plain", 320, 200, {}, 0, true, true},
        {"odd width", 201, 7, {}, 0, true, true},
        {"wider than the screen", 400, 50, {}, 0, true, true},
        {"taller than the screen", 320, 250, {}, 0, true, true},
        {"16 colours", 100, 10, {16, 40, "BM", 0}, 0, true, true},
        {"ends inside the pixels", 320, 200, {256, 40, "BM", 320 * 120}, 120, true, true},
        {"not BM", 320, 200, {256, 40, "MB", 0}, 0, false, false},
        {"header size 12", 320, 200, {256, 12, "BM", 0}, 0, false, false},
    };
    for (const shapecase &c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        writegame("START,ENDTAG\n");
        std::vector<uint8_t> pixels(static_cast<size_t>(c.w) * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) pixels[y * c.w + x] = static_cast<uint8_t>(colour(x, y));
        writetintedbmp(gra("Vokulo.bmp"), c.w, c.h, pixels, 77, c.shape);
        at(0, "press space");
        at(20, "release space");
        at(150, "shot title.png");
        at(200, "quit");
        vkt::runresult r = run();
        EXPECT_EQ(r.status, 0);
        vkt::pngimage shot;
        ASSERT_TRUE(vkt::readpng(out("title.png"), shot));
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool inside = c.shown && x < c.w && y < c.h && y >= c.shownfrom;
                wrong += shot.at(x, y) != (inside ? colour(x, y) : 0);
            }
        EXPECT_EQ(wrong, 0);
        if (c.palette) {
            EXPECT_EQ(shot.palette[3 * 5 + 1], 77);
            EXPECT_EQ(shot.palette[3 * 5 + 0], 5);
        } else {
            EXPECT_NE(shot.palette[3 * 5 + 1], 77);
        }
    }
}

// A truecolour overlay sheet is refused: the palette stays the collision sheet's.
TEST_F(blackboxtest, TruecolourSheetLeavesThePalette) {
    writegame("START,CHANGEMAP,map1,20,20,1,ENDTAG\n");
    writetruecolourbmp(gra("landm.bmp"), 300, 180);
    passtitle();
    at(400, "shot game.png");
    at(500, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0);
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("game.png"), shot));
    EXPECT_EQ(shot.palette[3 * 5 + 1], 33);
    EXPECT_EQ(shot.at(200, 150), GROUND);
}

// Keys pressed while nothing reads them: the queue keeps the last 15.
TEST_F(blackboxtest, KeystrokeQueueKeepsFifteen) {
    writegame("START,PAUSE,60,ENDTAG\n");
    passtitle();
    const std::string keys = "abcdefghijklmnopqrst";
    int t = 200;
    for (char k : keys) {
        at(t, std::string("press ") + k);
        at(t + 1, std::string("release ") + k);
        t += 2;
    }
    at(t + 10, "dump queued.json");
    at(t + 20, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(vkt::readjson(out("queued.json"))["keystrokes"], 15);
}

// The title's wait first drops what was typed at the console, then the key that ends it is
// the only keystroke left for the game.
TEST_F(blackboxtest, TitleWaitTakesOnlyANewKey) {
    writegame("START,PAUSE,20,ENDTAG\n");
    at(0, "type abcd");
    at(150, "shot title.png");
    at(200, "type q");
    at(300, "dump game.json");
    at(400, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0);
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("title.png"), shot));
    EXPECT_EQ(shot.at(100, 100), 3) << "still the title";
    nlohmann::json j = vkt::readjson(out("game.json"));
    EXPECT_EQ(j["currentroutine"], "delayit");
    EXPECT_EQ(j["keystrokes"], 1);
}

// ---------------------------------------------------------------- pacing

// Time at which the message of a script that pauses n ticks first shows.
TEST_F(blackboxtest, FramePacingAndPauseTicks) {
    auto messagetime = [&](int ticks) {
        lines.clear();
        writegame("START,PAUSE," + std::to_string(ticks) + ",SAY,HI,,,ENDTAG\n");
        passtitle();
        for (int t = 80; t < 400; t += 2) at(t, "dump d" + std::to_string(t) + ".json");
        at(400, "quit");
        run();
        for (int t = 80; t < 400; t += 2)
            if (vkt::readjson(out("d" + std::to_string(t) + ".json"))["textline1"] == "HI") return t;
        return -1;
    };
    int none = messagetime(-1), one = messagetime(0), four = messagetime(3);
    ASSERT_GT(none, 0);
    // Each delay is a little over 20 ms: more than 20, well under 30.
    EXPECT_GT(one - none, 18);
    EXPECT_LT(one - none, 26);
    EXPECT_GT(four - one, 3 * 20 - 2);
    EXPECT_LT(four - one, 3 * 24);

    lines.clear();
    writegame("START,ENDTAG\n");
    passtitle();
    at(500, "dump a.json");
    at(1500, "dump b.json");
    at(1600, "quit");
    run();
    nlohmann::json a = vkt::readjson(out("a.json")), b = vkt::readjson(out("b.json"));
    int frames = b["frames"].get<int>() - a["frames"].get<int>();
    EXPECT_GE(frames, 45);
    EXPECT_LE(frames, 48) << "a frame delay never ends at exactly 20 ms";
    // Between frames the page shown is the one the next flip makes the work page.
    EXPECT_EQ(b["visiblepage"], b["workpage"]);
}

TEST_F(blackboxtest, MessageWaitsForTypedSpaceOnly) {
    writegame("START,PAUSE,10,SAY,one,,,SAY,two,,,SAY,three,,,SETFLAG,1,1,ENDTAG\n");
    passtitle();
    at(110, "type  ");   // typed before the message: discarded
    at(500, "dump early.json");
    at(510, "type xq");
    at(520, "press enter");
    at(530, "release enter");
    at(540, "press esc");
    at(560, "release esc");
    at(700, "dump keys.json");
    // Held Space: the press ends "one", each auto-repeat one more message.
    at(1000, "press space");
    at(1200, "dump held.json");
    at(1520, "dump repeat1.json");
    at(1570, "dump repeat2.json");
    at(1580, "release space");
    at(1700, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(vkt::readjson(out("early.json"))["textline1"], "ONE");
    EXPECT_EQ(vkt::readjson(out("keys.json"))["textline1"], "ONE");
    EXPECT_EQ(vkt::readjson(out("held.json"))["textline1"], "TWO");
    EXPECT_EQ(vkt::readjson(out("repeat1.json"))["textline1"], "THREE");
    nlohmann::json last = vkt::readjson(out("repeat2.json"));
    EXPECT_EQ(last["textline1"], "");
    EXPECT_EQ(last["flags"].value("1", 0), 1);
}

// ---------------------------------------------------------------- field reader

TEST_F(blackboxtest, CharacterRecordsThroughTheFieldReader) {
    struct recordcase {
        const char *record;     // one "CHAR" record as it stands in the file
        const char *name;
        int actions, parry, hp, sprite, weapon, shield, exp;
    } cases[] = {
        {"CHAR,11,  a b  ,1,2,3,4,5,6,7,\n", "a b  ", 1, 2, 3, 4, 5, 6, 7},
        {"CHAR,12,\"Bo, Big\"junk,1,2,3,4,5,6,7\n", "Bo, Big", 1, 2, 3, 4, 5, 6, 7},
        {"CHAR\r\n\r\n13\r\nLine\r\n\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", "Line", 1, 2, 3, 4, 5, 6, 7},
        // A number followed by a blank leaves its comma behind: the next field is empty.
        {"CHAR,14,Num, 42 ,2,3,4,5,6,7,\n", "Num", 42, 0, 2, 3, 4, 5, 6},
        // Sign, letters, empty, trailing letters, and an 11-character number.
        {"CHAR,15,Odd,-7,abc,,12xy,00000000042,5,6,\n", "Odd", -7, 0, 0, 12, 42, 0, 5},
    };
    std::string chars = "CHARFILES,0\n", script = "START,";
    int slot = 1;
    for (const recordcase &c : cases) {
        chars += c.record;
        script += "LOADCHAR," + std::to_string(slot) + ",3,40,1," + std::to_string(10 + slot) + ",";
        ++slot;
    }
    writegame(script + "ENDTAG\n", chars);
    passtitle();
    at(300, "dump chars.json");
    at(400, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    nlohmann::json j = vkt::readjson(out("chars.json"));
    slot = 1;
    for (const recordcase &c : cases) {
        SCOPED_TRACE(c.record);
        const nlohmann::json &ch = j["chars"][slot++];
        EXPECT_EQ(ch["name"], c.name);
        EXPECT_EQ(ch["actions"], c.actions);
        EXPECT_EQ(ch["parry"], c.parry);
        EXPECT_EQ(ch["hp"], c.hp);
        EXPECT_EQ(ch["maxhp"], c.hp);
        EXPECT_EQ(ch["sprite"], c.sprite);
        EXPECT_EQ(ch["weapon"], c.weapon);
        EXPECT_EQ(ch["shield"], c.shield);
        EXPECT_EQ(ch["exp"], c.exp);
        EXPECT_EQ(ch["x"], 60);
        EXPECT_EQ(ch["y"], 615);
    }
}

// Message texts as the script's fields give them: the 1024-character limit and quoting.
TEST_F(blackboxtest, LongAndQuotedMessageFields) {
    struct messagecase {
        std::string fields;   // the three operands of "SAY" and what follows them
        std::string line1, line2, line3;
    } cases[] = {
        // 1030 characters: the first 1024, then the rest as the next field.
        {std::string(1030, 'a') + ",x,y,", std::string(1024, 'A'), std::string(6, 'A'), "X"},
        // Exactly 1024: its comma alone makes an empty field.
        {std::string(1024, 'b') + ",x,y,", std::string(1024, 'B'), "", "X"},
        {"\"a,b\"dropped\r\nsecond,  third  ,", "A,B", "SECOND", "THIRD  "},
    };
    std::string script = "START,";
    for (const messagecase &c : cases) script += "SAY," + c.fields;
    writegame(script + "ENDTAG\n");
    passtitle();
    int t = 300, n = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        at(t, "dump m" + std::to_string(n++) + ".json");
        at(t + 50, "type  ");
        t += 300;
    }
    at(t, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0);
    n = 0;
    for (const messagecase &c : cases) {
        SCOPED_TRACE(n);
        nlohmann::json j = vkt::readjson(out("m" + std::to_string(n++) + ".json"));
        EXPECT_EQ(j["textline1"], c.line1);
        EXPECT_EQ(j["textline2"], c.line2);
        EXPECT_EQ(j["textline3"], c.line3);
    }
}

// ---------------------------------------------------------------- sprite sheets and font

TEST_F(blackboxtest, SpriteSlotsOfTwoSheetsAndHighGlyphs) {
    // Characters on row 20 with the hero on (20, 20): the camera is at (210, 240), so a
    // character on cell cx is drawn at (15 cx - 195, 75).
    struct spritecase {
        int cx, sprite, dir, frame;
        int colour;   // expected colour of the drawn sprite, 0 when nothing is drawn
    } cases[] = {
        {14, 4, 0, 0, 220},   // sheet 1, column 0
        {16, 4, 3, 0, 223},   // sheet 1, column 3
        {18, 6, 0, 0, 228},   // slot 288: sheet 1, column 8
        {22, 6, 1, 0, 229},   // slot 300, the last slot of the table
        {24, 6, 2, 0, 0},     // slot 312: cut but dropped
        {26, 1, 2, 5, 20 + 12 * 6 + 5},   // slot 77: sheet 0, column 6, row 5
        {28, 7, 0, 0, 0},     // a set wholly past the table
        {34, 4, 1, 0, 221},   // at x = 315: only its first 5 columns show
        {13, 4, 2, 0, 222},   // at x = 0
    };
    std::string chars = "CHARFILES,0\n", script = "START,CHANGEMAP,map1,20,20,1,TAG,AUTO,";
    int slot = 1;
    for (const spritecase &c : cases) {
        chars += "CHAR," + std::to_string(slot) + ",c,1,1,10," + std::to_string(c.sprite) + ",0,0,0\n";
        script += "LOADCHAR," + std::to_string(slot) + "," + std::to_string(c.cx) + ",20," + std::to_string(c.dir) +
                  "," + std::to_string(slot) + ",";
        if (c.frame) script += "FRAME," + std::to_string(slot) + "," + std::to_string(c.dir) + "," +
                               std::to_string(c.frame) + ",";
        ++slot;
    }
    // The last exact entry wins; a blank or lower case makes another word.
    chars += "CHARFILES,1\nCHARFILES ,0\ncharfiles,0\n";
    script += "SAY,\xC8,,,ENDTAG\n";
    writegame(script, chars);
    // Sheet 1: cell (col, row 0) has colour 220 + col, other rows 219.
    writetintedbmp(gra("char1.bmp"), 256, 192, charsheet([](int c, int r) { return r == 0 ? 220 + c : 219; }), 55);
    vkt::writefile(root + "/FONT.DAT", fonttext({{200, "1"}, {72, ""}}));
    passtitle();
    at(500, "shot sprites.png");
    at(600, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("sprites.png"), shot));
    for (const spritecase &c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.sprite) + " dir " + std::to_string(c.dir));
        int sx = 15 * c.cx - 195, want = c.colour ? c.colour : GROUND, wrong = 0;
        for (int y = 75; y < 90; ++y)
            for (int x = sx; x < sx + 15 && x < 320; ++x) wrong += shot.at(x, y) != want;
        EXPECT_EQ(wrong, 0) << "got " << shot.at(sx, 75) << " and " << shot.at(sx + 14, 89);
    }
    // Code 200 has a glyph of one pixel; the message's line 1 is at (15, 169), its shadow one
    // pixel right and down.
    EXPECT_EQ(shot.at(16, 169), 230);
    EXPECT_EQ(shot.at(17, 170), 245);
    EXPECT_EQ(shot.at(15, 169), GROUND);
}

// Item sheets are drawn over the page without clearing it: a missing weapon sheet leaves the
// effect sheet's cells in its slots, and shield cells beyond a small sheet come from the page.
TEST_F(blackboxtest, ItemSheetsStandInForMissingCells) {
    std::string chars = "CHARFILES,0\nCHAR,1,Foe,1,1,10,1,5,10,0\n";
    writegame("START,CHANGEMAP,map1,20,20,3,TAG,AUTO,LOADCHAR,1,21,20,2,1,FIGHT,0,1,ENDTAG\n", chars);
    auto effectcell = [](int c, int r) { return r < 12 ? 10 + c + 20 * r : 250; };
    std::vector<uint8_t> effect(320 * 200, 250);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x % 16 && y % 16) effect[y * 320 + x] = static_cast<uint8_t>(effectcell(x / 16, y / 16));
    writetintedbmp(gra("effect.bmp"), 320, 200, effect, 66);
    std::vector<uint8_t> shield(112 * 16, 250);
    for (int y = 1; y < 16; ++y)
        for (int x = 0; x < 112; ++x)
            if (x % 16) shield[y * 112 + x] = 251;
    writetintedbmp(gra("shield.bmp"), 112, 16, shield, 67);
    passtitle();
    at(4000, "shot battle.png");
    at(4000, "dump battle.json");
    at(4100, "quit");
    vkt::runresult r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    nlohmann::json j = vkt::readjson(out("battle.json"));
    ASSERT_EQ(j["fighter2"], 1) << "the battle menu should be waiting";
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("battle.png"), shot));
    struct picturecase {
        const char *what;
        int x, y, colour;
    } cases[] = {
        {"hero's weapon 3: effect cell (3, 0)", 180, 24, effectcell(3, 0)},
        {"hero's shield 1: shield sheet", 195, 24, 251},
        {"foe's weapon 5: effect cell (5, 0)", 180, 120, effectcell(5, 0)},
        {"foe's shield 10: past the shield sheet, effect cell (10, 0)", 195, 120, effectcell(10, 0)},
    };
    for (const picturecase &c : cases) {
        SCOPED_TRACE(c.what);
        int wrong = 0;
        for (int y = c.y; y < c.y + 15; ++y)
            for (int x = c.x; x < c.x + 15; ++x) wrong += shot.at(x, y) != c.colour;
        EXPECT_EQ(wrong, 0) << "got " << shot.at(c.x, c.y);
    }
}

// ---------------------------------------------------------------- editor

class editortest : public blackboxtest {
protected:
    static int tilecolour(int n) { return n < 240 ? 10 + n : 0; }
    void writeeditor() {
        writetintedbmp(gra("Vokulo.bmp"), 320, 200, std::vector<uint8_t>(320 * 200, 3), 11);
        writetintedbmp(gra("land.bmp"), 300, 180, tilesheet(tilecolour), 22);
        writetintedbmp(gra("landc.bmp"), 300, 180, tilesheet([](int) { return 0; }), 33);
        writetintedbmp(gra("landm.bmp"), 300, 180, tilesheet([](int) { return 0; }), 44);
        vkt::writefile(root + "/KARVELT/MAPS/edmap.map", maptext("land", [](int x, int y) { return (x + 3 * y) % 200; }));
        vkt::writefile(scripts("chars.scr"), "CHARFILES,0\n");
        // '[' inks its top row, '=' has a 10-character line (two rows), 'S' a 30-character one.
        vkt::writefile(root + "/FONT.DAT",
                       fonttext({{'[', "11111"}, {'=', "1111111111"}, {'S', "100000000000000000000000111111"}}));
    }
    // The "Enter Map:" answer typed at once, then the console key and the title key.
    void passtitle(const std::string &firstkey = "space") {
        at(0, "type edmap");
        at(0, "press enter");
        at(0, "release enter");
        at(50, "press " + firstkey);
        at(70, "release " + firstkey);
        at(100, "press space");
        at(120, "release space");
    }
    vkt::runresult runeditor() { return run("--editor"); }
};

TEST_F(editortest, KeysClampsAndTheReport) {
    writeeditor();
    passtitle();
    struct step {
        const char *keys;
        int editx, edity, edittile, viewx, viewy, showhit;
    } steps[] = {
        {"fftaw", 0, 0, 0, 0, 0, 0},                  // everything at its lower clamp
        {"hhhg", 0, 0, 23, 0, 0, 0},
        {"HGDSWAF.", 0, 0, 23, 0, 0, 1},              // upper case does nothing
        {"ddss,", 30, 30, 23, 0, 0, 0},
        {"6662z", 45, 15, 23, 45, 15, 0},             // "z": the view's top-left tile
        {"8888444444", 45, 15, 23, 0, 0, 0},          // the view clamps at 0
        {"ggggggggggggh", 45, 15, 240, 0, 0, 0},      // the brush clamps at 240
        {"ddddddddddddddddddddddddddddddddddddddddddddddddddddd", 750, 15, 240, 0, 0, 0},
        {"sssssssssssssssssssssssssssssssssssssssssssssssssssss", 750, 750, 240, 0, 0, 0},
    };
    int t = 200, n = 0;
    for (const step &s : steps) {
        at(t, std::string("type ") + s.keys);
        t += 1500;
        at(t, "dump s" + std::to_string(n++) + ".json");
        t += 10;
    }
    at(t, "type  [");           // paint (50, 50) with 240, save
    at(t + 800, "type n");
    at(t + 1600, "dump cleared.json");
    at(t + 1700, "type ]");
    at(t + 2500, "dump reloaded.json");
    at(t + 2600, "type #");
    at(t + 3400, "dump sea.json");
    at(t + 3500, "type ;");
    at(t + 4300, "dump land.json");
    at(t + 4400, "press esc");
    at(t + 6000, "quit");
    vkt::runresult r = runeditor();
    EXPECT_EQ(r.status, 0);
    size_t prompt = r.out.find("Enter Map:"), banner = r.out.find("Vokulo v1.1 Startup");
    EXPECT_NE(prompt, std::string::npos);
    EXPECT_LT(prompt, banner);
    size_t report = r.out.find("Vokulo v1.0 Terminated");
    EXPECT_NE(report, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Execution Successful", report), std::string::npos) << r.out;

    n = 0;
    for (const step &s : steps) {
        SCOPED_TRACE(s.keys);
        nlohmann::json j = vkt::readjson(out("s" + std::to_string(n++) + ".json"));
        EXPECT_EQ(j["editx"], s.editx);
        EXPECT_EQ(j["edity"], s.edity);
        EXPECT_EQ(j["edittile"], s.edittile);
        EXPECT_EQ(j["viewx"], s.viewx);
        EXPECT_EQ(j["viewy"], s.viewy);
        EXPECT_EQ(j["showhit"], s.showhit);
    }
    std::string saved = vkt::readfile(root + "/KARVELT/MAPS/edmap.map");
    EXPECT_EQ(saved.rfind("TILESET,land,MAP,", 0), 0u);
    EXPECT_GE(saved.size(), 9u);
    EXPECT_EQ(saved.substr(saved.size() - 9), ",240,END\n");
    EXPECT_EQ(saved, maptext("land", [](int x, int y) { return x == 50 && y == 50 ? 240 : (x + 3 * y) % 200; }));

    std::set<int> land = {20, 21, 22, 40, 41, 42}, sea = {29, 30, 49, 50};
    nlohmann::json cleared = vkt::readjson(out("cleared.json"));
    EXPECT_EQ(cleared["mapgrid"][50][50], 1) << "column and row 50 of a new map hold 1";
    EXPECT_TRUE(land.count(cleared["mapgrid"][10][49].get<int>()));
    EXPECT_EQ(vkt::readjson(out("reloaded.json"))["mapgrid"][50][50], 240);
    EXPECT_TRUE(sea.count(vkt::readjson(out("sea.json"))["mapgrid"][50][50].get<int>()));
    EXPECT_TRUE(land.count(vkt::readjson(out("land.json"))["mapgrid"][50][50].get<int>()));
}

// Painting off the view, "]" showing the file's map at once, Esc leaving the file alone.
TEST_F(editortest, PaintReloadAndEscDiscard) {
    writeeditor();
    std::string before = vkt::readfile(root + "/KARVELT/MAPS/edmap.map");
    passtitle();
    at(200, "type hhhhh ");          // paint (0, 0) with tile 5
    at(1200, "shot painted.png");
    at(1300, "type ]");
    at(2100, "shot reloaded.png");
    at(2200, "type ]666 dddddddddddddddd");   // reload, (0, 0) left of the view, a cursor at x 240
    at(4200, "dump offview.json");
    at(4200, "shot offview.png");
    at(4300, "type 444");         // the view back at column 0: the cursor lies under the panel
    at(5300, "shot underpanel.png");
    at(5400, "press esc");
    at(6000, "quit");
    vkt::runresult r = runeditor();
    EXPECT_EQ(r.status, 0);
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("painted.png"), shot));
    EXPECT_EQ(shot.at(7, 7), tilecolour(5));
    ASSERT_TRUE(vkt::readpng(out("reloaded.png"), shot));
    EXPECT_EQ(shot.at(7, 7), tilecolour(0));
    nlohmann::json j = vkt::readjson(out("offview.json"));
    EXPECT_EQ(j["mapgrid"][0][0], 5) << "painted again by the blank, off the view";
    EXPECT_EQ(j["mapgrid"][16][0], 16) << "the cursor's cell is painted only by Space";
    EXPECT_EQ(j["editx"], 240);
    EXPECT_EQ(j["viewx"], 45);
    ASSERT_TRUE(vkt::readpng(out("offview.png"), shot));
    // The cursor on map column 16 lies at x 195 in a view from column 3.
    EXPECT_EQ(shot.at(195, 0), 1);
    EXPECT_EQ(shot.at(209, 14), 1);
    EXPECT_EQ(shot.at(7, 7), tilecolour((3 + 0) % 200)) << "the view starts at column 3";
    ASSERT_TRUE(vkt::readpng(out("underpanel.png"), shot));
    for (int y = 0; y < 15; ++y) {
        EXPECT_EQ(shot.at(240, y), 255) << y;
        EXPECT_EQ(shot.at(244, y), 255) << y;
        EXPECT_EQ(shot.at(239, y), tilecolour(15)) << y;   // map cell (15, 0)
    }
    EXPECT_EQ(vkt::readfile(root + "/KARVELT/MAPS/edmap.map"), before);
}

// Digit d has a one-pixel glyph at position d + 1; reads the digits drawn from (x, y) on.
std::string readdigits(const vkt::pngimage &shot, int x, int y, int colour) {
    std::string text;
    for (int k = 0;; ++k) {
        int found = -1;
        for (int d = 0; d < 10; ++d) {
            int px = x + 6 * k + d % 5 + 1, py = y + d / 5;
            if (px < 320 && shot.at(px, py) == colour) found = d;
        }
        if (found < 0) return text;
        text += static_cast<char>('0' + found);
    }
}

TEST_F(editortest, BrushNumberAndCoordinates) {
    writeeditor();
    std::vector<std::pair<int, std::string>> glyphs;
    for (int d = 0; d < 10; ++d) glyphs.push_back({'0' + d, std::string(static_cast<size_t>(d), '0') + "1"});
    vkt::writefile(root + "/FONT.DAT", fonttext(glyphs));
    struct screencase {
        const char *keys;
        const char *brush, *column, *row;
    } cases[] = {
        {"", "0", "0", "0"},
        {"hhhhhhhhhhhhdddddddddddddddsss", "12", "15", "3"},
        {"ggggggggggggggssssssssssssssssssssssssssssssssssssssssssssssssss", "240", "15", "50"},
    };
    passtitle();
    int t = 200, n = 0;
    for (const screencase &c : cases) {
        if (*c.keys) at(t, std::string("type ") + c.keys);
        t += 2000;
        at(t, "shot c" + std::to_string(n++) + ".png");
    }
    at(t + 100, "quit");
    vkt::runresult r = runeditor();
    EXPECT_EQ(r.status, 0);
    n = 0;
    for (const screencase &c : cases) {
        SCOPED_TRACE(c.keys);
        vkt::pngimage shot;
        ASSERT_TRUE(vkt::readpng(out("c" + std::to_string(n++) + ".png"), shot));
        EXPECT_EQ(readdigits(shot, 260, 70, 1), c.brush);
        EXPECT_EQ(readdigits(shot, 252, 110, 1), c.column) << "after \"X=\"";
        EXPECT_EQ(readdigits(shot, 252, 120, 1), c.row) << "after \"Y=\"";
    }
}

// The sea fill reaches every cell, column and row 50 too, with all four sea tiles.
TEST_F(editortest, SeaFillCoversEveryCell) {
    writeeditor();
    passtitle();
    at(200, "type '");
    at(1000, "dump sea.json");
    at(1100, "quit");
    vkt::runresult r = runeditor();
    EXPECT_EQ(r.status, 0);
    nlohmann::json grid = vkt::readjson(out("sea.json"))["mapgrid"];
    std::map<int, int> seen;
    for (int x = 0; x < 51; ++x)
        for (int y = 0; y < 51; ++y) ++seen[grid[x][y].get<int>()];
    std::map<int, int> none;
    for (int t : {29, 30, 49, 50}) {
        EXPECT_GT(seen[t], 2601 / 4 - 150) << t;
        seen.erase(t);
    }
    EXPECT_EQ(seen, none) << "only sea tiles";
}

// A map name that would leave the map folder is asked for again.
TEST_F(editortest, RefusedMapNameIsAskedAgain) {
    writeeditor();
    at(0, "type ../edmap");
    at(0, "press enter");
    at(0, "release enter");
    passtitle();
    at(600, "dump editor.json");
    at(700, "quit");
    vkt::runresult r = runeditor();
    EXPECT_EQ(r.status, 0);
    size_t first = r.out.find("Enter Map:");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(r.out.find("Enter Map:", first + 1), std::string::npos) << r.out;
    nlohmann::json j = vkt::readjson(out("editor.json"));
    EXPECT_EQ(j["mapname"], "edmap");
    EXPECT_EQ(j["mapgrid"][1][1], 4);
}

TEST_F(editortest, ScreenLayoutAndFont) {
    writeeditor();
    passtitle();
    at(600, "shot start.png");
    at(700, "quit");
    vkt::runresult r = runeditor();
    EXPECT_EQ(r.status, 0);
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("start.png"), shot));
    auto tileat = [](int x, int y) { return tilecolour((x + 3 * y) % 200); };
    // The map window: tile (c, r) at (15c, 15r); the cursor box on tile (0, 0).
    EXPECT_EQ(shot.at(15 * 3 + 7, 15 * 5 + 7), tileat(3, 5));
    EXPECT_EQ(shot.at(15 * 15 + 7, 15 * 12 + 7), tileat(15, 12));
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(shot.at(i, 0), 1);
        EXPECT_EQ(shot.at(i, 14), 1);
        EXPECT_EQ(shot.at(0, i), 1);
        EXPECT_EQ(shot.at(14, i), 1);
    }
    EXPECT_EQ(shot.at(7, 7), tileat(0, 0));
    EXPECT_EQ(shot.at(238, 197), 0) << "below the 13 rows of tiles";
    // The panel and the tile palette at brush 0: left column and top row stay empty.
    EXPECT_EQ(shot.at(300, 190), 255);
    EXPECT_EQ(shot.at(252, 40), 255);
    EXPECT_EQ(shot.at(280, 7), 255);
    EXPECT_EQ(shot.at(267, 22), tilecolour(0));
    EXPECT_EQ(shot.at(282, 22), tilecolour(1));
    EXPECT_EQ(shot.at(297, 52), tilecolour(42));
    EXPECT_EQ(shot.at(267, 37), tilecolour(20));
    EXPECT_EQ(shot.at(260, 15), 1) << "brush marker";
    EXPECT_EQ(shot.at(274, 29), 1);
    // "[ = Save" at (240, 80): '[' inks (241..245, 80) and never column 240; the blank moves
    // '=' to 252, whose 10-character glyph inks two rows; 'S' at 264 reads only 25 positions.
    struct pixelcase {
        int x, y, colour;
    } pixels[] = {
        {240, 80, 255}, {241, 80, 1}, {245, 80, 1}, {246, 80, 255}, {241, 81, 255},
        {247, 80, 255}, {251, 80, 255},
        {253, 80, 1}, {257, 81, 1}, {253, 82, 255},
        {265, 80, 1}, {266, 80, 255}, {269, 84, 1}, {268, 84, 255}, {265, 85, 255},
    };
    for (const pixelcase &p : pixels) EXPECT_EQ(shot.at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// A font file with CR LF line ends reads the same glyphs; codes past its last line draw nothing.
TEST_F(editortest, ShortFontWithCrLf) {
    writeeditor();
    std::string font;
    for (int c = 0; c <= '['; ++c)
        font += std::string(c == '[' ? "11111" : c == '=' ? "1111111111" : c == 'S' ? "1" : "") + "\r\n";
    vkt::writefile(root + "/FONT.DAT", font);   // ends with '[': no glyph for ']'
    passtitle();
    at(600, "shot start.png");
    at(700, "quit");
    vkt::runresult r = runeditor();
    EXPECT_EQ(r.status, 0);
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(out("start.png"), shot));
    struct pixelcase {
        int x, y, colour;
    } pixels[] = {
        {241, 80, 1}, {245, 80, 1}, {246, 80, 255},   // '[' of "[ = Save"
        {253, 81, 1}, {253, 82, 255},                 // '='
        {265, 80, 1}, {266, 80, 255},                 // 'S'
        {241, 90, 255}, {245, 90, 255},               // ']' of "] = Load": past the file's end
        {253, 90, 1},                                 // its '=' still drawn
    };
    for (const pixelcase &p : pixels) EXPECT_EQ(shot.at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

}  // namespace
