// The screen layer's core: pages, palette, text state, and the console before the screen opens.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame.h"
#include "platform.h"
#include "recorder.h"

namespace vk {

// Holds the shared layer (pages, palette, text cursor and colours) and the operations that change
// it under layerlock. Until openscreen runs, printtext and clearpage go to the backend's console;
// afterwards they work on the work page, which setpages can keep apart from the visible one. The
// layer's version count goes up when the screen opens and when the visible page or a palette entry
// changes. Calls that may wait, such as opening the backend or reading a line, are made with the
// lock released.
layerstate layer;
// Recursive, so a function that holds it can call another that locks it again on the same thread.
std::recursive_mutex layerlock;
const backend *platform = &headlessbackend;
// When set, it takes the place of the backend's end in endprogram.
std::function<void(int)> endprogramhook;

// Writes the 4 bytes ahead of the pixels: the width in bits, then the height, each low byte first.
// A 320 by 200 image gives 2560 and 200, so 0x00 0x0A 0xC8 0x00. Widths above 8191 do not fit the
// 16 bits. A buffer under 4 bytes is left untouched.
void setimageheader(imageref r, int width, int height) {
    if (r.capacity < 4) return;
    int w8 = width * 8;
    r.bytes[0] = w8 & 0xFF;
    r.bytes[1] = (w8 >> 8) & 0xFF;
    r.bytes[2] = height & 0xFF;
    r.bytes[3] = (height >> 8) & 0xFF;
}

std::string hostpath(const std::string &path) {
    std::string out = path;
    for (char &c : out)
        if (c == '\\') c = '/';
    return out;
}

// ---------------------------------------------------------------- console phase
constexpr int CONSOLECOLUMNS = 80;   // width of the start-up console

// ---------------------------------------------------------------- screen text (8x8 cells, 40x25)
static void scrollpage(std::array<uint8_t, PAGEBYTES> &page) {
    // Source and target overlap, hence memmove; the 8 pixel rows freed at the bottom take the
    // current background.
    std::memmove(page.data(), page.data() + SCREENW * 8, PAGEBYTES - SCREENW * 8);
    std::memset(page.data() + PAGEBYTES - SCREENW * 8, layer.textbg, SCREENW * 8);
}

// The wrap waits for the next character: after 40 characters the column stays at 40, so a line end
// that follows moves down one row, not two. The caller holds layerlock.
static void screenchar(unsigned char ch) {
    auto &page = layer.pages[layer.work];
    if (layer.textcol >= 40) {
        layer.textcol = 0;
        ++layer.textrow;
    }
    if (layer.textrow >= 25) {
        scrollpage(page);
        layer.textrow = 24;
    }
    int x0 = layer.textcol * 8, y0 = layer.textrow * 8;
    for (int r = 0; r < 8; ++r) {
        // The top bit is the leftmost pixel. Clear bits paint the background, so a character fully
        // replaces what its cell showed.
        uint8_t bits = font8x8[ch][r];
        for (int c = 0; c < 8; ++c)
            page[(y0 + r) * SCREENW + x0 + c] = (bits & (0x80 >> c)) ? layer.textfg : layer.textbg;
    }
    ++layer.textcol;
}

static void screennewline() {
    layer.textcol = 0;
    ++layer.textrow;
    if (layer.textrow >= 25) {
        scrollpage(layer.pages[layer.work]);
        layer.textrow = 24;
    }
}

// ---------------------------------------------------------------- operations
void openscreen() {
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        // The palette is not reset here; entries set earlier stay in force.
        for (auto &p : layer.pages) p.fill(0);
        layer.work = layer.visible = 0;
        layer.textfg = 15;
        layer.textbg = 0;
        layer.textcol = layer.textrow = 0;
        layer.screenopen = true;
        ++layer.version;
    }
    platform->console->close();
    if (!platform->open()) {
        std::fputs(NODISPLAYLINE, stderr);
        platform->end(1);
    }
}

bool screenisopen() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.screenopen;
}

// A number out of range leaves that page as it is, so either one can be changed alone.
void setpages(int work, int visible) {
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        if (work >= 0 && work < NUMPAGES) layer.work = work;
        if (visible >= 0 && visible < NUMPAGES && visible != layer.visible) {
            layer.visible = visible;
            ++layer.version;
            changed = true;
        }
    }
    // Told only of a real change, and after the lock is released.
    if (changed) platform->changed();
}

