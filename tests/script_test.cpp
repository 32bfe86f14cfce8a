// Tests of the script subsystem: the interpreter, conditions and flags, commands, text box, choices.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "autoplay.h"
#include "battle.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "../src/script/scriptlocal.h"
#include "plainreader.h"
#include "testsupport.h"
#include "world.h"

namespace {

constexpr long long SAFETYMS = 600000;   // a held Space ends any wait a broken test would hang in

// A timed input step for the headless clock.
vk::autoplaycommand at(long long ms, const std::string &verb, const std::string &arg = "") {
    vk::autoplaycommand c;
    c.ms = ms;
    c.verb = verb;
    c.arg = arg;
    if (verb == "press" || verb == "release") vk::autoplaykey(arg, c.scancode, c.keystroke);
    return c;
}

// The character table as text, to see that a command left it alone.
std::string charstable() {
    std::ostringstream s;
    for (const vk::charrecord &c : vk::chars)
        s << vk::getname(c) << ' ' << c.x << ' ' << c.y << ' ' << c.dir << ' ' << c.frame << ' ' << c.sprite
          << ' ' << c.roaming << ' ' << c.hp << ' ' << c.id << '\n';
    return s.str();
}

class scripttest : public vkt::enginetest {
protected:
    void SetUp() override {
        vkt::enginetest::SetUp();
        vk::mapname = "map1";
    }

    // The start-up state again, for the next case of a table.
    static void fresh() {
        vk::resetall();
        vk::openscreen();
        vk::mapname = "map1";
    }

    // Writes the script of a map, and a map file (all tile 0) where the map has none yet, so that
    // map changes to it happen.
    static void script(const std::string &text, const std::string &map = "map1") {
        vkt::writefile("KARVELT\\SCRIPTS\\" + map + ".scr", text);
        if (!std::ifstream(vk::hostpath("KARVELT\\MAPS\\" + map + ".map"))) vkt::writefile("KARVELT\\MAPS\\" + map + ".map", "TILESET,land,MAP,END\n");
    }

    // Runs the event (empty: the start-up run) and checks the interpreter's promise on return.
    static void run(const std::string &event) {
        vk::eventname = event;
        vk::readscript();
        EXPECT_EQ(vk::eventname, "");
    }

    // Timed input steps, in time order, followed by the safety press.
    static void play(std::vector<vk::autoplaycommand> steps) {
        std::stable_sort(steps.begin(), steps.end(),
                         [](const vk::autoplaycommand &a, const vk::autoplaycommand &b) { return a.ms < b.ms; });
        for (const vk::autoplaycommand &c : steps) vk::autoplay.push_back(c);
        vk::autoplay.push_back(at(SAFETYMS, "press", "space"));
    }

    // A font where "A" inks only its top-left pixel and "a" only its bottom-right one.
    static void dotfont() {
        std::string glyphs;
        for (int code = 0; code < vk::NUMGLYPHS; ++code) {
            std::string g(25, '0');
            if (code == 'A') g[0] = '1';
            if (code == 'a') g[24] = '1';
            glyphs += g + "\r\n";
        }
        vkt::writefile("FONT.DAT", glyphs);
        vk::loadfont();
    }

    static int visible(int x, int y) { return vk::pagepixel(vk::visiblepagenumber(), x, y); }
    static int work(int x, int y) { return vk::pagepixel(vk::workpagenumber(), x, y); }
};

// ---------------------------------------------------------------- interpreter

struct runcase {
    const char *rule;
    const char *text;             // map1's script
    const char *event;
    std::array<int, 4> marks;     // expected flags 1..4
};

TEST_F(scripttest, interpreter_finds_runs_and_ends_blocks_as_the_file_says) {
    const runcase cases[] = {
        {"the event's block runs", "TAG,A\nSETFLAG,1,1\nENDTAG\nTAG,B\nSETFLAG,2,1\nENDTAG\nENDSCRIPT\n", "B", {0, 1, 0, 0}},
        {"the first block of a name wins", "TAG,A,SETFLAG,1,1,ENDTAG,TAG,A,SETFLAG,2,1,ENDTAG", "A", {1, 0, 0, 0}},
        {"ENDSCRIPT stops the event search", "TAG,A,ENDTAG,ENDSCRIPT,TAG,B,SETFLAG,1,1,ENDTAG", "B", {0, 0, 0, 0}},
        {"a jump passes ENDSCRIPT", "TAG,A,CHECK,0,EQ,1,B,ENDTAG,ENDSCRIPT,TAG,B,SETFLAG,1,1,ENDTAG", "A", {1, 0, 0, 0}},
        {"a jump finds the first block of a name",
         "TAG,A,CHECK,0,EQ,1,B,ENDTAG\nTAG,B,SETFLAG,1,1,ENDTAG\nTAG,B,SETFLAG,2,1,ENDTAG", "A", {1, 0, 0, 0}},
        {"a block without ENDTAG runs on into the next",
         "TAG,A,SETFLAG,1,1\nTAG,B,SETFLAG,2,1,ENDTAG\nTAG,C,SETFLAG,3,1,ENDTAG", "A", {1, 1, 0, 0}},
        {"an ENDTAG with a trailing blank is no ENDTAG",
         "TAG,A,SETFLAG,1,1,ENDTAG \nTAG,B,SETFLAG,2,1,ENDTAG\nTAG,C,SETFLAG,3,1,ENDTAG", "A", {1, 1, 0, 0}},
        {"the start-up run executes from the first field",
         "TAG,INTRO,SETFLAG,1,1,ENDTAG,TAG,X,SETFLAG,2,1,ENDTAG", "", {1, 0, 0, 0}},
        {"comments are one field each; a comma in one starts a command",
         ";head\nTAG,A\n;SETFLAG,1,5\n;say it, SETFLAG,2,7\nSETFLAG,3,1\nENDTAG", "A", {0, 7, 1, 0}},
        {"a number followed by a blank leaves an empty field behind",
         "TAG,A,SETFLAG,1 ,7\nSETFLAG,2,1\nENDTAG", "A", {0, 1, 0, 0}},
        {"an operand ENDSCRIPT stops an event search",
         "TAG,A,CHECK,0,EQ,0,ENDSCRIPT,ENDTAG,TAG,B,SETFLAG,1,1,ENDTAG", "B", {0, 0, 0, 0}},
        {"an operand TAG and a name are taken for a block start",
         "TAG,A,CHECK,0,TAG,B,SETFLAG,2,1,ENDTAG,TAG,B,SETFLAG,1,1,ENDTAG", "B", {0, 1, 0, 0}},
        {"an event block after ENDSCRIPT never runs", "ENDSCRIPT\nTAG,A,SETFLAG,1,1,ENDTAG", "A", {0, 0, 0, 0}},
        {"a quoted block name may hold a comma",
         "TAG,A,CHECK,0,EQ,1,\"B, C\"\nENDTAG\nTAG,B,SETFLAG,2,1,ENDTAG\nTAG,\"B, C\"\nSETFLAG,1,1,ENDTAG", "A",
         {1, 0, 0, 0}},
        {"an empty block name can be jumped to",
         "TAG,A,CHECK,0,EQ,1,,ENDTAG\nTAG,,SETFLAG,1,1,ENDTAG", "A", {1, 0, 0, 0}},
        // The end of the file, in every phase: the run ends quietly.
        {"end of file in the event search", "TAG,A,SETFLAG,1,1,ENDTAG\n\n\n", "Z", {0, 0, 0, 0}},
        {"end of file in a jump", "TAG,A,CHECK,0,EQ,1,NOPE,SETFLAG,1,1,ENDTAG", "A", {0, 0, 0, 0}},
        {"a jump to an empty name does not match the end of the file",
         "TAG,A,CHECK,0,EQ,1,,SETFLAG,1,1,ENDTAG,TAG", "A", {0, 0, 0, 0}},
        {"end of file in execution", "TAG,A\r\nSETFLAG,1,1\r\n\r\n", "A", {1, 0, 0, 0}},
        {"end of file in execution without a final line end", "TAG,A,SETFLAG,1,1", "A", {1, 0, 0, 0}},
        {"end of file in the start-up run", "SETFLAG,4,2", "", {0, 0, 0, 2}},
        {"an empty file", "", "A", {0, 0, 0, 0}},
    };
    for (const runcase &c : cases) {
        SCOPED_TRACE(c.rule);
        vk::flags.fill(0);
        script(c.text);
        run(c.event);
        EXPECT_EQ(vk::flags[1], c.marks[0]);
        EXPECT_EQ(vk::flags[2], c.marks[1]);
        EXPECT_EQ(vk::flags[3], c.marks[2]);
        EXPECT_EQ(vk::flags[4], c.marks[3]);
    }
}

TEST_F(scripttest, keyword_as_block_name_is_executed_when_run_over) {
    script("TAG,A,SETFLAG,1,1\nTAG,START\nSETFLAG,2,1\nENDTAG\n");
    run("A");
    EXPECT_EQ(vk::scriptdone, 1);
    EXPECT_EQ(vk::flags[2], 1);
    EXPECT_EQ(vk::lastcommand, "ENDTAG");
}

TEST_F(scripttest, missing_script_file_ends_the_run_quietly) {
    vk::mapname = "nowhere";
    run("ACTION");
    run("");
    EXPECT_EQ(vk::scriptruns, 2);
    EXPECT_EQ(vk::lastcommand, "");
}

TEST_F(scripttest, every_run_reads_the_file_anew) {
    script("TAG,A,SETFLAG,1,1,ENDTAG");
    run("A");
    script("TAG,A,SETFLAG,1,2,ENDTAG");
    run("A");
    EXPECT_EQ(vk::flags[1], 2);
}

// ---------------------------------------------------------------- the block index against the plain scan

// The search as it first stood, by the plain reader: the file read from its start, field by
// field, for "TAG" and the name; with stopatendscript an "ENDSCRIPT" field ends it. On success
// `after` is the read position.
bool plainsearch(const std::string &path, const std::string &name, bool stopatendscript, long long &after) {
    vkt::plain::reader r{std::fopen(vk::hostpath(path).c_str(), "rb")};
    bool found = false;
    while (!vkt::plain::atend(r)) {
        std::string field = vkt::plain::readtext(r);
        if (stopatendscript && field == "ENDSCRIPT") break;
        if (field == "TAG") {
            std::string n = vkt::plain::readtext(r);
            if (n.empty() && vkt::plain::atend(r)) break;
            if (n == name) {
                found = true;
                after = std::ftell(r.file);
                break;
            }
        }
    }
    if (r.file) std::fclose(r.file);
    return found;
}

// The indexed search on a fresh open of the file, as a run makes it.
bool indexedsearch(const std::string &path, const std::string &name, bool stopatendscript, long long &after) {
    vk::scriptrun run;
    run.path = path;
    run.file = vk::openread(path);
    bool found = vk::seekblock(run, name, stopatendscript);
    if (found) after = vk::readoffset(run.file);
    vk::closeread(run.file);
    return found;
}

// A script of the words a search looks at, as keywords, names, operands and quoted texts, with
// every kind of separator; now and then cut short anywhere.
std::string randomscript(std::mt19937 &gen) {
    static const char *words[] = {"TAG",  "TAG",  "ENDSCRIPT", "A",     "B",         "C",       "",
                                  "\"TAG\"", "\"A, B\"", "SETFLAG", "1",   "TAG ",      " A",      ";note",
                                  "ENDTAG", "\"A\"x", "x\"TAG\""};
    static const char *separators[] = {",", ",", "\n", "\r\n", "\r", ", ", "\n\n"};
    std::uniform_int_distribution<int> word(0, std::size(words) - 1), sep(0, std::size(separators) - 1);
    std::uniform_int_distribution<int> length(0, 60), percent(0, 99);
    std::string s;
    for (int n = length(gen); n > 0; --n) s += std::string(words[word(gen)]) + separators[sep(gen)];
    if (percent(gen) < 25 && !s.empty()) s.resize(std::uniform_int_distribution<size_t>(0, s.size() - 1)(gen));
    return s;
}

const std::vector<std::string> SEARCHED = {"A", "B", "C", "", "TAG", "ENDSCRIPT", "A, B", "TAG ", "Z", "A\"x"};

// Expects both searches to agree on every name in both modes, twice (the second from the index).
void expectsamesearches(const std::string &path) {
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string &name : SEARCHED)
            for (bool stop : {true, false}) {
                long long plainat = -1, indexat = -1;
                bool p = plainsearch(path, name, stop, plainat);
                bool i = indexedsearch(path, name, stop, indexat);
                EXPECT_EQ(i, p) << "\"" << name << "\" " << (stop ? "event" : "jump") << " pass " << pass;
                EXPECT_EQ(indexat, plainat) << "\"" << name << "\" " << (stop ? "event" : "jump");
            }
}

