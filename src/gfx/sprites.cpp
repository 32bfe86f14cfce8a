// Sprite sheets: cutting them into the sprite tables, and the put routines.
#include <algorithm>

#include "frame.h"
#include "gfx.h"
#include "world.h"

namespace vk {

constexpr int SHEETCELL = 16;            // cell edge of a sprite sheet, margin included
constexpr int CHARSHEETCOLS = 16;        // columns of a character sheet
constexpr int CHARSHEETROWS = 12;        // rows of a character sheet
constexpr int CHARSHEETCELLS = CHARSHEETCOLS * CHARSHEETROWS;   // 192 slots per sheet
constexpr int ITEMSHEETCOLS = 20;        // columns of the effect, weapon and shield sheets
constexpr int FXSHEETROWS = 16;          // rows of the effect sheet
constexpr int ITEMSHEETROWS = 12;        // rows of the weapon and shield sheets
constexpr long long CHARSHEETTAIL = 256;  // sheets past the table that are still drawn

spritetable charpics;
spritetable fxpics;
spritetable weappics;
spritetable shieldpics;

// Cuts the sprite of sheet cell (col, row) from the work page into slot of table; a slot past
// the table is dropped.
static void cutcell(spritetable &table, long long slot, int col, int row) {
    if (slot < 0 || slot >= SPRITESLOTS) return;
    int x = SHEETCELL * col + 1, y = SHEETCELL * row + 1;
    cutimage(x, y, x + 14, y + 14, table[static_cast<size_t>(slot)]);
}

// Draws slot n of a table with colour 0 see-through; a slot outside the table draws nothing.
static void putslot(spritetable &table, long long n, int x, int y) {
    if (n < 0 || n >= SPRITESLOTS) return;
    transblit(SCREEN, x, y, table[static_cast<size_t>(n)]);
}

// The number of the last character sheet: the last "CHARFILES" entry of the character file.
static int32_t charsheetcount() {
    int32_t last = 0;
    reader r = openread(basepath + "\\SCRIPTS\\chars.scr");
    do {
        if (readtext(r) == "CHARFILES") last = readnumber(r);
    } while (!atend(r));
    closeread(r);
    return last;
}

// Clears the page, draws character sheet n and cuts its cells column by column.
static void loadcharsheet(int32_t n) {
    clearpage();
    loadbitmap(basepath + "\\GRA\\char" + std::to_string(n) + ".bmp", SCREEN);
    long long slot = static_cast<long long>(CHARSHEETCELLS) * n;
    for (int col = 0; col < CHARSHEETCOLS; ++col)
        for (int row = 0; row < CHARSHEETROWS; ++row) cutcell(charpics, slot++, col, row);
}

// Reads the number of sheets from the character file and cuts sheets 0..N into charpics.
void loadchars() {
    currentroutine = "loadchars";
    int32_t last = charsheetcount();
    for (int32_t n = 0; n <= last && n <= 1; ++n) loadcharsheet(n);
    // Sheets from 2 on fill no slot (the table ends at 300); they leave only the page and the
    // palette of the last one that loads. The last CHARSHEETTAIL of them are drawn as usual,
    // so a missing last sheet keeps the palette of the one before, while a huge count does
    // not read millions of files.
    for (long long n = std::max(2LL, static_cast<long long>(last) - CHARSHEETTAIL + 1); n <= last; ++n)
        loadcharsheet(static_cast<int32_t>(n));
}

// Draws an item sheet over the page (not cleared) and cuts `rows` rows of 20 cells, row by row.
static void loaditemsheet(const std::string &file, spritetable &table, int rows) {
    loadbitmap(basepath + "\\GRA\\" + file, SCREEN);
    int slot = 0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < ITEMSHEETCOLS; ++col) cutcell(table, slot++, col, row);
}

// Cuts the effect sheet into fxpics.
void loadfx() {
    currentroutine = "loadfx";
    loaditemsheet("effect.bmp", fxpics, FXSHEETROWS);
}

// Cuts the weapon sheet into weappics.
void loadweaps() {
    currentroutine = "loadweaps";
    loaditemsheet("weap.bmp", weappics, ITEMSHEETROWS);
}

// Cuts the shield sheet into shieldpics.
void loadshields() {
    currentroutine = "loadshields";
    loaditemsheet("shield.bmp", shieldpics, ITEMSHEETROWS);
}

// Draws frame `frame` of direction `dir` of sprite set `set` at (x, y).
void putchar(int set, int x, int y, int dir, int frame) {
    currentroutine = "putchar";
    putslot(charpics, 48LL * set + 12LL * dir + frame, x, y);
}

// Draws frame `frame` of effect group `group` at (x, y).
void putfx(int group, int x, int y, int frame) {
    currentroutine = "putfx";
    putslot(fxpics, 4LL * group + frame, x, y);
}

// Draws the picture of weapon n at (x, y).
void putweap(int n, int x, int y) {
    currentroutine = "putweap";
    putslot(weappics, n, x, y);
}

// Draws the picture of shield n at (x, y).
void putshield(int n, int x, int y) {
    currentroutine = "putshield";
    putslot(shieldpics, n, x, y);
}

// Draws the base picture of tile n at (x, y).
void puttile(int n, int x, int y) {
    currentroutine = "puttile";
    putslot(tilepics, n, x, y);
}

// Draws the collision picture of tile n at (x, y).
void puthit(int n, int x, int y) {
    currentroutine = "puthit";
    putslot(hitpics, n, x, y);
}

// Empties the four sprite tables.
void resetsprites() {
    charpics.fill(spriteimage{});
    fxpics.fill(spriteimage{});
    weappics.fill(spriteimage{});
    shieldpics.fill(spriteimage{});
}

}  // namespace vk
