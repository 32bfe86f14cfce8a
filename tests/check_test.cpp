// vokulo-check: every mistake it reports, each in a small game that holds just that mistake.
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>

#include "gfx.h"
#include "testsupport.h"

namespace {

// Builds a small game folder, lets one or more mistakes into it, runs the checker program on it
// and compares exit status and output with what is expected. Pictures, map, font and script are
// generated as strings by bmp, mapfile, fontwithout and scriptwith, and writegame puts the clean
// set on disk. A table of cases then names the files to replace and the findings to look for. The
// later tests run the clean game, compare the checker's verdict on bitmaps with the engine's own
// loader, and check the demo game.
struct checkrun {
    int status;
    std::string out;    // the findings (standard output)
    std::string err;    // the count (standard error)
};

// Runs the checker through the shell and reads back the two files its output went to. Both lie
// inside the checked folder, and the shell creates them before the checker starts, so root must
// exist and be writable.
checkrun check(const std::string &root) {
    std::string out = root + "/.check.out", err = root + "/.check.err";
    // The single quotes keep a root with blanks in one shell word. The bitmap test depends on
    // this, because it uses names such as "version 4 header" as folders.
    int s = std::system(("'" VOKULO_CHECK "' --root '" + root + "' >'" + out + "' 2>'" + err + "'").c_str());
    // Exit statuses run from 0 to 255, so -1 can match no expected status: a run that did not end
    // by a normal exit fails the test instead of passing as some number.
    return {WIFEXITED(s) ? WEXITSTATUS(s) : -1, vkt::readfile(out), vkt::readfile(err)};
}

// ---------------------------------------------------------------- fixture pictures
void put32(std::string &s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP file's bytes: an 8-bit picture with a palette, or whatever a case spoils in it.
struct bmpshape {
    int w = 1, h = 1;
    // One byte per pixel, so the indexing suits 8-bit pictures. Bytes asked for beyond the end of
    // the vector are written as 0, which is why an empty vector works for every size.
    std::vector<uint8_t> pixels;          // row by row from the top; empty: all 0
    int bits = 8;
    uint32_t infosize = 40;
    uint32_t compression = 0;
    bool topdown = false;
    // Changes just the first byte of each palette entry, the blue one. That is enough to make all
    // 256 entries differ from those of an unshaded picture.
    int shade = 0;                        // added to every palette colour: another palette
    // Taken off after the whole file is built. The sizes in the headers still state the full
    // length, which is what makes the file look cut short.
    size_t cut = 0;                       // bytes left off the end
};

// Builds the file in its fixed order: a 14-byte file header, the information header of infosize
// bytes, the palette if there is one, then the pixel rows. Each step appends to s, so moving one
// shifts everything after it away from the offset stated in the header.
std::string bmp(const bmpshape &b) {
    // BMP rows are padded to a multiple of four bytes; adding 3 and clearing the two low bits
    // rounds up. An 8-bit row of 1 pixel takes 4 bytes, one of 300 stays at 300, and one of 321
    // takes 324.
    int rowbytes = ((b.w * b.bits / 8) + 3) & ~3;
    // Where the pixel rows begin. With the 40-byte header and a palette this is 14 + 40 + 1024 =
    // 1078; at 24 bits there is no palette and it is 54. The condition must stay the same as the
    // one that writes the palette below.
    uint32_t offset = 14 + b.infosize + (b.bits <= 8 ? 4 * 256 : 0);
    std::string s = "BM";
    put32(s, offset + rowbytes * b.h);
    put32(s, 0);
    put32(s, offset);
    put32(s, b.infosize);
    put32(s, b.w);
    // A negative height, stored in two's complement, is how a BMP says that its first stored row
    // is the top one. The row loop below has to follow the same flag.
    put32(s, b.topdown ? static_cast<uint32_t>(-b.h) : b.h);
    // The next two bytes are the number of colour planes, a 16-bit field that must be 1; the two
    // after them are the bits per pixel, also 16 bits, low byte first.
    s += '\1';
    s += '\0';
    s += static_cast<char>(b.bits);
    s += '\0';
    put32(s, b.compression);
    put32(s, rowbytes * b.h);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 256);
    put32(s, 0);
    // The fields written so far end at byte 54, so for the 40-byte header this changes nothing.
    // For the longer headers of 108 and 124 bytes it fills the remaining fields with zeros, so
    // that the palette starts where infosize says.
    s.resize(14 + b.infosize, '\0');
    if (b.bits <= 8)
        for (int i = 0; i < 256; ++i) {
            // Palette entries are stored as blue, green, red and an unused byte. The sum wraps at
            // 256: with shade 7, entry 0 gets blue 7 and entry 250 gets blue 1. Entry 0 has green
            // 255 and red 0 whatever the shade, which the loader test below relies on.
            s += static_cast<char>(i + b.shade);
            s += static_cast<char>(255 - i);
            s += static_cast<char>(i / 2);
            s += '\0';
        }
    // Writes the rows in file order. For a height of 180 the first row written is y = 179, the
    // bottom one, in a usual picture, and y = 0 in a top-down one.
    for (int r = b.h - 1; r >= 0; --r) {
        int y = b.topdown ? b.h - 1 - r : r;
        for (int c = 0; c < rowbytes; ++c) {
            size_t i = static_cast<size_t>(y) * b.w + c;
            // Bytes past the picture's width are row padding and become 0. Without the first test
            // the padding would take pixels from the start of the next row.
            s += static_cast<char>(c < b.w * b.bits / 8 && i < b.pixels.size() ? b.pixels[i] : 0);
        }
    }
    // The cut must not exceed the length of the file, because the subtraction is unsigned and
    // would wrap to a huge size.
    s.resize(s.size() - b.cut);
    return s;
}

// The collision sheet of the fixture tileset: tile 0 free, 1 a wall, 2 an action spot, 3 a
// touch spot, 4 a walk-on spot.
std::string collisionsheet() {
    // Tiles are 15x15 pixels, so a sheet of 300x180 holds 20 columns and 12 rows of them, 240
    // tiles. Tiles without a mark here keep colour 0 and are free ground.
    bmpshape b;
    b.w = 300;
    b.h = 180;
    b.pixels.assign(300 * 180, 0);
    // Indexed by tile number: the colour in the collision sheet decides what kind of cell a tile
    // is. Tile 1 gets 9, which the checker names as blocked, while 4, 3 and 7 mark action, touch
    // and walk-on spots.
    const int colours[] = {0, 9, 4, 3, 7};
    // Fills each marked tile completely, in the top row of the sheet. Tile t covers columns 15 * t
    // to 15 * t + 14, so tile 2 is columns 30 to 44. Full tiles give the same colour wherever
    // inside the cell the checker looks.
    for (int t = 1; t < 5; ++t)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) b.pixels[static_cast<size_t>(y) * 300 + 15 * t + x] = static_cast<uint8_t>(colours[t]);
    return bmp(b);
}

