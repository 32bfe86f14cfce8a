// Start-up globals, the pacing routines and the text field reader.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <random>
#include <future>
#include <thread>

#include "../src/gfx/autoplay.h"
#include "chars.h"
#include "platform.h"
#include "script.h"
#include "world.h"
#include "frame.h"
#include "gfx.h"
#include "plainreader.h"
#include "testsupport.h"
#include "timedinput.h"

using namespace vk;
using vkt::enginetest;
namespace plain = vkt::plain;
using plain::randomfields;

// ---------------------------------------------------------------- field reader

class fieldreader : public enginetest {
protected:
    // Reads the fields of `content` with a sequence of operations: 't' text, 'n' number.
    std::vector<std::string> fields(const std::string &content, const std::string &ops) {
        vkt::writefile("KARVELT\\SCRIPTS\\f.scr", content);
        reader r = openread("KARVELT\\SCRIPTS\\f.scr");
        std::vector<std::string> out;
        for (char op : ops) out.push_back(op == 't' ? readtext(r) : std::to_string(readnumber(r)));
        closeread(r);
        return out;
    }
};

struct fieldcase {
    const char *what;
    std::string content;
    std::string ops;
    std::vector<std::string> expected;
};

TEST_F(fieldreader, fields_follow_the_separator_quote_and_blank_rules) {
    const std::string big(1024, 'x');
    const fieldcase cases[] = {
        {"commas", "TILESET,land,MAP,\n", "ttt", {"TILESET", "land", "MAP"}},
        {"one per line, CR LF, blank lines", "TILESET\r\n\r\nland\r\n\r\n\r\nMAP\r\n", "ttt", {"TILESET", "land", "MAP"}},
        {"bare CR line ends", "a\rb\r\rc", "ttt", {"a", "b", "c"}},
        {"leading blanks dropped, trailing kept", "  a b  ,next", "tt", {"a b  ", "next"}},
        {"tabs count as blanks", "\t\tab\t,", "t", {"ab\t"}},
        {"a blank ends a number and leaves its comma", " 42 ,7", "ntn", {"42", "", "7"}},
        {"quoted comma, letters after the quote dropped", "\"x, y\"zz,next", "tt", {"x, y", "next"}},
        {"blanks right after an opening quote dropped", "\"  hi\",", "t", {"hi"}},
        {"empty quoted text", "\"\",after", "tt", {"", "after"}},
        {"quote then CR LF: the LF is skipped next", "\"ab\"x\r\nnext", "tt", {"ab", "next"}},
        {"a line end inside quotes ends the field", "\"ab\ncd\",e", "tt", {"ab", "cd,e"}},
        {"text before a quote is kept", "ab\"c,d\"e,f", "tt", {"abc,d", "f"}},
        {"numbers: sign, letters, empty", "-7,+5,abc,,12ab,", "nnnnn", {"-7", "5", "0", "0", "12"}},
        {"quotes only switch quoting in a number", "\"1,2\",3", "nn", {"1", "3"}},
        {"a quoted blank does not end a number", "\"1 2\",3", "nn", {"1", "3"}},
        {"a number beyond 32 bits is clamped", "9999999999,-999999999,-9999999999,", "nnnn", {"2147483647", "-999999999", "-2147483648", "0"}},
        {"number field limit of 11 leaves the rest", "123456789012,", "nn", {"2147483647", "2"}},
        {"a text of exactly 1024 is followed by an empty field", big + ",z", "ttt", {big, "", "z"}},
        {"a longer text is split at 1024", big + "yy,z", "ttt", {big, "yy", "z"}},
        {"a number of exactly 11 then an empty field", "12345678901,5", "nnn", {"2147483647", "0", "5"}},
        {"reads past the end", "a", "ttnn", {"a", "", "0", "0"}},
        {"keyword with a trailing blank keeps it", "ENDTAG ,x", "tt", {"ENDTAG ", "x"}},
    };
    for (const fieldcase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fields(c.content, c.ops), c.expected);
    }
}

TEST_F(fieldreader, atend_turns_true_once_every_character_is_consumed) {
    vkt::writefile("KARVELT\\f.txt", "a\r\n\r\n");
    reader r = openread("KARVELT\\f.txt");
    EXPECT_FALSE(atend(r));
    EXPECT_EQ(readtext(r), "a");
    EXPECT_FALSE(atend(r));   // only line ends remain
    EXPECT_EQ(readtext(r), "");
    EXPECT_TRUE(atend(r));
    EXPECT_EQ(readnumber(r), 0);
    EXPECT_TRUE(atend(r));
    closeread(r);
}