TEST_F(scripttest, block_index_finds_what_the_plain_scan_finds) {
    std::mt19937 gen(4242);
    for (int i = 0; i < 1500; ++i) {
        std::string text = randomscript(gen);
        std::string path = "KARVELT\\SCRIPTS\\r" + std::to_string(i) + ".scr";
        vkt::writefile(path, text);
        SCOPED_TRACE(text);
        expectsamesearches(path);
        if (HasFailure()) return;
    }
    // Scripts over several of the reader's chunks.
    for (int i = 0; i < 3; ++i) {
        std::string text;
        while (text.size() < 2 * vk::READCHUNK + 1000 * i) text += randomscript(gen) + "\r\n";
        std::string path = "KARVELT\\SCRIPTS\\big" + std::to_string(i) + ".scr";
        vkt::writefile(path, text);
        SCOPED_TRACE("large script " + std::to_string(i));
        expectsamesearches(path);
        if (HasFailure()) return;
    }
}

// Builds the index of `content` and expects every block, at the places plain reading gives, with
// the count of blocks before "ENDSCRIPT"; the read position is then the end of the file.
void expectsameindex(const std::string &content) {
    const std::string path = "KARVELT\\SCRIPTS\\ix.scr";
    vkt::writefile(path, content);
    size_t before = 0;
    std::vector<vkt::plain::block> expected = vkt::plain::readblocks(vk::hostpath(path), before);
    vk::reader r = vk::openread(path);
    vk::blockindex ix;
    vk::buildblockindex(r, ix);
    EXPECT_EQ(vk::readoffset(r), static_cast<long long>(content.size()));
    vk::closeread(r);
    ASSERT_EQ(ix.blocks.size(), expected.size());
    std::map<std::string, size_t> first;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        ASSERT_EQ(ix.blocks[i].name, expected[i].name);
        ASSERT_EQ(ix.blocks[i].tag, expected[i].tag);
        ASSERT_EQ(ix.blocks[i].after, expected[i].after);
        first.emplace(expected[i].name, i);
    }
    EXPECT_EQ(ix.first.size(), first.size());
    for (const auto &[name, i] : first) {
        ASSERT_EQ(ix.first.count(name), 1u) << "\"" << name << "\"";
        EXPECT_EQ(ix.first.at(name), i) << "\"" << name << "\"";
    }
    EXPECT_EQ(ix.beforeendscript, before);
}

TEST_F(scripttest, block_index_holds_the_blocks_plain_reading_finds) {
    std::mt19937 gen(31337);
    std::uniform_int_distribution<int> small(0, 600);
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        expectsameindex(vkt::plain::wordyfields(gen, small(gen)));
        if (HasFatalFailure()) return;
    }
    // Files over one chunk of the reader's or several.
    for (size_t size : {vk::READCHUNK - 3, vk::READCHUNK + 5, 3 * vk::READCHUNK + 77, 4 * vk::READCHUNK + 9}) {
        SCOPED_TRACE("large file of " + std::to_string(size));
        expectsameindex(vkt::plain::wordyfields(gen, size));
        if (HasFatalFailure()) return;
    }
    // Many blocks with long names, and a line longer than the buffer with the keywords in it and
    // around it.
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "TAG," + std::string(20 + i % 12, static_cast<char>('a' + i % 26)) + (i % 3 ? "\r\n" : "\n");
    expectsameindex(many);
    expectsameindex("TAG\n" + std::string(vk::READCHUNK + 100, 'a') + ",TAG,\"ENDSCRIPT\"\r\nTAG");
}