// ---------------------------------------------------------------- the fixture game
// A map of tile 0 with a wall at (10, 10), an action spot at (12, 10), a touch spot at (14, 10)
// and a walk-on spot at (16, 10).
std::string mapfile() {
    // The tileset name here must match the land pictures that writegame writes. The cells follow
    // column by column, with y running fastest, so cell (x, y) is number x * 51 + y: the action
    // spot at (12, 10) is field 622 of 2601, counted from 0.
    std::string s = "TILESET,land,MAP,";
    for (int x = 0; x < 51; ++x)
        for (int y = 0; y < 51; ++y) {
            int t = 0;
            // Turns the even columns 10, 12, 14 and 16 of row 10 into tiles 1, 2, 3 and 4; for x =
            // 14 this is 1 + 4 / 2 = 3. The odd columns between them stay free, so no two special
            // cells touch.
            if (y == 10 && x >= 10 && x <= 16 && x % 2 == 0) t = 1 + (x - 10) / 2;
            s += std::to_string(t) + ",";
        }
    return s + "END\n";
}

const char *CLEANSCRIPT =
    "TAG,BEGIN\nSTART\nCHANGEMAP,map1,3,3,1\nENDTAG\n"
    "TAG,AUTO\nLOADCHAR,1,5,5,1,1\nENDTAG\n"
    "TAG,ACTION\nCHECKACTION,12,10,SIGN\nIFTALK,1,ANN\nENDTAG\n"
    "TAG,SIGN\nSAY,\"A sign, old and grey\",,\"\"\nENDTAG\n"
    "TAG,ANN\nSAY,\"Hello, friend\",,\"\"\nENDTAG\n"
    "ENDSCRIPT\n";

// A font with a glyph for every character code but those given, which are blank.
std::string fontwithout(std::initializer_list<int> blank = {}) {
    std::string font;
    for (int code = 0; code < 256; ++code)
        font += (std::find(blank.begin(), blank.end(), code) == blank.end() ? std::string(25, '1') : std::string(25, '0')) + "\n";
    return font;
}

// Writes the small game the checker passes clean.
void writegame(const std::string &root) {
    vkt::writefile(root + "/FONT.DAT", fontwithout());
    // A single pixel is enough for pictures whose tiles no map shows. They share the default
    // palette with the sheets, so no warning about differing palettes arises in the clean game.
    bmpshape small;
    for (const char *pic : {"Vokulo", "console", "effect", "weap", "shield", "char0"})
        vkt::writefile(root + "/KARVELT/GRA/" + pic + ".bmp", bmp(small));
    // The two tile sheets need the full 300x180, because the map shows tiles 0 to 4 and the
    // checker warns of tiles outside a sheet.
    bmpshape sheet;
    sheet.w = 300;
    sheet.h = 180;
    vkt::writefile(root + "/KARVELT/GRA/land.bmp", bmp(sheet));
    vkt::writefile(root + "/KARVELT/GRA/landm.bmp", bmp(sheet));
    vkt::writefile(root + "/KARVELT/GRA/landc.bmp", collisionsheet());
    vkt::writefile(root + "/KARVELT/SCRIPTS/chars.scr", "CHARFILES,0\nCHAR,1,Ann,2,1,20,1,2,-1,0\n");
    // The experience range 0 to -1 passes in the clean game, unlike the range 10 to 5 in a case
    // below, which is reported as covering nothing. It leaves no experience uncovered, so the
    // characters here find their moves.
    vkt::writefile(root + "/KARVELT/SCRIPTS/weap.scr",
                   "WEAPON,2,Stick,3,2,0,\nEXP,0,-1,Poke,10,5,Jab,20,5,Swing,30,10,\nENDWEAPON\n"
                   "WEAPON,3,Sword,5,3,0,\nEXP,0,-1,Cut,10,5,Thrust,20,5,Slash,30,10,\nENDWEAPON\n");
    vkt::writefile(root + "/KARVELT/SCRIPTS/shield.scr", "SHIELD,1,Buckler,2\n");
    vkt::writefile(root + "/KARVELT/MAPS/map1.map", mapfile());
    vkt::writefile(root + "/KARVELT/SCRIPTS/map1.scr", CLEANSCRIPT);
}

