// The tile picker (Tab): the tileset sheet over the map window, in two pages of ten columns.
#include <algorithm>
#include <string>

#include "editlocal.h"

namespace vk {

// Start values: resetedittools.
bool pickeropen;
int32_t pickertile;

constexpr int SHEETCOLS = 20, SHEETROWS = 12;   // the tileset sheet, in tiles
constexpr int PAGECOLS = 10;                     // sheet columns on one page
constexpr int PAGES = SHEETCOLS / PAGECOLS;
constexpr int PITCH = TILESIZE + 1;              // tiles stand one pixel apart
constexpr int GRIDX = 2, GRIDY = 2;              // the top-left tile of the page
constexpr int INFOX = 167;                       // the column of texts right of the tiles
constexpr int PREVIEWX = 177, PREVIEWY = 15;     // the framed tile, three times its size
constexpr int PREVIEWSCALE = 3;
constexpr int PAGEY = 78;                        // the page line, "< PAGE 1 >"
constexpr int ARROWW = 12;                       // the width of its clickable arrows
constexpr int HINTCOLOUR = 240;                  // the hints, quieter than the headings
constexpr int PICKKEYUP = 0x48, PICKKEYDOWN = 0x50, PICKKEYLEFT = 0x4B, PICKKEYRIGHT = 0x4D;
constexpr int PICKKEYPAGEUP = 0x49, PICKKEYPAGEDOWN = 0x51;

// The page that shows a tile.
static int pageof(int tile) { return tile % SHEETCOLS / PAGECOLS; }

// Frames the tile at a column and row of the sheet, kept on the sheet.
static void frametile(int col, int row) {
    col = std::clamp(col, 0, SHEETCOLS - 1);
    row = std::clamp(row, 0, SHEETROWS - 1);
    pickertile = row * SHEETCOLS + col;
}

// Shows another page: the frame keeps its place on the page.
static void turnpage(int step) {
    int page = std::clamp(pageof(pickertile) + step, 0, PAGES - 1);
    frametile(page * PAGECOLS + pickertile % PAGECOLS, pickertile / SHEETCOLS);
}

// The brush becomes the framed tile; the picker closes.
static void taketile() {
    edittile = pickertile;
    pickeropen = false;
}

void openpicker() {
    pickeropen = true;
    pickertile = std::clamp(edittile, 0, SHEETCOLS * SHEETROWS - 1);
}

bool pickerkey(const std::string &key) {
    int before = pickertile, col = pickertile % SHEETCOLS, row = pickertile / SHEETCOLS;
    if (key == "\r" || key == "\t") {
        taketile();
        return true;
    }
    if (key == std::string(1, ESCKEY)) {
        pickeropen = false;
        return true;
    }
    if (key.size() != 2 || static_cast<unsigned char>(key[0]) != 255) return false;
    switch (static_cast<unsigned char>(key[1])) {
    case PICKKEYUP: frametile(col, row - 1); break;
    case PICKKEYDOWN: frametile(col, row + 1); break;
    case PICKKEYLEFT: frametile(col - 1, row); break;
    case PICKKEYRIGHT: frametile(col + 1, row); break;
    case PICKKEYPAGEUP: turnpage(-1); break;
    case PICKKEYPAGEDOWN: turnpage(1); break;
    default: break;
    }
    return pickertile != before;
}

// The tile of the shown page at a screen point, or -1 between and beside the tiles.
static int tileat(int x, int y) {
    if (x < GRIDX || y < GRIDY) return -1;
    int i = (x - GRIDX) / PITCH, j = (y - GRIDY) / PITCH;
    if (i >= PAGECOLS || j >= SHEETROWS || (x - GRIDX) % PITCH == TILESIZE || (y - GRIDY) % PITCH == TILESIZE) return -1;
    return j * SHEETCOLS + pageof(pickertile) * PAGECOLS + i;
}

// A click on one of the page line's arrows: -1 back, 1 on, 0 elsewhere.
static int arrowat(int x, int y) {
    if (y < PAGEY - 2 || y > PAGEY + 6) return 0;
    if (x >= INFOX - 2 && x < INFOX - 2 + ARROWW) return -1;
    int right = INFOX + 6 * 9;
    if (x >= right - 3 && x < right - 3 + ARROWW) return 1;
    return 0;
}

bool pickermouse(const mouseinput &m) {
    int before = pickertile, tile = tileat(m.x, m.y);
    switch (m.kind) {
    case MOUSEMOVE:
        if (tile >= 0) pickertile = tile;
        break;
    case MOUSEDOWN:
        if (tile >= 0) {
            pickertile = tile;
            taketile();
            return true;
        }
        turnpage(arrowat(m.x, m.y));
        break;
    case MOUSEWHEEL: turnpage(m.value > 0 ? -1 : 1); break;
    case MOUSESIDEWHEEL: turnpage(m.value > 0 ? 1 : -1); break;
    default: break;
    }
    return pickertile != before;
}

// The framed tile drawn three times its size, each pixel a small square.
static void drawpreview() {
    drawbox(PREVIEWX - 2, PREVIEWY - 2, PREVIEWX + PREVIEWSCALE * TILESIZE + 1, PREVIEWY + PREVIEWSCALE * TILESIZE + 1, INKCOLOUR);
    fillbox(PREVIEWX, PREVIEWY, PREVIEWX + PREVIEWSCALE * TILESIZE - 1, PREVIEWY + PREVIEWSCALE * TILESIZE - 1, 0);
    const uint8_t *b = tilepics[pickertile].bytes.data();
    int w = std::min(imagewidth(b), TILESIZE), h = std::min(imageheight(b), TILESIZE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int px = PREVIEWX + PREVIEWSCALE * x, py = PREVIEWY + PREVIEWSCALE * y;
            fillbox(px, py, px + PREVIEWSCALE - 1, py + PREVIEWSCALE - 1, b[4 + y * imagewidth(b) + x]);
        }
}

// The texts right of the tiles: the framed tile's number, the page, the keys.
static void drawpickertext() {
    drawtext(INFOX, PREVIEWY + PREVIEWSCALE * TILESIZE + 7, "Tile " + std::to_string(pickertile), INKCOLOUR);
    int page = pageof(pickertile);
    std::string line = std::string(page > 0 ? "<" : " ") + " Page " + std::to_string(page + 1) + (page < PAGES - 1 ? " >" : "  ");
    drawtext(INFOX, PAGEY, line, INKCOLOUR);
    const char *hints[][2] = {{"Arrows", "move"}, {"Enter", "take"}, {"Tab", "take"},
                              {"Click", "take"}, {"Esc", "cancel"}, {"Wheel", "page"}};
    int y = 100;
    for (const auto &h : hints) {
        drawtext(INFOX, y, h[0], INKCOLOUR);
        drawtext(INFOX + 6 * static_cast<int>(std::char_traits<char>::length(h[0])) + 6, y, h[1], HINTCOLOUR);
        y += 10;
    }
}

void drawpicker() {
    fillbox(0, 0, PANELX - 1, WINDOWH - 1, PANELCOLOUR);
    drawbox(0, 0, PANELX - 1, WINDOWH - 1, HINTCOLOUR);
    int first = pageof(pickertile) * PAGECOLS;
    for (int j = 0; j < SHEETROWS; ++j)
        for (int i = 0; i < PAGECOLS; ++i) {
            int x = GRIDX + PITCH * i, y = GRIDY + PITCH * j;
            fillbox(x, y, x + TILESIZE - 1, y + TILESIZE - 1, 0);
            puttile(j * SHEETCOLS + first + i, x, y);
        }
    int fx = GRIDX + PITCH * (pickertile % PAGECOLS), fy = GRIDY + PITCH * (pickertile / SHEETCOLS);
    drawbox(fx - 1, fy - 1, fx + TILESIZE, fy + TILESIZE, INKCOLOUR);
    drawpreview();
    drawpickertext();
}

}  // namespace vk
