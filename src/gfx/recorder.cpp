// Recording: the run's input written down as an autoplay file with its virtual times. A recorded
// window runs on the headless machine's virtual clock, paced to the real one: the devices' input is
// handed to the machine as autoplay commands at its next millisecond, and every input command the
// machine runs, recorded window or headless, is written down as it runs.
#include "recorder.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "editor.h"

namespace vk {

// The recorder: its file, the devices' input waiting for the machine, the terminal of a live console.
struct recorderstate {
    bool active = false;                         // this run is recorded
    bool live = false;                           // ... from a window's devices
    bool finished = false;                       // the final dump is written
    std::FILE *file = nullptr;                   // the recording (guarded by recorderlock)
    std::string dumppath;                        // where the final dump goes
    std::string dumpname;                        // ... as the dump line names it
    std::deque<autoplaycommand> input;           // device input for the machine's next millisecond (guarded by recorderlock)
    bool stopasked = false;                      // the window was closed (guarded by recorderlock)
    std::chrono::steady_clock::time_point origin;   // the real time of virtual time 0
    long long shownversion = -1;                 // layer.version the display was last told of
    bool stdinended = false;                     // the console's input has ended
    bool endgiven = false;                       // ... and that end was given as a key
    long long escdownat = -1;                    // virtual ms Esc went down, while a hold to quit runs; -1 none
    bool rawterminal = false;                    // the terminal is in single-key mode
    termios savedterminal{};                     // its mode before
};
static recorderstate recorder;
static std::mutex recorderlock;                  // guards the recorder's file and the waiting input

bool recording() { return recorder.active; }
bool recordinglive() { return recorder.active && recorder.live; }
bool recordinputcomes() { return recordinglive() && !recorder.stdinended; }

// ---------------------------------------------------------------- the file
static void writeline(long long ms, const std::string &text) {
    std::lock_guard<std::mutex> g(recorderlock);
    if (!recorder.file) return;
    std::fprintf(recorder.file, "%lld %s\n", ms, text.c_str());
    std::fflush(recorder.file);
}

// ---------------------------------------------------------------- the terminal of a live console
static void restoreterminal() {
    if (!recorder.rawterminal) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &recorder.savedterminal);
    recorder.rawterminal = false;
}

// Ctrl+C or a kill ends a live recording at its next millisecond, with its dump, as closing the
// window does; a second one ends the program at once.
static volatile std::sig_atomic_t stopsignal = 0;

static void stoponsignal(int sig) {
    if (recorder.rawterminal) tcsetattr(STDIN_FILENO, TCSANOW, &recorder.savedterminal);
    stopsignal = 1;
    std::signal(sig, SIG_DFL);
}

static void stoponsignals() {
    std::signal(SIGINT, stoponsignal);
    std::signal(SIGTERM, stoponsignal);
}

// Single keys without echo, as the window's console reads them.
static void rawterminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &recorder.savedterminal) != 0) return;
    termios raw = recorder.savedterminal;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    recorder.rawterminal = true;
}

static autoplaycommand keycommand(const char *verb, const char *name) {
    autoplaycommand c;
    c.verb = verb;
    c.arg = name;
    autoplaykey(name, c.scancode, c.keystroke);
    return c;
}

// A key tapped on the console: down and up in the same millisecond, its keystroke queued.
static void tap(std::deque<autoplaycommand> &out, const char *name) {
    out.push_back(keycommand("press", name));
    out.push_back(keycommand("release", name));
}

// Bytes from the terminal as the keys a typist gave: Enter, Backspace, Esc and Space as keys,
// other characters as typed text. A line being read is echoed on a terminal, as it would echo it.
static void terminalbytes(const unsigned char *bytes, ssize_t n, std::deque<autoplaycommand> &out) {
    bool echo = recorder.rawterminal && virtualreadingline();
    std::string text;
    auto flush = [&] {
        if (text.empty()) return;
        autoplaycommand c;
        c.verb = "type";
        c.arg = text;
        out.push_back(c);
        text.clear();
    };
    for (ssize_t i = 0; i < n; ++i) {
        unsigned char b = bytes[i];
        const char *key = b == '\r' || b == '\n' ? "enter" : b == 127 || b == 8 ? "backspace" : b == 27 ? "esc" : b == ' ' ? "space" : nullptr;
        if (key) {
            flush();
            tap(out, key);
            if (echo && std::strcmp(key, "backspace") == 0) std::fputs("\b \b", stdout);
            if (echo && std::strcmp(key, "space") == 0) std::fputc(' ', stdout);
        } else if (b >= 32) {
            text += static_cast<char>(b);
            if (echo) std::fputc(b, stdout);
        }
    }
    flush();
    if (echo) std::fflush(stdout);
}

// What the terminal gave since the last millisecond. Its end lets the banner go on, as the end of
// the input does in a window; a line being read then ends unanswered.
static void pollterminal(std::deque<autoplaycommand> &out) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (!recorder.stdinended && poll(&p, 1, 0) > 0) {
        unsigned char buf[256];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            recorder.stdinended = true;
            break;
        }
        terminalbytes(buf, n, out);
    }
    // The end of the input counts as a key only for a wait that has none yet.
    if (recorder.stdinended && !recorder.endgiven && !virtualreadingline() && out.empty() && keystrokecount() == 0) {
        recorder.endgiven = true;
        tap(out, "space");
    }
}