// The clean script with text put in before the line holding `before`.
std::string scriptwith(const std::string &before, const std::string &text) {
    std::string s = CLEANSCRIPT;
    return s.insert(s.find(before), text);
}

// One mistake: files of the clean game replaced, the findings it must give and must not give.
struct checkcase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;   // path below the game folder, content
    std::vector<std::string> expected;                        // "FILE:LINE: level: text" beginnings; FILE
                                                              // below the game folder, or the script
    int status;
    // The default lets a case leave this out. Entries such as "map1.scr:13:" keep the closing
    // colon, so that they mean this one line and no longer number that begins with 13.
    std::vector<std::string> absent = {};                     // texts no finding may hold
};

// The path is relative to the game folder, because the test puts the case's own root in front of
// it.
const std::string SCR = "KARVELT/SCRIPTS/map1.scr";

std::vector<checkcase> cases() {
    bmpshape bits24;
    // Also drops the palette, since bmp writes one for 8 bits or fewer. The single pixel takes
    // three bytes, padded to four.
    bits24.bits = 24;
    bmpshape v5;
    // The length of the version 5 header, which is how a reader recognises it. The pixel offset
    // moves along to 14 + 124 + 1024 = 1162, so the file stays consistent and its header is the
    // sole thing to object to.
    v5.infosize = 124;
    bmpshape rle4;
    // The BMP code for RLE4. The picture keeps its 8 bits per pixel, so the finding has to come
    // from the compression field and not from the bit depth.
    rle4.compression = 2;
    bmpshape topdown;
    topdown.topdown = true;
    bmpshape nopixels;
    // Both sizes are 0, which the expected text shows as 0x0. The file still has its complete
    // palette, and the finding is a warning, so the status stays 0.
    nopixels.w = 0;
    nopixels.h = 0;
    bmpshape shaded;
    // Any shade that is not a multiple of 256 changes the blue byte of every entry. This is why
    // the expected warning counts 256 of 256 colours and names colour 0 as the first.
    shaded.shade = 7;
    bmpshape cut;
    cut.w = 4;
    cut.h = 4;
    // The 4x4 picture has four rows of 4 bytes and needs no padding. Without the last 8 of these
    // 16 bytes, 2 of the 4 rows are left, as the expected warning says.
    cut.cut = 8;
    bmpshape bigconsole;
    // One column more than the 320 allowed, with the height exactly at its limit of 200, so the
    // width alone causes the finding.
    bigconsole.w = 321;
    bigconsole.h = 200;
    return {
        // ---------------------------------------------------------------- errors
        {"a command word that is no command, with the nearest command",
         {{SCR, scriptwith("IFTALK", "SETFLG,1,1\nsetflag,1,1\nSAYY,a,b,c\n")}},
         {"map1.scr:10: error: \"SETFLG\" is no command: the engine passes over it (did you mean SETFLAG?)",
          "map1.scr:11: error: \"setflag\" is no command: the engine passes over it (did you mean SETFLAG?)",
          "map1.scr:12: error: \"SAYY\" is no command: the engine passes over it (did you mean SAY?)"},
         1},
        {"a comment with a comma starts a field that is read as a command",
         {{SCR, scriptwith("IFTALK", "; the sign, then Ann\n")}},
         {"map1.scr:10: error: \"then Ann\" is no command: the comma in the comment before it"},
         1},
        {"a block that jumps to itself without waiting",
         {{SCR, scriptwith("ENDSCRIPT", "TAG,EXITUP\nCHECK,0,NE,0,EXITUP\nENDTAG\n")}},
         {"map1.scr:19: error: a loop with no command that waits or ends the run: CHECK at line 19 goes to \"EXITUP\""},
         1},
        {"two blocks that jump to each other, a flag set on the way",
         {{SCR, scriptwith("ENDSCRIPT", "TAG,EXITUP\nSETFLAG,5,1\nCHECK,5,EQ,2,PING\nENDTAG\nTAG,PING\nLOOKAT,1,0\nCHECK,6,NE,0,EXITUP\nENDTAG\n")}},
         {"map1.scr:20: error: a loop with no command that waits or ends the run: CHECK at line 20 goes to \"PING\", then CHECK at line 24 goes to \"EXITUP\""},
         1},
        {"loops that wait or count are no mistake",
         {{SCR, scriptwith("ENDSCRIPT",
                           "TAG,EXITUP\nADDTOFLAG,5,1\nCHECK,5,GT,9,EXITUP\nENDTAG\n"           // counts to 10
                           "TAG,EXITDOWN\nSAY,Again,,\"\"\nCHECK,0,NE,0,EXITDOWN\nENDTAG\n"     // waits for Space
                           "TAG,EXITLEFT\nSETFLAG,7,1\nCHECK,7,EQ,0,NULL\nCHECK,0,NE,0,EXITLEFT\nENDTAG\n")}},   // ends at once
         {},
         0,
         {"loop"}},
        {"an AUTO block that changes to its own map with no condition",
         {{SCR, "TAG,BEGIN\nSTART\nCHANGEMAP,map1,3,3,1\nENDTAG\nTAG,AUTO\nLOADCHAR,1,5,5,1,1\nCHANGEMAP,map1,4,4,1\nENDTAG\nENDSCRIPT\n"}},
         {"map1.scr:7: error: \"AUTO\" reaches this \"CHANGEMAP\" to its own map \"map1\" with no condition before it"},
         1},
        {"an AUTO block that changes to its own map once",
         {{SCR, "TAG,BEGIN\nSTART\nCHANGEMAP,map1,3,3,1\nENDTAG\nTAG,AUTO\nCHECK,9,EQ,0,NULL\nSETFLAG,9,1\nCHANGEMAP,map1,4,4,1\nENDTAG\nENDSCRIPT\n"}},
         {},
         0,
         {"AUTO\" reaches", "loop"}},
        {"a 24-bit tile sheet", {{"KARVELT/GRA/land.bmp", bmp(bits24)}},
         {"KARVELT/GRA/land.bmp:1: error: the engine cannot read this bitmap: it has 24 bits per pixel"}, 1},
        {"a bitmap with a version 5 header", {{"KARVELT/GRA/effect.bmp", bmp(v5)}},
         {"KARVELT/GRA/effect.bmp:1: error: the engine cannot read this bitmap: it has a 124-byte information header"}, 1},
        {"an RLE4 bitmap", {{"KARVELT/GRA/weap.bmp", bmp(rle4)}},
         {"KARVELT/GRA/weap.bmp:1: error: the engine cannot read this bitmap: it is compressed in a way the engine does not read"}, 1},
        {"a top-down bitmap", {{"KARVELT/GRA/char0.bmp", bmp(topdown)}}, {}, 0, {"cannot read"}},
        {"a bitmap without pixels", {{"KARVELT/GRA/weap.bmp", bmp(nopixels)}},
         {"KARVELT/GRA/weap.bmp:1: warning: the picture has no pixels (0x0): the engine takes only its palette"}, 0},
        {"no BMP at all", {{"KARVELT/GRA/shield.bmp", "\x89PNG\r\n\x1a\n and the rest of a PNG file, long enough for a header, more or less"}},
         {"KARVELT/GRA/shield.bmp:1: error: the engine cannot read this bitmap: it is a PNG file"}, 1},
        {"a console picture larger than the screen", {{"KARVELT/GRA/console.bmp", bmp(bigconsole)}},
         {"KARVELT/GRA/console.bmp:1: error: the engine cannot read this bitmap: it is 321x200, larger than the 320x200 picture"}, 1},
        {"a bitmap cut short in its pixel rows", {{"KARVELT/GRA/Vokulo.bmp", bmp(cut)}},
         {"KARVELT/GRA/Vokulo.bmp:1: warning: the file ends after 2 of its 4 pixel rows"}, 0},
        {"a jump to a block that is not there, with the nearest name",
         {{SCR, scriptwith("ENDSCRIPT", "TAG,EXITUP\nCHECK,1,EQ,0,SIGNN\nENDTAG\n")}},
         {"map1.scr:19: error: there is no block \"SIGNN\" to jump to: the run ends there (did you mean SIGN?)"},
         1},
        {"operands the engine reads otherwise",
         {{SCR, scriptwith("IFTALK", "SETFLAG,600,1\nSETFLAG,2 ,1\nCHECK,2,eq,1,NULL\nLOADCHAR,2,5,6,1,9\nJUMPCHAR,1,3,70,1\nCHANGEMAP,map1,70,3,1\n")}},
         {"map1.scr:10: error: SETFLAG: flag 600 is outside 0..500 (the command does nothing)",
          "map1.scr:11: error: SETFLAG operand \"2 \" has a blank before its comma",
          "map1.scr:12: error: CHECK: operator \"eq\" is none of EQ, LT, GT, NE",
          "map1.scr:13: error: LOADCHAR: character number 9 is not in chars.scr",
          "map1.scr:14: error: JUMPCHAR: tile row 70 is outside 0..49 (the command does nothing)",
          "map1.scr:15: error: CHANGEMAP: tile column 70 is outside 0..49 (the hero is put on the nearest edge tile)"},
         1},
        {"keywords spoilt by a blank, and maps that are not there",
         {{SCR, scriptwith("ENDSCRIPT", "TAG,EXITUP\nSAY,a,b,c\nENDTAG \nTAG,EXITDOWN\nCHANGEMAP,../secret,1,1,1\nENDTAG\nTAG,EXITLEFT\nCHANGEMAP,cave,1,1,1\nENDTAG\n")}},
         {"map1.scr:20: error: \"ENDTAG \" has a blank before its comma: it is not the command ENDTAG",
          "map1.scr:18: warning: block \"EXITUP\" has no \"ENDTAG\": it runs on into \"EXITDOWN\"",
          "map1.scr:22: error: CHANGEMAP: map name \"../secret\" is not allowed",
          "map1.scr:25: error: CHANGEMAP: there is no map \"cave\""},
         1},
        {"a map in a folder below MAPS, reached and checked like any other",
         {{SCR, scriptwith("ENDSCRIPT", "TAG,EXITDOWN\nCHANGEMAP,town\\inn,1,1,1\nENDTAG\n")},
          {"KARVELT/MAPS/town/inn.map", mapfile()},
          {"KARVELT/SCRIPTS/town/inn.scr", "TAG,AUTO\nSETFLAG,700,1\nENDTAG\nENDSCRIPT\n"}},
         {"KARVELT/SCRIPTS/town/inn.scr:2: error: SETFLAG: flag 700 is outside 0..500"},
         1,
         {"not allowed", "there is no map"}},
        {"a map in a folder below MAPS is followed like any other",
         {{SCR, scriptwith("ENDSCRIPT", "TAG,EXITUP\nCHANGEMAP,town\\inn,3,3,1\nENDTAG\n")},
          {"KARVELT/MAPS/town/inn.map", mapfile()},
          {"KARVELT/SCRIPTS/town/inn.scr", "TAG,ACTION\nSETFLG,1,1\nENDTAG\nENDSCRIPT\n"}},
         {"KARVELT/SCRIPTS/town/inn.scr:2: error: \"SETFLG\" is no command"},
         1,
         {"not allowed", "there is no map"}},
        // ---------------------------------------------------------------- warnings
        {"a block no event starts and no jump leads to, near an event's name",
         {{SCR, scriptwith("ENDSCRIPT", "TAG,ACTOIN\nSAY,a,b,c\nENDTAG\nTAG,SPARE\nSAY,a,b,c\nENDTAG\n")}},
         {"map1.scr:18: warning: block \"ACTOIN\" never runs: no event starts it and no jump that runs leads to it (did you mean the event ACTION?)",
          "map1.scr:21: warning: block \"SPARE\" never runs: no event starts it and no jump that runs leads to it"},
         0},
        {"CHECKACTION on cells that are no spot",
         {{SCR, scriptwith("IFTALK", "CHECKACTION,10,10,SIGN\nCHECKACTION,20,20,SIGN\nCHECKACTION,14,10,SIGN\nCHECKACTION,16,10,SIGN\nCHECKACTION,-1,-1,SIGN\n")}},
         {"map1.scr:10: warning: CHECKACTION: cell (10, 10) of map \"map1\" is no action, touch or walk-on spot",
          "map1.scr:11: warning: CHECKACTION: cell (20, 20) of map \"map1\" is no action, touch or walk-on spot"},
         0,
         {"map1.scr:12:", "map1.scr:13:", "map1.scr:14:"}},
        {"characters and the hero put on a wall",
         {{SCR, "TAG,BEGIN\nSTART\nCHANGEMAP,map1,10,10,1\nENDTAG\nTAG,AUTO\nLOADCHAR,1,10,10,1,1\nJUMPCHAR,1,10,10,1\nLOADCHAR,2,16,10,1,1\nENDTAG\nENDSCRIPT\n"}},
         {"map1.scr:3: warning: CHANGEMAP: cell (10, 10) of map \"map1\" is blocked (collision colour 9 under the feet): the hero stands on a wall",
          "map1.scr:6: warning: LOADCHAR: cell (10, 10) of map \"map1\" is blocked",
          "map1.scr:7: warning: JUMPCHAR: cell (10, 10) of map \"map1\" is blocked"},
         0,
         {"map1.scr:8:"}},
        {"weapons and shields that no record carries",
         {{"KARVELT/SCRIPTS/chars.scr", "CHARFILES,0\nCHAR,1,Ann,2,1,20,1,7,5,0\nCHAR,2,Bob,2,1,20,1,2,-1,40\n"},
          {"KARVELT/SCRIPTS/weap.scr", "WEAPON,2,Stick,3,2,0,\nEXP,0,30,Poke,10,5,Jab,20,5,Swing,30,10,\nENDWEAPON\n"},
          {"KARVELT/SCRIPTS/shield.scr", "SHIELD,2,Buckler,2\n"}},
         {"KARVELT/SCRIPTS/chars.scr:2: warning: weapon 7 is not in weap.scr: character 1 fights with the moves of the last fight",
          "KARVELT/SCRIPTS/chars.scr:2: warning: shield 5 is not in shield.scr",
          "KARVELT/SCRIPTS/chars.scr:3: warning: no \"EXP\" line of weapon 2 covers experience 40",
          "KARVELT/SCRIPTS/weap.scr:1: warning: weapon 3 is not in weap.scr: the hero (as the game starts him)",
          "KARVELT/SCRIPTS/weap.scr:1: warning: shield 1 is not in shield.scr: the hero (as the game starts him)"},
         0},
        {"texts with an unquoted comma",
         {{SCR, scriptwith("IFTALK", "SAY,Hello, friend,How are you?,\"\"\nCHOICE,Yes, please,No\nSAY,\"Fine, thanks\",,\"\"\n")}},
         {"map1.scr:10: warning: SAY: a text holds an unquoted comma: after its three texts the line goes on with \"\"",
          "map1.scr:11: warning: CHOICE: a text holds an unquoted comma? \"Yes\" and \"please\" are two texts"},
         0,
         {"map1.scr:12:", "is no command"}},
        {"a sheet with another palette than the last one loaded", {{"KARVELT/GRA/console.bmp", bmp(shaded)}},
         {"KARVELT/GRA/console.bmp:1: warning: its palette differs from that of landm.bmp in 256 of 256 colours (first: colour 0)"}, 0},
        {"tiles a map shows that lie outside a small sheet", {{"KARVELT/GRA/landm.bmp", bmp(bmpshape{})}},
         {"KARVELT/GRA/landm.bmp:1: warning: tile 0 and 4 more of map \"map1\" lie outside this 1x1 sheet"}, 0},
        {"commands outside every block, a block named like a command",
         {{SCR, scriptwith("ENDSCRIPT", "SAY,lost,,\"\"\nTAG,SAY\nENDTAG\n")}},
         {"map1.scr:18: warning: \"SAY\" stands outside every block: nothing ever runs it",
          "map1.scr:19: warning: block \"SAY\" is named like a command"},
         0},
        {"commands after a map change in their block",
         {{SCR, scriptwith("ENDTAG\nTAG,AUTO", "SETFLAG,1,1\n")}},
         {"map1.scr:4: warning: \"SETFLAG\" is never reached: what comes before it in its block ends the run or jumps away"},
         0,
         {"outside every block"}},
        {"event blocks that no search reaches",
         {{SCR, std::string(CLEANSCRIPT) + "TAG,ACTION\nENDTAG\nTAG,EXITUP\nENDTAG\n"}},
         {"map1.scr:19: warning: a second block \"ACTION\": only the first one is ever run",
          "map1.scr:21: warning: block \"EXITUP\" stands after \"ENDSCRIPT\": no event reaches it"},
         0},
        {"a first map without START: a note, not a mistake",
         {{SCR, "TAG,BEGIN\nCHANGEMAP,map1,3,3,1\nENDTAG\nENDSCRIPT\n"}},
         {"map1.scr:1: note: the start-up run (from the first field to the first \"ENDTAG\") has no \"START\""},
         0,
         {"again and again", "error"}},
        {"data files the engine reads otherwise",
         {{"KARVELT/SCRIPTS/chars.scr", "CHARFILES,1\nCHAR,1,A name far too long,2,1,0,9,2,-1,0\n"},
          {"KARVELT/SCRIPTS/weap.scr", "WEAPON,2,Stick,3,2,0,\nEXP,10,5,a,1,1,b,1,1,c,1,1,\n"},
          {"KARVELT/MAPS/map1.map", "TILESET,cave,MAP,1,2,3,END\n"}},
         {"KARVELT/GRA/char1.bmp:1: error: character sheet is missing",
          "KARVELT/SCRIPTS/chars.scr:2: warning: the name \"A name far too long\" is cut to 15 characters",
          "KARVELT/SCRIPTS/chars.scr:2: warning: character 1 starts with no hit points",
          "KARVELT/SCRIPTS/chars.scr:2: warning: sprite set 9 is past the sets",
          "KARVELT/SCRIPTS/weap.scr:2: error: experience line 10..5 covers nothing",
          "KARVELT/SCRIPTS/weap.scr:1: error: weapon 2 has no \"ENDWEAPON\"",
          "KARVELT/MAPS/map1.map:1: error: the \"MAP\" section ends after",
          "KARVELT/GRA/cave.bmp:1: error: tile sheet of tileset \"cave\" is missing"},
         1},
        // ---------------------------------------------------------------- flags, the world and the story's end
        {"a flag tested that no script sets or adds to (flag 0, by custom never set, aside)",
         {{SCR, scriptwith("IFTALK", "CHECK,12,EQ,1,NULL\nIFFLAG,13,GT,0,SIGN\nSETFLAG,14,1\nADDTOFLAG,15,1\n"
                                     "CHECK,14,EQ,1,NULL\nIFFLAG,15,EQ,1,SIGN\nCHECK,0,EQ,0,NULL\n")}},
         {"map1.scr:10: warning: CHECK: flag 12 is tested here, but no script sets it or adds to it: it is always 0",
          "map1.scr:11: warning: IFFLAG: flag 13 is tested here, but no script sets it or adds to it"},
         0,
         {"flag 14 is tested", "flag 15 is tested", "flag 0 is tested"}},
        {"operands of SETTILE and HEAL outside their ranges",
         {{SCR, scriptwith("IFTALK", "SETTILE,51,0,1\nSETTILE,0,-1,1\nSETTILE,5,5,301\nSETTILE,50,50,300\nHEAL,11,5\nHEAL,0,0\n")}},
         {"map1.scr:10: error: SETTILE: cell column 51 is outside 0..50 (the command does nothing)",
          "map1.scr:11: error: SETTILE: cell row -1 is outside 0..50 (the command does nothing)",
          "map1.scr:12: error: SETTILE: tile 301 is outside 0..300 (the command does nothing)",
          "map1.scr:14: error: HEAL: character 11 is outside 0..10 (the command does nothing)"},
         1,
         {"map1.scr:13:", "map1.scr:15:"}},
        {"commands after ENDGAME in its block",
         {{SCR, scriptwith("IFTALK", "ENDGAME\nSAY,bye,,\"\"\n")}},
         {"map1.scr:11: warning: \"SAY\" never runs: \"ENDGAME\" before it ends the story"},
         0,
         {"map1.scr:12:", "map1.scr:13:"}},
        {"an IFFLAG operator other than EQ, LT, GT and NE",
         {{SCR, scriptwith("IFTALK", "SETFLAG,1,1\nIFFLAG,1,eq,1,SIGN\nCHECK,1,=,1,NULL\n")}},
         {"map1.scr:11: error: IFFLAG: operator \"eq\" is none of EQ, LT, GT, NE: the test never holds",
          "map1.scr:12: error: CHECK: operator \"=\" is none of EQ, LT, GT, NE: the test never holds"},
         1},
        {"characters the font cannot draw, in texts as they are drawn (SAY in upper case) and in names",
         {{"FONT.DAT", fontwithout({0xC9, 'Q', 0xE9})},
          {SCR, scriptwith("IFTALK", "SAY,\"Caf\xc3\xa9 quiz\",\xe2\x82\xac and \xf0\x9f\x99\x82,\"caf\xe9\"\n")},
          {"KARVELT/SCRIPTS/chars.scr", "CHARFILES,0\nCHAR,1,Quinn,2,1,20,1,2,-1,0\n"}},
         {"map1.scr:10: warning: SAY: the font has no glyph for \"\xc3\x89\" (U+00C9), \"Q\" (U+0051): they are drawn blank",
          "map1.scr:10: warning: SAY: \"\xe2\x82\xac\" (U+20AC), \"\xf0\x9f\x99\x82\" (U+1F642) are not among the font's 256 glyphs",
          "map1.scr:10: warning: SAY: the font has no glyph for byte 0xE9 (no UTF-8): it is drawn blank",
          "KARVELT/SCRIPTS/chars.scr:2: warning: the name \"Quinn\": the font has no glyph for \"Q\" (U+0051): it is drawn blank"},
         0},
        {"a name in UTF-8 longer than 15 bytes",
         {{"KARVELT/SCRIPTS/chars.scr", "CHARFILES,0\nCHAR,1,\"\xc3\x85ngstr\xc3\xb6m the Bold\",2,1,20,1,2,-1,0\n"}},
         {"KARVELT/SCRIPTS/chars.scr:2: warning: the name \"\xc3\x85ngstr\xc3\xb6m the Bold\" is cut to its first 15 bytes, "
          "\"\xc3\x85ngstr\xc3\xb6m the \""},
         0},
        // ---------------------------------------------------------------- sound
        {"MUSIC and SOUND naming files that are missing",
         {{SCR, scriptwith("IFTALK", "MUSIC,town\nSOUND,door\nMUSIC,NONE\n")}},
         {"map1.scr:10: warning: MUSIC: there is no file ", "map1.scr:11: warning: SOUND: there is no file "},
         0,
         {"NONE", "door.ogg: the", "town.wav: nothing"}},
        {"MUSIC and SOUND naming files the engine cannot play, or names that leave their folders",
         {{SCR, scriptwith("IFTALK", "MUSIC,town\nSOUND,door\nMUSIC,../SOUND/door\n")},
          {"KARVELT/MUSIC/town.ogg", vkt::oggbytes("OpusHead")},
          {"KARVELT/SOUND/door.wav", vkt::wavbytes(3)}},
         {"map1.scr:10: error: MUSIC: ", "map1.scr:11: error: SOUND: ",
          "map1.scr:12: error: MUSIC: the name \"../SOUND/door\" would leave the folder MUSIC: the music stops there"},
         1},
        {"files MUSIC and SOUND name that the engine plays", 
         {{SCR, scriptwith("IFTALK", "MUSIC,town\nSOUND,door\nSOUND,bell\n")},
          {"KARVELT/MUSIC/town.wav", vkt::wavbytes()},
          {"KARVELT/SOUND/door.ogg", vkt::oggbytes()},
          {"KARVELT/SOUND/bell.wav", vkt::wavbytes()}},
         {},
         0,
         {"MUSIC", "SOUND"}},
        {"files of the engine's own sounds that it cannot play",
         {{"KARVELT/SOUND/hit.wav", vkt::wavbytes(3)}, {"KARVELT/MUSIC/battle.ogg", "ID3 and the rest"},
          {"KARVELT/SOUND/cursor.wav", vkt::wavbytes()}},
         {"KARVELT/SOUND/hit.wav:1: error: ",
          "KARVELT/MUSIC/battle.ogg:1: error: "},
         1,
         {"cursor"}},
        {"a settings file with a key the game does not know and values it cannot take",
         {{"KARVELT/game.ini", "# settings\ntitle = Ann's Quest\nquitold = 1000\ntestbattle = maybe\nquithold = 1.5\nfullscreen\n"}},
         {"KARVELT/game.ini:3: warning: unknown key \"quitold\" (the keys are title, testbattle, quithold, fullscreen, version)",
          "KARVELT/game.ini:4: warning: testbattle: \"maybe\" is neither on nor off; the game keeps its default",
          "KARVELT/game.ini:5: warning: quithold: \"1.5\" is no number of milliseconds from 0 to 60000",
          "KARVELT/game.ini:6: warning: \"fullscreen\" is no \"key = value\" line"},
         0,
         {"game.ini:1:", "game.ini:2:"}},
        {"a settings file the game takes whole",
         {{"KARVELT/game.ini", "title = Ann\ntestbattle = off\nquithold = 800\nfullscreen = off\nversion = 1.2.0\n"}}, {}, 0, {"game.ini"}},
        {"a version that cannot name a package",
         {{"KARVELT/game.ini", "version = one\n"}},
         {"KARVELT/game.ini:1: warning: version: \"one\" is no version (a digit, then digits, letters and . + - _ ~, at most 32 characters)"},
         0,
         {}},
        {"a script without ENDSCRIPT, a block running to the end of the file",
         {{SCR, "TAG,BEGIN\nSTART\nCHANGEMAP,map1,3,3,1\nENDTAG\nTAG,ACTION\nSAY,a,b,c\n"}},
         {"map1.scr:1: warning: no \"ENDSCRIPT\": every event searches the whole file",
          "map1.scr:5: warning: block \"ACTION\" has no \"ENDTAG\": it runs to the end of the file"},
         0},
    };
}

}  // namespace

