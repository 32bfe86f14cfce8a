// The instruments and the mix: each note rendered by its instrument's waveform, envelope and
// filter, the parts summed, a light reverb, a looped piece's tail wrapped onto its start.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "sound.h"

namespace snd {

constexpr double PI = 3.14159265358979323846;

void fail(const std::string &why) {
    std::cerr << "soundgen: " << why << "\n";
    std::exit(1);
}

// ---------------------------------------------------------------- building blocks
// Noise from a fixed seed, so that every build writes the same files.
struct noisesource {
    uint32_t state = 0x9E3779B9u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// A two-pole low-pass filter (a state-variable filter in its trapezoidal form, stable at any corner).
struct lowpass {
    double ic1 = 0, ic2 = 0;
    double run(double x, double cutoff) {
        double g = std::tan(PI * std::min(cutoff, 0.49 * RATE) / RATE), k = 1.4142;
        double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        return v2;
    }
};

// The step that band-limits a jump in a saw or square wave (polyBLEP).
static double blep(double phase, double step) {
    if (phase < step) {
        double t = phase / step;
        return t + t - t * t - 1;
    }
    if (phase > 1 - step) {
        double t = (phase - 1) / step;
        return t * t + t + t + 1;
    }
    return 0;
}

// The loudness of a note t seconds after it starts, held for `held` seconds.
static double envelope(const instrument &ins, double t, double held) {
    auto before = [&](double u) {
        if (u < ins.attack) return u / ins.attack;
        return ins.sustain + (1 - ins.sustain) * std::exp(-5 * (u - ins.attack) / std::max(ins.decay, 1e-3));
    };
    if (t < held) return before(t);
    double u = (t - held) / std::max(ins.release, 1e-3);
    if (u >= 1) return 0;
    return before(held) * (1 - u) * (1 - u) * (1 - u);
}

// ---------------------------------------------------------------- one voice
// A single pitch of a note, as its instrument plays it.
struct voice {
    const instrument &ins;
    double hz, held;
    double phase = 0, phase2 = 0, modphase = 0;
    lowpass filter;
    noisesource noise;
    std::vector<double> string;          // the plucked string's delay line
    size_t stringat = 0;
    double stringlast = 0;

    voice(const instrument &i, double h, double heldsec) : ins(i), hz(h), held(heldsec) {
        if (ins.wave == "pluck") {
            size_t n = std::max<size_t>(2, static_cast<size_t>(std::lround(RATE / hz - 0.5)));
            string.resize(n);
            lowpass soft;   // a softened pick: noise through a filter at a few times the pitch
            for (double &s : string) s = soft.run(noise.next(), std::min(hz * 6, 0.45 * RATE)) * 2;
            double mean = 0;   // a string at rest has no offset
            for (double s : string) mean += s / static_cast<double>(string.size());
            for (double &s : string) s -= mean;
        }
    }

    // The pitch t seconds in: the glide, then the vibrato.
    double pitchat(double t) const {
        double f = hz * std::pow(2.0, ins.glide / 12 * std::min(1.0, t / std::max(ins.glidetime, 1e-3)));
        if (ins.vibrato > 0 && t > ins.vibratodelay) {
            double depth = ins.vibrato * std::min(1.0, (t - ins.vibratodelay) / 0.3);
            f *= std::pow(2.0, depth / 1200 * std::sin(2 * PI * ins.vibratorate * t));
        }
        return f;
    }

    // One cycle's worth of the waveform at phase p (0..1) with step dp per sample.
    double wave(double p, double dp) {
        const std::string &w = ins.wave;
        if (w == "sine") return std::sin(2 * PI * p);
        if (w == "triangle") return 1 - 4 * std::fabs(p - 0.5);
        if (w == "saw") return 2 * p - 1 - blep(p, dp);
        if (w == "square") {
            double q = std::fmod(p + 0.5, 1.0);
            return (p < 0.5 ? 1 : -1) + blep(p, dp) - blep(q, dp);
        }
        if (w == "organ") return std::sin(2 * PI * p) + 0.45 * std::sin(4 * PI * p) + 0.2 * std::sin(6 * PI * p);
        return 0;
    }

