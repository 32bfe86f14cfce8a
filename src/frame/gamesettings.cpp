// The game's own settings, read from KARVELT/game.ini before anything opens: "key = value" lines,
// blank lines and lines that start with "#" passed over. A game without the file plays as ever.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "frame.h"
#include "gfx.h"

namespace vk {

gamesettings settings;

constexpr size_t TITLEMAX = 100;         // longest title, in bytes
constexpr int QUITHOLDMAX = 60000;       // longest Esc hold, in milliseconds
constexpr size_t VERSIONMAX = 32;        // longest version, in bytes

void resetgamesettings() { settings = gamesettings{}; }

// "on" or "off" into a switch; false for anything else.
static bool takeswitch(const std::string &value, bool &out, std::string &why) {
    if (value == "on" || value == "off") {
        out = value == "on";
        return true;
    }
    why = "\"" + value + "\" is neither on nor off";
    return false;
}

static bool taketitle(const std::string &value, gamesettings &s, std::string &why) {
    if (value.empty()) {
        why = "the title is empty";
        return false;
    }
    if (value.size() > TITLEMAX) {
        why = "the title is longer than " + std::to_string(TITLEMAX) + " characters";
        return false;
    }
    for (unsigned char c : value)
        if (c < 32 || c == 127) {
            why = "the title holds a control character";
            return false;
        }
    s.title = value;
    return true;
}

static bool taketestbattle(const std::string &value, gamesettings &s, std::string &why) {
    return takeswitch(value, s.testbattle, why);
}

static bool takefullscreen(const std::string &value, gamesettings &s, std::string &why) {
    return takeswitch(value, s.fullscreen, why);
}

static bool takequithold(const std::string &value, gamesettings &s, std::string &why) {
    bool digits = !value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
    int ms = digits ? std::stoi(value) : -1;
    if (ms < 0 || ms > QUITHOLDMAX) {
        why = "\"" + value + "\" is no number of milliseconds from 0 to " + std::to_string(QUITHOLDMAX);
        return false;
    }
    s.quithold = ms;
    return true;
}

// A version as package names carry it: a digit first, then digits, letters and . + - _ ~ only.
static bool takeversion(const std::string &value, gamesettings &s, std::string &why) {
    bool good = !value.empty() && value.size() <= VERSIONMAX && value[0] >= '0' && value[0] <= '9' &&
                value.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.+-_~") == std::string::npos;
    if (!good) {
        why = "\"" + value + "\" is no version (a digit, then digits, letters and . + - _ ~, at most " + std::to_string(VERSIONMAX) +
              " characters)";
        return false;
    }
    s.version = value;
    return true;
}

// The keys of the file and how each takes its value; a bad value leaves the setting as it was.
struct settingkey {
    const char *name;
    bool (*take)(const std::string &value, gamesettings &s, std::string &why);
};
static const settingkey SETTINGKEYS[] = {
    {"title", taketitle},
    {"testbattle", taketestbattle},
    {"quithold", takequithold},
    {"fullscreen", takefullscreen},
    {"version", takeversion},
};

// The text without blanks and tabs at either end.
static std::string trimmed(const std::string &text) {
    size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

// One line of the file into the settings; a finding when it says nothing the game can take.
static void settingsline(const std::string &raw, int number, gamesettings &s, std::vector<settingsfinding> &findings,
                         std::vector<int> &setat) {
    std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') return;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
        findings.push_back({number, "\"" + line + "\" is no \"key = value\" line"});
        return;
    }
    std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    for (size_t k = 0; k < std::size(SETTINGKEYS); ++k) {
        if (key != SETTINGKEYS[k].name) continue;
        std::string why;
        if (!SETTINGKEYS[k].take(value, s, why)) {
            findings.push_back({number, key + ": " + why + "; the game keeps " + (setat[k] ? "line " + std::to_string(setat[k]) + "'s value" : "its default")});
            return;
        }
        if (setat[k]) findings.push_back({number, key + " is set again: line " + std::to_string(setat[k]) + "'s value is replaced"});
        setat[k] = number;
        return;
    }
    std::string known;
    for (const settingkey &k : SETTINGKEYS) known += std::string(known.empty() ? "" : ", ") + k.name;
    findings.push_back({number, "unknown key \"" + key + "\" (the keys are " + known + ")"});
}

bool settingtaken(const std::string &key, const std::string &value, std::string &why) {
    gamesettings scratch;
    for (const settingkey &k : SETTINGKEYS)
        if (key == k.name) return k.take(trimmed(value), scratch, why);
    why = "unknown key \"" + key + "\"";
    return false;
}

std::vector<settingsfinding> parsegamesettings(const std::string &text, gamesettings &s) {
    std::vector<settingsfinding> findings;
    std::vector<int> setat(std::size(SETTINGKEYS), 0);   // the line each key was last taken from
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        settingsline(line, number, s, findings, setat);
    }
    return findings;
}

std::string gamesettingspath() { return hostpath(basepath + "\\game.ini"); }

bool readgamesettingsfile(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

void readgamesettings(const std::string &gamefolder) {
    resetgamesettings();
    std::string path = gamesettingspath(), text;
    if (!readgamesettingsfile(path, text)) return;
    for (const settingsfinding &f : parsegamesettings(text, settings))
        std::fprintf(stderr, "vokulo: %s/%s:%d: %s\n", gamefolder.c_str(), path.c_str(), f.line, f.text.c_str());
}

}  // namespace vk
