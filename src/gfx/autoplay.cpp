// Reading autoplay files.
#include "autoplay.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gfx.h"
#include "world.h"

namespace vk {

// readautoplay() fills the vector its caller passes in, so this list changes only if it is the one
// passed.
std::vector<autoplaycommand> autoplay;
bool autoplayends = false;

// Looks a key name up in the table of specials, then among f1 to f10, then as a single lower-case
// letter or digit. Matching is case-sensitive, so "A" is unknown. On false, both outputs keep the
// values they had.
bool autoplaykey(const std::string &name, int &scancode, int &keystroke) {
    struct named {
        const char *name;
        int scancode, keystroke;
    };
    // Keys that type a character carry its code as keystroke; cursor and editing keys carry 256
    // plus the scancode, so "up" is 256 + 72 = 328 and cannot clash with a character. NOKEYSTROKE
    // marks keys with a scancode only. A name added here must also go into the list in
    // autoplaykeyname().
    static const named specials[] = {
        {"esc", 0x01, 27},         {"space", 0x39, 32},       {"enter", 0x1C, 13},
        {"backspace", 0x0E, 8},    {"up", 0x48, 256 + 0x48},  {"down", 0x50, 256 + 0x50},
        {"left", 0x4B, 256 + 0x4B}, {"right", 0x4D, 256 + 0x4D}, {"'", 0x28, '\''},
        {".", 0x34, '.'},          {",", 0x33, ','},          {";", 0x27, ';'},
        {"#", 0x2B, '#'},          {"[", 0x1A, '['},          {"]", 0x1B, ']'},
        {"tab", 0x0F, 9},          {"ctrl", 0x1D, NOKEYSTROKE}, {"shift", 0x2A, NOKEYSTROKE},
        {"alt", 0x38, NOKEYSTROKE}, {"f11", 0x57, NOKEYSTROKE}, {"f12", 0x58, NOKEYSTROKE},
        // The rest of the PC keyboard, so that a recording names every key a window reports.
        {"-", 0x0C, '-'},          {"=", 0x0D, '='},          {"`", 0x29, '`'},
        {"/", 0x35, '/'},          {"rshift", 0x36, NOKEYSTROKE}, {"kp*", 0x37, '*'},
        {"capslock", 0x3A, NOKEYSTROKE}, {"numlock", 0x45, NOKEYSTROKE}, {"scrolllock", 0x46, NOKEYSTROKE},
        {"home", 0x47, 256 + 0x47}, {"pageup", 0x49, 256 + 0x49}, {"kp-", 0x4A, '-'},
        {"kp5", 0x4C, NOKEYSTROKE}, {"kp+", 0x4E, '+'},     {"end", 0x4F, 256 + 0x4F},
        {"pagedown", 0x51, 256 + 0x51}, {"insert", 0x52, 256 + 0x52}, {"delete", 0x53, 256 + 0x53},
        {"oem102", 0x56, NOKEYSTROKE},
    };
    for (const named &n : specials)
        if (name == n.name) {
            scancode = n.scancode;
            keystroke = n.keystroke;
            return true;
        }
    // F1 to F10 are special keys with keystrokes of their own; F11 and F12 only have a held state.
    for (int n = 1; n <= 10; ++n)
        if (name == "f" + std::to_string(n)) {
            // The codes run on without a gap: f1 is 0x3B with keystroke 315, f10 is 0x44 with
            // keystroke 324.
            scancode = 0x3B + n - 1;
            keystroke = 256 + scancode;
            return true;
        }
    // This also turns away an empty name, so name[0] below is a real character.
    if (name.size() != 1) return false;
    char c = name[0];
    // Set-1 scancodes of the letter and digit keys.
    static const char *letters = "abcdefghijklmnopqrstuvwxyz";
    // Indexed by alphabet position, because scancodes follow the rows of the keyboard: 'q' is
    // index 16 and gives 0x10.
    static const int lettercodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (c >= 'a' && c <= 'z') {
        scancode = lettercodes[c - letters[0]];
        keystroke = c;
        return true;
    }
    if (c >= '1' && c <= '9') {
        scancode = 0x02 + (c - '1');
        keystroke = c;
        return true;
    }
    if (c == '0') {
        // Zero sits after 9 on the digit row, so it follows 0x0A, the code of '9', and does not
        // come before '1'.
        scancode = 0x0B;
        keystroke = c;
        return true;
    }
    return false;
}

// A whole number within lo..hi, the whole of the text; false otherwise.
static bool wholenumber(const std::string &text, long lo, long hi, int &out) {
    // At most nine characters, sign included, so the value fits a 32-bit long and strtol cannot
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Anything left over after the number refuses the text: "12x" stops at the x, and a lone "-"
    // converts nothing and stops at once. The output is written only on success.
    if (*end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// The arguments of the mouse commands: "mouse X Y", "mousedown left|right", "mouseup left|right",
// "wheel N". Returns the reason when they are wrong, else empty text.
static std::string mousearguments(autoplaycommand &c, const std::string &rest) {
    // Splits the rest into words; a missing one stays empty and fails the checks below, and the
    // third is read only to detect a surplus argument.
    std::istringstream in(rest);
    std::string a, b, extra;
    in >> a >> b >> extra;
    if (c.verb == "mouse") {
        // -1 -1 is the pointer off the picture (on the black bars, or out of the window).
        bool off = a == "-1" && b == "-1";
        // The off-picture pair skips the range checks, which would refuse -1. Only both together
        // count: "-1 5" is an error.
        if ((!off && (!wholenumber(a, 0, SCREENW - 1, c.x) || !wholenumber(b, 0, SCREENH - 1, c.y))) || !extra.empty())
            return "mouse needs X and Y on the screen (0..319 and 0..199, or -1 -1 off it)";
        if (off) c.x = c.y = -1;
    } else if (c.verb == "wheel" || c.verb == "sidewheel") {
        // Testing the second word is enough, since a third cannot exist without it.
        if (!wholenumber(a, -1000, 1000, c.value) || !b.empty()) return c.verb + " needs a whole number of steps";
    } else {
        // Zero stands for neither button, so this relies on MOUSELEFT and MOUSERIGHT both being
        // non-zero.
        c.value = a == "left" ? MOUSELEFT : a == "right" ? MOUSERIGHT : 0;
        if (c.value == 0 || !b.empty()) return c.verb + " needs left or right";
    }
    return "";
}

// The reverse of autoplaykey(): it tries every known name through that function and returns the
// first whose scancode matches, so the codes live in one place only. Scancode 0x1E gives "a"; an
// unknown one gives empty text.
std::string autoplaykeyname(int scancode) {
    static const char *names[] = {"esc", "space", "enter", "backspace", "up", "down", "left", "right", "'", ".", ",", ";",
                                  "#", "[", "]", "tab", "ctrl", "shift", "alt", "f11", "f12", "-", "=", "`", "/",
                                  "rshift", "kp*", "capslock", "numlock", "scrolllock", "home", "pageup", "kp-",
                                  "kp5", "kp+", "end", "pagedown", "insert", "delete", "oem102"};
    std::vector<std::string> all(std::begin(names), std::end(names));
    for (int n = 1; n <= 10; ++n) all.push_back("f" + std::to_string(n));
    for (char c = 'a'; c <= 'z'; ++c) all.push_back(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) all.push_back(std::string(1, c));
    for (const std::string &name : all) {
        int sc = 0, ks = 0;
        if (autoplaykey(name, sc, ks) && sc == scancode) return name;
    }
    return "";
}

// Writes a command back in the form readautoplayline() accepts, without the time in front, which
// the caller has to add.
std::string autoplaytext(const autoplaycommand &c) {
    if (c.verb == "mouse") return "mouse " + std::to_string(c.x) + " " + std::to_string(c.y);
    if (c.verb == "mousedown" || c.verb == "mouseup") return c.verb + (c.value == MOUSERIGHT ? " right" : " left");
    if (c.verb == "wheel" || c.verb == "sidewheel") return c.verb + " " + std::to_string(c.value);
    // Taken from the parsed number, not from arg, so a command built without text is still written
    // in full.
    if (c.verb == "seed") return "seed " + std::to_string(c.number);
    // "type" keeps its blank even with no text. The reader drops exactly one blank after the verb,
    // so an argument that starts with blanks comes back unchanged.
    return c.arg.empty() && c.verb != "type" ? c.verb : c.verb + " " + c.arg;
}

static std::string trimmed(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r");
    // Text of blanks only has no first character to cut from and gives an empty result.
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Reads one line that is neither blank nor a comment (leading blanks dropped) into c; on a bad
// line returns false with the reason in why. `last` is the time of the command before.
static bool readautoplayline(const std::string &t, long long last, autoplaycommand &c, std::string &why) {
    // Lets each check below store its reason and return false in one statement.
    auto fail = [&](const std::string &reason) {
        why = reason;
        return false;
    };
    size_t p = 0;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p;
    // Fifteen digits at most keeps stoll within the range of long long.
    if (p == 0 || p > 15) return fail("expected a time in milliseconds");
    c.ms = std::stoll(t.substr(0, p));
    // Equal times are allowed, so several commands can share one moment and keep their file order.
    if (c.ms < last) return fail("time goes backwards");
    // A blank must follow the digits directly: "100press a" is refused. In "250 press  a" the verb
    // starts at index 4 and ends at 9, and the rest is " a", which is trimmed to "a".
    size_t v = p < t.size() && (t[p] == ' ' || t[p] == '\t') ? t.find_first_not_of(" \t", p) : std::string::npos;
    if (v == std::string::npos) return fail("expected a command after the time");
    size_t ve = t.find_first_of(" \t", v);
    c.verb = t.substr(v, ve == std::string::npos ? std::string::npos : ve - v);
    std::string rest = ve == std::string::npos ? "" : t.substr(ve + 1);
    if (c.verb == "type") {
        c.arg = rest;   // everything after the one blank that follows the verb, as written
    } else if (c.verb == "press" || c.verb == "release") {
        c.arg = trimmed(rest);
        // The key is resolved while reading, so a misspelt name is reported with its line and the
        // command already holds its codes.
        if (!autoplaykey(c.arg, c.scancode, c.keystroke)) return fail("unknown key \"" + c.arg + "\"");
    } else if (c.verb == "shot" || c.verb == "dump") {
        c.arg = trimmed(rest);
        if (c.arg.empty()) return fail(c.verb + " needs a file name");
    } else if (c.verb == "mouse" || c.verb == "mousedown" || c.verb == "mouseup" || c.verb == "wheel" || c.verb == "sidewheel") {
        std::string reason = mousearguments(c, rest);
        if (!reason.empty()) return fail(reason);
    } else if (c.verb == "quit") {
        if (!trimmed(rest).empty()) return fail("quit takes no argument");
    } else if (c.verb == "seed") {
        c.arg = trimmed(rest);
        char *end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // make a good seed fail.
        errno = 0;
        c.number = std::strtoll(c.arg.c_str(), &end, 10);
        if (c.arg.empty() || errno || *end || c.number < -(1LL << 52) || c.number > (1LL << 52))
            return fail("seed needs a whole number");
    } else if (c.verb == "root" || c.verb == "editor" || c.verb == "load") {
        // Start-up settings, as a recording writes them: they hold for the whole run.
        c.arg = trimmed(rest);
        // As times cannot go backwards, this also keeps these settings ahead of every command with
        // a later time.
        if (c.ms != 0) return fail(c.verb + " is a start-up setting: its time must be 0");
        if (c.verb != "editor" && c.arg.empty()) return fail(c.verb + " needs a " + (c.verb == "root" ? "folder" : "file"));
        // The map name is optional for "editor", but one that is given must pass the same check as
        // a name typed at the prompt.
        if (c.verb == "editor" && !c.arg.empty() && !validmapname(c.arg)) return fail("bad map name \"" + c.arg + "\"");
    } else {
        return fail("unknown command \"" + c.verb + "\"");
    }
    return true;
}

// Reads the file line by line, appending the commands to out without clearing it first. The first
// bad line stops the reading with "path:line: reason" in error, and the commands read before it
// stay in out, so a caller should use out only after true.
bool readautoplay(const std::string &path, std::vector<autoplaycommand> &out, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the autoplay file";
        return false;
    }
    std::string line, why;
    long long last = 0;
    // The count advances in the loop header, so skipped blank and comment lines are counted too
    // and the number in an error matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // Without this, a file with CRLF line ends would leave a carriage return at the end of the
        // text of "type", which is not trimmed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trimmed(line).empty()) continue;
        // Trailing blanks stay, because they may belong to the text of "type". The check above
        // ensures that there is a character to find.
        std::string t = line.substr(line.find_first_not_of(" \t"));   // leading blanks dropped
        if (t[0] == '#') continue;
        // A new command for each line, so no field carries over from the one before.
        autoplaycommand c;
        bool good;
        try {
            good = readautoplayline(t, last, c, why);
        } catch (const std::exception &e) {   // no line of any kind may end the program
            good = false;
            why = std::string("cannot read the line (") + e.what() + ")";
        }
        if (!good) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        last = c.ms;
        out.push_back(c);
    }
    // getline ends the loop both at the end of the file and on a read error; only the latter sets
    // bad().
    if (in.bad()) {   // a folder opens but cannot be read
        error = path + ": cannot read the autoplay file";
        return false;
    }
    return true;
}

}  // namespace vk
