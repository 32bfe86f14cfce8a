// Converts a readable map source (a legend and a 50x50 character grid) into the game's map file.
//
// Source format, one item per line:
//   # ...                      a comment
//   TILESET name               the tileset the tile numbers refer to
//   KEY c n [n ...] [words]    grid character c stands for tile n; with several numbers the
//                              cells of c take them in a fixed scattered pattern (grass, water)
//   MAP                        followed by exactly 50 lines of exactly 50 grid characters
// The output is the one-line form the engine's map writer produces: "TILESET,", the name, ",MAP,",
// the 51x51 tile numbers in column order each followed by ",", then "END" and a line end.
// Column 50 and row 50 lie outside the visible map and hold the border filler, tile 1.
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int MAPCELLS = 50;    // visible columns and rows of a map
constexpr int GRIDCELLS = 51;   // stored columns and rows, the last one being the border
constexpr int BORDERTILE = 1;   // tile stored in column 50 and row 50

struct mapsource {
    std::string tileset;                          // tileset name
    std::map<char, std::vector<int>> legend;      // grid character -> its tile numbers
    std::vector<std::string> rows;                // the 50 grid lines, top to bottom
};

// Reports a fault in the source and gives the failure status.
int fault(const std::string &file, int line, const std::string &why) {
    std::cerr << "storymap: " << file << ":" << line << ": " << why << "\n";
    return 1;
}

// True when the whole word is a whole number.
bool isnumber(const std::string &w) {
    if (w.empty()) return false;
    for (char c : w)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Reads a KEY line's character and tile numbers; the words after the numbers describe the tile.
bool readkey(const std::string &line, char &c, std::vector<int> &tiles) {
    std::istringstream in(line.substr(3));
    std::string sym;
    if (!(in >> sym) || sym.size() != 1) return false;
    c = sym[0];
    std::string w;
    while (in >> w && isnumber(w)) tiles.push_back(std::stoi(w));
    return !tiles.empty();
}

// Takes one grid row, checking its length and that every character has a KEY; returns 0 when good.
int readgridrow(const std::string &file, int number, const std::string &line, mapsource &src) {
    if (static_cast<int>(src.rows.size()) == MAPCELLS) {
        if (line.find_first_not_of(" \t") != std::string::npos) return fault(file, number, "text after the 50 grid rows");
        return 0;
    }
    if (static_cast<int>(line.size()) != MAPCELLS) return fault(file, number, "a grid row must have 50 characters");
    for (char c : line)
        if (!src.legend.count(c)) return fault(file, number, std::string("no KEY for grid character '") + c + "'");
    src.rows.push_back(line);
    return 0;
}

// Takes one line before the grid: a comment, TILESET, KEY or MAP (which sets `ingrid`).
int readheaderline(const std::string &file, int number, const std::string &line, mapsource &src, bool &ingrid) {
    if (line.empty() || line[0] == '#') return 0;
    if (line.rfind("TILESET ", 0) == 0) {
        std::istringstream words(line.substr(8));
        if (!(words >> src.tileset)) return fault(file, number, "TILESET needs a name");
        return 0;
    }
    if (line.rfind("KEY ", 0) == 0) {
        char c = 0;
        std::vector<int> tiles;
        if (!readkey(line, c, tiles)) return fault(file, number, "KEY needs one character and tile numbers");
        if (src.legend.count(c)) return fault(file, number, std::string("grid character '") + c + "' has two KEYs");
        src.legend[c] = tiles;
        return 0;
    }
    if (line == "MAP") {
        ingrid = true;
        return 0;
    }
    return fault(file, number, "unknown line \"" + line + "\"");
}

// Reads and checks the whole source; returns 0 on success.
int readsource(const std::string &file, mapsource &src) {
    std::ifstream in(file);
    if (!in) return fault(file, 0, "cannot open the source");
    std::string line;
    int number = 0;
    bool ingrid = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int r = ingrid ? readgridrow(file, number, line, src) : readheaderline(file, number, line, src, ingrid);
        if (r) return r;
    }
    if (src.tileset.empty()) return fault(file, number, "no TILESET line");
    if (static_cast<int>(src.rows.size()) != MAPCELLS) return fault(file, number, "the grid must have 50 rows");
    return 0;
}

// The tile of grid cell (x, y): a character with several tiles scatters them without a visible stripe.
int tileat(const mapsource &src, int x, int y) {
    if (x >= MAPCELLS || y >= MAPCELLS) return BORDERTILE;
    const std::vector<int> &tiles = src.legend.at(src.rows[y][x]);
    unsigned pick = static_cast<unsigned>(x * 7 + y * 13 + (x * y) % 5 + (x / 3) * (y / 2));
    return tiles[pick % tiles.size()];
}

// Writes the map file through a temporary file, so a failed run leaves no half-written map behind.
int writemap(const mapsource &src, const std::string &file) {
    std::string tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return fault(file, 0, "cannot write the map file");
        out << "TILESET," << src.tileset << ",MAP,";
        for (int x = 0; x < GRIDCELLS; ++x)
            for (int y = 0; y < GRIDCELLS; ++y) out << tileat(src, x, y) << ",";
        out << "END\n";
        if (!out.flush()) return fault(file, 0, "cannot write the map file");
    }
    if (std::rename(tmp.c_str(), file.c_str()) != 0) return fault(file, 0, "cannot replace the map file");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: storymap SOURCE.txt OUTPUT.map\n";
        return 2;
    }
    mapsource src;
    if (int r = readsource(argv[1], src)) return r;
    return writemap(src, argv[2]);
}
