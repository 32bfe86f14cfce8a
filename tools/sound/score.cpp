// Reading a score: settings, instruments and parts written as note lists, bar by bar.
//
//   tempo 88                  beats a minute
//   beats 4                   beats a bar: every bar of every part must add up to it
//   loop                      the piece loops (its tail is wrapped around to its start)
//   reverb 0.25 0.7           the reverb's share of the mix and its room size
//   peak 0.8                  the loudest sample of the mix
//   instrument lead wave=triangle attack=0.02 decay=0.3 sustain=0.6 release=0.3 gain=0.4
//   part lead                 the lines that follow, up to the next part, are its bars:
//   | B4:1 D5:1 G5:1.5 F#5:0.5 | E5:1 D5:1 B4:2 |
//
// A note is a pitch (C to B, # or b, an octave number), a colon and its length in beats (1/3
// is a third); "r" is a rest; pitches joined by "+" sound together (G3+B3+D4:2); "@0.7" after
// the length plays it softer. A part may arpeggiate its chords: "part harp arp=0,1,2,1 step=0.5"
// plays the chord's notes in that order, each step long, for the chord's length.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "sound.h"

namespace snd {

// A number of the score; fails naming the line for anything else.
static double number(const std::string &text, int line) {
    double num = 0, den = 1;
    char slash = 0;
    std::istringstream in(text);
    if (!(in >> num)) fail("line " + std::to_string(line) + ": \"" + text + "\" is no number");
    if (in >> slash && (slash != '/' || !(in >> den) || den == 0)) fail("line " + std::to_string(line) + ": \"" + text + "\" is no number");
    return num / den;
}

// The frequency of a pitch name such as A4 (440 Hz), C#5 or Bb3.
static double pitch(const std::string &name, int line) {
    static const std::map<char, int> steps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4}, {'G', -2}, {'A', 0}, {'B', 2}};
    auto at = name.empty() ? steps.end() : steps.find(name[0]);
    if (at == steps.end()) fail("line " + std::to_string(line) + ": \"" + name + "\" is no pitch");
    int semitone = at->second;
    size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i) semitone += name[i] == '#' ? 1 : -1;
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') fail("line " + std::to_string(line) + ": \"" + name + "\" is no pitch");
    semitone += 12 * (name[i] - '4');
    return 440.0 * std::pow(2.0, semitone / 12.0);
}

// One note token: pitches, length and velocity.
static note readnote(const std::string &token, int line) {
    note n;
    size_t colon = token.find(':');
    if (colon == std::string::npos) fail("line " + std::to_string(line) + ": \"" + token + "\" has no length (write it as C4:1)");
    std::string what = token.substr(0, colon), length = token.substr(colon + 1);
    size_t at = length.find('@');
    if (at != std::string::npos) {
        n.velocity = number(length.substr(at + 1), line);
        length = length.substr(0, at);
    }
    n.length = number(length, line);
    if (what != "r")
        for (size_t p = 0;;) {
            size_t plus = what.find('+', p);
            n.pitches.push_back(pitch(what.substr(p, plus == std::string::npos ? std::string::npos : plus - p), line));
            if (plus == std::string::npos) break;
            p = plus + 1;
        }
    return n;
}

// An instrument line: its name, then settings as key=value.
static instrument readinstrument(std::istringstream &in, int line) {
    instrument ins;
    in >> ins.name;
    std::map<std::string, double *> numbers = {
        {"attack", &ins.attack},     {"decay", &ins.decay},         {"sustain", &ins.sustain},
        {"release", &ins.release},   {"gain", &ins.gain},           {"cutoff", &ins.cutoff},
        {"cutoffto", &ins.cutoffto}, {"glide", &ins.glide},         {"glidetime", &ins.glidetime},
        {"vibrato", &ins.vibrato},   {"vibratorate", &ins.vibratorate}, {"vibratodelay", &ins.vibratodelay},
        {"detune", &ins.detune},     {"brightness", &ins.brightness}};
    std::string setting;
    while (in >> setting) {
        size_t eq = setting.find('=');
        std::string key = setting.substr(0, eq), value = eq == std::string::npos ? "" : setting.substr(eq + 1);
        if (key == "wave") {
            ins.wave = value;
        } else if (numbers.count(key)) {
            *numbers[key] = number(value, line);
        } else {
            fail("line " + std::to_string(line) + ": no setting \"" + key + "\"");
        }
    }
    return ins;
}

