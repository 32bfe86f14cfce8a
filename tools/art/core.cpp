// The generator's basics: canvas drawing, the palette, text-art files and BMP output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "art.h"

namespace art {

std::array<rgb, 256> palette{};
std::map<std::string, int> colournames;
std::string outdir;
std::string srcdir;

// Stops the generator with a message; the build then fails.
void fail(const std::string &message) {
    std::cerr << "artgen: " << message << "\n";
    std::exit(1);
}

// ---------------------------------------------------------------- canvas

// Sets one pixel; pixels outside the canvas are dropped.
void pset(canvas &c, int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= c.w || y >= c.h) return;
    c.px[size_t(y) * c.w + x] = uint8_t(colour);
}

// Reads one pixel, -1 outside.
int pget(const canvas &c, int x, int y) {
    if (x < 0 || y < 0 || x >= c.w || y >= c.h) return -1;
    return c.px[size_t(y) * c.w + x];
}

// Fills a rectangle given by its corner and size.
void fillrect(canvas &c, int x, int y, int w, int h, int colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) pset(c, i, j, colour);
}

// Draws the outline of a rectangle given by its corner and size.
void frame(canvas &c, int x, int y, int w, int h, int colour) {
    fillrect(c, x, y, w, 1, colour);
    fillrect(c, x, y + h - 1, w, 1, colour);
    fillrect(c, x, y, 1, h, colour);
    fillrect(c, x + w - 1, y, 1, h, colour);
}

