// The map store and the map file: read, write, clear.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

std::array<std::array<int32_t, MAPCELLS>, MAPCELLS> mapgrid{};
std::string tileset = "land";
std::string mapname = "map1";

// The data path of the map file of that name.
static std::string mapfilepath(const std::string &name) { return basepath + "\\MAPS\\" + name + ".map"; }

// True when the name can go into the map path as it stands: no separator, "..", drive or NUL.
bool validmapname(const std::string &name) {
    if (name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

// Reads the 2601 numbers of a "MAP" section, column by column.
static void readgrid(reader &r) {
    for (auto &column : mapgrid)
        for (int32_t &cell : column) cell = readnumber(r);
}

// Reads the map file of that name into mapgrid, loads its tileset when it differs and renders
// the layers. A refused name or a file that cannot be read changes nothing and gives false.
bool loadmap(const std::string &name) {
    currentroutine = "loadmap";
    if (!validmapname(name)) return false;
    reader r = openread(mapfilepath(name));
    if (readfailed(r)) {   // missing, or a folder: it opens but cannot be read
        closeread(r);
        return false;
    }
    clearpage();
    std::string named;
    // Keywords one field at a time; the end of the file also ends the loop.
    while (true) {
        std::string key = readtext(r);
        if (key == "END") break;
        if (key == "TILESET") named = readtext(r);
        if (key == "MAP") readgrid(r);
        if (atend(r)) break;
    }
    closeread(r);
    if (named != tileset) {
        loadtileset(named);
        tileset = named;
    }
    updatemapimages();
    return true;
}

// The map file's text: tileset, the grid column by column, "END".
static std::string mapfiletext() {
    std::string out = "TILESET," + tileset + ",MAP,";
    out.reserve(out.size() + MAPCELLS * MAPCELLS * 4 + 8);
    for (const auto &column : mapgrid)
        for (int32_t cell : column) {
            out += std::to_string(cell);
            out += ',';
        }
    out += "END\n";
    return out;
}

// Writes text to a new file at path and forces it to disk; false on any failure. `opened` tells
// whether the file was created, so that a failed write can be cleaned away.
static bool writesynced(const std::string &path, const std::string &text, bool &opened) {
    FILE *f = std::fopen(path.c_str(), "wb");
    opened = f != nullptr;
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Forces the folder holding path to disk, so that a rename in it survives a crash.
static void syncfolder(const std::string &path) {
    size_t cut = path.find_last_of('/');
    std::string folder = cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes tileset and mapgrid to the map file of that name. The text goes to "<file>.tmp" first
// and replaces the old file by a rename, so a failed write leaves the old file whole.
bool savemap(const std::string &name) {
    currentroutine = "savemap";
    if (!validmapname(name)) return false;
    std::string path = hostpath(mapfilepath(name));
    std::string temp = path + ".tmp";
    bool opened = false;
    if (!writesynced(temp, mapfiletext(), opened)) {
        if (opened) std::remove(temp.c_str());   // a folder of that name is not ours to remove
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    syncfolder(path);
    return true;
}

// Fills mapgrid for a new map: random grass on "land", floor on "home", 1 in column and row 50.
void cleanmap() {
    currentroutine = "cleanmap";
    for (int x = 0; x < MAPCELLS; ++x)
        for (int y = 0; y < MAPCELLS; ++y) {
            int t = static_cast<int>(std::floor(2 * randomfraction()));
            double r = randomfraction();
            t = (t == 0 ? 20 : 40) + static_cast<int>(std::floor(3 * r));
            if (tileset == "land") mapgrid[x][y] = t;
            if (tileset == "home") mapgrid[x][y] = 25;
            if (y == MAPCELLS - 1 || x == MAPCELLS - 1) mapgrid[x][y] = 1;
        }
}

}  // namespace vk