// The arpeggio of a part: the order its chords' notes are played in, and the step.
struct arpeggio {
    std::vector<int> order;
    double step = 0.5;
};

// Adds a note to the part, as it is or as its chord's arpeggio.
static void addnote(part &p, note n, double &at, const arpeggio &arp) {
    n.start = at;
    at += n.length;
    if (arp.order.empty() || n.pitches.size() < 2) {
        p.notes.push_back(n);
        return;
    }
    size_t k = 0;
    for (double t = n.start; t < n.start + n.length - 1e-9; t += arp.step, ++k) {
        note one;
        one.pitches = {n.pitches[static_cast<size_t>(arp.order[k % arp.order.size()]) % n.pitches.size()]};
        one.start = t;
        one.length = std::min(arp.step, n.start + n.length - t);
        one.velocity = n.velocity;
        p.notes.push_back(one);
    }
}

// A line of bars of the current part.
static void readbars(score &s, part &p, double &at, const arpeggio &arp, const std::string &text, int line) {
    std::istringstream in(text);
    std::string token;
    double barstart = at;
    bool inbar = false;
    while (in >> token) {
        if (token == "|") {
            if (inbar && s.beats > 0 && std::fabs(at - barstart - s.beats) > 1e-6)
                fail("line " + std::to_string(line) + ": a bar of " + std::to_string(at - barstart) + " beats, not " + std::to_string(s.beats));
            barstart = at;
            inbar = true;
            continue;
        }
        addnote(p, readnote(token, line), at, arp);
    }
}

score readscore(const std::string &path) {
    std::ifstream file(path);
    if (!file) fail("cannot read " + path);
    score s;
    part *current = nullptr;
    double at = 0;
    arpeggio arp;
    std::string text;
    for (int line = 1; std::getline(file, text); ++line) {
        size_t hash = text.find('#');
        // A "#" after a letter is a sharp; one that starts a word starts a comment.
        while (hash != std::string::npos && hash > 0 && text[hash - 1] != ' ' && text[hash - 1] != '\t') hash = text.find('#', hash + 1);
        if (hash != std::string::npos) text = text.substr(0, hash);
        std::istringstream in(text);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "|") {
            if (!current) fail("line " + std::to_string(line) + ": bars before any part");
            readbars(s, *current, at, arp, text, line);
            continue;
        }
        std::string value;
        if (word == "tempo" && in >> value) s.tempo = number(value, line);
        else if (word == "beats" && in >> value) s.beats = number(value, line);
        else if (word == "loop") s.loop = true;
        else if (word == "tail" && in >> value) s.tail = number(value, line);
        else if (word == "peak" && in >> value) s.peak = number(value, line);
        else if (word == "reverb" && in >> value) {
            s.reverb = number(value, line);
            if (in >> value) s.room = number(value, line);
        } else if (word == "instrument") {
            s.instruments.push_back(readinstrument(in, line));
        } else if (word == "part") {
            s.parts.emplace_back();
            current = &s.parts.back();
            at = 0;
            arp = arpeggio{};
            in >> current->instrumentname;
            while (in >> value) {
                if (value.rfind("arp=", 0) == 0) {
                    std::istringstream order(value.substr(4));
                    for (std::string k; std::getline(order, k, ',');) arp.order.push_back(static_cast<int>(number(k, line)));
                } else if (value.rfind("step=", 0) == 0) {
                    arp.step = number(value.substr(5), line);
                } else {
                    fail("line " + std::to_string(line) + ": no part setting \"" + value + "\"");
                }
            }
        } else {
            fail("line " + std::to_string(line) + ": \"" + word + "\" starts no setting, instrument, part or bar");
        }
    }
    for (const part &p : s.parts) {
        bool known = false;
        for (const instrument &i : s.instruments) known = known || i.name == p.instrumentname;
        if (!known) fail(path + ": no instrument \"" + p.instrumentname + "\"");
        if (!p.notes.empty()) s.length = std::max(s.length, p.notes.back().start + p.notes.back().length);
    }
    return s;
}

}  // namespace snd