// Blocks of every kind at every place of a line, and on each side of the end of the reader's chunk.
TEST_F(scripttest, block_index_holds_the_same_at_every_place_and_chunk_edge) {
    const std::string tails[] = {
        "TAG,A\r\nENDTAG\r\nTAG,B\nENDSCRIPT",   // the usual lines
        "x,\"TA\"G\",\"T\r\nAG,\"q,TAG\"\r\rTAG",   // quotes and lone CRs
        std::string("TAG\0,TAG,\0\r\nTAG", 16),     // NUL bytes
        std::string(1024, 'y') + "TAG," + std::string(1023, 'z') + ",TAG\r\n",   // fields at the limit
        "TAG," + std::string(1030, 'n') + "\r\nTAG,\"" + std::string(1024, 'q') + "\"\r\nTAG",   // long names
        "TAG, lead\r\nTAG,\"q n\"\r\nTAG,\r\nTAG\rTAG,a\"b\nTAG,x\rENDSCRIPT,TAG,\tt\nTAG,e,f\nTAG,",   // names of every kind
        "TAG," + std::string(15, 'a') + "\r\nTAG," + std::string(16, 'b') + "\nTAG," + std::string(31, 'c') + "\r\nTAG," +
            std::string(32, 'd') + ",x\r\nTAG," + std::string(33, 'e') + "\r",   // names of many lengths
        "  TAG,in\r\n\t TAG,\tt\n \r\n  ENDSCRIPT\r\nx, TAG,y\r\n\"\" TAG,z\n\t\tTAG",   // keywords after blanks
        "a,TAG,n1\r\nb,c,TAG,n2\n\"q\",TAG,n3\r\nd ,TAG,n4\r\n\"e,TAG,n5\r\n,TAG,n6\r\nTAG,TAG,n7\r\n",   // after other fields
    };
    std::mt19937 gen(99);
    for (const std::string &tail : tails) {
        for (size_t shift = 0; shift <= 130; ++shift) {
            SCOPED_TRACE("shift " + std::to_string(shift));
            expectsameindex(std::string(shift, 'p') + "\n" + tail + "\r\n" + tail);
            if (HasFatalFailure()) return;
        }
        for (size_t shift = 0; shift <= 80; ++shift) {
            SCOPED_TRACE("chunk edge shift " + std::to_string(shift));
            std::string head = vkt::plain::wordyfields(gen, vk::READCHUNK - 40 - shift);
            expectsameindex(head + "\n" + tail + "," + vkt::plain::wordyfields(gen, 300));
            if (HasFatalFailure()) return;
        }
    }
    // A block whose quoted name holds keywords, with more or less after it: they are no blocks.
    for (size_t lead = 0; lead < 64; lead += 3)
        for (size_t name : {1, 9, 40, 70})
            for (size_t rest : {0, 1, 30, 64, 66, 140}) {
                SCOPED_TRACE("lead " + std::to_string(lead) + ", name " + std::to_string(name) + ", rest " + std::to_string(rest));
                std::string quoted = "\"" + std::string(name, 'n') + ",TAG,ENDSCRIPT,TAG\"";
                expectsameindex("TAG,a\r\n" + std::string(lead, 'x') + "\r\nTAG," + quoted + "\r\n" + std::string(rest, 'y'));
                expectsameindex("TAG,a\r\n" + std::string(lead, 'x') + "\r\nTAG," + quoted.substr(0, quoted.size() - 1));
                if (HasFatalFailure()) return;
            }
}

// After the index of a file over several chunks is built, the reader reads on from any place sought.
TEST_F(scripttest, block_index_leaves_its_reader_reading_on) {
    std::mt19937 gen(5);
    std::string content = "TAG,first\r\n" + vkt::plain::wordyfields(gen, 8 * vk::READCHUNK) + "\r\nTAG,last,after";
    vkt::writefile("KARVELT\\SCRIPTS\\f.scr", content);
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "first chunk held" : "fresh reader");
        vk::reader r = vk::openread("KARVELT\\SCRIPTS\\f.scr");
        if (held) {
            EXPECT_EQ(vk::readtext(r), "TAG");
            ASSERT_TRUE(vk::seekread(r, 0));
        }
        vk::blockindex ix;
        vk::buildblockindex(r, ix);
        ASSERT_GE(ix.blocks.size(), 2u);
        EXPECT_EQ(ix.blocks.front().tag, 0);
        EXPECT_EQ(ix.blocks.front().name, "first");
        EXPECT_EQ(ix.blocks.back().tag, static_cast<long long>(content.rfind("TAG,last")));
        EXPECT_EQ(ix.blocks.back().name, "last");
        EXPECT_TRUE(vk::atend(r));
        ASSERT_TRUE(vk::seekread(r, ix.blocks.back().after));
        EXPECT_EQ(vk::readtext(r), "after");
        ASSERT_TRUE(vk::seekread(r, 0));
        EXPECT_EQ(vk::readtext(r), "TAG");
        EXPECT_EQ(vk::readtext(r), "first");
        vk::closeread(r);
    }
}

// Sets a file's modification time, so that a rewrite can change it at will.
void setmtime(const std::string &path, long long sec) {
    timespec times[2] = {{sec, 0}, {sec, 0}};
    utimensat(AT_FDCWD, vk::hostpath(path).c_str(), times, 0);
}

// Makes the index of a rewritten file believe it was built from the file as it is now: a
// rewrite to the same size within the resolution of the file system's time stamps.
void keepstamp(const std::string &path) {
    struct stat st {};
    ASSERT_EQ(stat(vk::hostpath(path).c_str(), &st), 0);
    vk::filestamp &s = vk::blockindexes.at(path).stamp;
    s.size = st.st_size;
    s.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctime = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    s.inode = static_cast<long long>(st.st_ino);
}

// A script changed while the game runs is read afresh: by size, by modification time, and when
// a rewrite within the time stamps' resolution kept both, by a look at the block's place.
TEST_F(scripttest, block_index_follows_a_changed_file) {
    const std::string path = "KARVELT\\SCRIPTS\\c.scr";
    struct change {
        const char *what, *before, *after;
        bool sametime;
    };
    const change changes[] = {
        {"another size", "TAG,A,ENDTAG,TAG,B,ENDTAG", "TAG,B,ENDTAG,ENDSCRIPT,TAG,A,ENDTAG,TAG,C", false},
        {"same size, another time", "TAG,A,ENDTAG,TAG,B,ENDTAG", "TAG,B,ENDTAG,TAG,A,ENDTAG", false},
        {"same size and time, the block moved", "TAG,A,ENDTAG,TAG,B,ENDTAG", "TAG,B,ENDTAG,TAG,A,ENDTAG", true},
        {"same size and time, a missing name appears", "TAG,A,ENDTAG,TAG,Q,ENDTAG", "TAG,A,ENDTAG,TAG,Z,ENDTAG", true},
        {"same size and time, ENDSCRIPT gone", "ENDSCRIPT,TAG,A,ENDTAG", "TAG,A,ENDTAG,\"TAG\"", true},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.what);
        vkt::writefile(path, c.before);
        setmtime(path, 1000000);
        expectsamesearches(path);
        vkt::writefile(path, c.after);
        setmtime(path, c.sametime ? 1000000 : 2000000);
        if (c.sametime) keepstamp(path);
        expectsamesearches(path);
    }
}

TEST_F(scripttest, an_edited_script_runs_its_new_blocks) {
    script("TAG,A,SETFLAG,1,1,ENDTAG,TAG,B,SETFLAG,2,1,ENDTAG");
    run("B");
    script("TAG,B,SETFLAG,3,1,ENDTAG,TAG,A,SETFLAG,4,1,ENDTAG");   // same size, written at once
    run("B");
    run("A");
    EXPECT_EQ(vk::flags[2], 1);
    EXPECT_EQ(vk::flags[3], 1);
    EXPECT_EQ(vk::flags[4], 1);
    EXPECT_EQ(vk::flags[1], 0);
}

