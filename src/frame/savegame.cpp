// Saved games: everything the game keeps from frame to frame, as JSON, read back whole or not at all.
// The map and the pictures are not in it: they are read again from the game's own files.
#include <climits>
#include <cstdio>
#include <ctime>

#include "frame.h"
#include "gamestate.h"
#include "gfx.h"
#include "world.h"

namespace vk {

using nlohmann::json;

constexpr size_t SAVELIMIT = 4 << 20;    // bytes a saved game may have; real ones have some 10,000

// The local date and time, for the reader of the file.
static std::string savedwhen() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The game as it stands, as the JSON of a saved game: its format, its game and when, and the state.
static json savejson() {
    json j = statejson(SAVES);
    j["format"] = SAVEFORMAT;
    j["game"] = textutf8(gamename());
    j["saved"] = savedwhen();
    return j;
}

// ---------------------------------------------------------------- reading
// Reads and checks a saved game into j, and the name of its map. On refusal `line` is what the
// player is told, `why` the longer reason for the console.
static bool readsavedgame(const std::string &path, json &j, std::string &map, std::string &line, std::string &why) {
    std::string bytes, error;
    int r = readuserfile(path, bytes, SAVELIMIT, error);
    if (r == 0) {
        line = "NO SAVED GAME";
        why = "there is no saved game " + path;
        return false;
    }
    if (r < 0) {
        line = "THE SAVED GAME CANNOT BE READ";
        why = path + ": " + error;
        return false;
    }
    j = json::parse(bytes, nullptr, false);
    int32_t format = 0;
    if (j.is_discarded() || !j.is_object() || !savednumber(j, "format", 1, INT32_MAX, format)) {
        line = "THE SAVED GAME IS DAMAGED";
        why = path + " is not a saved game";
        return false;
    }
    if (format > SAVEFORMAT) {
        line = "SAVED BY A NEWER VOKULO";
        why = path + " has format " + std::to_string(format) + "; this program reads format " +
              std::to_string(SAVEFORMAT);
        return false;
    }
    std::string game;
    if (!savedtext(j, "game", TEXTFIELDMAX, game)) {
        line = "THE SAVED GAME IS DAMAGED";
        why = path + " names no game";
        return false;
    }
    if (game != textutf8(gamename())) {   // compared as the file writes it
        line = "SAVED FROM ANOTHER GAME";
        why = path + " was saved from the game \"" + game + "\", not \"" + gamename() + "\"";
        return false;
    }
    if (!savedstateok(j)) {
        line = "THE SAVED GAME IS DAMAGED";
        why = path + " is damaged: a part is missing or out of range";
        return false;
    }
    savedtext(j, "mapname", TEXTFIELDMAX, map);
    return true;
}

// ---------------------------------------------------------------- the routines
std::string savefilepath() {
    std::string folder = savefolder();
    return folder.empty() ? "" : folder + "/" + SAVEFILENAME;
}

bool savegame(std::string &line) {
    std::string path = savefilepath(), error;
    if (path.empty()) {
        line = "CANNOT SAVE: NO SAVE FOLDER";
        std::fprintf(stderr, "vokulo: cannot save the game: no save folder (HOME is not set; give --save-dir DIR)\n");
        return false;
    }
    if (!writeuserfile(path, savejson().dump(1) + "\n", error)) {
        line = "CANNOT SAVE THE GAME";
        std::fprintf(stderr, "vokulo: cannot save the game: %s\n", error.c_str());
        return false;
    }
    line = "GAME SAVED";
    return true;
}

bool loadgame(const std::string &path, std::string &line) {
    json j;
    std::string map, why;
    bool ok = readsavedgame(path, j, map, line, why);
    // The map is read before anything else changes; a map that cannot be read leaves all as it was.
    if (ok && !loadmap(map)) {
        line = "THE SAVED MAP CANNOT BE READ";
        why = "the map \"" + map + "\" of " + path + " cannot be read";
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "vokulo: the game was not loaded: %s\n", why.c_str());
        return false;
    }
    putsavedstate(j);
    // Drawing goes to the page the saved game drew on, so that the pages alternate as they did.
    setpages(workpage, workpage ^ 1);
    line = "GAME LOADED";
    return true;
}

bool checksavedgame(const std::string &path, std::string &why) {
    json j;
    std::string map, line;
    if (!readsavedgame(path, j, map, line, why)) return false;
    FILE *f = std::fopen(hostpath(basepath + "\\MAPS\\" + map + ".map").c_str(), "rb");
    if (!f) {
        why = "its map \"" + map + "\" is not in the game";
        return false;
    }
    std::fclose(f);
    return true;
}

}  // namespace vk