// Adds nothing to the engine fixture but a suite name of its own. The tests build their game
// folders below the dir it gives them.
class checker : public vkt::enginetest {};

// Every finding is one line FILE:LINE: error|warning|note: TEXT, and errors make the status 1.
TEST_F(checker, each_mistake_is_reported_where_it_is) {
    // The path may not hold a colon, so the first colon in a finding ends the path and the line
    // number can be split off without doubt. The text after the level must not be empty.
    std::regex form("^[^ :][^:]*:[0-9]+: (error|warning|note): .+$");
    int n = 0;
    for (const checkcase &c : cases()) {
        SCOPED_TRACE(c.name);
        // Each case gets a numbered folder of its own. In a shared one, files that a case adds,
        // such as town/inn.map or game.ini, would remain and change the findings of the cases
        // after it.
        std::string root = dir + "/" + std::to_string(n++);
        writegame(root);
        // Must come after writegame, which would otherwise overwrite the spoilt files with clean
        // ones. Paths that the clean game does not have are simply added.
        for (auto &f : c.files) vkt::writefile(root + "/" + f.first, f.second);
        checkrun r = check(root);
        EXPECT_EQ(r.status, c.status) << r.out;
        std::istringstream lines(r.out);
        // Holds every line of the output to the form, including findings that the case does not
        // list. With no findings the loop does not run.
        for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, form)) << line;
        for (const std::string &e : c.expected) {
            // Completes the short form: "map1.scr:10: ..." becomes
            // root/KARVELT/SCRIPTS/map1.scr:10: ..., while an entry that begins with KARVELT just
            // gets the root and a slash. The full path is needed because the checker prints the
            // files below the root it was given.
            std::string where = root + (e.rfind("map1.scr", 0) == 0 ? "/KARVELT/SCRIPTS/" : "/") + e;
            // Looks for the expectation anywhere in the output, so the order of the findings is
            // free and a finding may go on after the expected beginning.
            EXPECT_NE(r.out.find(where), std::string::npos) << e << "\n" << r.out;
        }
        // Searches the whole output, paths included, so a text listed as absent must not occur in
        // the name of the folder either.
        for (const std::string &a : c.absent) EXPECT_EQ(r.out.find(a), std::string::npos) << a << "\n" << r.out;
    }
}