// ---------------------------------------------------------------- conditions and flags

struct gatecase {
    const char *rule;
    const char *test;             // the command with its operands, the target left out
    const char *target;           // "B" or "NULL"
    void (*setup)();
    const char *outcome;          // "next", "jump" or "end"
    int blockstep;                // expected afterwards (it starts at 0)
};

void noop() {}
void flagtenis3() { vk::flags[10] = 3; }
void flagtenisnegative() { vk::flags[10] = -2; }
void battleescaped() { vk::escapestate = 2; }
void spotthreefour() {
    vk::actionx = 3;
    vk::actiony = 4;
}
void cursortwo() { vk::cursor = 2; }
// The hero on tile (5, 5) facing right, character 1 on tile (6, 5), character 2 far away.
void heronexttoone() {
    vk::chars[0].x = vk::tilepos[6];
    vk::chars[0].y = vk::tilepos[6];
    vk::chars[0].dir = 3;
    vk::chars[0].sprite = 0;
    vk::chars[1].x = vk::tilepos[7];
    vk::chars[1].y = vk::tilepos[6];
    vk::chars[1].sprite = 1;
    vk::chars[2].x = vk::tilepos[20];
    vk::chars[2].y = vk::tilepos[20];
    vk::chars[2].sprite = 1;
}

TEST_F(scripttest, conditional_commands_go_on_jump_or_end_the_run) {
    const gatecase cases[] = {
        {"CHECK that holds goes on", "CHECK,10,EQ,3", "B", flagtenis3, "next", 1},
        {"CHECK that fails jumps", "CHECK,10,EQ,4", "B", flagtenis3, "jump", 1},
        {"CHECK that fails with NULL ends and lets the hero step", "CHECK,10,EQ,4", "NULL", flagtenis3, "end", 0},
        {"CHECK with a lower-case operator never holds", "CHECK,10,eq,3", "B", flagtenis3, "jump", 1},
        {"CHECK with a lower-case operator and NULL ends", "CHECK,10,eq,3", "NULL", flagtenis3, "end", 0},
        {"CHECK with an unknown operator fails", "CHECK,10,GE,3", "B", flagtenis3, "jump", 1},
        {"LT is signed", "CHECK,10,LT,0", "B", flagtenisnegative, "next", 1},
        {"GT is signed", "CHECK,10,GT,0", "B", flagtenisnegative, "jump", 1},
        {"NE holds for another value", "CHECK,10,NE,0", "B", flagtenisnegative, "next", 1},
        {"NE fails for the same value", "CHECK,10,NE,-2", "B", flagtenisnegative, "jump", 1},
        {"CHECK of a flag outside the table never holds", "CHECK,501,EQ,0", "B", noop, "jump", 1},
        {"CHECK of a negative flag number never holds", "CHECK,-1,EQ,0", "NULL", noop, "end", 0},
        {"OUTCOME 0 before any battle goes", "OUTCOME,0", "B", noop, "jump", 0},
        {"OUTCOME of another end goes on", "OUTCOME,1", "B", battleescaped, "next", 0},
        {"OUTCOME that matches with NULL ends", "OUTCOME,2", "NULL", battleescaped, "end", 0},
        {"CHECKACTION on the spot jumps", "CHECKACTION,3,4", "B", spotthreefour, "jump", 0},
        {"CHECKACTION elsewhere goes on", "CHECKACTION,4,3", "B", spotthreefour, "next", 0},
        {"IFTALK to the faced character jumps", "IFTALK,1", "B", heronexttoone, "jump", 0},
        {"IFTALK to a character far away goes on", "IFTALK,2", "B", heronexttoone, "next", 0},
        {"IFTALK to a character outside the table goes on", "IFTALK,11", "B", heronexttoone, "next", 0},
        {"IFTALK to a negative character goes on", "IFTALK,-1", "NULL", heronexttoone, "next", 0},
        {"CHOSE of the row chosen jumps", "CHOSE,2", "B", cursortwo, "jump", 0},
        {"CHOSE of the row chosen with NULL ends", "CHOSE,2", "NULL", cursortwo, "end", 0},
        {"CHOSE of another row goes on", "CHOSE,1", "B", cursortwo, "next", 0},
    };
    for (const gatecase &c : cases) {
        SCOPED_TRACE(c.rule);
        fresh();
        c.setup();
        script(std::string("TAG,A\n") + c.test + "," + c.target + "\nSETFLAG,1,1\nENDTAG\nTAG,B\nSETFLAG,2,1\nENDTAG\n");
        run("A");
        std::string outcome = vk::flags[1] ? "next" : vk::flags[2] ? "jump" : "end";
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(vk::blockstep, c.blockstep);
    }
}

TEST_F(scripttest, checkflag_sets_condition_by_each_operator) {
    struct {
        const char *op;
        int flag, value, condition;
    } cases[] = {
        {"EQ", 5, 5, 1}, {"EQ", 5, 6, 0}, {"LT", -3, -2, 1}, {"LT", -2, -2, 0}, {"GT", 0, -1, 1},
        {"GT", -1, -1, 0}, {"NE", 4, 5, 1}, {"NE", 5, 5, 0}, {"", 5, 5, 0},    {"EQ ", 5, 5, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("operator ") + c.op + " flag " + std::to_string(c.flag));
        vk::flags[7] = c.flag;
        vk::condition = 9;
        vk::checkflag(7, c.op, c.value);
        EXPECT_EQ(vk::condition, c.condition);
    }
    for (int outside : {-1, vk::NUMFLAGS, 1 << 30}) {
        vk::condition = 9;
        vk::checkflag(outside, "EQ", 0);
        EXPECT_EQ(vk::condition, 0) << outside;
    }
}

