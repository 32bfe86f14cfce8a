// vokulo-distinfo: what the archive of a game for players is called, and its README, from the
// game's own settings (KARVELT/game.ini, read by the engine's parser).
//   vokulo-distinfo GAME                       prints NAME VERSION (both safe as file names)
//   vokulo-distinfo GAME TEMPLATE PACKAGES     prints the README for players from TEMPLATE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "frame.h"

namespace {

// The plain letters of the Latin-1 letters U+00C0 to U+00FF, in order ("" for the two signs among them).
const char *const LATINLETTERS[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   //
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "ss",  //
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   //
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y"};

// The title as a file name: lower-case letters and digits (accented Latin letters as their plain
// ones), every other run of characters one "-"; "game" when nothing is left.
std::string filesafe(const std::string &title) {
    std::string out;
    for (size_t i = 0; i < title.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        std::string letters;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) letters = std::string(1, static_cast<char>(c));
        else if (c >= 'A' && c <= 'Z') letters = std::string(1, static_cast<char>(c - 'A' + 'a'));
        else if (c == 0xC3 && i + 1 < title.size() && (static_cast<unsigned char>(title[i + 1]) & 0xC0) == 0x80)
            letters = LATINLETTERS[static_cast<unsigned char>(title[++i]) - 0x80];   // UTF-8 of U+00C0 to U+00FF
        if (!letters.empty()) out += letters;
        else if (!out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "game" : out;
}

// How long Esc is held, in words: "1 second", "1.5 seconds".
std::string holdtime(int ms) {
    char text[32];
    if (ms % 1000 == 0) std::snprintf(text, sizeof text, "%d second%s", ms / 1000, ms == 1000 ? "" : "s");
    else std::snprintf(text, sizeof text, "%.1f seconds", ms / 1000.0);
    return text;
}

// Every @KEY@ of the text replaced.
std::string filled(std::string text, const std::string &key, const std::string &value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) text.replace(at, key.size(), value);
    return text;
}

// The template's lines with the settings put in; a line holding only @TESTBATTLE@ stays only while
// the O key's test battle is on.
std::string readme(const std::string &templatetext, const vk::gamesettings &s, const std::string &name, const std::string &packages) {
    std::istringstream in(templatetext);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        size_t mark = line.find("@TESTBATTLE@");
        if (mark != std::string::npos) {
            if (!s.testbattle) continue;
            line.erase(mark, 12);
        }
        out += line + "\n";
    }
    std::string esc = s.quithold == 0 ? "end the game" : "held for " + holdtime(s.quithold) + ": end the game";
    out = filled(out, "@ESC@", esc);
    out = filled(out, "@NAME@", name);
    out = filled(out, "@VERSION@", s.version);
    out = filled(out, "@PACKAGES@", packages);
    return filled(out, "@TITLE@", s.title);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: vokulo-distinfo GAME [TEMPLATE PACKAGES]\n");
        return 2;
    }
    vk::gamesettings s;
    std::string text, game = argv[1];
    if (vk::readgamesettingsfile(game + "/KARVELT/game.ini", text))
        for (const vk::settingsfinding &f : vk::parsegamesettings(text, s))
            std::fprintf(stderr, "vokulo-distinfo: %s/KARVELT/game.ini:%d: %s\n", game.c_str(), f.line, f.text.c_str());
    std::string name = filesafe(s.title);
    if (argc == 2) {
        std::printf("%s %s\n", name.c_str(), s.version.c_str());
        return 0;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "vokulo-distinfo: cannot read %s\n", argv[2]);
        return 1;
    }
    std::printf("%s", readme(all.str(), s, name, argv[3]).c_str());
    return 0;
}
