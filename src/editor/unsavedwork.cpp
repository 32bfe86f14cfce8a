// Nothing lost on Esc: unsaved work is kept in "<name>.unsaved.map" beside the map and loaded back with Ctrl+R.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "editlocal.h"
#include "frame.h"

namespace vk {

// Start values: resetedittools.
mapsnapshot lastsaved;
bool unsavedwaiting;
bool unsavedrestored;
bool keepfailed;

constexpr int NOTICEY = 150;             // the panel's note of kept work, below the status line

// The map name the kept work is saved and loaded under: its file lies beside the map's.
static std::string unsavedname() { return mapname + ".unsaved"; }

std::string unsavedfile() { return hostpath(basepath + "\\MAPS\\" + unsavedname() + ".map"); }

// True when the kept work's file is there (a folder of that name is not kept work).
static bool unsavedexists() {
    std::error_code failure;
    return std::filesystem::is_regular_file(unsavedfile(), failure);
}

// The kept file's path as a person at the console can find it.
static std::string shownpath() {
    std::error_code failure;
    std::filesystem::path p = std::filesystem::absolute(unsavedfile(), failure);
    return failure ? unsavedfile() : p.lexically_normal().string();
}

void noteunsaved() {
    unsavedwaiting = unsavedexists();
    unsavedrestored = false;
    keepfailed = false;
    takesnapshot(lastsaved);
}

bool restoreunsaved() {
    if (!unsavedexists()) {
        editstatus = "NOTHING KEPT";
        drawstatusline();
        return false;
    }
    beginstep();
    bool loaded = loadmap(unsavedname());
    endstep();
    editstatus = loaded ? "RESTORED" : "LOAD FAILED";
    if (loaded) {
        unsavedwaiting = false;
        unsavedrestored = true;
    }
    return true;
}

// The map's text goes to a temporary file that replaces the kept file by a rename, as every save
// does, so an old kept file survives a failed write; the map's own file is never touched.
bool keepunsaved() {
    if (!savemap(unsavedname())) {
        std::fprintf(stderr, "vokulo: cannot keep the unsaved work in %s; Esc again leaves without it\n",
                     shownpath().c_str());
        return false;
    }
    std::printf("Unsaved work kept in %s\n", shownpath().c_str());
    return true;
}

void aftersaveorload(const std::string &key) {
    if (key == "[" && editstatus == "SAVED") {
        takesnapshot(lastsaved);
        // The work loaded back is now in the map file, or was changed on purpose before this save.
        if (unsavedrestored) {
            std::error_code failure;
            std::filesystem::remove(unsavedfile(), failure);
            unsavedrestored = false;
        }
    }
    if (key == "]" && editstatus.empty()) takesnapshot(lastsaved);
}

void drawunsavednotice() {
    if (!unsavedwaiting) return;
    drawtext(PANELX, NOTICEY, "UNSAVED WORK", INKCOLOUR);
    drawtext(PANELX, NOTICEY + 10, "CTRL+R = LOAD", INKCOLOUR);
}

}  // namespace vk
