// vokulo-check: the bitmaps the engine loads, whether it can read them, and their palettes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "check.h"
#include "gfx.h"

namespace vkcheck {

using vk::basepath;

constexpr long BMPHEADER = 54;          // file header and information header
constexpr long BMPMAXEDGE = 16384;      // the engine refuses larger edges
constexpr long CONSOLEPIXELS = 320 * 200;

// What the engine would make of one bitmap file.
struct bitmapinfo {
    bool present = false;            // the file is there
    bool readable = false;           // the engine loads it
    std::string reason;              // why it does not
    long width = 0, height = 0;
    std::vector<uint8_t> palette;    // red, green, blue of each entry the file holds (at most 256)
    long rows = 0;                   // pixel rows the file holds whole
};

static uint32_t le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
static uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct fileclose {
    void operator()(FILE *f) const { std::fclose(f); }
};

// Why the engine refuses a bitmap with these headers, or "" when it takes them. `pixels` is the
// picture storage the file goes into, 0 for the screen.
static std::string headerproblem(const uint8_t *h, long size, long pixels) {
    if (size < BMPHEADER)
        return "is " + std::to_string(size) + " bytes long, shorter than the 54-byte header of a BMP file";
    if (h[0] == 0x89 && h[1] == 'P') return "is a PNG file, not a BMP file";
    if (h[0] != 'B' || h[1] != 'M') return "is no BMP file (it does not start with \"BM\")";
    uint32_t info = le32(h + 14);
    if (info != 40)
        return "has a " + std::to_string(info) +
               "-byte information header: the engine reads only the 40-byte header of Windows 3 bitmaps "
               "(save it as BMP3, without colour-space information)";
    int bpp = le16(h + 28);
    if (bpp != 8) return "has " + std::to_string(bpp) + " bits per pixel: the engine reads only 8-bit (256-colour) bitmaps";
    uint32_t compression = le32(h + 30);
    if (compression != 0 && compression != 1)
        return "is compressed in a way the engine does not read (it reads uncompressed and RLE8 bitmaps)";
    long w = static_cast<int32_t>(le32(h + 18)), ht = std::labs(static_cast<int32_t>(le32(h + 22)));
    if (w < 0) return "has a negative width (" + std::to_string(w) + ")";
    if (w > BMPMAXEDGE || ht > BMPMAXEDGE) return "is " + std::to_string(w) + "x" + std::to_string(ht) + ", larger than the engine reads";
    if (pixels && w * ht > pixels)
        return "is " + std::to_string(w) + "x" + std::to_string(ht) + ", larger than the 320x200 picture the engine keeps for it";
    return "";
}

// Reads a bitmap's headers and palette and counts its whole pixel rows, as the engine would.
static bitmapinfo readbitmapinfo(const std::string &path, long pixels) {
    bitmapinfo b;
    b.present = exists(path);
    if (!b.present) return b;
    std::unique_ptr<FILE, fileclose> f(std::fopen(vk::hostpath(path).c_str(), "rb"));
    uint8_t h[BMPHEADER] = {};
    long size = 0;
    if (f && std::fseek(f.get(), 0, SEEK_END) == 0) size = std::ftell(f.get());
    if (!f || size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) {
        b.reason = "cannot be read";
        return b;
    }
    size_t got = std::fread(h, 1, BMPHEADER, f.get());
    b.reason = headerproblem(h, static_cast<long>(got), pixels);
    if (!b.reason.empty()) return b;
    long offset = le32(h + 10);
    b.width = static_cast<int32_t>(le32(h + 18));
    b.height = std::labs(static_cast<int32_t>(le32(h + 22)));   // negative: stored top-down
    bool rle = le32(h + 30) == 1;
    long entries = offset > BMPHEADER ? (offset - BMPHEADER) / 4 : 0;
    if (BMPHEADER + entries * 4 > size) {
        b.reason = "ends inside its palette";
        return b;
    }
    for (long i = 0; i < entries && i < vk::PALETTESIZE; ++i) {
        uint8_t e[4];
        if (std::fread(e, 1, 4, f.get()) != 4) break;
        b.palette.insert(b.palette.end(), {e[2], e[1], e[0]});
    }
    long rowbytes = (b.width + 3) & ~3L;
    long after = BMPHEADER + entries * 4;   // the rows follow the palette directly
    // Rows of RLE8 data are not counted: any length of data may hold the whole picture.
    b.rows = rle || rowbytes == 0 ? b.height : std::min(b.height, (size - after) / rowbytes);
    b.readable = true;
    return b;
}

bool bitmapreadable(const std::string &datapath) { return readbitmapinfo(datapath, 0).readable; }

// ---------------------------------------------------------------- the pictures of a game
// One bitmap the engine loads, with what goes wrong when it cannot.
struct picture {
    std::string file;                // file name in the GRA folder
    long pixels;                     // storage it goes into, 0 for the screen
    bool needed;                     // a missing file is an error (else a warning)
    std::string missing;             // what a missing file does to the game
    bitmapinfo info;
};

static std::string grapath(const std::string &file) { return basepath + "\\GRA\\" + file; }

// Reports what is wrong with one picture; true when the engine reads it.
static bool checkpicture(picture &p) {
    std::string path = grapath(p.file);
    p.info = readbitmapinfo(path, p.pixels);
    if (!p.info.present) {
        (p.needed ? error : warning)(path, 1, p.missing);
        return false;
    }
    if (!p.info.readable) {
        error(path, 1, "the engine cannot read this bitmap: it " + p.info.reason);
        return false;
    }
    if (p.info.width == 0 || p.info.height == 0)
        warning(path, 1, "the picture has no pixels (" + std::to_string(p.info.width) + "x" + std::to_string(p.info.height) +
                             "): the engine takes only its palette");
    else if (p.info.rows < p.info.height)
        warning(path, 1, "the file ends after " + std::to_string(p.info.rows) + " of its " + std::to_string(p.info.height) +
                             " pixel rows: the rest of the picture is missing");
    return true;
}

// How many palette entries two pictures hold in common differ, and the first that does.
static int palettediff(const bitmapinfo &a, const bitmapinfo &b, int &first) {
    size_t n = std::min(a.palette.size(), b.palette.size()) / 3;
    int count = 0;
    first = -1;
    for (size_t i = 0; i < n; ++i)
        if (a.palette[i * 3] != b.palette[i * 3] || a.palette[i * 3 + 1] != b.palette[i * 3 + 1] || a.palette[i * 3 + 2] != b.palette[i * 3 + 2]) {
            if (first < 0) first = static_cast<int>(i);
            ++count;
        }
    return count;
}

// Tiles the maps show that lie outside a tile sheet: they are cut from what the screen held.
static void checktilecover(const picture &sheet, const std::string &tilesetname) {
    for (auto &m : state.maps) {
        if (!m.second.loaded || m.second.tileset != tilesetname) continue;
        int outside = 0, firsttile = -1;
        for (int n : m.second.tiles) {
            if (n < 0 || n >= vk::SPRITESLOTS - 61) continue;
            long x = 15 * (n % 20) + 14, y = 15 * (n / 20) + 14;
            if (x < sheet.info.width && y < sheet.info.height) continue;
            if (firsttile < 0) firsttile = n;
            ++outside;
        }
        if (outside)
            warning(grapath(sheet.file), 1,
                    "tile " + std::to_string(firsttile) + (outside > 1 ? " and " + std::to_string(outside - 1) + " more" : "") +
                        " of map \"" + m.first + "\" lie outside this " + std::to_string(sheet.info.width) + "x" +
                        std::to_string(sheet.info.height) + " sheet: the engine cuts them from whatever the screen held there");
    }
}

void checkpictures(const std::string &firstmap) {
    std::vector<picture> shownpics;   // the pictures drawn with the palette in force, in load order
    picture title{"Vokulo.bmp", 0, false, "the title picture is missing: the title screen stays black", {}};
    checkpicture(title);
    shownpics.push_back({"console.bmp", CONSOLEPIXELS, false, "the console picture is missing: nothing frames the map window", {}});
    for (int n = 0; n <= state.sheets && n < 100; ++n)
        shownpics.push_back({"char" + std::to_string(n) + ".bmp", 0, true,
                             "character sheet is missing (chars.scr names sheets 0.." +
                                 std::to_string(state.sheets) + "): its sprite sets draw nothing",
                             {}});
    shownpics.push_back({"effect.bmp", 0, false, "the effect sheet is missing: battles show no hit effects", {}});
    shownpics.push_back({"weap.bmp", 0, false, "the weapon sheet is missing: battles show no weapon pictures", {}});
    shownpics.push_back({"shield.bmp", 0, false, "the shield sheet is missing: battles show no shield pictures", {}});
    // The tilesets the maps name; the one of the first map is loaded last before play begins.
    std::vector<std::string> tilesets;
    auto first = state.maps.find(firstmap);
    std::string firsttileset = first != state.maps.end() && first->second.loaded ? first->second.tileset : "land";
    for (auto &m : state.maps)
        if (m.second.loaded && !m.second.tileset.empty() && m.second.tileset != firsttileset &&
            std::find(tilesets.begin(), tilesets.end(), m.second.tileset) == tilesets.end())
            tilesets.push_back(m.second.tileset);
    if (first != state.maps.end() && first->second.loaded && !firsttileset.empty()) tilesets.push_back(firsttileset);
    for (const std::string &t : tilesets)
        for (const char *suffix : {"", "c", "m"}) {
            std::string named;
            for (auto &m : state.maps)
                if (m.second.loaded && m.second.tileset == t) named += (named.empty() ? "" : ", ") + m.first;
            shownpics.push_back({t + suffix + ".bmp", 0, true, "tile sheet of tileset \"" + t + "\" is missing (map " + named + " uses it)", {}});
        }
    const picture *reference = nullptr;
    for (picture &p : shownpics)
        if (checkpicture(p)) reference = &p;
    for (picture &p : shownpics) {
        if (!p.info.readable) continue;
        for (const std::string &t : tilesets)
            for (const char *suffix : {"", "c", "m"})
                if (p.file == t + suffix + ".bmp") checktilecover(p, t);
        if (!reference || &p == reference) continue;
        int firstdiff = -1;
        int d = palettediff(p.info, reference->info, firstdiff);
        if (d)
            warning(grapath(p.file), 1,
                    "its palette differs from that of " + reference->file + " in " + std::to_string(d) + " of " +
                        std::to_string(std::min(p.info.palette.size(), reference->info.palette.size()) / 3) + " colours (first: colour " +
                        std::to_string(firstdiff) + "): the engine shows every picture with the palette of the last sheet loaded, " +
                        reference->file + ", so this one comes out in the wrong colours");
    }
}

}  // namespace vkcheck