    // The next sample of the plucked string: the loop of its delay line, averaged and damped.
    double pluck() {
        size_t next = (stringat + 1) % string.size();
        double out = string[stringat];
        double keep = 0.5 + 0.5 * ins.brightness;   // how much of the new sample stays bright
        double avg = keep * out + (1 - keep) * 0.5 * (out + stringlast);
        stringlast = out;
        string[stringat] = avg * 0.998;
        stringat = next;
        return out;
    }

    // The sample t seconds after the note started, before its envelope.
    double sample(double t) {
        const std::string &w = ins.wave;
        if (w == "pluck") return pluck();
        if (w == "noise") return noise.next();
        if (w == "kick") {
            double f = 45 + 110 * std::exp(-t / 0.03);
            phase += f / RATE;
            return std::sin(2 * PI * phase) + 0.3 * noise.next() * std::exp(-t / 0.004);
        }
        if (w == "snare") {
            phase += 185.0 / RATE;
            return 0.5 * std::sin(2 * PI * phase) * std::exp(-t / 0.05) + 0.8 * noise.next();
        }
        if (w == "hat") {
            double n = noise.next();
            return n - filter.run(n, 6000);   // the highs of the noise
        }
        double f = pitchat(t), dp = f / RATE;
        if (w == "bell") {
            // Frequency modulation at a ratio of 3.5: the metal's inharmonic ring, dying faster
            // than the tone itself.
            modphase = std::fmod(modphase + 3.5 * dp, 1.0);
            phase = std::fmod(phase + dp, 1.0);
            double index = ins.brightness * 3 * std::exp(-t / 0.25);
            return std::sin(2 * PI * phase + index * std::sin(2 * PI * modphase));
        }
        double out;
        if (ins.detune > 0) {
            double d = std::pow(2.0, ins.detune / 2400);
            double dp2 = dp / d;
            phase = std::fmod(phase + dp * d, 1.0);
            phase2 = std::fmod(phase2 + dp2, 1.0);
            out = 0.5 * (wave(phase, dp * d) + wave(phase2, dp2));
        } else {
            phase = std::fmod(phase + dp, 1.0);
            out = wave(phase, dp);
        }
        return out;
    }

