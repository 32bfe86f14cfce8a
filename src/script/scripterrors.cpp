// What a script did wrong, said on standard error once per script line: a word that is no command,
// a jump to a block the file does not have, a map change to a map that cannot be read.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "scriptlocal.h"

namespace vk {

// "PATH:LINE" of the run's current command, and the key that says it once.
static std::string commandplace(const scriptrun &run) {
    return hostpath(run.path) + ":" + std::to_string(lineat(run.path, run.wordat));
}

// Tells a fault of the run's current command once: each command is looked at once, and each
// line's first fault of the kind is the one said.
static void tellcommand(const scriptrun &run, const char *kind, const std::string &what) {
    std::string seen = std::string(kind) + " at " + run.path + "@" + std::to_string(run.wordat);
    if (toldlines.count(seen)) return;
    toldlines.insert(seen);
    std::string place = commandplace(run);
    tellonce(std::string(kind) + " on " + place, place + ": " + what);
}

void tellunknownword(const scriptrun &run, const std::string &word) {
    std::string near = nearestword(word, commandwords());
    tellcommand(run, "word", "\"" + word + "\" is no command; it is passed over" + (near.empty() ? "" : " (did you mean " + near + "?)"));
}

void tellmissingblock(const scriptrun &run, const std::string &name) {
    std::vector<std::string> names;
    auto ix = blockindexes.find(run.path);
    if (ix != blockindexes.end())
        for (const blockplace &b : ix->second.blocks) names.push_back(b.name);   // in file order: the first of equals wins
    std::string near = nearestword(name, names);
    tellcommand(run, "jump", "there is no block \"" + name + "\" to jump to; the run ends there" + (near.empty() ? "" : " (did you mean " + near + "?)"));
}

// Why the map of that name cannot be read.
static std::string mapfault(const std::string &name) {
    if (!validmapname(name)) return "the name would leave the maps folder";
    std::string path = hostpath(mapfilepath(name));
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path + " is a folder";
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return path + ": " + std::strerror(errno);
    std::fclose(f);
    return path + " cannot be read";
}

void tellunreadablemap(const scriptrun &run, const std::string &name) {
    tellcommand(run, "map", "CHANGEMAP to map \"" + name + "\" did not happen (" + mapfault(name) + "); the hero stays where he is");
}

}  // namespace vk
