// The demo art generator: canvases, the palette, text-art grids and the builders of every sheet.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace art {

// ---------------------------------------------------------------- canvas
// An 8-bit picture in palette indices, row by row from the top.
struct canvas {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    canvas() = default;
    canvas(int width, int height, int fill = 0) : w(width), h(height), px(size_t(width) * height, uint8_t(fill)) {}
};

void pset(canvas &c, int x, int y, int colour);          // one pixel, dropped outside
int pget(const canvas &c, int x, int y);                  // -1 outside
void fillrect(canvas &c, int x, int y, int w, int h, int colour);
void frame(canvas &c, int x, int y, int w, int h, int colour);   // rectangle outline
void line(canvas &c, int x1, int y1, int x2, int y2, int colour);
void disc(canvas &c, int cx, int cy, int r, int colour);          // filled circle
void paste(canvas &dst, int x, int y, const canvas &src, bool keepzero = false);   // 0 see-through unless keepzero
canvas crop(const canvas &c, int x, int y, int w, int h);
canvas mirrored(const canvas &c);                         // left-right flip
void outline(canvas &c, int colour);                      // rims every non-zero shape with `colour`
uint32_t noise(int x, int y, int seed);                   // a repeatable hash of a position

// ---------------------------------------------------------------- palette
struct rgb { int r, g, b; };
extern std::array<rgb, 256> palette;                      // the shared palette
extern std::map<std::string, int> colournames;            // name -> index

void loadpalette(const std::string &path);                // reads palette.txt, every index required
void writepalettefile(const std::string &path);           // the palette as a GIMP palette file
int col(const std::string &name);                         // index of a named colour; fails if unknown
int col(const std::string &ramp, int shade);              // index of shade `shade` of a ramp

// ---------------------------------------------------------------- text-art grids
// A grid of characters as drawn in a source file; a legend turns characters into colours.
struct grid {
    std::vector<std::string> rows;
    int w() const { return rows.empty() ? 0 : int(rows[0].size()); }
    int h() const { return int(rows.size()); }
};
using legend = std::map<char, int>;                       // '.' is always see-through

// A source file of grids: "legend C NAME" lines, "grid NAME" followed by its rows, "set" blocks.
struct artfile {
    std::map<std::string, grid> grids;
    std::map<std::string, legend> legends;                // "legend" lines under "set NAME"; "" is global
    std::map<std::string, std::map<std::string, std::string>> settings;   // "key value" lines per set
};

artfile loadart(const std::string &path);
const grid &findgrid(const artfile &f, const std::string &name);
canvas render(const grid &g, const legend &l);            // '.' and unmapped spaces become 0
void stamp(canvas &dst, int x, int y, const grid &g, const legend &l);   // draws over, '.' keeps

// ---------------------------------------------------------------- output
void writebmp(const std::string &path, const canvas &c);  // 8-bit uncompressed, the shared palette
extern std::string outdir;                                // the game folder being written
extern std::string srcdir;                                // the folder of the text sources
[[noreturn]] void fail(const std::string &message);

// ---------------------------------------------------------------- the sheets
void makefont();          // FONT.DAT
void maketitle();         // Vokulo.bmp
void makeconsole();       // console.bmp
void makecharacters();    // char0.bmp
void makeeffects();       // effect.bmp
void makeequipment();     // weap.bmp, shield.bmp
void makeland();          // land.bmp, landc.bmp, landm.bmp
void makehome();          // home.bmp, homec.bmp, homem.bmp
void makeicons(const std::string &folder);   // the program's icon, vokulo-SIZE.png for 16, 32, 48, 64, 128

// Tile sheet helpers shared by both tilesets: 20x12 tiles of 15x15 in a 320x200 bitmap.
struct tilesheets {
    canvas base{320, 200}, hit{320, 200}, over{320, 200};
};
canvas tilecanvas();                                      // a 15x15 blank tile
void puttilepic(canvas &sheet, int n, const canvas &tile);
void writetilesheets(const std::string &name, const tilesheets &s);

canvas charactersprite(int set, const std::string &pose, bool mirror);   // a sprite in a pose

// Sprite sheets of 16x16 cells with a one-pixel margin at the top and left.
void putcell(canvas &sheet, int col, int row, const canvas &sprite);

// The 5x5 font as read from font5x5.txt, for titles and panels drawn by the generator.
extern std::array<std::array<std::string, 5>, 256> glyphs;
void loadglyphs();
void drawword(canvas &c, int x, int y, const std::string &text, int colour, int scale = 1);
int wordwidth(const std::string &text, int scale = 1);

}  // namespace art