void clearpage() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (!layer.screenopen) {
        // The console phase tracks a column but no row, so only the column is reset.
        layer.textcol = 0;
        platform->console->clear();
        return;
    }
    layer.pages[layer.work].fill(static_cast<uint8_t>(layer.textbg));
    layer.textcol = layer.textrow = 0;
    touchedwork();
}

void setcolor(int fg) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    layer.textfg = fg;
}

void setcolor(int fg, int bg) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    layer.textfg = fg;
    layer.textbg = bg;
}

void printtext(const std::string &text, bool endline) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (!layer.screenopen) {
        // The console is 80 columns wide: a full line moves the cursor to the next one.
        std::string out;
        for (char ch : text) {
            out += ch;
            // Unlike screenchar, this wraps at once: 80 characters from column 0 with endline send
            // two line ends.
            if (++layer.textcol == CONSOLECOLUMNS) {
                out += '\n';
                layer.textcol = 0;
            }
        }
        if (endline) {
            out += '\n';
            layer.textcol = 0;
        }
        platform->console->write(out, layer.textfg, layer.textbg);
        return;
    }
    // Read as unsigned so that codes from 128 up index the font, not memory before it.
    for (unsigned char ch : text) screenchar(ch);
    if (endline) screennewline();
    touchedwork();
}

bool promptfield(const std::string &prompt, std::string &field) {
    int fg, bg;
    {
        // The colours are copied out so that the lock is not held while readline waits for input.
        std::lock_guard<std::recursive_mutex> g(layerlock);
        fg = layer.textfg;
        bg = layer.textbg;
    }
    platform->console->write(prompt, fg, bg);
    std::string line;
    bool got = platform->console->readline(line);
    layer.textcol = 0;
    field.clear();
    // False means the input ended; an empty line is a valid answer and leaves the field empty.
    if (!got) return false;
    if (line.empty()) return true;
    // The first field of the line, read by the data files' own field reader (blanks, quotes,
    // commas and the length limit alike).
    reader r = openreadtext(line);
    field = readtext(r);
    closeread(r);
    return true;
}

// The position is ignored; only the visibility is stored.
void setpointer(int, int, bool visible) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    layer.pointervisible = visible;
}

void endprogram(int status) {
    // Flushed first, since abort need not write out buffered output.
    std::fflush(stdout);
    if (endprogramhook) {
        endprogramhook(status);
        std::abort();   // the hook must not return
    }
    platform->end(status);
    std::abort();   // a backend's end does not return
}

// ---------------------------------------------------------------- reads for tests and dumps
int visiblepagenumber() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.visible;
}

int workpagenumber() {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    return layer.work;
}

// Outside the pages the answer is 0, the same as a pixel of colour 0.
uint8_t pagepixel(int page, int x, int y) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (page < 0 || page >= NUMPAGES || x < 0 || y < 0 || x >= SCREENW || y >= SCREENH) return 0;
    return layer.pages[page][y * SCREENW + x];
}

// The buffer needs room for PAGEBYTES; a bad page number leaves it unwritten.
void copypage(int page, uint8_t *out) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    if (page < 0 || page >= NUMPAGES) return;
    std::memcpy(out, layer.pages[page].data(), PAGEBYTES);
}

void copypalette(uint8_t *out) {
    std::lock_guard<std::recursive_mutex> g(layerlock);
    std::memcpy(out, layer.palette.data(), layer.palette.size());
}

void setpaletteentry(int i, int r, int g, int b) {
    std::lock_guard<std::recursive_mutex> lk(layerlock);
    if (i < 0 || i >= PALETTESIZE) return;
    // Three bytes to an entry: entry 5 fills bytes 15 to 17.
    layer.palette[i * 3] = r;
    layer.palette[i * 3 + 1] = g;
    layer.palette[i * 3 + 2] = b;
    ++layer.version;
}

void resetgfx() {
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        // Replacing the whole state also closes the screen phase and restarts the version count.
        layer = layerstate{};
    }
    takewake();
    scripteddraws.clear();
    randomdrawcount = 0;
    waitpolls = 0;
    busynote.clear();
    seedrandom(0);
    resetterminal();
    resetrecorder();
    resetfont();
    resetsprites();
    // Notes hold pixels copied from the pages, so they must go along with them.
    resetscreennotes();
}

}  // namespace vk
