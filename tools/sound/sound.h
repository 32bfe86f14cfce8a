// The demo's sound generator: scores of note lists, the instruments that play them, the mix.
#pragma once
#include <string>
#include <vector>

namespace snd {

constexpr int RATE = 22050;              // samples a second of everything the generator writes

[[noreturn]] void fail(const std::string &why);

// ---------------------------------------------------------------- scores
// How an instrument sounds: a waveform, its loudness over a note (attack, decay to the sustain
// level, release after the note), a low-pass filter, a pitch glide and a vibrato.
struct instrument {
    std::string name;
    std::string wave = "sine";           // sine, triangle, square, saw, pluck, bell, organ, noise, kick, snare, hat
    double attack = 0.01, decay = 0.2, sustain = 0.7, release = 0.2;   // seconds, level 0..1
    double gain = 0.5;                   // loudness of a full note
    double cutoff = 0;                   // low-pass filter's corner (Hz); 0: none
    double cutoffto = 0;                 // ... moving there over the note's decay; 0: stays
    double glide = 0;                    // semitones the pitch moves over glidetime
    double glidetime = 0.1;              // seconds
    double vibrato = 0;                  // cents of vibrato, after vibratodelay
    double vibratorate = 5;              // Hz
    double vibratodelay = 0.2;           // seconds
    double detune = 0;                   // cents between the two oscillators of a note; 0: one
    double brightness = 0.5;             // pluck: how long the string keeps its highs (0..1); bell: modulation
};

// One note (or chord) of a part: its pitches in Hz (none for a rest), start and length in beats.
struct note {
    std::vector<double> pitches;
    double start = 0, length = 0;
    double velocity = 1;
};

struct part {
    std::string instrumentname;
    std::vector<note> notes;
};

struct score {
    double tempo = 120;                  // beats a minute
    double beats = 4;                    // beats a bar; 0: bars are not checked
    bool loop = false;                   // the end joins the start: the tail is wrapped around
    double reverb = 0;                   // share of the reverb in the mix
    double room = 0.6;                   // the reverb's size, 0..1
    double tail = 2;                     // seconds rendered after the end (releases, reverb)
    double peak = 0.8;                   // the loudest sample after the mix, of full scale
    std::vector<instrument> instruments;
    std::vector<part> parts;
    double length = 0;                   // beats of the longest part
};

score readscore(const std::string &path);

// ---------------------------------------------------------------- rendering
std::vector<float> render(const score &s);
void writewav(const std::string &path, const std::vector<float> &samples);

}  // namespace snd
