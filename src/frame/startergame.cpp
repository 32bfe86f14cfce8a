// "vokulo new DIR [--title TEXT]": a new game in DIR, copied from the starter game that is built
// and installed with the program, with its own title in KARVELT/game.ini.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame.h"

namespace vk {

namespace fs = std::filesystem;

static const char *newusage = "usage: vokulo new DIR [--title TEXT]\n";

std::string programfile() {
    std::error_code e;
    fs::path p = fs::read_symlink("/proc/self/exe", e);
    return e ? "" : p.string();
}

// Where the starter game is: beside the program in the build, or in the data folder of an
// installation (PREFIX/games/vokulo and PREFIX/share/games/vokulo/starter). Empty when in neither.
static std::string starterfolder(std::vector<std::string> &looked) {
    fs::path here = fs::path(programfile()).parent_path();
    for (fs::path p : {here / "starter", here / ".." / "share" / "games" / "vokulo" / "starter"}) {
        p = p.lexically_normal();
        looked.push_back(p.string());
        std::error_code e;
        if (fs::is_directory(p / "KARVELT", e)) return p.string();
    }
    return "";
}

// The key of a "key = value" line, without blanks; empty for any other line.
static std::string settingkey(const std::string &line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return "";
    std::string key = line.substr(0, eq);
    size_t a = key.find_first_not_of(" \t"), b = key.find_last_not_of(" \t");
    return a == std::string::npos ? "" : key.substr(a, b - a + 1);
}

// The starter's settings with the title in the place of its own.
static std::string titledsettings(const std::string &settings, const std::string &title) {
    std::istringstream in(settings);
    std::string out, line;
    bool put = false;
    while (std::getline(in, line)) {
        bool titleline = !put && settingkey(line) == "title";
        out += (titleline ? "title = " + title : line) + "\n";
        put = put || titleline;
    }
    return put ? out : out + "title = " + title + "\n";
}

// The command line of "vokulo new": false with the reason when it is wrong.
static bool newoptions(int argc, char **argv, std::string &dir, std::string &title, bool &titled, std::string &why) {
    for (int i = 1; i < argc && why.empty(); ++i) {
        std::string a = argv[i];
        if (a == "--title") {
            if (i + 1 >= argc) why = "--title needs a text";
            else title = argv[++i];
            titled = true;
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            why = "unknown option " + a;
        } else if (!dir.empty()) {
            why = "one folder only";
        } else {
            dir = a;
        }
    }
    if (why.empty() && dir.empty()) why = "new needs a folder for the game";
    return why.empty();
}

// Whether the folder may take the new game: missing, or an empty folder.
static bool roomfornewgame(const std::string &dir, std::string &why) {
    std::error_code e;
    fs::file_status st = fs::status(dir, e);
    if (!fs::exists(st)) return true;
    if (!fs::is_directory(st)) why = dir + " is there already and is not a folder";
    else if (!fs::is_empty(dir, e)) why = dir + " is not empty: a new game goes into a new or empty folder";
    return why.empty();
}

// Copies the starter into the folder, with its title; false with the reason, the folder then as it was.
static bool writestarter(const std::string &starter, const std::string &dir, const std::string &title, std::string &why) {
    std::error_code e;
    bool made = !fs::exists(dir, e);
    fs::create_directories(dir, e);
    if (!e) fs::copy(starter, dir, fs::copy_options::recursive, e);
    std::string settings, error, path = dir + "/KARVELT/game.ini";
    if (!e) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        settings = all.str();
        if (!writeuserfile(path, titledsettings(settings, title), error)) why = error;
    } else {
        why = dir + ": " + e.message();
    }
    if (why.empty()) return true;
    // The folder was missing or empty: what was written goes again.
    if (made) fs::remove_all(dir, e);
    else
        for (auto it = fs::directory_iterator(dir, e); !e && it != fs::directory_iterator(); it.increment(e)) fs::remove_all(it->path(), e);
    return false;
}

int startergamecommand(int argc, char **argv) {
    std::string dir, title, why;
    bool titled = false;
    if (argc > 1 && std::string(argv[1]) == "--help") {
        std::printf("%sWrites a small game to start from into DIR (a new or empty folder), titled TEXT or DIR's name.\n", newusage);
        return 0;
    }
    if (!newoptions(argc, argv, dir, title, titled, why)) {
        std::fprintf(stderr, "vokulo new: %s\n%s", why.c_str(), newusage);
        return 2;
    }
    if (!titled) {
        std::error_code e;
        fs::path full = fs::absolute(dir, e).lexically_normal();
        title = (full.has_filename() ? full : full.parent_path()).filename().string();
    }
    if (!settingtaken("title", title, why)) {
        std::fprintf(stderr, "vokulo new: bad title: %s\n%s", why.c_str(), newusage);
        return 2;
    }
    if (!roomfornewgame(dir, why)) {
        std::fprintf(stderr, "vokulo new: %s\n", why.c_str());
        return 1;
    }
    std::vector<std::string> looked;
    std::string starter = starterfolder(looked);
    if (starter.empty()) {
        std::fprintf(stderr, "vokulo new: the starter game is not installed: it is not in %s nor in %s\n", looked[0].c_str(),
                     looked[1].c_str());
        return 1;
    }
    if (!writestarter(starter, dir, title, why)) {
        std::fprintf(stderr, "vokulo new: cannot write the game: %s\n", why.c_str());
        return 1;
    }
    std::printf("A new game, \"%s\", is in %s. Play it:  vokulo --root %s\n", title.c_str(), dir.c_str(), dir.c_str());
    std::printf("Test it:  vokulo test %s    Its files: %s/README.md\n", dir.c_str(), dir.c_str());
    return 0;
}

}  // namespace vk
