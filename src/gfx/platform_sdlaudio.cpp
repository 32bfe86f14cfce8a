// The window's sound device: SDL_mixer, music streamed in a loop, effects mixed over it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <map>

#include "platform.h"

namespace vk {

constexpr int AUDIORATE = 44100;         // samples a second
constexpr int AUDIOBUFFER = 1024;        // samples a buffer: an effect starts within about 25 ms
constexpr int EFFECTCHANNELS = 16;       // effects that can sound at once

// The device's state: the music loaded and the effects loaded so far, kept by path.
struct sdlaudiostate {
    bool open = false;
    Mix_Music *music = nullptr;
    std::map<std::string, Mix_Chunk *> effects;
};
static sdlaudiostate sdlaudio;

// Opens SDL's audio and the mixer on it.
static bool sdlaudioopen(std::string &why) {
    if (sdlaudio.open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(AUDIORATE, AUDIO_S16SYS, 2, AUDIOBUFFER) != 0) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(EFFECTCHANNELS);
    sdlaudio.open = true;
    return true;
}

static void sdlaudiostopmusic() {
    if (!sdlaudio.music) return;
    Mix_HaltMusic();
    Mix_FreeMusic(sdlaudio.music);
    sdlaudio.music = nullptr;
}

// A place into the music that the file cannot seek to plays it from its start.
static bool sdlaudioplaymusic(const std::string &path, double from, std::string &why) {
    sdlaudiostopmusic();
    Mix_Music *m = Mix_LoadMUS(path.c_str());
    if (!m) {
        why = Mix_GetError();
        return false;
    }
    if (Mix_PlayMusic(m, -1) != 0) {
        why = Mix_GetError();
        Mix_FreeMusic(m);
        return false;
    }
    if (from > 0) Mix_SetMusicPosition(from);
    sdlaudio.music = m;
    return true;
}

static double sdlaudiomusicplace() {
    if (!sdlaudio.music) return 0;
    double at = Mix_GetMusicPosition(sdlaudio.music);
    return at > 0 ? at : 0;
}

// An effect is decoded once, at its first play, and kept for the rest of the run.
static bool sdlaudioplayeffect(const std::string &path, std::string &why) {
    auto at = sdlaudio.effects.find(path);
    if (at == sdlaudio.effects.end()) {
        Mix_Chunk *c = Mix_LoadWAV(path.c_str());
        if (!c) {
            why = Mix_GetError();
            return false;
        }
        at = sdlaudio.effects.emplace(path, c).first;
    }
    // With every channel busy the effect is left out: the ones sounding are not cut off.
    Mix_PlayChannel(-1, at->second, 0);
    return true;
}

static void sdlaudiosetvolume(int volume) {
    int v = volume * MIX_MAX_VOLUME / 100;
    Mix_VolumeMusic(v);
    Mix_Volume(-1, v);
}

const audiodevice displayaudio = {sdlaudioopen,       sdlaudioplaymusic, sdlaudiostopmusic, sdlaudiomusicplace,
                                  sdlaudioplayeffect, sdlaudiosetvolume};

}  // namespace vk