TEST_F(fieldreader, a_file_that_fails_to_open_reads_as_empty) {
    reader r = openread("KARVELT\\nothing.scr");
    EXPECT_TRUE(atend(r));
    EXPECT_EQ(readtext(r), "");
    EXPECT_EQ(readnumber(r), 0);
    closeread(r);
    closeread(r);   // closing twice is harmless
}

// ---------------------------------------------------------------- the reader against the plain one

// Reads the same file with both readers by a random sequence of reads, checking every result and
// the read position; now and then both go on from a place sought near the read position (inside
// the bytes held or not, in the middle of a field or not), or the buffered reader is replaced by
// a fresh one that goes on from its read position, which must carry everything a reader needs.
void comparereaders(const std::string &content, std::mt19937 &gen, bool intext, bool textonly = false) {
    vkt::writefile("KARVELT\\r.txt", content);
    plain::reader p;
    p.file = std::fopen("KARVELT/r.txt", "rb");
    ASSERT_NE(p.file, nullptr);
    reader r = intext ? openreadtext(content) : openread("KARVELT\\r.txt");
    std::uniform_int_distribution<int> op(0, textonly ? 59 : 99);
    std::uniform_int_distribution<long long> near(-1500, 1500);
    const long long size = static_cast<long long>(content.size());
    for (int step = 0; step < 2000000; ++step) {
        int o = op(gen);
        if (o < 40) {
            ASSERT_EQ(readtext(r), plain::readtext(p)) << "step " << step;
        } else if (o < 60) {
            ASSERT_EQ(readtextview(r), plain::readtext(p)) << "step " << step;
        } else if (o < 85) {
            ASSERT_EQ(readnumber(r), plain::readnumber(p)) << "step " << step;
        } else if (o < 90) {
            ASSERT_EQ(atend(r), plain::atend(p)) << "step " << step;
        } else if (o < 95) {
            ASSERT_EQ(fieldoffset(r), plain::fieldstart(p)) << "step " << step;
        } else if (o < 97) {
            long long at = std::clamp(readoffset(r) + near(gen), 0LL, size);
            ASSERT_TRUE(seekread(r, at)) << "step " << step;
            ASSERT_EQ(std::fseek(p.file, at, SEEK_SET), 0);
        } else if (!intext) {
            long long at = readoffset(r);
            closeread(r);
            r = openread("KARVELT\\r.txt");
            ASSERT_TRUE(seekread(r, at));
        }
        ASSERT_EQ(readoffset(r), std::ftell(p.file)) << "step " << step;
        if (atend(r) && plain::atend(p) && o % 7 == 0) break;
    }
    EXPECT_TRUE(atend(r) == plain::atend(p));
    closeread(r);
    std::fclose(p.file);
}

TEST_F(fieldreader, gives_what_the_plain_reader_gives_on_random_files) {
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> small(0, 400);
    for (int i = 0; i < 2000; ++i) {
        std::string content = randomfields(gen, small(gen));
        SCOPED_TRACE("small file " + std::to_string(i));
        comparereaders(content, gen, false);
        if (HasFatalFailure()) return;
    }
    // Files over several of the reader's chunks.
    for (size_t size : {READCHUNK - 1, READCHUNK, READCHUNK + 1, 2 * READCHUNK + 517, 3 * READCHUNK + 1023}) {
        SCOPED_TRACE("large file of " + std::to_string(size));
        comparereaders(randomfields(gen, size), gen, false);
        if (HasFatalFailure()) return;
    }
    // Every character of fields, quotes and line ends on each side of a chunk's end.
    const std::string tail = "ab\r\ncd\r\"q,r\"s\r\n 12 ,x\r\r\"  y\"\n-3\t,z";
    for (size_t shift = 0; shift <= tail.size(); ++shift) {
        SCOPED_TRACE("tail shifted by " + std::to_string(shift));
        std::string content = std::string(READCHUNK - shift - 1, 'p') + "," + tail + randomfields(gen, READCHUNK);
        comparereaders(content, gen, false, true);
        if (HasFatalFailure()) return;
    }
}

TEST_F(fieldreader, a_text_in_memory_reads_as_the_same_file_would) {
    std::mt19937 gen(7);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        comparereaders(randomfields(gen, static_cast<size_t>(i) * 7), gen, true);
        if (HasFatalFailure()) return;
    }
}

// ---------------------------------------------------------------- pacing

class pacing : public enginetest {};