// ---------------------------------------------------------------- recording
bool startrecording(const std::string &path, const runoptions &o, bool live, std::string &error) {
    std::string full = path[0] == '/' ? path : o.startdir + "/" + path;
    std::FILE *f = std::fopen(full.c_str(), "wb");
    if (!f) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    recorder.file = f;
    recorder.active = true;
    recorder.live = live;
    recorder.dumppath = full + ".json";
    recorder.dumpname = path + ".json";
    recorder.origin = std::chrono::steady_clock::now();
    writeline(0, "seed " + std::to_string(static_cast<long long>(o.seed)));
    writeline(0, "root " + o.gamefolder);
    if (o.editor) writeline(0, "editor" + (o.editormap.empty() ? "" : " " + o.editormap));
    if (!o.load.empty()) writeline(0, "load " + o.load);
    if (o.mute) writeline(0, "mute");
    if (live) {
        rawterminal();
        stoponsignals();
    }
    return true;
}

void recordedcommand(const autoplaycommand &c) {
    if (!recorder.active || recorder.finished) return;
    writeline(c.ms, autoplaytext(c));
    if (c.scancode != KEY_ESC || (c.verb != "press" && c.verb != "release")) return;
    // In the editor the Esc that leaves it ends the recording, and the editor then leaves as ever
    // (keeping unsaved work, with its report); an Esc that closes the picker or the help is a key
    // like any other. Elsewhere the run ends at the press, or where the game asks Esc to be held
    // to quit, once it has been held that long (recordedtime).
    if (c.verb == "release") {
        recorder.escdownat = -1;
    } else if (editoropen) {
        if (escleaveseditor()) finishrecording();
    } else if (settings.quithold > 0) {
        recorder.escdownat = virtualms();
    } else {
        finishrecording();
        endprogram(0);
    }
}

void recordedtime() {
    if (!recorder.active || recorder.finished || recorder.escdownat < 0) return;
    if (virtualms() - recorder.escdownat < settings.quithold) return;
    finishrecording();
    endprogram(0);
}

void recordinput(const autoplaycommand &c) {
    std::lock_guard<std::mutex> g(recorderlock);
    recorder.input.push_back(c);
}

void recordstop() {
    std::lock_guard<std::mutex> g(recorderlock);
    recorder.stopasked = true;
}

void finishrecording() {
    if (!recorder.active || recorder.finished) return;
    recorder.finished = true;
    long long now = virtualms();
    bool ok = writestatedump(recorder.dumppath);
    writeline(now, "dump " + recorder.dumpname);
    {
        std::lock_guard<std::mutex> g(recorderlock);
        if (recorder.file) std::fclose(recorder.file);
        recorder.file = nullptr;
    }
    restoreterminal();
    if (!ok) std::fprintf(stderr, "vokulo: cannot write the recording's dump %s\n", recorder.dumpname.c_str());
}

void resetrecorder() {
    restoreterminal();
    {
        std::lock_guard<std::mutex> g(recorderlock);
        if (recorder.file) std::fclose(recorder.file);
        recorder = recorderstate{};
    }
    stopsignal = 0;
}

// ---------------------------------------------------------------- the recorded window
static int recordrun(int (*game)()) {
    resetheadless();
    autoplay.clear();
    autoplayends = false;
    return displaybackend.run(game);
}

static bool recordopen() { return displaybackend.open(); }
static void recordchanged() { displaybackend.changed(); }

// One millisecond of virtual time, begun no sooner than that millisecond of real time after the
// start: the devices' input (and, before the screen opens, the terminal's) runs in it.
static void recordwait(double) {
    std::deque<autoplaycommand> input;
    bool stop, screen;
    long long version;
    {
        std::lock_guard<std::recursive_mutex> g(layerlock);
        version = layer.version;
        screen = layer.screenopen;
    }
    if (version != recorder.shownversion) {   // a picture drawn in place is shown while the game waits
        recorder.shownversion = version;
        displaybackend.changed();
    }
    std::this_thread::sleep_until(recorder.origin + std::chrono::milliseconds(virtualms() + 1));
    if (!screen) pollterminal(input);
    {
        std::lock_guard<std::mutex> g(recorderlock);
        stop = recorder.stopasked || stopsignal;
        input.insert(input.end(), recorder.input.begin(), recorder.input.end());
        recorder.input.clear();
    }
    for (autoplaycommand &c : input) {
        c.ms = virtualms() + 1;
        autoplay.push_back(c);
    }
    virtualstep();
    if (stop) {
        finishrecording();
        endprogram(0);
    }
}

static double recordclock() { return static_cast<double>(virtualms()) / 1000.0; }
static void recordpolled() { headlessbackend.polled(); }

static void recordend(int status) {
    finishrecording();
    displaybackend.end(status);
}

static void recordconsoleclose() {
    restoreterminal();
    terminalclose();
}

static const consoleio recordconsole = {terminalclear, terminalwrite, virtualreadline, nullptr, recordconsoleclose};

const backend recordbackend = {"record",    recordrun,    recordopen, recordchanged, recordwait,
                               recordclock, recordpolled, recordend,  &recordconsole, &displayaudio};

}  // namespace vk
