// The save folder and the player's files in it (saved games, screenshots): every read and write
// of them goes through the few routines here.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frame.h"

namespace vk {

constexpr mode_t FOLDERMODE = 0755;      // new folders, before the umask
constexpr mode_t FILEMODE = 0666;        // new files, before the umask

// The last part of a path, without trailing slashes.
static std::string lastpart(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a path names its file in.
static std::string folderof(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string gamename() {
    std::string name = lastpart(options.gamefolder);
    return name.empty() || name == "/" ? "root" : name;
}

// The user's home: $HOME, else the password database's entry.
static std::string homefolder() {
    const char *home = std::getenv("HOME");
    if (home && *home == '/') return home;
    const passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir && *pw->pw_dir == '/' ? pw->pw_dir : "";
}

std::string savefolder() {
    if (!options.savedir.empty()) return options.savedir;
    // The data home of the XDG base directories; a relative value is not one and is ignored.
    const char *xdg = std::getenv("XDG_DATA_HOME");
    std::string data = xdg && *xdg == '/' ? xdg : "";
    if (data.empty()) {
        std::string home = homefolder();
        if (home.empty()) return "";
        data = home + "/.local/share";
    }
    return data + "/vokulo/" + gamename();
}

// Makes the folder and the folders above it that are missing.
static bool makefolders(const std::string &folder, std::string &error) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = folder + " is not a folder";
        return false;
    }
    std::string above = folderof(folder);
    if (above != folder && !makefolders(above, error)) return false;
    if (mkdir(folder.c_str(), FOLDERMODE) == 0 || errno == EEXIST) return true;
    error = folder + ": " + std::strerror(errno);
    return false;
}

// Writes all the bytes to the descriptor.
static bool writeall(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Flushes a folder's entries to the disk, so that a rename in it survives a crash.
static bool syncfolder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool writeuserfile(const std::string &path, const std::string &bytes, std::string &error) {
    std::string folder = folderof(path);
    if (!makefolders(folder, error)) return false;
    // A temporary file beside it, written and flushed, then renamed over it: the file is either
    // the old one or the new one, whole, whatever happens meanwhile.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, FILEMODE & ~mask) == 0 && writeall(fd, bytes) && fsync(fd) == 0;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        saved = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        error = path + ": " + std::strerror(saved ? saved : EIO);
        return false;
    }
    if (!syncfolder(folder)) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int readuserfile(const std::string &path, std::string &bytes, size_t limit, std::string &error) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = std::strerror(errno);
        return errno == ENOENT ? 0 : -1;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            close(fd);
            return -1;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > limit) {
            error = "too large";
            close(fd);
            return -1;
        }
    }
    close(fd);
    return 1;
}

bool userfileexists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace vk