    // The filter's corner t seconds in: from cutoff towards cutoffto over the decay.
    double cornerat(double t) const {
        if (ins.cutoffto <= 0) return ins.cutoff;
        double u = std::min(1.0, t / std::max(ins.attack + ins.decay, 1e-3));
        return ins.cutoff * std::pow(ins.cutoffto / ins.cutoff, u);
    }
};

// Adds one note of an instrument into the mix, starting at sample `from`.
static void addnote(std::vector<double> &mix, const instrument &ins, const note &n, double secondsperbeat) {
    size_t from = static_cast<size_t>(std::lround(n.start * secondsperbeat * RATE));
    double held = n.length * secondsperbeat;
    size_t count = static_cast<size_t>((held + ins.release) * RATE) + 1;
    for (double hz : n.pitches) {
        voice v(ins, hz, held);
        double gain = ins.gain * n.velocity / std::sqrt(static_cast<double>(n.pitches.size()));
        for (size_t i = 0; i < count && from + i < mix.size(); ++i) {
            double t = static_cast<double>(i) / RATE;
            double s = v.sample(t);
            if (ins.cutoff > 0 && ins.wave != "hat") s = v.filter.run(s, v.cornerat(t));
            mix[from + i] += gain * envelope(ins, t, held) * s;
        }
    }
}

// ---------------------------------------------------------------- the room
// A small room's reverb: eight damped comb filters side by side, then four all-pass filters in a
// row (the classic Schroeder and Moorer design), sized for this sample rate.
static std::vector<double> reverb(const std::vector<double> &in, double room) {
    static const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int allpasses[] = {556, 441, 341, 225};
    double feedback = 0.7 + 0.28 * room, damp = 0.25;
    std::vector<double> out(in.size(), 0.0);
    for (int length : combs) {
        std::vector<double> line(static_cast<size_t>(length * RATE / 44100), 0.0);
        double store = 0;
        size_t at = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            double y = line[at];
            store = y * (1 - damp) + store * damp;
            line[at] = in[i] * 0.015 + store * feedback;
            out[i] += y;
            at = (at + 1) % line.size();
        }
    }
    for (int length : allpasses) {
        std::vector<double> line(static_cast<size_t>(length * RATE / 44100), 0.0);
        size_t at = 0;
        for (double &x : out) {
            double b = line[at];
            line[at] = x + b * 0.5;
            x = b - x;
            at = (at + 1) % line.size();
        }
    }
    return out;
}

// ---------------------------------------------------------------- the piece
std::vector<float> render(const score &s) {
    double secondsperbeat = 60.0 / s.tempo;
    size_t length = static_cast<size_t>(std::lround(s.length * secondsperbeat * RATE));
    std::vector<double> mix(length + static_cast<size_t>(s.tail * RATE), 0.0);
    for (const part &p : s.parts) {
        const instrument *ins = nullptr;
        for (const instrument &i : s.instruments)
            if (i.name == p.instrumentname) ins = &i;
        for (const note &n : p.notes)
            if (!n.pitches.empty()) addnote(mix, *ins, n, secondsperbeat);
    }
    if (s.reverb > 0) {
        std::vector<double> wet = reverb(mix, s.room);
        for (size_t i = 0; i < mix.size(); ++i) mix[i] = mix[i] * (1 - s.reverb) + wet[i] * s.reverb * 3;
    }
    // No offset from the middle line: a high-pass filter far below the lowest note.
    double low = 0, pole = std::exp(-2 * PI * 15.0 / RATE);
    for (double &x : mix) {
        low = pole * low + (1 - pole) * x;
        x -= low;
    }
    if (s.loop) {
        // What sounds past the end sounds again over the start: the loop joins without a seam.
        for (size_t i = length; i < mix.size(); ++i) mix[i % length] += mix[i];
        mix.resize(length);
    } else {
        // A piece that ends is cut where it has died away below a thousandth of its peak, with
        // a short fade so that the cut makes no click.
        double top = 0;
        for (double x : mix) top = std::max(top, std::fabs(x));
        size_t end = mix.size();
        while (end > 0 && std::fabs(mix[end - 1]) < top * 1e-3) --end;
        mix.resize(end);
        size_t fade = std::min(end, static_cast<size_t>(RATE / 100));
        for (size_t i = 0; i < fade; ++i) mix[end - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    }
    double top = 0;
    for (double x : mix) top = std::max(top, std::fabs(x));
    std::vector<float> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<float>(top > 0 ? mix[i] * s.peak / top : 0);
    return out;
}

// ---------------------------------------------------------------- the file
// A mono 16-bit PCM WAV file.
void writewav(const std::string &path, const std::vector<float> &samples) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot write " + path);
    auto word = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
    };
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::fputs("RIFF", f);
    word(36 + data, 4);
    std::fputs("WAVEfmt ", f);
    word(16, 4);
    word(1, 2);              // PCM
    word(1, 2);              // one channel
    word(RATE, 4);
    word(RATE * 2, 4);       // bytes a second
    word(2, 2);              // bytes a sample
    word(16, 2);             // bits a sample
    std::fputs("data", f);
    word(data, 4);
    for (float x : samples) {
        long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
        word(static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
    }
    if (std::fclose(f) != 0) fail("cannot write " + path);
}

}  // namespace snd
