// The program from the outside: command line, console banner, title, frame loop, autoplay, report.
#include <unistd.h>

#include "../src/frame/gamestate.h"
#include "../src/gfx/autoplay.h"
#include "chars.h"
#include "frame.h"
#include "script.h"
#include "gfx.h"
#include "testsupport.h"
#include "timedinput.h"

using namespace vk;
using vkt::enginetest;

namespace {

// The banner line as an 80-column console shows it.
const std::string banner = std::string(31, ' ') + "Vokulo v1.1 Startup" + std::string(30, ' ') + "\n";

// A title picture that uses many colours, so a shot can be compared pixel for pixel.
std::vector<uint8_t> titlepixels() {
    // Pixels are stored row by row, so (x, y) sits at y * 320 + x. Four neighbours in a row share
    // a colour and each row starts 3 higher: (0, 0) is 0, (4, 0) is 1, (0, 1) is 3, and (319, 199)
    // is 79 + 597 = 676, which wraps to 164. A shifted or cropped shot would therefore differ.
    std::vector<uint8_t> p(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) p[y * 320 + x] = static_cast<uint8_t>((x / 4 + y * 3) % 256);
    return p;
}

}  // namespace

// Tests that run the built program as a separate process in the test's folder, so they see its
// exit status, its output and the files it leaves, not its globals.
class program : public enginetest {
protected:
    // A data root with just a title picture (everything else missing loads as nothing).
    void writeroot() { vkt::writebmp(dir + "/root/KARVELT/GRA/Vokulo.bmp", 320, 200, titlepixels()); }
    // Root and input are relative paths because the child runs in dir. Each call overwrites
    // input.play, and extra is added after the fixed options.
    vkt::runresult play(const std::string &autoplay, const std::string &extra = "") {
        vkt::writefile(dir + "/input.play", autoplay);
        return vkt::runvokulo("--headless --root root --input input.play " + extra, dir);
    }
};