TEST_F(pacing, delayit_waits_more_than_twenty_milliseconds) {
    long long t0 = virtualms();
    delayit();
    EXPECT_GE(virtualms() - t0, 20);
    EXPECT_LE(virtualms() - t0, 22);
    EXPECT_EQ(currentroutine, "delayit");
}

TEST_F(pacing, pause_waits_n_plus_one_delays) {
    struct pausecase {
        int n, delays;
    };
    for (pausecase c : {pausecase{0, 1}, pausecase{3, 4}, pausecase{-1, 0}}) {
        long long t0 = virtualms();
        pause(c.n);
        long long took = virtualms() - t0;
        EXPECT_GE(took, 20 * c.delays) << c.n;
        EXPECT_LE(took, 22 * c.delays) << c.n;
    }
}

TEST_F(pacing, pageflip_shows_the_page_just_drawn_and_alternates) {
    ASSERT_EQ(workpage, 1);
    setpages(0, 0);
    pageflip();   // shows page 0, draws on page 1
    EXPECT_EQ(visiblepagenumber(), 0);
    EXPECT_EQ(workpagenumber(), 1);
    EXPECT_EQ(workpage, 0);
    pageflip();   // shows page 1, draws on page 0
    EXPECT_EQ(visiblepagenumber(), 1);
    EXPECT_EQ(workpagenumber(), 0);
    EXPECT_EQ(workpage, 1);
    EXPECT_EQ(flipcount, 2);
}

TEST_F(pacing, waitforspace_takes_only_a_space_typed_during_the_wait) {
    queuekeystroke(' ');   // typed before the wait: discarded
    queuekeystroke('x');
    vkt::at(30, "type", "\r\x1b" "ab");   // Enter, Esc and letters do not end it
    vkt::at(60, "type", " zz");            // the Space ends it; what follows it is discarded
    waitforspace();
    EXPECT_GE(virtualms(), 60);
    EXPECT_LT(virtualms(), 70);
    EXPECT_EQ(keystrokecount(), 0);
}

TEST_F(pacing, a_space_pressed_and_released_between_polls_still_counts) {
    vkt::at(10, "press", "space");
    vkt::at(10, "release", "space");
    waitforspace();
    EXPECT_EQ(virtualms(), 10);
}

// ---------------------------------------------------------------- waits on a real clock

// Double seconds of the steady clock, the clock the windowed backend runs on.
double steadynow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The headless layer on the real clock with waits that sleep until their deadline or the wake
// signal, as the windowed backend's do; keys come from a second thread, as from a window.
class sleepingwaits : public enginetest {
protected:
    static void sleepingwait(double deadline) { sleepforwake(deadline); }
    backend sleeping{};
    const backend *old = nullptr;
    std::thread typist;
    void SetUp() override {
        enginetest::SetUp();
        sleeping = headlessbackend;
        sleeping.wait = sleepingwait;
        sleeping.clock = steadynow;
        old = platform;
        platform = &sleeping;
    }
    void TearDown() override {
        if (typist.joinable()) typist.join();
        platform = old;
        enginetest::TearDown();
    }
    // Runs `input` on the typist thread after `ms` milliseconds.
    template <class F>
    void after(int ms, F input) {
        typist = std::thread([ms, input] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            input();
        });
    }
    // Runs the wait on a thread of its own; true when it returns within two seconds. A wait that
    // sleeps through its input is then given more input, so that the test still ends.
    template <class F>
    bool returns(F wait) {
        auto done = std::async(std::launch::async, wait);
        if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
        for (int i = 0; i < 100 && done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i)
            queuekeystroke(' ');
        return false;
    }
};

TEST_F(sleepingwaits, delayit_sleeps_more_than_twenty_milliseconds_whatever_input_comes) {
    after(5, [] {
        for (int i = 0; i < 10; ++i) queuekeystroke('x');   // wakes it early; it sleeps on
    });
    for (int i = 0; i < 3; ++i) {
        double t0 = steadynow();
        delayit();
        EXPECT_GT(steadynow() - t0, FRAMEDELAY);
    }
}

TEST_F(sleepingwaits, a_keystroke_from_another_thread_ends_waitforspace) {
    after(30, [] { queuekeystroke(' '); });
    EXPECT_TRUE(returns([] { waitforspace(); }));
    EXPECT_EQ(keystrokecount(), 0);
}