// Draws a one-pixel line, both ends included.
void line(canvas &c, int x1, int y1, int x2, int y2, int colour) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
    for (;;) {
        pset(c, x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

// Fills a circle around (cx, cy).
void disc(canvas &c, int cx, int cy, int r, int colour) {
    for (int y = -r; y <= r; y++)
        for (int x = -r; x <= r; x++)
            if (x * x + y * y <= r * r + r) pset(c, cx + x, cy + y, colour);
}

// Copies src onto dst at (x, y); colour 0 of src is see-through unless keepzero.
void paste(canvas &dst, int x, int y, const canvas &src, bool keepzero) {
    for (int j = 0; j < src.h; j++)
        for (int i = 0; i < src.w; i++) {
            int v = src.px[size_t(j) * src.w + i];
            if (v != 0 || keepzero) pset(dst, x + i, y + j, v);
        }
}

// Returns a part of a canvas; pixels outside it read as 0.
canvas crop(const canvas &c, int x, int y, int w, int h) {
    canvas out(w, h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) out.px[size_t(j) * w + i] = uint8_t(std::max(0, pget(c, x + i, y + j)));
    return out;
}

// Returns the canvas flipped left to right.
canvas mirrored(const canvas &c) {
    canvas out(c.w, c.h);
    for (int j = 0; j < c.h; j++)
        for (int i = 0; i < c.w; i++) out.px[size_t(j) * c.w + i] = c.px[size_t(j) * c.w + (c.w - 1 - i)];
    return out;
}

// Paints `colour` on every blank pixel that touches a drawn one (4-neighbourhood).
void outline(canvas &c, int colour) {
    canvas src = c;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            if (pget(src, x, y) != 0) continue;
            if (pget(src, x - 1, y) > 0 || pget(src, x + 1, y) > 0 || pget(src, x, y - 1) > 0 || pget(src, x, y + 1) > 0)
                pset(c, x, y, colour);
        }
}

// A repeatable pseudo-random 32-bit value for a position and seed.
uint32_t noise(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// ---------------------------------------------------------------- palette

// Adds one named entry, refusing an index given twice.
static void setentry(int index, rgb c, const std::string &name, std::vector<bool> &given) {
    if (index < 0 || index > 255) fail("palette index out of range: " + std::to_string(index));
    if (given[index]) fail("palette index given twice: " + std::to_string(index));
    given[index] = true;
    palette[index] = c;
    colournames[name] = index;
}

// Mixes two colours, t from 0 to 1.
static rgb mix(rgb a, rgb b, double t) {
    return {int(a.r + (b.r - a.r) * t + 0.5), int(a.g + (b.g - a.g) * t + 0.5), int(a.b + (b.b - a.b) * t + 0.5)};
}

// Reads a "ramp FIRST COUNT r g b r g b [r g b] NAME" line into the palette.
static void readramp(std::istringstream &in, std::vector<bool> &given) {
    int first, count;
    in >> first >> count;
    std::vector<std::string> rest;
    for (std::string w; in >> w;) rest.push_back(w);
    if (rest.size() != 7 && rest.size() != 10) fail("bad ramp at index " + std::to_string(first));
    std::vector<rgb> stops;
    for (size_t i = 0; i + 2 < rest.size(); i += 3)
        stops.push_back({std::stoi(rest[i]), std::stoi(rest[i + 1]), std::stoi(rest[i + 2])});
    const std::string &name = rest.back();
    for (int k = 0; k < count; k++) {
        double t = count > 1 ? double(k) / (count - 1) : 0;
        rgb c = stops.size() == 2 ? mix(stops[0], stops[1], t)
                : t < 0.5 ? mix(stops[0], stops[1], t * 2) : mix(stops[1], stops[2], t * 2 - 1);
        setentry(first + k, c, name + std::to_string(k), given);
    }
    colournames[name] = first;
}

// Reads palette.txt: single entries and ramps; every index must be given exactly once.
void loadpalette(const std::string &path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::vector<bool> given(256, false);
    for (std::string raw; std::getline(in, raw);) {
        std::string text = raw.substr(0, raw.find('#'));
        std::istringstream ln(text);
        std::string first;
        if (!(ln >> first)) continue;
        if (first == "ramp") { readramp(ln, given); continue; }
        rgb c{};
        std::string name;
        if (!(ln >> c.r >> c.g >> c.b >> name)) fail("bad palette line: " + raw);
        setentry(std::stoi(first), c, name, given);
    }
    for (int i = 0; i < 256; i++)
        if (!given[i]) fail("palette index missing: " + std::to_string(i));
}

// The palette as a GIMP palette file, the entries in index order, so that image editors (GIMP,
// Krita, Aseprite) paint with the game's colours at the game's indices.
void writepalettefile(const std::string &path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "GIMP Palette\nName: Vokulo demo\nColumns: 16\n# colour i is palette index i\n";
    std::vector<std::string> names(256);
    for (auto &n : colournames) names[static_cast<size_t>(n.second)] = n.first;
    for (int i = 0; i < 256; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d %3d %3d\t", palette[i].r, palette[i].g, palette[i].b);
        out << line << (names[i].empty() ? "index" + std::to_string(i) : names[i]) << "\n";
    }
    if (!out) fail("cannot write " + path);
}

// The index of a named colour (a plain number is taken as an index).
int col(const std::string &name) {
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) return std::stoi(name);
    auto it = colournames.find(name);
    if (it == colournames.end()) fail("unknown colour " + name);
    return it->second;
}

// The index of one shade of a ramp.
int col(const std::string &ramp, int shade) { return col(ramp + std::to_string(shade)); }

// ---------------------------------------------------------------- text-art files

// Reads the rows of a grid until a blank line, checking they are of one width.
static grid readgrid(std::istream &in, const std::string &name) {
    grid g;
    for (std::string row; std::getline(in, row);) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty()) break;
        if (!g.rows.empty() && row.size() != g.rows[0].size()) fail("grid " + name + " has ragged rows");
        g.rows.push_back(row);
    }
    return g;
}

// Reads a text-art file: "set NAME" starts a block, "legend C COLOUR" maps a character,
// "grid NAME" is followed by rows, any other "KEY VALUE" line is a setting of the block.
artfile loadart(const std::string &path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    artfile f;
    std::string block;
    for (std::string raw; std::getline(in, raw);) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') continue;
        std::istringstream ln(raw);
        std::string key, value;
        ln >> key;
        if (key == "set") { ln >> block; continue; }
        if (key == "legend") {
            if (raw.size() < 10) fail("bad legend line in " + path + ": " + raw);
            char ch = raw[7];
            ln.seekg(9);
            ln >> value;
            int index = col(value);
            if (index == 0) fail("legend maps '" + std::string(1, ch) + "' to see-through colour 0 in " + path);
            f.legends[block][ch] = index;
            continue;
        }
        ln >> value;
        if (key == "grid") { f.grids[value] = readgrid(in, value); continue; }
        f.settings[block][key] = value;
    }
    return f;
}

