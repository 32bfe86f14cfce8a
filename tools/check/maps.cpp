// vokulo-check: map files, and each map's collision layer rendered by the engine itself.
#include "check.h"
#include "world.h"

namespace vkcheck {

using vk::basepath;

constexpr int GRIDFIELDS = vk::MAPCELLS * vk::MAPCELLS;   // numbers of a "MAP" section
constexpr int TILEFINDINGS = 5;                          // bad tile numbers shown per map

// The engine's tile tables as start-up leaves them: the "land" tileset is loaded before any map.
// The sheets are cut from the screen's pages, which the headless screen provides.
static void starttiles() {
    if (state.tilesstarted) return;
    state.tilesstarted = true;
    vk::openscreen();
    vk::tileset = "land";
    vk::loadtileset(vk::tileset);
}

// The collision layer of the map just loaded, cell by cell.
static void readcells(mapcells &m) {
    for (int x = 0; x < vk::MAPTILES; ++x)
        for (int y = 0; y < vk::MAPTILES; ++y) {
            // A character on the cell stands with its feet on the cell's bottom-middle pixel.
            m.feet[x][y] = vk::getpixel(vk::hitlayer, 15 * x + 7, 15 * y + 14);
            bool spot = false;
            for (int py = 0; py < vk::TILESIZE && !spot; ++py)
                for (int px = 0; px < vk::TILESIZE && !spot; ++px) {
                    int c = vk::getpixel(vk::hitlayer, 15 * x + px, 15 * y + py);
                    spot = c == 3 || c == 4 || c == 7;
                }
            m.spot[x][y] = spot;
            m.tiles.insert(vk::mapgrid[x][y]);
        }
}

// The "MAP" section: 2601 numbers, column by column.
static void readgrid(fieldfile &in, int line, int &shownbad) {
    for (int i = 0; i < GRIDFIELDS; ++i) {
        if (in.end()) {
            error(in.path, line, "the \"MAP\" section ends after " + std::to_string(i) + " of 2601 numbers: the rest read as 0");
            return;
        }
        size_t before = state.findings.size();
        int v = numberoperand(in, "tile number", line);
        bool shown = i % vk::MAPCELLS < vk::MAPTILES && i / vk::MAPCELLS < vk::MAPTILES;
        if ((v < 0 || v >= vk::SHEETTILES) && shown && state.findings.size() == before)
            warning(in.path, line, "tile number " + std::to_string(v) + " has no picture");
        if (state.findings.size() > before && ++shownbad > TILEFINDINGS) state.findings.resize(before);
    }
}

void checkmapfile(const std::string &name, bool first) {
    mapcells &m = state.maps[name];
    fieldfile in(basepath + "\\MAPS\\" + name + ".map");
    if (!in.opened()) {
        if (first) error(in.path, 1, "the first map is missing: the game starts on \"" + name + "\"");
        return;
    }
    bool sawmap = false, sawend = false;
    int shownbad = 0;
    while (!in.end()) {
        int line = 0;
        std::string k = in.text(line);
        if (k == "TILESET") {
            m.tileset = in.text(line);
            m.tilesetline = line;
        } else if (k == "MAP") {
            sawmap = true;
            readgrid(in, line, shownbad);
        } else if (k == "END") {
            sawend = true;
            break;
        }
    }
    if (shownbad > TILEFINDINGS)
        warning(in.path, 1, std::to_string(shownbad - TILEFINDINGS) + " more bad tile numbers are not listed");
    if (!sawmap) error(in.path, 1, "no \"MAP\" section: every cell is 0");
    if (!sawend) warning(in.path, 1, "no \"END\" field");
    if (m.tileset.empty()) error(in.path, m.tilesetline, "no \"TILESET\": the engine loads the sheets of the empty name");
    starttiles();
    m.loaded = vk::loadmap(name);
    // Without its collision sheet a map's spots and walls are not known; the sheet is reported.
    m.collision = m.loaded && bitmapreadable(basepath + "\\GRA\\" + m.tileset + "c.bmp");
    if (m.loaded) readcells(m);
}

}  // namespace vkcheck