TEST_F(scripttest, last_check_of_a_run_decides_blockstep) {
    struct {
        const char *rule;
        const char *block;
        int blockstep;
    } cases[] = {
        {"a run without CHECK leaves it", "SETFLAG,1,1", 0},
        {"a CHECK that holds sets it", "CHECK,1,EQ,0,NULL", 1},
        {"a CHECK that held, then one failing with NULL, clears it", "CHECK,1,EQ,0,NULL,CHECK,1,EQ,5,NULL", 0},
        {"a CHECK failing with NULL, then one that holds, sets it", "CHECK,1,EQ,5,NULL,SETFLAG,1,5,CHECK,1,EQ,5,NULL", 0},
        {"a jump keeps it set though later CHECKs hold", "CHECK,1,EQ,5,B,ENDTAG,TAG,B,CHECK,1,EQ,0,NULL", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        vk::flags.fill(0);
        vk::blockstep = 0;
        script(std::string("TAG,A,") + c.block + ",ENDTAG");
        run("A");
        EXPECT_EQ(vk::blockstep, c.blockstep);
    }
}

TEST_F(scripttest, two_checkaction_commands_only_the_matching_one_jumps) {
    script("TAG,ACTION\nCHECKACTION,2,2,SIGN\nCHECKACTION,7,9,DOOR\nSETFLAG,1,1\nENDTAG\n"
           "TAG,SIGN,SETFLAG,2,1,ENDTAG\nTAG,DOOR,SETFLAG,3,1,ENDTAG\n");
    vk::actionx = 7;
    vk::actiony = 9;
    run("ACTION");
    EXPECT_EQ(vk::flags[1], 0);
    EXPECT_EQ(vk::flags[2], 0);
    EXPECT_EQ(vk::flags[3], 1);
}

TEST_F(scripttest, chose_tests_the_same_row_several_times) {
    vk::cursor = 1;
    script("TAG,A,CHOSE,0,NULL,SETFLAG,1,1,CHOSE,1,B,ENDTAG,TAG,B,CHOSE,1,C,ENDTAG,TAG,C,SETFLAG,2,1,ENDTAG");
    run("A");
    EXPECT_EQ(vk::flags[1], 1);
    EXPECT_EQ(vk::flags[2], 1);
}

// A walk-on spot (colour 7) right of the hero: he steps onto it unless a CHECK held or jumped.
TEST_F(scripttest, walkon_spot_lets_hero_step_unless_check_held) {
    struct {
        const char *rule;
        const char *block;
        bool steps;
    } cases[] = {
        {"no CHECK", "SETFLAG,1,1", true},
        {"a CHECK that fails with NULL", "CHECK,1,EQ,5,NULL", true},
        {"a CHECK that holds", "CHECK,1,EQ,0,NULL", false},
        {"a CHECK that jumps", "CHECK,1,EQ,5,B", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        fresh();
        script(std::string("TAG,ACTION,") + c.block + ",ENDTAG,TAG,B,ENDTAG");
        // Hero on cell (5, 5); the spot starts just ahead of his feet and fills cell (6, 5).
        vk::chars[0].x = vk::tilepos[6];
        vk::chars[0].y = vk::tilepos[6];
        vk::chars[0].dir = 3;
        vk::chars[0].sprite = 0;
        for (int y = 75; y < 90; ++y)
            for (int x = 84; x < 105; ++x) vk::hitlayer.bytes[4 + vk::LAYERSIZE * y + x] = 7;
        vk::setkeystate(vk::KEY_RIGHT, true);
        int before = vk::chars[0].x;
        vk::checkinput();
        vk::setkeystate(vk::KEY_RIGHT, false);
        EXPECT_EQ(vk::scriptruns, 1);
        EXPECT_EQ(vk::chars[0].x != before, c.steps);
    }
}

// ---------------------------------------------------------------- commands

TEST_F(scripttest, setflag_and_addtoflag_assign_add_and_stop_at_the_32_bit_ends) {
    script("TAG,A\nSETFLAG,0,5\nADDTOFLAG,0,-7\nSETFLAG,500,9\nADDTOFLAG,500,1\nADDTOFLAG,3,-4\n"
           "SETFLAG,20,2147483647\nADDTOFLAG,20,1\nSETFLAG,21,-2147483648\nADDTOFLAG,21,-5\nENDTAG");
    run("A");
    EXPECT_EQ(vk::flags[0], -2);
    EXPECT_EQ(vk::flags[500], 10);
    EXPECT_EQ(vk::flags[3], -4);
    EXPECT_EQ(vk::flags[20], 2147483647);
    EXPECT_EQ(vk::flags[21], -2147483647 - 1);
    EXPECT_EQ(vk::lastcommand, "ENDTAG");
}

// "HEAL" adds to the hit points up to the maximum, an amount of 0 or less heals fully, and hit
// points already at or past the maximum stay; nothing is drawn.
TEST_F(scripttest, heal_adds_up_to_the_maximum_and_heals_fully_for_no_amount) {
    const struct {
        int hp, maxhp, amount, healed;
    } cases[] = {
        {10, 40, 5, 15},    {38, 40, 5, 40},  {10, 40, 0, 40},  {10, 40, -3, 40},
        {50, 40, 5, 50},    {50, 40, 0, 50},  {-5, 40, 10, 5},  {10, 40, 2147483647, 40},
        {-2147483647, 40, 2147483647, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.hp) + " of " + std::to_string(c.maxhp) + " healed by " + std::to_string(c.amount));
        fresh();
        vk::chars[4].hp = c.hp;
        vk::chars[4].maxhp = c.maxhp;
        long long flips = vk::flipcount;
        script("TAG,A,HEAL,4," + std::to_string(c.amount) + ",ENDTAG\n");
        run("A");
        EXPECT_EQ(vk::chars[4].hp, c.healed);
        EXPECT_EQ(vk::chars[4].maxhp, c.maxhp);
        EXPECT_EQ(vk::flipcount, flips);
    }
}

// Operands without a table entry: nothing is written, read or shown, and the run goes on.
TEST_F(scripttest, out_of_range_operands_touch_nothing) {
    const char *commands[] = {
        "SETFLAG,501,1",        "SETFLAG,-1,1",         "ADDTOFLAG,501,1",      "ADDTOFLAG,-2147483648,1",
        "LOOKAT,0,11",          "LOOKAT,-1,0",          "MOVECHAR,11,1,3",      "MOVECHAR,1,1,4",
        "MOVECHAR,1,1,-1",      "DELCHAR,11",           "DELCHAR,-1",           "LOADCHAR,11,1,1,0,1",
        "LOADCHAR,1,50,1,0,1",  "LOADCHAR,1,1,-1,0,1",  "LOADCHAR,1,1,1,4,1",   "LOADCHAR,1,1,1,0,501",
        "CHARDIR,11,0",         "CHARDIR,1,4",          "ROAMCHAR,11",          "ROAMCHAR,-1",
        "FIGHT,0,11",           "FIGHT,-1,1",           "FRAME,11,0,0",         "FRAME,1,-1,0",
        "JUMPCHAR,11,1,1,0",    "JUMPCHAR,1,50,1,0",    "JUMPCHAR,1,1,-1,0",    "JUMPCHAR,1,1,1,4",
        "HEAL,11,5",            "HEAL,-1,0",
    };
    vkt::writefile("KARVELT\\SCRIPTS\\chars.scr", "CHAR,1,Pim,1,1,10,1,0,-1,0\n");
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        fresh();
        vk::chars[1].sprite = 1;
        vk::chars[1].x = vk::tilepos[3];
        vk::chars[1].y = vk::tilepos[3];
        vk::chars[1].roaming = -1;
        std::string table = charstable();
        long long flips = vk::flipcount;
        script(std::string("TAG,A,") + command + ",SETFLAG,1,1,ENDTAG");
        run("A");
        EXPECT_EQ(charstable(), table);
        EXPECT_EQ(vk::flipcount, flips);
        EXPECT_EQ(vk::fighter2, 0);
        EXPECT_EQ(std::count(vk::flags.begin(), vk::flags.end(), 0), vk::NUMFLAGS - 1);
        EXPECT_EQ(vk::flags[1], 1);
    }
}

TEST_F(scripttest, jumpchar_and_frame_set_the_character_and_show_one_frame_without_moving_the_camera) {
    vk::camx = 11;
    vk::camy = 22;
    vk::chars[2].sprite = 1;
    script("TAG,A\nJUMPCHAR,2,4,7,2\nENDTAG\nTAG,B\nFRAME,2,1,6\nENDTAG\nTAG,C\nJUMPCHAR,0,49,0,0\nENDTAG\n");
    struct {
        const char *event;
        int who, x, y, dir, frame;
    } cases[] = {
        {"A", 2, 75, 120, 2, 0},
        {"B", 2, 75, 120, 1, 6},
        {"C", 0, 750, 15, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.event);
        long long flips = vk::flipcount;
        long long ms = vk::virtualms();
        run(c.event);
        EXPECT_EQ(vk::chars[c.who].x, c.x);
        EXPECT_EQ(vk::chars[c.who].y, c.y);
        EXPECT_EQ(vk::chars[c.who].dir, c.dir);
        EXPECT_EQ(vk::chars[c.who].frame, c.frame);
        EXPECT_EQ(vk::flipcount, flips + 1);
        EXPECT_GE(vk::virtualms() - ms, 20);
        EXPECT_EQ(vk::camx, 11);
        EXPECT_EQ(vk::camy, 22);
    }
}

TEST_F(scripttest, start_roamchar_delchar_and_pause) {
    vk::chars[3].sprite = 1;
    vk::chars[3].roaming = -1;
    vk::chars[4].sprite = 1;
    script("TAG,A,START,ROAMCHAR,3,DELCHAR,4,ENDTAG\nTAG,P0,PAUSE,0,ENDTAG\nTAG,PN,PAUSE,-3,ENDTAG\n"
           "TAG,P2,PAUSE,2,ENDTAG\n");
    run("A");
    EXPECT_EQ(vk::scriptdone, 1);
    EXPECT_EQ(vk::chars[3].roaming, 0);
    EXPECT_EQ(vk::chars[4].sprite, -1);
    // PAUSE n lets n + 1 pacing ticks pass.
    struct {
        const char *event;
        int ticks;
    } pauses[] = {{"PN", 0}, {"P0", 1}, {"P2", 3}};
    for (const auto &p : pauses) {
        SCOPED_TRACE(p.event);
        long long ms = vk::virtualms();
        run(p.event);
        long long spent = vk::virtualms() - ms;
        EXPECT_GE(spent, 20 * p.ticks);
        EXPECT_LE(spent, 22 * p.ticks);
    }
}