// The grid of that name; fails when the source lacks it.
const grid &findgrid(const artfile &f, const std::string &name) {
    auto it = f.grids.find(name);
    if (it == f.grids.end()) fail("missing grid " + name);
    return it->second;
}

// Turns a grid into a canvas through a legend.
canvas render(const grid &g, const legend &l) {
    canvas c(g.w(), g.h());
    stamp(c, 0, 0, g, l);
    return c;
}

// Draws a grid over a canvas; '.' and characters the legend lacks leave the canvas as it is.
void stamp(canvas &dst, int x, int y, const grid &g, const legend &l) {
    for (int j = 0; j < g.h(); j++)
        for (int i = 0; i < g.w(); i++) {
            auto it = l.find(g.rows[j][i]);
            if (g.rows[j][i] != '.' && it != l.end()) pset(dst, x + i, y + j, it->second);
        }
}

// ---------------------------------------------------------------- output

// Appends a little-endian value of n bytes.
static void putle(std::string &out, uint32_t v, int n) {
    for (int i = 0; i < n; i++) out += char((v >> (8 * i)) & 0xFF);
}

// Writes an uncompressed 8-bit Windows bitmap with the full shared palette.
void writebmp(const std::string &path, const canvas &c) {
    int stride = (c.w + 3) & ~3;
    uint32_t offset = 54 + 256 * 4, size = offset + uint32_t(stride) * c.h;
    std::string out = "BM";
    putle(out, size, 4); putle(out, 0, 4); putle(out, offset, 4);
    putle(out, 40, 4); putle(out, c.w, 4); putle(out, c.h, 4);
    putle(out, 1, 2); putle(out, 8, 2); putle(out, 0, 4); putle(out, uint32_t(stride) * c.h, 4);
    putle(out, 2835, 4); putle(out, 2835, 4); putle(out, 256, 4); putle(out, 0, 4);
    for (const rgb &p : palette) { out += char(p.b); out += char(p.g); out += char(p.r); out += char(0); }
    for (int y = c.h - 1; y >= 0; y--) {
        out.append(reinterpret_cast<const char *>(&c.px[size_t(y) * c.w]), size_t(c.w));
        out.append(size_t(stride - c.w), '\0');
    }
    std::ofstream f(outdir + "/" + path, std::ios::binary);
    if (!f.write(out.data(), std::streamsize(out.size()))) fail("cannot write " + outdir + "/" + path);
}

// ---------------------------------------------------------------- sheet helpers

// A blank 15x15 tile picture.
canvas tilecanvas() { return canvas(15, 15); }

// Places tile n's picture at its sheet position (column n mod 20, row n div 20).
void puttilepic(canvas &sheet, int n, const canvas &tile) {
    paste(sheet, 15 * (n % 20), 15 * (n / 20), crop(tile, 0, 0, 15, 15), true);
}

// Writes a tileset's base, collision and overlay sheets.
void writetilesheets(const std::string &name, const tilesheets &s) {
    writebmp("KARVELT/GRA/" + name + ".bmp", s.base);
    writebmp("KARVELT/GRA/" + name + "c.bmp", s.hit);
    writebmp("KARVELT/GRA/" + name + "m.bmp", s.over);
}

// Places a 15x15 sprite in a 16x16 cell, inside its one-pixel top and left margin.
void putcell(canvas &sheet, int col, int row, const canvas &sprite) {
    paste(sheet, 16 * col + 1, 16 * row + 1, crop(sprite, 0, 0, 15, 15), true);
}

}  // namespace art
