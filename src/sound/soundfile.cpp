// Sound files: where a sound of a name is looked for, and whether the engine plays what is there.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "frame.h"
#include "gfx.h"
#include "sound.h"
#include "world.h"

namespace vk {

constexpr size_t SOUNDHEADBYTES = 4096;  // bytes of a file read to tell its format

// A little-endian number of n bytes at s[at].
static uint32_t littleend(const std::string &s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// A RIFF WAVE file: PCM when its "fmt " part says format 1, or the extensible format with PCM
// samples.
static soundformat wavformat(const std::string &head, std::string &why) {
    for (size_t at = 12; at + 8 <= head.size();) {
        uint32_t size = littleend(head, at + 4, 4);
        if (head.compare(at, 4, "fmt ") == 0) {
            if (at + 10 > head.size()) break;
            uint32_t tag = littleend(head, at + 8, 2);
            if (tag == 0xFFFE && at + 34 <= head.size()) tag = littleend(head, at + 32, 2);
            if (tag == 1) return soundformat::wav;
            why = "a WAV file whose samples are not PCM (format " + std::to_string(tag) + ")";
            return soundformat::unknown;
        }
        at += 8 + size + (size & 1);   // parts are padded to an even size
        if (size > SOUNDHEADBYTES) break;
    }
    why = "a WAV file without its \"fmt \" part where it should be";
    return soundformat::unknown;
}

// An Ogg file: Vorbis when the first packet of its first page is a Vorbis header.
static soundformat oggformat(const std::string &head, std::string &why) {
    if (head.size() >= 27 && 27u + static_cast<unsigned char>(head[26]) <= head.size()) {
        size_t packet = 27 + static_cast<unsigned char>(head[26]);
        if (head.compare(packet, 7, "\x01vorbis") == 0) return soundformat::ogg;
        if (head.compare(packet, 8, "OpusHead") == 0) {
            why = "an OGG file of Opus sound, not Vorbis";
            return soundformat::unknown;
        }
    }
    why = "an OGG file, but not of Vorbis sound";
    return soundformat::unknown;
}

soundformat soundfileformat(const std::string &head, std::string &why) {
    if (head.empty()) {
        why = "empty";
        return soundformat::unknown;
    }
    if (head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0) return wavformat(head, why);
    if (head.compare(0, 4, "OggS") == 0) return oggformat(head, why);
    bool mp3 = head.compare(0, 3, "ID3") == 0 ||
               (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0);
    why = mp3 ? "an MP3 file, not PCM WAV or OGG Vorbis" : "neither PCM WAV nor OGG Vorbis";
    return soundformat::unknown;
}

bool validsoundname(const std::string &name) { return validmapname(name); }

std::array<std::string, 2> soundfilepaths(soundkind kind, const std::string &name) {
    std::string base = basepath + (kind == soundkind::music ? "\\MUSIC\\" : "\\SOUND\\") + name;
    if (kind == soundkind::music) return {base + ".ogg", base + ".wav"};
    return {base + ".wav", base + ".ogg"};
}

// Reads the first bytes of a file that exists; -1 when there is none, 0 when it cannot be read.
static int readhead(const std::string &path, std::string &head) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) return 0;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    head.resize(SOUNDHEADBYTES);
    size_t n = std::fread(&head[0], 1, head.size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    head.resize(n);
    return failed ? 0 : 1;
}

soundfile findsoundfile(soundkind kind, const std::string &name) {
    soundfile out;
    const char *folder = kind == soundkind::music ? "MUSIC" : "SOUND";
    if (!validsoundname(name)) {
        out.why = "the name \"" + name + "\" would leave the folder " + folder;
        return out;
    }
    std::array<std::string, 2> paths = soundfilepaths(kind, name);
    for (const std::string &p : paths) {
        std::string host = hostpath(p), head, why;
        int got = readhead(host, head);
        if (got < 0) continue;
        if (got == 0) {
            out.format = soundformat::unknown;
            out.why = host + " cannot be read";
            return out;
        }
        out.format = soundfileformat(head, why);
        if (out.format == soundformat::unknown) {
            out.why = host + " is " + why;
            return out;
        }
        out.path = host;
        return out;
    }
    out.why = "there is no file " + hostpath(paths[0]) + " or " + hostpath(paths[1]);
    return out;
}

}  // namespace vk
