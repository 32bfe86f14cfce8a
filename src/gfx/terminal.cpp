// The text console of a terminal: output with ANSI colours, line input, one raw key.
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

#include "platform.h"

namespace vk {

// Colours last sent to the terminal, so that a change is sent once; -1 when unknown.
struct terminalstate {
    int fg = -1, bg = -1;
};
static terminalstate terminal;

// ANSI colour for one of the 16 console colours (0 black, 1 blue, 7 light grey, 8 dark grey, 15 white).
static int ansicolour(int c, bool bg) {
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};   // console order to ANSI order
    c &= 15;
    int base = (c >= 8) ? (bg ? 100 : 90) : (bg ? 40 : 30);
    return base + map[c & 7];
}

// Piped output gets the text alone: no colour codes.
static bool colourful() { return isatty(STDOUT_FILENO); }

void terminalclear() {
    if (colourful()) std::printf("\033[0m\033[2J\033[H");
    terminal = terminalstate{};
    std::fflush(stdout);
}

// Writes text in the given colours; a line end resets the colours first, so that a coloured
// background does not run on into the next line.
void terminalwrite(const std::string &text, int fg, int bg) {
    for (char ch : text) {
        if (ch == '\n') {
            if (colourful()) std::printf("\033[0m");
            terminal = terminalstate{};
            std::fputc('\n', stdout);
            continue;
        }
        if (colourful() && (fg != terminal.fg || bg != terminal.bg)) {
            std::printf("\033[%d;%dm", ansicolour(fg, false), ansicolour(bg, true));
            terminal.fg = fg;
            terminal.bg = bg;
        }
        std::fputc(ch, stdout);
    }
    std::fflush(stdout);
}

// Leaves the console's colours for what the program prints after it (the screen is opening).
void terminalclose() {
    if (colourful()) std::printf("\033[0m");
    terminal = terminalstate{};
    std::fflush(stdout);
}

// A line typed on the terminal, or piped; false at the end of input.
static bool terminalreadline(std::string &line) {
    bool got = static_cast<bool>(std::getline(std::cin, line));
    // A terminal echoes the typed line end; piped input does not, so the console moves on here.
    if (!isatty(STDIN_FILENO)) std::fputc('\n', stdout);
    terminal = terminalstate{};
    return got;
}

// One key from the terminal (raw mode), or one byte of piped input; the end of input goes on too.
static void terminalwaitkey() {
    unsigned char c;
    if (!isatty(STDIN_FILENO)) {
        if (read(STDIN_FILENO, &c, 1) != 1) return;
        return;
    }
    termios old{}, raw{};
    tcgetattr(STDIN_FILENO, &old);
    raw = old;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (read(STDIN_FILENO, &c, 1) != 1) c = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
}

void resetterminal() { terminal = terminalstate{}; }

const consoleio terminalconsole = {terminalclear, terminalwrite, terminalreadline, terminalwaitkey, terminalclose};

}  // namespace vk
