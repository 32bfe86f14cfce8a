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

// Reads the whole file as a search does, every field in turn (findfields passes over the lines
// that cannot hold a "TAG" or "ENDSCRIPT" field), and notes the first block of every name with
// its place, and how many blocks come before the first "ENDSCRIPT" field. A "TAG" with no name
// before the file ends starts no block.
void buildblockindex(reader &r, blockindex &ix) {
    ix.first.clear();
    ix.beforeendscript = SIZE_MAX;
    ix.lastname.clear();
    ix.last = blockplace{};
    static const std::string_view KEYWORDS[] = {"TAG", "ENDSCRIPT"};
    fieldfinds found;
    findfields(r, KEYWORDS, 2, 1u, found);   // each "TAG" with the name after it
    ix.first.reserve(found.list.size());
    size_t count = 0;
    const fieldfind *last = nullptr;
    for (const fieldfind &f : found.list) {
        if (f.word == 1) {
            if (ix.beforeendscript == SIZE_MAX) ix.beforeendscript = count;
            continue;
        }
        if (f.nextsize == 0 && f.ended) break;
        ix.last = blockplace{count, f.start, f.after};
        ix.first.try_emplace(std::string(found.next(f)), ix.last);
        last = &f;
        ++count;
    }
    if (last) ix.lastname = found.next(*last);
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
static bool stillthere(scriptrun &run, const std::string &name, const blockplace &p) {
    if (!seekread(run.file, p.tag) || readtextview(run.file) != "TAG") return false;
    return readtextview(run.file) == name && readoffset(run.file) == p.after;
}

bool seekblock(scriptrun &run, const std::string &name, bool stopatendscript) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const blockindex *ix = indexof(run, attempt > 0);
        if (!ix) return false;
        auto it = ix->first.find(name);
        if (it == ix->first.end()) {
            if (!ix->first.empty() && !stillthere(run, ix->lastname, ix->last)) continue;
            return false;
        }
        if (!stillthere(run, name, it->second)) continue;
        if (stopatendscript && it->second.order >= ix->beforeendscript) return false;
        return seekread(run.file, it->second.after);
    }
    return false;
}

}  // namespace vk