// The baseline for the table above: a finding in the unspoilt game would show up in the cases too
// and blur which mistake caused it. Standard output must be completely empty, so even a note fails
// here, although a note leaves the status at 0.
TEST_F(checker, a_clean_game_passes_without_a_finding) {
    writegame(dir + "/g");
    checkrun r = check(dir + "/g");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // The count goes to standard error and is printed even when there is nothing to report, which
    // shows that the checker ran to its summary and did not just stop silently.
    EXPECT_NE(r.err.find("0 errors, 0 warnings"), std::string::npos) << r.err;
}

// The checker's verdict on a bitmap is the engine's: what it calls unreadable, the engine does not
// load (the palette stays), and what it passes, the engine loads.
TEST_F(checker, unreadable_bitmaps_are_those_the_engine_refuses) {
    // One picture and the single answer that both the checker and the engine's loader must give
    // for it.
    struct bitmapcase {
        const char *name;
        bmpshape shape;
        bool readable;
    };
    bmpshape good, bits4, bits24, v4, rle, rle4, topdown, cut;
    bits4.bits = 4;
    bits24.bits = 24;
    // The length of the version 4 header. Like the version 5 one it is padded with zeros by bmp,
    // so the palette and pixels are still where the offset says.
    v4.infosize = 108;
    rle.compression = 1;
    rle4.compression = 2;
    topdown.topdown = true;
    // The one-pixel file ends with 1024 palette bytes and 4 pixel bytes. Taking off 100 removes
    // the pixels and 96 palette bytes, that is, the last 24 colours.
    cut.cut = 100;    // into the palette
    good.shade = 3;
    const bitmapcase bitmaps[] = {{"8-bit", good, true},          {"4-bit", bits4, false},     {"24-bit", bits24, false},
                                  {"version 4 header", v4, false}, {"RLE8", rle, true},        {"RLE4", rle4, false},
                                  {"top-down", topdown, true},     {"cut in the palette", cut, false}};
    for (const bitmapcase &b : bitmaps) {
        SCOPED_TRACE(b.name);
        std::string root = dir + "/" + b.name;
        // The rest of the game must be clean and complete, so that effect.bmp is the one file that
        // differs between the rounds.
        writegame(root);
        vkt::writefile(root + "/KARVELT/GRA/effect.bmp", bmp(b.shape));
        checkrun r = check(root);
        // Compares two truth values: no such error must go together with readable being true.
        // Other findings about the picture, such as a warning about its palette, do not count
        // against it.
        EXPECT_EQ(r.out.find("effect.bmp:1: error: the engine cannot read") == std::string::npos, b.readable) << r.out;
        // Puts a marker in colour 0 before each load. It has to be set again in every round,
        // because a successful load in an earlier round replaced it.
        vk::setpaletteentry(0, 1, 2, 3);
        vk::loadbitmap(root + "/KARVELT/GRA/effect.bmp", vk::SCREEN);
        // Three bytes for each of the 256 colours; the first three are colour 0, where the marker
        // is.
        uint8_t palette[768];
        vk::copypalette(palette);
        // The pictures from bmp have red 0 in colour 0, so a palette that was taken over cannot
        // equal the marker 1, 2, 3. If the marker is still there, the loader refused the file.
        bool loaded = !(palette[0] == 1 && palette[1] == 2 && palette[2] == 3);
        EXPECT_EQ(loaded, b.readable);
    }
}

// Runs on the generated game itself and not on a copy, so the two output files of check are left
// in that folder. Comparing with an empty text makes notes and warnings fail as well, which the
// status alone would let through.
TEST_F(checker, the_demo_game_passes_clean) {
    checkrun r = check(VOKULO_GAME_DIR);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}