TEST_F(program, the_banner_waits_for_any_key_then_the_title_shows_until_the_next) {
    writeroot();
    // The key at 0 ms ends the console wait, so the shot and dump at 100 ms catch the title still
    // waiting. The key at 200 ms starts the frame loop, which has run for 1000 ms when loop.json
    // is written.
    vkt::runresult r = play(
        "# console key, title, then one second of the frame loop\n"
        "0 press a\n"
        "30 release a\n"
        "100 shot title.png\n"
        "100 dump title.json\n"
        "200 press space\n"
        "220 release space\n"
        "1200 dump loop.json\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // "Ready... Press Space" and its newline are 21 characters. Just this prefix is compared, so
    // whatever the run prints later does not matter here.
    EXPECT_EQ(r.out.substr(0, banner.size() + 21), banner + "Ready... Press Space\n");

    vkt::pngimage shot;
    // These are ASSERTs because the palette lookup below indexes into the shot, which must have
    // been read first.
    ASSERT_TRUE(vkt::readpng(dir + "/title.png", shot));
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    EXPECT_EQ(shot.pixels, titlepixels());
    // The palette has three bytes an entry, so 3 * 10 + 1 is the green of entry 10, expected to be
    // 245.
    EXPECT_EQ(shot.palette[3 * 10 + 1], 255 - 10);   // the title's own palette

    nlohmann::json t = vkt::readjson(dir + "/title.json");
    EXPECT_EQ(t["currentroutine"], "init");
    EXPECT_EQ(t["frames"], 0);

    nlohmann::json d = vkt::readjson(dir + "/loop.json");
    // 46 to 50 frames in the 1000 ms since the title key means about 20 to 22 ms a frame. The
    // range leaves room for where the first and last frames fall.
    EXPECT_GE(d["frames"].get<int>(), 46);
    EXPECT_LE(d["frames"].get<int>(), 50);
    // The root holds a title picture and nothing else, so the hero's values, the map name and the
    // tileset checked here are the program's own defaults, not read from a script.
    const nlohmann::json &h = d["chars"][0];
    EXPECT_EQ(h["name"], "Vadudi");
    EXPECT_EQ(h["hp"], 60);
    EXPECT_EQ(h["maxhp"], 60);
    EXPECT_EQ(h["weapon"], 3);
    EXPECT_EQ(h["shield"], 1);
    EXPECT_EQ(h["actions"], 6);
    EXPECT_EQ(h["parry"], 3);
    EXPECT_EQ(h["sprite"], 0);
    EXPECT_EQ(h["exp"], 0);
    EXPECT_EQ(h["roaming"], -1);
    EXPECT_EQ(d["chars"][5]["sprite"], -1);
    EXPECT_EQ(d["mapname"], "map1");
    EXPECT_EQ(d["tileset"], "land");
}

TEST_F(program, without_a_title_picture_the_page_stays_black_while_it_waits) {
    // The text file is there to create KARVELT, without which the root would be refused as holding
    // no game.
    vkt::writefile(dir + "/root/KARVELT/GRA/readme.txt", "no pictures here");
    // A single key gets past the console, so at 100 ms the title is still waiting for its own. The
    // scene has no quit: the run ends with status 0 once its lines are used up.
    vkt::runresult r = play("0 press space\n100 shot title.png\n");
    EXPECT_EQ(r.status, 0) << r.err;
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/title.png", shot));
    EXPECT_EQ(shot.pixels, std::vector<uint8_t>(320 * 200, 0));
}

TEST_F(program, the_same_input_and_seed_give_the_same_run) {
    writeroot();
    const std::string input = "0 press space\n10 release space\n50 press space\n60 release space\n700 dump a.json\n";
    ASSERT_EQ(play(input, "--seed 7").status, 0);
    // The first dump must be read before the second run, which writes to the same a.json.
    std::string first = vkt::readfile(dir + "/a.json");
    ASSERT_EQ(play(input, "--seed 7").status, 0);
    EXPECT_EQ(vkt::readfile(dir + "/a.json"), first);
    // Two empty texts would also compare equal, so this makes sure that a dump was really written.
    EXPECT_NE(first, "");
}

TEST_F(program, bad_autoplay_lines_are_refused_before_the_game_starts) {
    struct badline {
        const char *text;
        int line;          // the line the error names (two lines of comment and blank come first)
        const char *why;
    };
    const badline cases[] = {
        {"x press space", 3, "time"},     {"10 jump", 3, "unknown command"}, {"10 press f13", 3, "unknown key"},
        {"10 dump", 3, "needs a file"},   {"10 quit now", 3, "no argument"}, {"10", 3, "command"},
        {"20 quit\n10 quit", 4, "backwards"},
        // A time followed only by blanks.
        {"0 ", 3, "command"},             {"100\t", 3, "command"},          {"5 \t \r", 3, "command"},
    };
    for (const badline &c : cases) {
        SCOPED_TRACE(c.text);
        vkt::runresult r = play(std::string("# comment\n\n") + c.text + "\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("input.play:" + std::to_string(c.line) + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");   // nothing of the game ran
    }
}

TEST_F(program, the_command_line_rejects_unknown_options_and_bad_values) {
    struct optcase {
        const char *args;
        int status;
        const char *says;
    };
    const optcase cases[] = {
        {"--bogus", 2, "unknown option"},
        {"--scale 0", 2, "scale"},
        {"--scale x", 2, "scale"},
        {"--seed", 2, "needs"},
        {"--seed 1.5", 2, "seed"},
        {"--root /nonexistent/dir --headless", 2, "root"},
        {"--input x.play", 2, "headless"},
        {"--headless --input missing.play", 2, "missing.play"},
        {"--headless --input /", 2, "/: cannot read the autoplay file"},   // a folder, not a file
        {"--renderer", 2, "needs"},
        {"--renderer opengl", 2, "bad renderer \"opengl\" (auto, gpu or software)"},
        {"--renderer software --headless --input missing.play", 2, "missing.play"},   // the renderer is taken
    };
    for (const optcase &c : cases) {
        SCOPED_TRACE(c.args);
        vkt::runresult r = vkt::runvokulo(c.args, dir);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Text that was asked for goes to standard output with status 0, while the refusals above go
    // to the error output with status 2.
    vkt::runresult help = vkt::runvokulo("--help", dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vokulo"), std::string::npos);
    vkt::runresult version = vkt::runvokulo("--version", dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("1.1"), std::string::npos);
}

TEST_F(program, a_headless_run_without_input_ends_at_once) {
    // The empty file makes the test's folder count as a game, since KARVELT then exists. No --root
    // is given, so the current folder is used.
    vkt::writefile(dir + "/KARVELT/MAPS/.keep", "");
    vkt::runresult r = vkt::runvokulo("--headless", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + "Ready... Press Space\n");
}

// A folder with neither FONT.DAT nor KARVELT holds no game: one line naming it, status 1, and no
// banner; either one alone is a game (missing files load as nothing).
TEST_F(program, a_folder_without_the_game_is_said_in_one_line_before_the_banner) {
    vkt::writefile(dir + "/empty/notes.txt", "");
    // The same line is expected headless, with a window and in the editor. The windowed run must
    // thus find the game missing before it reports a missing display.
    for (const char *args : {"--headless --root empty", "--root empty", "--headless --editor map1 --root empty"}) {
        SCOPED_TRACE(args);
        vkt::runresult r = vkt::runvokulo(args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vokulo: no game in " + dir + "/empty: neither FONT.DAT nor KARVELT is there "
                         "(name the game's folder with --root DIR)\n");
    }
    vkt::runresult here = vkt::runvokulo("--headless", dir + "/empty");
    EXPECT_EQ(here.status, 1);
    EXPECT_NE(here.err.find("no game in " + dir + "/empty:"), std::string::npos) << here.err;

    // An empty FONT.DAT is enough: its presence counts here, not its contents.
    vkt::writefile(dir + "/fontonly/FONT.DAT", "");
    vkt::writefile(dir + "/dataonly/KARVELT/GRA/.keep", "");
    for (const char *root : {"fontonly", "dataonly"}) {
        SCOPED_TRACE(root);
        vkt::runresult r = vkt::runvokulo(std::string("--headless --root ") + root, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, banner + "Ready... Press Space\n");
    }
}

// ---------------------------------------------------------------- in-process

class report : public enginetest {
protected:
    // Runs the closing report with `routine` as the last routine entered; returns its status.
    int runreport(const std::string &routine, std::string &out) {
        currentroutine = routine;
        testing::internal::CaptureStdout();
        // In these tests the report ends by throwing programended, which carries the exit status.
        // If it returned instead, status would stay -1 and fail both callers. The captured text is
        // fetched after the catch so that nothing printed before the throw is lost.
        int status = -1;
        try {
            terminationreport();
        } catch (const vkt::programended &e) {
            status = e.status;
        }
        out = testing::internal::GetCapturedStdout();
        return status;
    }
};

TEST_F(report, the_normal_end_reports_success_with_status_zero) {
    std::string out;
    EXPECT_EQ(runreport("", out), 0);
    EXPECT_EQ(out, "Vokulo v1.0 Terminated\nExecution Successful\n");
}

TEST_F(report, a_fatal_failure_names_the_routine_entered_last_and_ends_with_status_one) {
    std::string out;
    EXPECT_EQ(runreport("updatescreen", out), 1);
    EXPECT_EQ(out, "Vokulo v1.0 Terminated\n*** Error occured in updatescreen ***\n");
    // The report is drawn on the screen too, in the 8x8 text font.
    int inked = 0;
    // The top 16 rows hold two lines of 8-pixel text. Counting pixels that are not colour 0 shows
    // that something was drawn, not that the letters are right.
    for (int x = 0; x < SCREENW; ++x)
        for (int y = 0; y < 16; ++y) inked += pagepixel(workpagenumber(), x, y) != 0;
    EXPECT_GT(inked, 0);
}

TEST(stall, a_loop_that_polls_without_waiting_ends_a_headless_run) {
    // EXPECT_EXIT runs the block in a child process, so neither the endless loop nor the exit
    // touches the test program. The last argument is matched against the child's error output,
    // which must name the routine set here.
    EXPECT_EXIT(
        {
            currentroutine = "spinner";
            for (;;) keydown(KEY_SPACE);
        },
        testing::ExitedWithCode(1), "stalled in spinner");
}

// ---------------------------------------------------------------- routine names

class routinenames : public enginetest {
protected:
    std::string routineindump(const std::string &file) { return vkt::readjson(dir + "/" + file)["currentroutine"]; }
};

TEST_F(routinenames, only_the_games_routines_are_named_and_the_last_one_entered_stays) {
    vkt::writefile("KARVELT\\SCRIPTS\\map1.scr",
                   "TAG,FLAG,SETFLAG,1,5,ENDTAG\n"
                   "TAG,TALK,SAY,hi,,\"\"\nENDTAG\n"
                   "TAG,ASK,CHOICE,yes,no,\"\"\nENDTAG\n");
    eventname = "FLAG";
    readscript();
    EXPECT_EQ(currentroutine, "readscript");   // a command that calls no routine leaves the name

    // The steps are queued before readscript because it does not return until Space closes the
    // message. The dump at 50 ms falls while the message is open, the one at 300 ms while the
    // choice is.
    vkt::at(50, "dump", "message.json");
    vkt::at(100, "press", "space");
    vkt::at(120, "release", "space");
    vkt::at(300, "dump", "choice.json");
    vkt::at(400, "press", "space");
    vkt::at(420, "release", "space");
    eventname = "TALK";
    readscript();
    EXPECT_EQ(routineindump("message.json"), "waitforspace");
    EXPECT_EQ(currentroutine, "pageflip");     // the scene shown again after the message
    pause(5);   // Space is released before the choice opens
    eventname = "ASK";
    readscript();
    EXPECT_EQ(routineindump("choice.json"), "pageflip");   // the poll reads keys only
}

// The program starts from the state resetall gives every test: a dump in the console phase, before
// any key, holds every global at its reset value, the character table emptied as start-up empties it.
TEST_F(program, the_console_phase_holds_the_state_resetall_gives) {
    writeroot();
    ASSERT_EQ(play("0 dump start.json\n").status, 0);
    nlohmann::json started = vkt::readjson(dir + "/start.json");
    // The expected state is built in this process. cleanchars and unroamall come after resetall
    // because start-up has already run that emptying when the dump is taken.
    resetall();
    cleanchars();
    unroamall();
    nlohmann::json reset = statejson(DUMPS);
    started.erase("time_ms");   // the dump's millisecond
    reset.erase("time_ms");
    // A key missing from the started dump is added as null by the lookup and fails the comparison.
    // An extra key is not visited by this loop, so the size check after it catches that.
    for (auto it = reset.begin(); it != reset.end(); ++it) EXPECT_EQ(started[it.key()], it.value()) << it.key();
    EXPECT_EQ(started.size(), reset.size());
    EXPECT_EQ(started["chars"][0]["name"], "Vadudi");
}

TEST_F(program, the_demo_title_is_shown_pixel_for_pixel_with_its_palette) {
    vkt::writefile(dir + "/input.play", "0 press space\n40 release space\n200 shot title.png\n");
    vkt::runresult r = vkt::runvokulo("--headless --root " VOKULO_GAME_DIR " --input input.play", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng(dir + "/title.png", shot));
    // The expected picture comes from loading the same bitmap in this process, so the test
    // compares what the child showed with what the loader puts on the page and in the palette.
    loadbitmap(std::string(VOKULO_GAME_DIR) + "/KARVELT/GRA/Vokulo.bmp", SCREEN);
    std::vector<uint8_t> page(SCREENW * SCREENH), palette(768);
    copypage(workpagenumber(), page.data());
    copypalette(palette.data());
    EXPECT_EQ(shot.pixels, page);
    EXPECT_EQ(shot.palette, palette);
}

TEST_F(program, without_a_display_a_window_run_says_so_in_one_line_before_the_banner) {
    // With one of these variables set, a window might really open and the expected error would not
    // come, so the test is skipped.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER"))
        GTEST_SKIP() << "a display may be available here";
    // The space is input for the console wait, which this run must not reach: the empty output
    // checked below shows that it stopped earlier.
    vkt::writefile(dir + "/key.txt", " ");
    vkt::runresult r = vkt::runvokulo("--root " VOKULO_GAME_DIR, dir, dir + "/key.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vokulo: no display could be opened (try --headless)\n");
    EXPECT_EQ(r.out, "");   // said before the banner, not after the first key
}