// Input that comes between the game's look and its wait is not slept through; a keystroke
// already queued ends the keystroke wait at once.
TEST_F(sleepingwaits, input_before_the_wait_ends_it) {
    wakeinput();
    EXPECT_TRUE(returns([] { waitinput(); }));
    queuekeystroke('a');
    takewake();
    EXPECT_TRUE(returns([] { waitkeystroke(); }));
    EXPECT_EQ(keystrokecount(), 1);
    setkeystate(KEY_SPACE, true);   // a key going down gives the signal too
    EXPECT_TRUE(returns([] { waitinput(); }));
}

// A held Down moves the highlight at its press and again at its first repeat, 400 ms later,
// although no new input comes while it is held: the repeat's deadline ends the wait.
TEST_F(sleepingwaits, a_held_down_key_repeats_on_the_real_clock) {
    after(30, [] {
        setkeystate(KEY_DOWN, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));   // past the first repeat; more stay on the last row
        setkeystate(KEY_DOWN, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        setkeystate(KEY_SPACE, true);
    });
    EXPECT_TRUE(returns([] { choice("one", "two", "three"); }));
    EXPECT_EQ(cursor, 2);
}

// ---------------------------------------------------------------- start-up in the editor

class editorstart : public enginetest {};

// Autoplay lines at time 0 that type each line of `answers` and end it with Enter; a last line
// without its end is typed and not ended.
std::string answerlines(const std::string &answers) {
    std::string out, rest = answers;
    for (size_t end; (end = rest.find('\n')) != std::string::npos; rest = rest.substr(end + 1))
        out += (end ? "0 type " + rest.substr(0, end) + "\n" : "") + "0 press enter\n0 release enter\n";
    if (!rest.empty()) out += "0 type " + rest + "\n";
    return out;
}

