// Sound and music: the music playing, the effects started, the player's volume and mute.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace vk {

// ---------------------------------------------------------------- the engine's own sounds
// Sounds the engine plays on its own, each only where the game has its file in SOUND.
enum class enginesound { cursor, choose, message, hit, miss, victory };
constexpr int ENGINESOUNDS = 6;
// Their file names, in the order of enginesound.
constexpr std::array<const char *, ENGINESOUNDS> ENGINESOUNDNAMES = {"cursor", "choose", "message", "hit", "miss", "victory"};
constexpr const char *BATTLEMUSIC = "battle";   // the music of a battle, where the game has it
constexpr const char *NOMUSIC = "NONE";         // "MUSIC,NONE" stops the music

// ---------------------------------------------------------------- sound files
// The two kinds of file, each in its own folder of the data folder: music loops, effects play once.
enum class soundkind { music, effect };
constexpr int SOUNDLOG = 64;             // effects kept in the list of the last ones started
constexpr int DEFAULTVOLUME = 80;        // the volume without --volume, 0 to 100

// What a sound file is, from its first bytes.
enum class soundformat { missing, wav, ogg, unknown };
// The format of a sound file's first bytes (at least the first 64 where the file has them); for
// a file that is neither PCM WAV nor OGG Vorbis, why not.
soundformat soundfileformat(const std::string &head, std::string &why);
// Whether a script's sound name stays inside its folder (no empty, "." or ".." part, no drive).
bool validsoundname(const std::string &name);
// The data paths ("\" separated) a sound of that name may have, in the order they are tried:
// music .ogg then .wav, effects .wav then .ogg.
std::array<std::string, 2> soundfilepaths(soundkind kind, const std::string &name);
// The file of a sound: the first of its paths that exists, with its format; for a name that has
// none, or none the engine plays, `why` says so (the path is then empty).
struct soundfile {
    std::string path;                    // the file found, as a host path; empty when none plays
    soundformat format = soundformat::missing;
    std::string why;                     // what is wrong, for the line on standard error
};
soundfile findsoundfile(soundkind kind, const std::string &name);

// ---------------------------------------------------------------- state
// One effect started: its name and the virtual time it started at.
struct soundstarted {
    std::string name;
    long long ms = 0;
};

struct soundstate {
    std::string music;                   // name of the music playing; empty when none
    std::string mapmusic;                // the music a battle's own music took over from
    double mapmusicat = 0;               // ... and the seconds into it then, where it goes on after
    bool battlemusic = false;            // the battle's music plays, to end with the battle
    std::deque<soundstarted> started;    // the last SOUNDLOG effects started, oldest first
    bool muted = false;                  // all sound off (--mute, F7)
    int volume = DEFAULTVOLUME;          // 0 to 100 (--volume)
    bool deviceasked = false;            // the sound device was asked for
    bool deviceopen = false;             // ... and opened
    long long togglepresses = 0;         // F7 presses at the last look
};
extern soundstate sound;                 // owned by the sound subsystem

// ---------------------------------------------------------------- routines
void startsound();                       // the player's volume and mute from the options
void playmusic(const std::string &name); // "MUSIC": loops the music; the same name goes on; "NONE" stops
void playsound(const std::string &name); // "SOUND": the effect once, over the music
void playenginesound(enginesound s);     // an engine sound, only where the game has its file
void startbattlemusic();                 // a battle begins: its own music, where the game has it
void endbattlemusic();                   // ... and ends: the map's music again, where it was
void victorysound();                     // fighter 2 is beaten: the battle's music gives way to the fanfare
void setmusic(const std::string &name);  // a loaded game's music: what the saved game was playing
void setmuted(bool muted);               // all sound off or on again
void soundkeys();                        // F7, looked at in every wait: all sound off or on
void resetsound();

}  // namespace vk
