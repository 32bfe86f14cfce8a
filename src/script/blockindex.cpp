// The block index of script files: where each block starts, so that an event or a jump goes
// straight to its block instead of reading the file from its start every time.
#include <sys/stat.h>

#include "scriptlocal.h"

namespace vk {

std::map<std::string, blockindex> blockindexes;

// Size, times and file number of the reader's open file; false when it has none.
static bool stampof(reader &r, filestamp &s) {
    struct stat st {};
    if (!r.file || fstat(fileno(r.file), &st) != 0) return false;
    s.size = static_cast<long long>(st.st_size);
    s.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctime = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    s.inode = static_cast<long long>(st.st_ino);
    return true;
}

// Reads the whole file field by field, as a search from its start does, and notes every block:
// a "TAG" field and the field after it, its name. A "TAG" with no name before the file ends
// starts no block; an "ENDSCRIPT" field read as a name ends nothing.
void buildblockindex(reader &r, blockindex &ix) {
    ix.blocks.clear();
    ix.first.clear();
    ix.beforeendscript = SIZE_MAX;
    while (!atend(r)) {
        long long tag = fieldoffset(r);
        std::string_view field = readtextview(r);
        if (field == "ENDSCRIPT" && ix.beforeendscript == SIZE_MAX) ix.beforeendscript = ix.blocks.size();
        if (field != "TAG") continue;
        std::string name(readtextview(r));
        if (name.empty() && atend(r)) break;
        ix.blocks.push_back(blockplace{std::move(name), tag, readoffset(r)});
    }
    ix.first.reserve(ix.blocks.size());
    for (size_t i = 0; i < ix.blocks.size(); ++i) ix.first.try_emplace(ix.blocks[i].name, i);
}

// The index of the run's file, built again when the file is not the one it was built from;
// nullptr when the file cannot be read.
static const blockindex *indexof(scriptrun &run, bool rebuild) {
    filestamp stamp;
    if (readfailed(run.file) || !stampof(run.file, stamp)) return nullptr;
    blockindex &ix = blockindexes[run.path];
    if (rebuild || !(ix.stamp == stamp)) {
        if (!seekread(run.file, 0)) return nullptr;
        buildblockindex(run.file, ix);
        ix.stamp = stamp;
    }
    return &ix;
}

// Reads the block's "TAG" and name again at its place: a file rewritten within the resolution
// of its time stamps, to the same size, shows here.
static bool stillthere(scriptrun &run, const blockplace &p) {
    if (!seekread(run.file, p.tag) || readtextview(run.file) != "TAG") return false;
    return readtextview(run.file) == p.name && readoffset(run.file) == p.after;
}

bool seekblock(scriptrun &run, const std::string &name, bool stopatendscript) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const blockindex *ix = indexof(run, attempt > 0);
        if (!ix) return false;
        auto it = ix->first.find(name);
        if (it == ix->first.end()) {   // the file's last block shows whether the file changed
            if (!ix->blocks.empty() && !stillthere(run, ix->blocks.back())) continue;
            return false;
        }
        const blockplace &p = ix->blocks[it->second];
        if (!stillthere(run, p)) continue;
        if (stopatendscript && it->second >= ix->beforeendscript) return false;
        return seekread(run.file, p.after);
    }
    return false;
}

}  // namespace vk