// Refused names, the empty one included, are asked for again; an input that ends before a name
// is given ends the program with a message and status 2, before the banner.
TEST_F(editorstart, an_input_that_ends_without_an_accepted_map_name_ends_with_status_2) {
    vkt::writefile(dir + "/root/FONT.DAT", "");
    // The answers: typed lines, each ended by Enter ("\n").
    for (const char *answers : {"../x", "../x\n\n", "", "\n", " ,x\n"}) {
        SCOPED_TRACE(answers);
        vkt::writefile(dir + "/input.play", answerlines(answers) +
                                                "50 press space\n70 release space\n100 press space\n150 release space\n"
                                                "400 press esc\n450 release esc\n");
        vkt::runresult r = vkt::runvokulo("--headless --editor --root root --input input.play", dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("the input ended before a map name was given"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Vokulo v1.1 Startup"), std::string::npos) << r.out;
        struct stat st;
        EXPECT_NE(stat((dir + "/root/KARVELT/MAPS/.map").c_str(), &st), 0);
    }
}

// Each refused answer gets one line that says what a name must be, then the question again.
TEST_F(editorstart, each_refused_map_name_is_answered_by_one_line_and_asked_again) {
    vkt::writefile(dir + "/root/FONT.DAT", "");
    vkt::writefile(dir + "/input.play", answerlines("\n../x\ntown\\inn\n") +
                                            "50 press space\n70 release space\n100 press space\n150 release space\n"
                                            "300 dump state.json\n400 press esc\n450 release esc\n");
    vkt::runresult r = vkt::runvokulo("--headless --editor --root root --input input.play", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string refusal = "A map name must stay inside the maps folder (not empty, no empty, \".\" or \"..\" part, "
                                "no \"\\\" or \"/\" or drive at the start, no NUL); try again.\n";
    EXPECT_EQ(r.out.rfind("Enter Map:\n" + refusal + "Enter Map:\n" + refusal + "Enter Map:\n", 0), 0u) << r.out;
    EXPECT_EQ(vkt::readjson(dir + "/state.json")["mapname"], "town\\inn");
}

// ---------------------------------------------------------------- the debug view

class debugview : public enginetest {};

// The panel's lines: the map and tileset, the cell of the hero's feet and the action spot, the
// block that ran last with its file and line, the flags that are not 0 (wrapped, and counted
// past three lines), the frame rate once two flips have been seen.
TEST_F(debugview, lines_say_where_the_hero_is_what_ran_last_and_the_flags_set) {
    vkt::writefile("KARVELT\\SCRIPTS\\cave.scr", "TAG,AUTO,ENDTAG\r\n\r\n; the door\r\nTAG,DOOR\r\nSETFLAG,20,-3\r\nENDTAG\r\n");
    mapname = "cave";
    tileset = "home";
    chars[hero].x = 15 * 13;
    chars[hero].y = 15 * 8 + 4;   // between two cells: the feet are in row 8
    EXPECT_EQ(debugviewlines(), (std::vector<std::string>{"map cave (home)  hero 12,8  spot 0,0", "block -", "flags none", "fps -"}));
    eventname = "DOOR";
    readscript();
    flags[1] = 1;
    actionx = -1;
    actiony = -1;
    std::vector<std::string> lines = debugviewlines();
    EXPECT_EQ(lines[0], "map cave (home)  hero 12,8  spot -");
    EXPECT_EQ(lines[1], "block DOOR at cave.scr:4");
    EXPECT_EQ(lines[2], "flags 1=1 20=-3");
    eventname = "";
    readscript();
    EXPECT_EQ(debugviewlines()[1], "block (start) at cave.scr:1");
    for (int f = 100; f < 200; ++f) flags[f] = 1000 + f;
    lines = debugviewlines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].rfind("flags 1=1 20=-3 100=1100 101=1101 ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("      1", 0), 0u) << lines[3];
    EXPECT_NE(lines[4].find(" more"), std::string::npos) << lines[4];
    for (const std::string &l : lines) EXPECT_LE(l.size(), 52u) << l;
    // Open, the panel measures the frames shown: a flip and a frame delay each, some 48 a second.
    setkeystate(KEY_F3, true);
    setkeystate(KEY_F3, false);
    for (int i = 0; i < 60; ++i) {
        pageflip();
        delayit();
    }
    std::string fps = debugviewlines().back();
    ASSERT_EQ(fps.rfind("fps ", 0), 0u);
    EXPECT_GE(std::stoi(fps.substr(4)), 45) << fps;
    EXPECT_LE(std::stoi(fps.substr(4)), 50) << fps;
}

// F3 opens the panel over the top of the picture and closes it again; it changes nothing of the
// game, and the frame rate is that of the game loop's frames.
TEST_F(debugview, f3_shows_the_panel_over_the_picture_and_changes_nothing) {
    vkt::writefile("root/FONT.DAT", "");
    vkt::writefile("root/KARVELT/SCRIPTS/map1.scr", "TAG,A,START,SETFLAG,7,7,ENDTAG\n");
    vkt::writebmp("root/KARVELT/GRA/console.bmp", 320, 200, std::vector<uint8_t>(320 * 200, 200));
    const std::string keys = "0 press space\n50 release space\n100 press space\n150 release space\n";
    const std::string open = "1400 shot open.png\n1400 dump open.json\n", closed = "1700 shot closed.png\n1700 dump closed.json\n";
    vkt::writefile("with.play", keys + "300 press f3\n350 release f3\n" + open + "1500 press f3\n1550 release f3\n" + closed);
    vkt::writefile("without.play", keys + open + closed);
    for (const char *play : {"with", "without"}) {
        vkt::runresult r = vkt::runvokulo(std::string("--headless --seed 3 --root root --input ") + play + ".play", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char *shot : {"open", "closed"}) std::rename((dir + "/" + shot + ".png").c_str(), (dir + "/" + play + shot + ".png").c_str());
        for (const char *d : {"open", "closed"}) std::rename((dir + "/" + d + ".json").c_str(), (dir + "/" + play + d + ".json").c_str());
    }
    vkt::pngimage shown, closedagain, plain;
    ASSERT_TRUE(vkt::readpng(dir + "/withopen.png", shown));
    ASSERT_TRUE(vkt::readpng(dir + "/withclosed.png", closedagain));
    ASSERT_TRUE(vkt::readpng(dir + "/withoutclosed.png", plain));
    // Four lines (place, block, flags, frame rate): rows 0 to 38 are the panel, row 39 the picture.
    int dark = shown.at(0, 0), inked = 0;
    for (int y = 0; y <= 38; ++y)
        for (int x = 0; x < 320; ++x) inked += shown.at(x, y) != dark;
    EXPECT_GT(inked, 200);
    EXPECT_NE(dark, 200);
    EXPECT_EQ(shown.at(0, 38), dark);
    EXPECT_EQ(shown.at(0, 39), 200) << "the picture below the panel";
    EXPECT_EQ(closedagain.pixels, plain.pixels) << "closed again, the picture is the game's own";
    for (const char *d : {"open", "closed"}) {
        nlohmann::json a = vkt::readjson(dir + "/with" + d + ".json"), b = vkt::readjson(dir + "/without" + d + ".json");
        a.erase("keystrokes");   // F3 is a key like any other in the keystroke queue
        b.erase("keystrokes");
        EXPECT_EQ(a, b) << d;
    }
}