TEST_F(scripttest, changemap_skips_the_rest_and_runs_the_new_maps_auto_block) {
    script("TAG,DOOR\nCHANGEMAP,map2,3,4,1\nSETFLAG,1,1\nENDTAG\n");
    script("TAG,X,SETFLAG,3,1,ENDTAG\nTAG,AUTO,SETFLAG,2,1,ENDTAG\n", "map2");
    for (int i = 1; i < vk::CHARSLOTS; ++i) vk::chars[i].sprite = 1;
    vk::chars[0].sprite = 0;
    run("DOOR");
    EXPECT_EQ(vk::mapname, "map2");
    EXPECT_EQ(vk::flags[1], 0);
    EXPECT_EQ(vk::flags[2], 1);
    EXPECT_EQ(vk::flags[3], 0);
    EXPECT_EQ(vk::chars[0].x, 60);
    EXPECT_EQ(vk::chars[0].y, 75);
    EXPECT_EQ(vk::chars[0].dir, 1);
    EXPECT_EQ(vk::chars[0].sprite, 0);
    for (int i = 1; i < vk::CHARSLOTS; ++i) EXPECT_EQ(vk::chars[i].sprite, -1) << i;
    EXPECT_EQ(vk::scriptruns, 1);
}

TEST_F(scripttest, changemap_chains_and_ends_quietly_without_auto_block) {
    script("TAG,A,CHANGEMAP,map2,0,0,0,ENDTAG\n");
    script("TAG,AUTO,SETFLAG,1,1,CHANGEMAP,map3,1,1,0,ENDTAG\n", "map2");
    script("TAG,NOTAUTO,SETFLAG,2,1,ENDTAG\n", "map3");
    run("A");
    EXPECT_EQ(vk::mapname, "map3");
    EXPECT_EQ(vk::flags[1], 1);
    EXPECT_EQ(vk::flags[2], 0);
}

// ---------------------------------------------------------------- scripts that never wait

// Loops that run commands for ever without a wait: a headless run stops at the stall check with a
// message naming the routine, the script and the block; a held Esc ends the program with status 0.
TEST_F(scripttest, a_loop_that_never_waits_is_stopped_headless_and_ended_by_a_held_esc) {
    struct loopcase {
        const char *what;
        std::string map, script;   // the script of map "loop"; the run starts at its "AUTO" block
        std::string stall;         // the stall message's routine, script and block
    } cases[] = {
        {"a block that jumps to itself", "loop", "TAG,AUTO\nCHECK,0,NE,0,AUTO\nENDTAG\n",
         "stalled in checkflag \\(script KARVELT.SCRIPTS.loop.scr, block AUTO\\)"},
        {"a jump between two blocks", "loop", "TAG,AUTO\nCHECK,0,NE,0,B\nENDTAG\nTAG,B\nSETFLAG,3,3\nCHOSE,0,AUTO\nENDTAG\n",
         "\\(script KARVELT.SCRIPTS.loop.scr, block (AUTO|B)\\)"},
        {"an AUTO block that changes to its own map", "loop", "TAG,AUTO\nCHANGEMAP,loop,5,5,1\nENDTAG\n",
         "\\(script KARVELT.SCRIPTS.loop.scr, block AUTO\\)"},
        {"a map change loop in a subfolder", "in\\loop", "TAG,AUTO\nCHANGEMAP,in\\loop,5,5,1\nENDTAG\n",
         "\\(script KARVELT.SCRIPTS.in.loop.scr, block AUTO\\)"},
    };
    for (const loopcase &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        vk::resetheadless();
        script(c.script, c.map);
        vkt::writefile("KARVELT\\MAPS\\" + c.map + ".map", "TILESET,land,MAP,END\n");
        vk::mapname = c.map;
        EXPECT_EXIT(
            {
                vk::endprogramhook = nullptr;
                run("AUTO");
            },
            testing::ExitedWithCode(1), c.stall);
        // Esc held: the loop looks at the keyboard once it has run long without a wait.
        vk::setkeystate(vk::KEY_ESC, true);
        vk::eventname = "AUTO";
        try {
            vk::readscript();
            ADD_FAILURE() << "the loop did not end";
        } catch (const vkt::programended &e) {
            EXPECT_EQ(e.status, 0);
        }
        EXPECT_GE(vk::scriptbusy, 100000) << "ended only once the loop had run long without a wait";
        vk::setkeystate(vk::KEY_ESC, false);
    }
}

// Waiting starts the count again: two stretches of 60,000 steps with a pause between them run to
// the end, and Esc held meanwhile does not end a script that waits.
TEST_F(scripttest, a_script_that_waits_between_long_stretches_runs_to_its_end) {
    script("TAG,AUTO\n"
           "TAG,A\nADDTOFLAG,1,1\nCHECK,1,GT,29999,A\n"
           "PAUSE,0\n"
           "TAG,B\nADDTOFLAG,2,1\nCHECK,2,GT,29999,B\n"
           "SETFLAG,3,1\nENDTAG\n");
    vk::setkeystate(vk::KEY_ESC, true);
    play({});
    run("AUTO");
    EXPECT_EQ(vk::flags[1], 30000);
    EXPECT_EQ(vk::flags[2], 30000);
    EXPECT_EQ(vk::flags[3], 1);
    EXPECT_LT(vk::scriptbusy, 100000);
}

// Only jumps and map changes repeat commands: a long script that runs straight to its end is no
// loop, however many commands it has, and a headless run does not stop it.
TEST_F(scripttest, a_long_script_that_runs_straight_to_its_end_is_not_stopped) {
    std::string text = "TAG,AUTO\n";
    for (int i = 0; i < 150000; ++i) text += "ADDTOFLAG,1,1\n";
    script(text + "CHECK,0,NE,0,LAST\nTAG,LAST\nSETFLAG,2,1\nENDTAG\n");
    vk::resetheadless();
    EXPECT_NO_THROW(run("AUTO"));
    EXPECT_EQ(vk::flags[1], 150000);
    EXPECT_EQ(vk::flags[2], 1);
}

// A map in a folder below the maps folder: its map file and its script are in that folder below
// MAPS and SCRIPTS. A name that would leave the folders loads no map and runs no script.
TEST_F(scripttest, changemap_reaches_maps_in_subfolders_and_no_further) {
    script("TAG,IN,CHANGEMAP,town\\inn,3,4,1,ENDTAG\nTAG,OUT,CHANGEMAP,..\\x,3,4,1,ENDTAG\n"
           "TAG,UP,CHANGEMAP,town/../x,3,4,1,ENDTAG\n");
    vkt::writefile("KARVELT\\MAPS\\town\\inn.map", "TILESET,land,MAP,9,END\n");
    script("TAG,AUTO,SETFLAG,1,1,ENDTAG\n", "town\\inn");
    vkt::writefile("KARVELT\\x.map", "TILESET,land,MAP,8,END\n");
    vkt::writefile("KARVELT\\x.scr", "TAG,AUTO,SETFLAG,2,1,ENDTAG\n");
    vkt::writefile("KARVELT\\MAPS\\x.map", "TILESET,land,MAP,7,END\n");
    vkt::writefile("KARVELT\\SCRIPTS\\x.scr", "TAG,AUTO,SETFLAG,3,1,ENDTAG\n");
    run("IN");
    EXPECT_EQ(vk::mapname, "town\\inn");
    EXPECT_EQ(vk::mapgrid[0][0], 9);
    EXPECT_EQ(vk::flags[1], 1);
    for (const char *event : {"OUT", "UP"}) {
        SCOPED_TRACE(event);
        vk::mapname = "map1";
        run(event);
        EXPECT_EQ(vk::mapgrid[0][0], 9) << "no map loaded";
        EXPECT_EQ(vk::flags[2], 0) << "no script run outside the folders";
        EXPECT_EQ(vk::flags[3], 0);
    }
}

