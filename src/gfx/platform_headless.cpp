// Headless backend: no window, a virtual clock that moves only while the game waits, autoplay input.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "autoplay.h"
#include "frame.h"
#include "platform.h"
#include "recorder.h"

namespace vk {

constexpr long long REPEATDELAY = 500;       // ms from a press to its first auto-repeat
constexpr long long REPEATRATE = 50;         // ms between repeats
constexpr long long STALLPOLLS = 1000000;    // polls without the clock moving that count as a hang

// The headless machine: its clock, the autoplay position, the held keys' repeat times.
struct headlessstate {
    long long now = 0;                           // virtual milliseconds since start
    size_t next = 0;                             // next autoplay command
    long long polls = 0;                         // state reads since the clock last moved
    std::array<long long, NUMSCANCODES> repeatat{};   // next repeat time of a held key, 0 if none
    std::array<int, NUMSCANCODES> repeatcode{};  // keystroke a held key repeats
    long long nextrepeat = LLONG_MAX;            // no held key repeats before this time
    std::deque<int> typing;                      // typed keystrokes waiting for room in the ring
    bool readingline = false;                    // the console reads a line: the file's end ends the line
};
static headlessstate headless;

static std::string resolvedpath(const std::string &file) {
    if (!file.empty() && file[0] == '/') return file;
    return options.startdir.empty() ? file : options.startdir + "/" + file;
}

[[noreturn]] static void headlessend(int status) {
    finishrecording();   // a recorded run ends with its dump
    std::fflush(nullptr);
    std::_Exit(status);
}

// Moves typed keystrokes into the ring while it has room: a typist never loses a character,
// however long the text, while the game is reading keys.
static void flushtyping() {
    while (!headless.typing.empty() && keystrokecount() < KEYRINGSIZE - 1) {
        queuekeystroke(headless.typing.front());
        headless.typing.pop_front();
    }
}

// A pressed key's keystroke, behind any typed text still waiting.
static void presskeystroke(int code) {
    if (headless.typing.empty())
        queuekeystroke(code);
    else
        headless.typing.push_back(code);
}

// The keystroke of a letter as the held modifiers make it, as a keyboard does: with Ctrl its control
// character (Ctrl+Z is 26), with Shift its upper case; other keys are not changed.
static int modifiedkeystroke(int code) {
    if (code < 'a' || code > 'z') return code;
    if (keydown(KEY_CTRL)) return code - 'a' + 1;
    if (keydown(KEY_SHIFT) || keydown(KEY_RSHIFT)) return code - 'a' + 'A';
    return code;
}

// The devices' input: a key going down or up, typed text.
static void runinput(const autoplaycommand &c) {
    if (c.verb == "press") {
        keyevent(c.scancode, true);
        if (c.scancode == KEY_F12 && screenisopen()) takescreenshot();   // as the window does
        int code = modifiedkeystroke(c.keystroke);
        if (code == NOKEYSTROKE) return;
        presskeystroke(code);
        headless.repeatat[c.scancode] = headless.now + REPEATDELAY;
        headless.repeatcode[c.scancode] = code;
        headless.nextrepeat = std::min(headless.nextrepeat, headless.repeatat[c.scancode]);
    } else if (c.verb == "release") {
        keyevent(c.scancode, false);
        headless.repeatat[c.scancode] = 0;
    } else if (c.verb == "type") {
        for (unsigned char ch : c.arg) headless.typing.push_back(ch);
        flushtyping();
    } else if (c.verb == "mouse") {
        mouseevent(MOUSEMOVE, c.x, c.y, 0);
    } else if (c.verb == "mousedown" || c.verb == "mouseup") {
        int x, y;
        mouseposition(x, y);
        mouseevent(c.verb == "mousedown" ? MOUSEDOWN : MOUSEUP, x, y, c.value);
    } else if (c.verb == "wheel" || c.verb == "sidewheel") {
        mouseevent(c.verb == "wheel" ? MOUSEWHEEL : MOUSESIDEWHEEL, 0, 0, c.value);
    }
}

// One command of the file. Everything but pictures, dumps, the seed, the start-up settings and the
// end is a device's input, and a recorded run writes it down as it runs it: the one place where
// input reaches the game with its virtual time.
static void runcommand(const autoplaycommand &c) {
    if (c.verb == "shot") {
        std::string error;
        if (!writescreenshot(resolvedpath(c.arg), true, error))   // the page as it is, notes and all
            std::fprintf(stderr, "vokulo: cannot write screenshot %s\n", c.arg.c_str());
    } else if (c.verb == "dump") {
        if (!writestatedump(resolvedpath(c.arg)))
            std::fprintf(stderr, "vokulo: cannot write dump %s\n", c.arg.c_str());
    } else if (c.verb == "seed") {
        if (c.ms > 0) seedrandom(static_cast<double>(c.number));   // a seed at 0 seeded the start-up
    } else if (c.verb == "quit") {
        endprogram(0);
    } else if (c.verb != "root" && c.verb != "editor" && c.verb != "load" && c.verb != "mute") {
        runinput(c);
        if (recording()) recordedcommand(c);   // written down with its time; Esc ends a recording
    }
}

// Queues the repeats that are due, key by key in scancode order, and notes when the next is due.
static void repeatkeys() {
    long long next = LLONG_MAX;
    for (int sc = 0; sc < NUMSCANCODES; ++sc) {
        while (headless.repeatat[sc] != 0 && headless.repeatat[sc] <= headless.now) {
            queuekeystroke(headless.repeatcode[sc]);
            headless.repeatat[sc] += REPEATRATE;
        }
        if (headless.repeatat[sc] != 0) next = std::min(next, headless.repeatat[sc]);
    }
    headless.nextrepeat = next;
}

// Runs the repeats and commands that are due at the current virtual time.
static void catchup() {
    flushtyping();
    if (headless.now >= headless.nextrepeat) repeatkeys();
    while (headless.next < autoplay.size() && autoplay[headless.next].ms <= headless.now) runcommand(autoplay[headless.next++]);
    // The file's end acts as "quit", but for a console line, whose input then ends instead.
    if (autoplayends && headless.next >= autoplay.size() && !headless.readingline) endprogram(0);
}

long long virtualms() { return headless.now; }

void resetheadless() { headless = headlessstate{}; }

static int headlessrun(int (*game)()) {
    resetheadless();
    return game();
}

static bool headlessopen() { return true; }
static void headlesschanged() {}

void virtualstep() {
    ++headless.now;
    headless.polls = 0;
    takewake();
    catchup();
    if (recording()) recordedtime();
}

// One millisecond of virtual time, whatever the deadline: every wait of the game is a poll of
// the virtual clock, so that runs keep their timing. The wake signal has no use here.
static void headlesswait(double) { virtualstep(); }

static double headlessclock() { return static_cast<double>(headless.now) / 1000.0; }

// Counts a read that did not wait; a million of them without the clock moving stop the run, naming
// the routine entered last and what the game was busy with.
static void headlesspolled() {
    if (++headless.polls > STALLPOLLS) {
        std::string busy = busynote.empty() ? "" : " (" + busynote + ")";
        std::fprintf(stderr, "vokulo: headless run stalled in %s%s: a loop polls without letting time pass\n",
                     currentroutine.c_str(), busy.c_str());
        endprogram(1);
    }
}

bool virtualreadingline() { return headless.readingline; }

// A line typed on the console, headless: the keystrokes up to Enter (or Ctrl+M, the same
// character), as a typist gives them to a terminal. Backspace takes back the last character;
// keys without a character are passed over. The console moves on to the next line, as with piped
// input. When no more input can come (the autoplay file is through, and a recorded window's
// terminal has ended), the input has ended: false, as at the end of piped input.
bool virtualreadline(std::string &line) {
    line.clear();
    headless.readingline = true;
    bool ended = false;
    for (;;) {
        std::string key = pendingkey();
        if (key.empty()) {
            if (headless.next >= autoplay.size() && headless.typing.empty() && !recordinputcomes()) {
                ended = true;
                break;
            }
            waitkeystroke();
            continue;
        }
        unsigned char c = static_cast<unsigned char>(key[0]);
        if (key.size() == 2 && c == 255) continue;
        if (c == 13) break;
        if (c == 8) {
            if (!line.empty()) line.pop_back();
            continue;
        }
        line += static_cast<char>(c);
    }
    headless.readingline = false;
    std::fputc('\n', stdout);
    std::fflush(stdout);
    resetterminal();
    return !ended;
}

// The console writes to standard output; its lines and keys come from the autoplay file through
// the keystroke queue.
static const consoleio headlessconsole = {terminalclear, terminalwrite, virtualreadline, nullptr, terminalclose};

const backend headlessbackend = {"headless",     headlessrun,    headlessopen, headlesschanged, headlesswait,
                                 headlessclock, headlesspolled, headlessend,  &headlessconsole, nullptr};

}  // namespace vk
