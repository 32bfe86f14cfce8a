// Music and effects: what plays, kept as state the dumps and saves show, and handed to the
// backend's sound device where there is one. Nothing here waits or looks at the clock but for
// the virtual time an effect starts at, so sound changes nothing in how a game runs.
#include <cstdio>

#include "../gfx/autoplay.h"
#include "../gfx/platform.h"
#include "frame.h"
#include "sound.h"

namespace vk {

soundstate sound;

void resetsound() { sound = soundstate{}; }

// Says a line on standard error once for each file it is about.
static void tellonce(soundkind kind, const std::string &name, const std::string &why) {
    std::string key = (kind == soundkind::music ? "music " : "sound ") + name;
    tellonce(key, "cannot play the " + key + ": " + why);
}

// The volume the device plays at: none while muted.
static int devicevolume() { return sound.muted ? 0 : sound.volume; }

// The backend's sound device, opened at the first sound the game plays; nullptr where there is
// none (headless), or none could be opened: the game then goes on silent.
static const audiodevice *device() {
    const audiodevice *a = platform->audio;
    if (!a) return nullptr;
    if (!sound.deviceasked) {
        sound.deviceasked = true;
        std::string why;
        sound.deviceopen = a->open(why);
        if (sound.deviceopen)
            a->setvolume(devicevolume());
        else
            std::fprintf(stderr, "vokulo: no sound device (%s): the game goes on without sound\n", why.c_str());
    }
    return sound.deviceopen ? a : nullptr;
}

void setmuted(bool muted) {
    sound.muted = muted;
    if (sound.deviceopen) platform->audio->setvolume(devicevolume());
}

// Stops the music, on the device too where one is open.
static void stopmusic() {
    sound.music.clear();
    if (sound.deviceopen) platform->audio->stopmusic();
}

// Starts the music of a file found for it, `from` seconds into it. A file the device cannot play
// is said once; the name stays the music playing all the same, as it is in a headless run.
static void startmusic(const std::string &name, const soundfile &f, double from) {
    sound.music = name;
    const audiodevice *a = device();
    std::string why;
    if (a && !a->playmusic(f.path, from, why)) tellonce(soundkind::music, name, f.path + ": " + why);
}

// "MUSIC" from a place into the music: the same name goes on, "NONE" stops.
static void playmusicfrom(const std::string &name, double from) {
    if (name == NOMUSIC) {
        stopmusic();
        return;
    }
    if (name == sound.music) return;   // the music already playing goes on
    soundfile f = findsoundfile(soundkind::music, name);
    if (f.path.empty()) {
        tellonce(soundkind::music, name, f.why);
        stopmusic();
        return;
    }
    startmusic(name, f, from);
}

void playmusic(const std::string &name) { playmusicfrom(name, 0); }

// Notes the effect in the list of the last ones started and plays it unless all sound is off.
static void starteffect(const std::string &name, const soundfile &f) {
    sound.started.push_back({name, virtualms()});
    if (sound.started.size() > SOUNDLOG) sound.started.pop_front();
    if (devicevolume() == 0) return;
    const audiodevice *a = device();
    std::string why;
    if (a && !a->playeffect(f.path, why)) tellonce(soundkind::effect, name, f.path + ": " + why);
}

void playsound(const std::string &name) {
    soundfile f = findsoundfile(soundkind::effect, name);
    if (f.path.empty()) {
        tellonce(soundkind::effect, name, f.why);
        return;
    }
    starteffect(name, f);
}

// The file of an engine sound where the game has one; a file there that cannot be played is said
// once.
static bool enginefile(soundkind kind, const char *name, soundfile &f) {
    f = findsoundfile(kind, name);
    if (f.format == soundformat::unknown) tellonce(kind, name, f.why);
    return !f.path.empty();
}

void playenginesound(enginesound s) {
    const char *name = ENGINESOUNDNAMES[static_cast<size_t>(s)];
    soundfile f;
    if (enginefile(soundkind::effect, name, f)) starteffect(name, f);
}

void startbattlemusic() {
    sound.battlemusic = false;
    soundfile f;
    if (sound.music == BATTLEMUSIC || !enginefile(soundkind::music, BATTLEMUSIC, f)) return;
    sound.mapmusic = sound.music;
    sound.mapmusicat = sound.deviceopen && !sound.music.empty() ? platform->audio->musicplace() : 0;
    sound.battlemusic = true;
    startmusic(BATTLEMUSIC, f, 0);
}

void victorysound() {
    soundfile f;
    if (!enginefile(soundkind::effect, ENGINESOUNDNAMES[static_cast<size_t>(enginesound::victory)], f)) return;
    if (sound.battlemusic) stopmusic();   // the fanfare sounds alone
    starteffect(ENGINESOUNDNAMES[static_cast<size_t>(enginesound::victory)], f);
}

void endbattlemusic() {
    if (!sound.battlemusic) return;
    sound.battlemusic = false;
    std::string name = sound.mapmusic;
    double at = sound.mapmusicat;
    sound.mapmusic.clear();
    sound.mapmusicat = 0;
    if (name.empty())
        stopmusic();
    else
        playmusicfrom(name, at);
}

void setmusic(const std::string &name) {
    sound.battlemusic = false;
    sound.mapmusic.clear();
    sound.mapmusicat = 0;
    if (name.empty())
        stopmusic();
    else
        playmusic(name);
}

}  // namespace vk