TEST_F(scripttest, changemap_puts_an_off_map_tile_on_the_edge_and_keeps_facing_for_a_bad_direction) {
    script("TAG,A,CHANGEMAP,map2,60,-3,9,ENDTAG\n");
    script("", "map2");
    vk::chars[0].dir = 2;
    run("A");
    EXPECT_EQ(vk::chars[0].x, vk::tilepos[50]);
    EXPECT_EQ(vk::chars[0].y, vk::tilepos[1]);
    EXPECT_EQ(vk::chars[0].dir, 2);
}

TEST_F(scripttest, say_shows_its_lines_in_upper_case_and_waits_for_space) {
    script("TAG,A\nSAY,\"Hi, you 2!\",ENDTAG,\"\"\nSETFLAG,1,1\nENDTAG\n");
    play({at(100, "dump", "during.json"), at(200, "type", " ")});
    run("A");
    nlohmann::json d = vkt::readjson("during.json");
    EXPECT_EQ(d["textline1"], "HI, YOU 2!");
    EXPECT_EQ(d["textline2"], "ENDTAG");
    EXPECT_EQ(d["textline3"], "");
    EXPECT_EQ(d["lastcommand"], "SAY");
    EXPECT_EQ(vk::flags[1], 1);   // the operand ENDTAG did not end the block
    EXPECT_GE(vk::virtualms(), 200);
    EXPECT_LT(vk::virtualms(), 300);
    EXPECT_EQ(vk::textline1, "");
}

TEST_F(scripttest, choice_and_chose_branch_on_the_row_picked) {
    script("TAG,A\nCHOICE,Yes,no,\"\"\nCHOSE,1,NO\nSETFLAG,1,1\nENDTAG\nTAG,NO,SETFLAG,2,1,ENDTAG\n");
    play({at(10, "press", "down"), at(11, "dump", "during.json"), at(60, "release", "down"),
          at(100, "press", "space"), at(120, "release", "space")});
    run("A");
    nlohmann::json d = vkt::readjson("during.json");
    EXPECT_EQ(d["textline1"], "YES");
    EXPECT_EQ(d["textline2"], "NO");
    EXPECT_EQ(vk::cursor, 1);
    EXPECT_EQ(vk::flags[1], 0);
    EXPECT_EQ(vk::flags[2], 1);
}

// ---------------------------------------------------------------- text box

// Upper case: a to z, and the UTF-8 small letters of Latin-1 (à to þ but ÷); ß, ÿ, every other
// character and every byte that is no UTF-8 stay as they are.
TEST(scriptuppercase, changes_a_to_z_and_the_utf8_latin1_letters) {
    const std::pair<const char *, const char *> cases[] = {
        {"abz AZ 09 ,.;!{}`~\xe4\xff", "ABZ AZ 09 ,.;!{}`~\xe4\xff"},
        {"", ""},
        {"caf\xc3\xa9 na\xc3\xafve \xc3\xa0\xc3\xbe", "CAF\xc3\x89 NA\xc3\x8fVE \xc3\x80\xc3\x9e"},
        {"\xc3\x9f \xc3\xbf \xc3\xb7 \xc2\xb5 \xc3\x89", "\xc3\x9f \xc3\xbf \xc3\xb7 \xc2\xb5 \xc3\x89"},
        {"a\xe9z \xc3", "A\xe9Z \xc3"},
        {"\xe2\x82\xac x", "\xe2\x82\xac X"},
    };
    for (const auto &c : cases) EXPECT_EQ(vk::uppercase(c.first), c.second) << c.first;
}

// Line k: text at (15, 169 + 8k) and a shadow one pixel right and down; with the dot font the
// glyph "A" inks the pixel one right of the text's corner.
TEST_F(scripttest, showtext_draws_three_lines_with_shadows_as_stored) {
    dotfont();
    vk::textline1 = "A";
    vk::textline2 = "";
    vk::textline3 = "AA";
    vk::showtext();
    struct {
        int x, y, colour;
    } pixels[] = {
        {16, 169, 230}, {17, 170, 245}, {22, 185, 230}, {23, 186, 245}, {16, 185, 230}, {17, 186, 245},
    };
    for (const auto &p : pixels) EXPECT_EQ(visible(p.x, p.y), p.colour) << p.x << "," << p.y;
    for (int y = 176; y <= 183; ++y)
        for (int x = 14; x <= 30; ++x) EXPECT_NE(visible(x, y), 230) << "line 2 is empty: " << x << "," << y;
    vk::textline1 = "a";
    vk::showtext();
    EXPECT_EQ(visible(20, 173), 230);   // lower case as stored: the glyph of "a"
    EXPECT_NE(visible(16, 169), 230);
    EXPECT_EQ(vk::textline3, "AA");
}

TEST_F(scripttest, showtext2_draws_the_lines_in_upper_case_without_changing_them) {
    dotfont();
    vk::textline1 = "a";
    long long ms = vk::virtualms();
    vk::showtext2();
    EXPECT_EQ(visible(16, 169), 230);
    EXPECT_EQ(visible(17, 170), 245);
    EXPECT_NE(visible(20, 173), 230);
    EXPECT_EQ(vk::textline1, "a");
    EXPECT_GE(vk::virtualms() - ms, 20);   // one pacing tick before the page is shown
}

TEST_F(scripttest, settext_ignores_other_keys_and_a_space_typed_before) {
    dotfont();
    vk::queuekeystroke(' ');
    play({at(50, "type", "xq\r"), at(80, "press", "a"), at(90, "release", "a"), at(150, "dump", "during.json"),
          at(150, "shot", "during.png"), at(200, "type", " ")});
    long long flips = vk::flipcount;
    vk::settext("A", "", "");
    EXPECT_GE(vk::virtualms(), 200);
    EXPECT_LT(vk::virtualms(), 300);
    EXPECT_EQ(vk::keystrokecount(), 0);
    EXPECT_EQ(vkt::readjson("during.json")["textline1"], "A");
    vkt::pngimage shot;
    ASSERT_TRUE(vkt::readpng("during.png", shot));
    EXPECT_EQ(shot.at(16, 169), 230);   // the message is on screen while it waits
    EXPECT_EQ(shot.at(17, 170), 245);
    EXPECT_EQ(vk::textline1, "");
    EXPECT_EQ(vk::flipcount, flips + 2);
    EXPECT_NE(visible(16, 169), 230);   // the scene is shown again without text
}

TEST_F(scripttest, settext2_empties_the_lines_and_leaves_the_message_shown) {
    dotfont();
    play({at(100, "type", " ")});
    vk::settext2("A", "b", "c");
    EXPECT_GE(vk::virtualms(), 100);
    EXPECT_EQ(vk::textline1, "");
    EXPECT_EQ(vk::textline2, "");
    EXPECT_EQ(vk::textline3, "");
    EXPECT_EQ(visible(16, 169), 230);
}

// ---------------------------------------------------------------- choice box

TEST_F(scripttest, showchoices_highlights_the_cursor_row_one_pixel_up_and_left) {
    dotfont();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        vk::fillbox(0, 0, 319, 199, 0);
        vk::textline1 = "a";
        vk::textline2 = "A";
        vk::textline3 = "A";
        vk::cursor = row;
        vk::showchoices();
        EXPECT_EQ(vk::textline1, "A");   // upper-cased in place
        for (int i = 0; i < 3; ++i) {
            int d = i == row ? 1 : 0;
            int text = 16 - d, top = 169 + 8 * i - d;
            EXPECT_EQ(work(text, top), i == row ? 225 : 240) << "row " << i;
            EXPECT_EQ(work(text + 1, top + 1), 245) << "row " << i;
            if (d) {
                EXPECT_EQ(work(17, 170 + 8 * i), 0) << "nothing at the plain place of row " << i;
            }
        }
    }
}

struct choicecase {
    const char *rule;
    const char *options[3];
    std::vector<vk::autoplaycommand> keys;
    int row;
};

