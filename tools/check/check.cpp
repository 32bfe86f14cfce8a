// vokulo-check: reads a game's data folder the way the engine does and reports likely mistakes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "check.h"
#include "frame.h"
#include "gfx.h"

namespace {

const char *usage = "usage: vokulo-check [--root DIR]\n";

const char *levelname(vkcheck::severity s) {
    switch (s) {
    case vkcheck::severity::error: return "error";
    case vkcheck::severity::warning: return "warning";
    // Anything other than error or warning prints as a note, and printfindings counts it in
    // neither total.
    default: return "note";
    }
}

// Every finding as FILE:LINE: LEVEL: TEXT, by file and line; the count goes to standard error.
int printfindings() {
    auto &f = vkcheck::state.findings;
    // Being stable, the sort keeps findings on the same line of a file in the order they were
    // reported.
    std::stable_sort(f.begin(), f.end(), [](const vkcheck::finding &a, const vkcheck::finding &b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    // std::unique compares only neighbours, so it has to follow the sort, which brings findings
    // for the same file and line together.
    f.erase(std::unique(f.begin(), f.end(),
                        [](const vkcheck::finding &a, const vkcheck::finding &b) {
                            return a.file == b.file && a.line == b.line && a.level == b.level && a.text == b.text;
                        }),
            f.end());
    int errors = 0, warnings = 0;
    for (const vkcheck::finding &x : f) {
        std::printf("%s:%d: %s: %s\n", vkcheck::shown(x.file).c_str(), x.line, levelname(x.level), x.text.c_str());
        // The comparison adds 1 or 0.
        errors += x.level == vkcheck::severity::error;
        warnings += x.level == vkcheck::severity::warning;
    }
    // Flushed before the summary goes to standard error, so the findings come first when both
    // streams share a terminal or log.
    std::fflush(stdout);
    std::fprintf(stderr, "vokulo-check: %d error%s, %d warning%s; maps checked: %zu\n", errors, errors == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s", vkcheck::state.maps.size());
    return errors;
}

}  // namespace

int main(int argc, char **argv) {
    std::string root = ".";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--help") {
            std::printf("%sChecks the game in DIR (FONT.DAT and the data folder KARVELT) as the engine reads it.\n"
                        "Prints FILE:LINE: error|warning|note: ... and exits with status 1 when it finds an error.\n",
                        usage);
            return 0;
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    vk::resetall();   // the engine's globals as start-up gives them (the map layers' headers too)
    vk::errorlineson = false;   // what the engine would say on standard error, the findings say
    vk::basepath = root + "/KARVELT";
    if (!vkcheck::exists(vk::basepath)) {
        std::fprintf(stderr, "vokulo-check: no KARVELT folder in %s\n", root.c_str());
        return 2;
    }
    const std::string firstmap = "map1";   // the map the game starts on
    if (!vkcheck::exists(root + "/FONT.DAT")) vkcheck::warning(root + "/FONT.DAT", 1, "no font: every text is invisible");
    vkcheck::readfont(root + "/FONT.DAT");
    vkcheck::checkgamesettings();
    vkcheck::checkchars();
    vkcheck::checkweapons();
    vkcheck::checkshields();
    vkcheck::checkscripts(firstmap);
    vkcheck::checkpictures(firstmap);
    vkcheck::checkenginesounds();
    return printfindings() ? 1 : 0;
}
