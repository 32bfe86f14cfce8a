// The map store and the map file: read, write, clear.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

// Start values: resetworld.
std::array<std::array<int32_t, MAPCELLS>, MAPCELLS> mapgrid;
std::array<std::array<bool, MAPCELLS>, MAPCELLS> changedcells;
std::string tileset;
std::string mapname;

// The data path of the map file of that name.
std::string mapfilepath(const std::string &name) { return basepath + "\\MAPS\\" + name + ".map"; }

// True when the name stays inside the map folder: parts separated by "\\" or "/" (folders below
// the maps folder), none of them empty, "." or ".."; no separator or drive ("c:") at the start,
// no NUL.
bool validmapname(const std::string &name) {
    if (name.find('\0') != std::string::npos) return false;
    bool letter = name.size() >= 2 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    if (letter && name[1] == ':') return false;
    for (size_t start = 0;;) {
        size_t end = name.find_first_of("/\\", start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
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
    changedcells = {};   // the map as its file has it
    if (named != tileset) {
        loadtileset(named);
        tileset = named;
    }
    updatemapimages();
    return true;
}

// The map file's text: tileset, the grid column by column, "END". Every field is written so that
// the reader gives it back: the tileset quoted where it must be, a number below what the reader
// takes raised to the nearest one it does.
static std::string mapfiletext() {
    std::string out = "TILESET," + textfield(tileset) + ",MAP,";
    out.reserve(out.size() + MAPCELLS * MAPCELLS * 4 + 8);
    for (const auto &column : mapgrid)
        for (int32_t cell : column) {
            out += numberfield(cell);
            out += ',';
        }
    out += "END\n";
    return out;
}

// The permissions a new map file gets: the old file's, or what the process's mask allows.
static mode_t mapfilemode(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes text to a new temporary file beside path, named with a unique suffix, and forces it to
// disk. Returns the temporary file's name, or empty text on any failure (the file is then gone).
static std::string writetemporary(const std::string &path, const std::string &text) {
    std::string temp = path + ".tmp.XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return "";
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        std::remove(temp.c_str());
        return "";
    }
    bool ok = fchmod(fd, mapfilemode(path)) == 0;
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && ok;
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) return temp;
    std::remove(temp.c_str());
    return "";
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

// Writes tileset and mapgrid to the map file of that name. The text goes to a temporary file
// beside it first and replaces the old file by a rename, so a failed write leaves the old file
// whole, and no file of any name in the folder stands in the way.
bool savemap(const std::string &name) {
    currentroutine = "savemap";
    if (!validmapname(name)) return false;
    std::string path = hostpath(mapfilepath(name));
    std::string temp = writetemporary(path, mapfiletext());
    if (temp.empty()) return false;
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