// A person's press: the key goes down at `ms` and up `length` ms later.
std::vector<vk::autoplaycommand> press(long long ms, const std::string &key, long long length = 120) {
    return {at(ms, "press", key), at(ms + length, "release", key)};
}

// Lets go of every key, for the next case of a table.
void releasekeys() {
    for (int sc = 0; sc < vk::NUMSCANCODES; ++sc) vk::setkeystate(sc, false);
}

std::vector<vk::autoplaycommand> presses(std::initializer_list<std::vector<vk::autoplaycommand>> parts) {
    std::vector<vk::autoplaycommand> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Presses as a person makes them, 80 to 200 ms long: Up and Down move one row per press, Space
// chooses; a key held past 400 ms repeats.
TEST_F(scripttest, choice_moves_one_row_per_press_and_chooses_with_space) {
    const choicecase cases[] = {
        {"Space picks row 0", {"a", "b", "c"}, press(100, "space"), 0},
        {"a press of Down moves one row", {"a", "b", "c"}, presses({press(100, "down", 200), press(400, "space")}), 1},
        {"two presses move two rows", {"a", "b", "c"},
         presses({press(100, "down", 80), press(300, "down", 150), press(600, "space", 90)}), 2},
        {"two options: Down past row 1 keeps row 1", {"a", "b", ""},
         presses({press(100, "down"), press(300, "down"), press(500, "down"), press(700, "space")}), 1},
        {"Up on row 0 keeps row 0", {"a", "b", "c"}, presses({press(100, "up"), press(300, "space")}), 0},
        {"Up moves back", {"a", "b", "c"},
         presses({press(100, "down"), press(300, "down"), press(500, "up"), press(700, "space")}), 1},
        {"an empty second option is still a row", {"a", "", "c"}, presses({press(100, "down"), press(300, "space")}), 1},
        {"a Down held 350 ms moves once", {"a", "b", "c"}, presses({press(100, "down", 350), press(600, "space")}), 1},
        {"a Down held 450 ms repeats once", {"a", "b", "c"}, presses({press(100, "down", 450), press(700, "space")}), 2},
        {"Up wins over Down", {"a", "b", "c"},
         presses({press(100, "down"), press(300, "down", 150), press(300, "up", 150), press(600, "space")}), 0},
        {"a move wins over Space in the same pass; Space chooses after it", {"a", "b", "c"},
         presses({press(100, "down"), press(100, "space")}), 1},
        {"keystrokes alone do nothing", {"a", "b", "c"},
         {at(5, "type", "  "), at(50, "press", "down"), at(150, "release", "down"), at(300, "press", "space"),
          at(400, "release", "space")}, 1},
    };
    for (const choicecase &c : cases) {
        SCOPED_TRACE(c.rule);
        vk::autoplay.clear();
        vk::resetheadless();
        releasekeys();
        play(c.keys);
        vk::choice(c.options[0], c.options[1], c.options[2]);
        EXPECT_EQ(vk::cursor, c.row);
        EXPECT_GE(vk::virtualms(), 100);
        EXPECT_LT(vk::virtualms(), 1000);
        EXPECT_EQ(vk::textline1 + vk::textline2 + vk::textline3, "");
        EXPECT_EQ(vk::selected, 0);
        EXPECT_EQ(vk::keylatch, 0);
    }
}

// The Space that ended the message before is still down when the box opens: it chooses nothing,
// however long it stays down; the next press does. A move key held from before counts once let go.
TEST_F(scripttest, keys_held_when_the_choice_opens_count_only_after_their_release) {
    struct heldcase {
        const char *rule;
        int key;
        std::vector<vk::autoplaycommand> keys;
        int row;
        long long chosenby;   // the virtual time the choice must not end before
    };
    const heldcase cases[] = {
        {"Space held 150 ms from the message", vk::KEY_SPACE,
         presses({{at(150, "release", "space")}, press(300, "down"), press(500, "space")}), 1, 500},
        {"Space held 900 ms from the message", vk::KEY_SPACE,
         presses({{at(900, "release", "space")}, press(1000, "space")}), 0, 1000},
        {"Down held from before does not move or repeat", vk::KEY_DOWN,
         presses({{at(900, "release", "down")}, press(1000, "space")}), 0, 1000},
        {"Down held from before, let go, pressed again", vk::KEY_DOWN,
         presses({{at(150, "release", "down")}, press(300, "down"), press(500, "space")}), 1, 500},
    };
    for (const heldcase &c : cases) {
        SCOPED_TRACE(c.rule);
        vk::autoplay.clear();
        vk::resetheadless();
        releasekeys();
        vk::setkeystate(c.key, true);
        play(c.keys);
        vk::choice("a", "b", "c");
        EXPECT_EQ(vk::cursor, c.row);
        EXPECT_GE(vk::virtualms(), c.chosenby);
        EXPECT_LT(vk::virtualms(), c.chosenby + 200);
    }
}

// A held key moves at its press, again 400 ms later and then every 125 ms (8 rows a second):
// each move redraws, also past the last row, so the page flips count the moves.
TEST_F(scripttest, held_key_repeats_after_400_ms_at_8_rows_a_second) {
    long long flips = vk::flipcount;
    play(presses({press(100, "down", 911), press(1200, "space")}));   // moves at 100, 500, 625, 750, 875, 1000
    vk::choice("a", "b", "c");
    EXPECT_EQ(vk::cursor, 2);
    EXPECT_EQ(vk::flipcount, flips + 1 + 6);

    vk::autoplay.clear();
    vk::resetheadless();
    flips = vk::flipcount;
    play(presses({press(100, "down", 899), press(1200, "space")}));   // released before the move at 1000
    vk::choice("a", "b", "c");
    EXPECT_EQ(vk::flipcount, flips + 1 + 5);
}

// The pass that sees Down redraws before any time passes: at the next millisecond the box
// already shows row 1, latched for one pass.
TEST_F(scripttest, choice_redraws_in_the_pass_that_sees_a_move) {
    long long flips = vk::flipcount;
    play({at(5, "press", "down"), at(6, "dump", "moved.json"), at(100, "release", "down"), at(200, "press", "space")});
    vk::choice("a", "b", "c");
    nlohmann::json d = vkt::readjson("moved.json");
    EXPECT_EQ(d["cursor"], 1);
    EXPECT_EQ(d["keylatch"], 1);
    EXPECT_EQ(vk::cursor, 1);
    EXPECT_EQ(vk::flipcount, flips + 2);
}

// ---------------------------------------------------------------- the program, headless

// The real program on a small game: the start-up script runs before the first frame, its message
// waits for Space, and an ACTION event runs when Space is pressed in the game.
TEST_F(scripttest, headless_game_runs_startup_script_then_action_events) {
    vkt::writefile("game/KARVELT\\SCRIPTS\\map1.scr",
                   "TAG,INIT\nSTART\nSETFLAG,1,1\nSAY,Welcome,\"\",\"\"\nSETFLAG,2,1\nENDTAG\n"
                   "TAG,ACTION\nADDTOFLAG,3,1\nENDTAG\nENDSCRIPT\n");
    vkt::writefile("input.play",
                   "0 press space\n50 release space\n100 press space\n150 release space\n"
                   "400 dump during.json\n500 press space\n550 release space\n800 dump after.json\n900 quit\n");
    vkt::runresult r = vkt::runvokulo("--headless --root game --input input.play", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json during = vkt::readjson(dir + "/during.json");
    nlohmann::json after = vkt::readjson(dir + "/after.json");
    EXPECT_EQ(during["textline1"], "WELCOME");
    EXPECT_EQ(during["flags"], nlohmann::json({{"1", 1}}));
    EXPECT_EQ(during["scriptdone"], 1);
    EXPECT_EQ(after["textline1"], "");
    EXPECT_EQ(after["flags"], nlohmann::json({{"1", 1}, {"2", 1}, {"3", 1}}));
    EXPECT_EQ(after["scriptruns"], 2);
    EXPECT_EQ(after["eventname"], "");
}

}  // namespace
