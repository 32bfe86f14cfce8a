// vokulo-check: the mistakes it reports in a game folder, and a clean folder passing.
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "testsupport.h"

namespace {

struct checkrun {
    int status;
    std::string out;
};

checkrun check(const std::string &root) {
    char tmpl[] = "/tmp/vokulocheck.XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    std::string out = tmpl;
    int s = std::system(("'" VOKULO_CHECK "' --root '" + root + "' >'" + out + "' 2>&1").c_str());
    checkrun r{WIFEXITED(s) ? WEXITSTATUS(s) : -1, vkt::readfile(out)};
    std::remove(out.c_str());
    return r;
}

// A map file of the given tileset with every cell `tile`.
std::string mapfile(const std::string &tileset, int tile) {
    std::string s = "TILESET," + tileset + ",MAP,";
    for (int i = 0; i < 51 * 51; ++i) s += std::to_string(tile) + ",";
    return s + "END\n";
}

}  // namespace

class checker : public vkt::enginetest {
protected:
    // A small game that the checker should pass without errors.
    void writegame(const std::string &root) {
        vkt::writefile(root + "/FONT.DAT", "");
        for (const char *pic : {"Vokulo", "console", "effect", "weap", "shield", "char0", "land", "landc", "landm"})
            vkt::writebmp(root + "/KARVELT/GRA/" + pic + ".bmp", 1, 1, {0});
        vkt::writefile(root + "/KARVELT/SCRIPTS/chars.scr", "CHARFILES,0\nCHAR,1,Ann,2,1,20,1,2,-1,0\n");
        vkt::writefile(root + "/KARVELT/SCRIPTS/weap.scr",
                       "WEAPON,2,Stick,3,2,0,\nEXP,0,-1,Poke,10,5,Jab,20,5,Swing,30,10,\nENDWEAPON\n"
                       "WEAPON,3,Sword,5,3,0,\nEXP,0,-1,Cut,10,5,Thrust,20,5,Slash,30,10,\nENDWEAPON\n");
        vkt::writefile(root + "/KARVELT/SCRIPTS/shield.scr", "SHIELD,1,Buckler,2\n");
        vkt::writefile(root + "/KARVELT/MAPS/map1.map", mapfile("land", 20));
        vkt::writefile(root + "/KARVELT/SCRIPTS/map1.scr",
                       "TAG,BEGIN,START,CHANGEMAP,map1,3,3,1\nENDTAG\n"
                       "TAG,AUTO,LOADCHAR,1,5,5,1,1\nENDTAG\n"
                       "TAG,ACTION,IFTALK,1,ANN,ENDTAG\n"
                       "TAG,ANN,SAY,\"Hello, friend\",,\"\"\nENDTAG\nENDSCRIPT\n");
    }
};

TEST_F(checker, a_clean_game_passes) {
    writegame(dir + "/g");
    checkrun r = check(dir + "/g");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("0 errors"), std::string::npos) << r.out;
}

TEST_F(checker, script_mistakes_are_reported_with_their_lines) {
    writegame(dir + "/g");
    vkt::writefile(dir + "/g/KARVELT/SCRIPTS/map1.scr",
                   "TAG,BEGIN,START,CHANGEMAP,map1,3,3,1\n"      // 1
                   "ENDTAG\n"                                     // 2
                   "TAG,AUTO,LOADCHAR,1,5,5,1,9\n"               // 3: no character 9
                   "SETFLAG,600,1\n"                              // 4: flag out of range
                   "SETFLAG,2 ,1\n"                               // 5: blank before the comma
                   "CHECK,2,eq,1,NULL\n"                          // 6: lower-case operator
                   "ENDTAG \n"                                    // 7: not ENDTAG
                   "TAG,ACTION,IFTALK,1,NOWHERE,ENDTAG\n"         // 8: missing block
                   "TAG,GO,CHANGEMAP,../secret,1,1,1\n"           // 9: refused map name
                   "CHANGEMAP,cave,1,1,1\n"                       // 10: no such map
                   "SAY,x,MOVECHAR,y\n"                           // 11: a command word as a text operand
                   "ENDTAG\n"
                   "ENDSCRIPT\n"
                   "TAG,ACTION,ENDTAG\n");                        // 14: a second block, after the end mark
    checkrun r = check(dir + "/g");
    EXPECT_EQ(r.status, 1);
    const char *expected[] = {
        "map1.scr:3: error: LOADCHAR: character number 9 is not in chars.scr",
        "map1.scr:4: error: SETFLAG: flag 600 is outside 0..500",
        "map1.scr:5: error: SETFLAG operand \"2 \" has a blank before its comma",
        "map1.scr:6: error: CHECK: operator \"eq\"",
        "map1.scr:7: error: \"ENDTAG \" has a blank before its comma",
        "map1.scr:8: error: there is no block \"NOWHERE\"",
        "map1.scr:9: error: CHANGEMAP: map name \"../secret\" is not allowed",
        "map1.scr:10: error: CHANGEMAP: there is no map \"cave\"",
        "map1.scr:11: warning: SAY: the operand \"MOVECHAR\" is a command word",
        "map1.scr:14: warning: a second block \"ACTION\"",
        "map1.scr:3: warning: block \"AUTO\" has no \"ENDTAG\"",
    };
    for (const char *e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    EXPECT_EQ(r.out.find("no \"ENDSCRIPT\""), std::string::npos) << r.out;

    vkt::writefile(dir + "/g/KARVELT/SCRIPTS/map1.scr", "TAG,BEGIN,START,CHANGEMAP,map1,3,3,1\nENDTAG\n");
    r = check(dir + "/g");
    EXPECT_NE(r.out.find("map1.scr: warning: no \"ENDSCRIPT\""), std::string::npos) << r.out;
}

TEST_F(checker, data_file_mistakes_are_reported) {
    writegame(dir + "/g");
    vkt::writefile(dir + "/g/KARVELT/SCRIPTS/chars.scr", "CHARFILES,1\nCHAR,1,A name far too long,2,1,0,9,7,-1,0\n");
    vkt::writefile(dir + "/g/KARVELT/SCRIPTS/weap.scr", "WEAPON,2,Stick,3,2,0,\nEXP,10,5,a,1,1,b,1,1,c,1,1,\n");
    std::string shortmap = "TILESET,cave,MAP,1,2,3,END\n";
    vkt::writefile(dir + "/g/KARVELT/MAPS/map1.map", shortmap);
    checkrun r = check(dir + "/g");
    EXPECT_EQ(r.status, 1);
    const char *expected[] = {
        "char1.bmp: error: character sheet is missing",
        "chars.scr:2: warning: the name \"A name far too long\" is cut to 15 characters",
        "chars.scr:2: warning: character 1 starts with no hit points",
        "chars.scr:2: warning: sprite set 9 is past the sets",
        "weap.scr:2: error: experience line 10..5 covers nothing",
        "weap.scr:1: error: weapon 2 has no \"ENDWEAPON\"",
        "chars.scr:2: warning: weapon 7 is not in weap.scr",
        "map1.map:1: error: the \"MAP\" section ends after",
        "cave.bmp: error: tile sheet of tileset \"cave\" is missing",
    };
    for (const char *e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
}

TEST_F(checker, the_demo_game_has_no_errors) {
    checkrun r = check(VOKULO_GAME_DIR);
    EXPECT_EQ(r.status, 0) << r.out;
}
