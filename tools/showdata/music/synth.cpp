#include "music/synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kMiddleC = 261.6255653005986;  // Hz, the note C-4
constexpr double kXmBaseRate = 8363;            // C-4 with no tuning plays at this rate
constexpr double kPeak = 0.95;                  // every sample is normalised to this peak

// xorshift32 white noise in -1..1; each voice seeds its own.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_;
};

// State-variable filter in the trapezoidal form: stable at any cutoff, cheap to retune per
// sample, with low, band and high outputs.
class Svf {
  public:
    struct Out {
        double low, band, high;
    };
    Out Process(double x, double cutoff, int rate, double resonance) {
        double g = std::tan(kPi * std::min(cutoff, rate * 0.45) / rate);
        double k = 2.0 - 2.0 * resonance;  // resonance 0..0.95
        double a1 = 1.0 / (1.0 + g * (g + k));
        double a2 = g * a1;
        double a3 = g * a2;
        double v3 = x - ic2_;
        double v1 = a1 * ic1_ + a2 * v3;
        double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }

  private:
    double ic1_ = 0, ic2_ = 0;
};

// Band-limited sawtooth by summing harmonics below 90% of the Nyquist frequency.
double Saw(double phase, double freq, int rate) {
    int harmonics = std::max(1, static_cast<int>(rate * 0.45 / freq));
    double s = 0;
    for (int h = 1; h <= harmonics; ++h) s += std::sin(phase * h) / h;
    return s * (2 / kPi);
}

// Band-limited square (odd harmonics).
double Square(double phase, double freq, int rate) {
    int harmonics = std::max(1, static_cast<int>(rate * 0.45 / freq));
    double s = 0;
    for (int h = 1; h <= harmonics; h += 2) s += std::sin(phase * h) / h;
    return s * (4 / kPi);
}

int Frames(double seconds, int rate) {
    return static_cast<int>(seconds * rate + 0.5);
}

void Normalise(const std::vector<double>& in, Voice* v) {
    double peak = 1e-9;
    for (double s : in) peak = std::max(peak, std::fabs(s));
    v->data.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        v->data[i] = static_cast<int16_t>(std::lround(in[i] / peak * kPeak * 32767));
}

// Soft saturation: scales the signal to peak 1 and bends it through tanh(drive x). Detuned
// stacks peak wherever their phases meet; rounding those peaks off lowers the crest factor, so
// the voice sounds louder in the mix for the same peak level.
void Saturate(std::vector<double>* x, double drive) {
    double peak = 1e-9;
    for (double s : *x) peak = std::max(peak, std::fabs(s));
    for (double& s : *x) s = std::tanh(drive * s / peak);
}

// Detuned oscillator stack: frequencies are multiples of 1 / loopSeconds so the sum repeats
// exactly over the loop.
struct Osc {
    double freq;
    double gain;
    bool square;
};

std::vector<double> OscStack(const std::vector<Osc>& oscs, int frames, int rate, uint32_t seed) {
    Noise n(seed);
    std::vector<double> out(static_cast<size_t>(frames), 0.0);
    for (const Osc& o : oscs) {
        double phase0 = (n.Next() + 1) * kPi;  // spread start phases: no summed spike
        for (int i = 0; i < frames; ++i) {
            double phase = phase0 + kTwoPi * o.freq * i / rate;
            out[static_cast<size_t>(i)] +=
                o.gain * (o.square ? Square(phase, o.freq, rate) : Saw(phase, o.freq, rate));
        }
    }
    return out;
}

// A tight kick: the pitch drops from a click through the punch to a 52 Hz body within 40 ms;
// the body holds for 35 ms and dies away more than 20 dB within 150 ms, so it thumps instead
// of booming.
void Kick(Voice* v) {
    v->rate = 22050;
    const double seconds = 0.26;
    int frames = Frames(seconds, v->rate);
    std::vector<double> out(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        double freq = 52 + 110 * std::exp(-t / 0.014) + 500 * std::exp(-t / 0.0025);
        phase += kTwoPi * freq / v->rate;
        double amp = t < 0.035 ? 1.0 : std::exp(-(t - 0.035) / 0.03);
        amp *= std::min(1.0, (seconds - t) / 0.02);  // fade the tail to zero
        out[static_cast<size_t>(i)] = std::tanh(2.0 * std::sin(phase) * amp);
    }
    Normalise(out, v);
}

void Snare(Voice* v) {
    v->rate = 22050;
    int frames = Frames(0.32, v->rate);
    std::vector<double> out(static_cast<size_t>(frames));
    Noise n(0x5A4E);
    Svf hp, lp;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        double tone =
            (std::sin(kTwoPi * 185 * t) + 0.6 * std::sin(kTwoPi * 330 * t)) * std::exp(-t / 0.045);
        double noise =
            lp.Process(hp.Process(n.Next(), 1800, v->rate, 0.1).high, 7000, v->rate, 0).low *
            std::exp(-t / 0.085);
        out[static_cast<size_t>(i)] = std::tanh(0.55 * tone + 0.9 * noise);
    }
    Normalise(out, v);
}

void Clap(Voice* v) {
    v->rate = 32000;
    int frames = Frames(0.38, v->rate);
    std::vector<double> out(static_cast<size_t>(frames));
    Noise n(0xC1A9);
    Svf bp;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        // Three quick hand hits then the room tail.
        double env = 0;
        for (double start : {0.0, 0.011, 0.022})
            if (t >= start) env += std::exp(-(t - start) / 0.005);
        if (t >= 0.033) env += 0.8 * std::exp(-(t - 0.033) / 0.1);
        out[static_cast<size_t>(i)] = bp.Process(n.Next(), 1250, v->rate, 0.55).band * env;
    }
    Normalise(out, v);
}

// Six detuned square partials and noise, band-passed between two 12 dB/octave high-passes at
// hpCutoff and two low-passes at lpCutoff: the metallic body of hats and cymbals without the
// fizz above it.
std::vector<double> Metal(int frames, int rate, double hpCutoff, double lpCutoff, double decay,
                          uint32_t seed, double noiseMix) {
    static const double kPartials[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    std::vector<double> out(static_cast<size_t>(frames));
    Noise n(seed);
    Svf hp1, hp2, lp1, lp2;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        double metal = 0;
        for (double p : kPartials) metal += std::sin(kTwoPi * p * 2.7 * t) > 0 ? 1 : -1;
        double x = metal / 6 * (1 - noiseMix) + n.Next() * noiseMix;
        double y = hp2.Process(hp1.Process(x, hpCutoff, rate, 0.2).high, hpCutoff, rate, 0.2).high;
        y = lp2.Process(lp1.Process(y, lpCutoff, rate, 0.1).low, lpCutoff, rate, 0.1).low;
        double attack = std::min(1.0, t / 0.0008);
        out[static_cast<size_t>(i)] = y * attack * std::exp(-t / decay);
    }
    return out;
}

void Hat(Voice* v) {
    v->rate = 44100;
    Normalise(Metal(Frames(0.09, v->rate), v->rate, 6000, 8500, 0.016, 0x4A7, 0.55), v);
}

void OpenHat(Voice* v) {
    v->rate = 44100;
    auto out = Metal(Frames(0.5, v->rate), v->rate, 5500, 8000, 0.13, 0x0BE4, 0.5);
    for (size_t i = out.size() - 2000; i < out.size(); ++i) out[i] *= (out.size() - i) / 2000.0;
    Normalise(out, v);
}

void Crash(Voice* v) {
    v->rate = 44100;
    auto out = Metal(Frames(2.4, v->rate), v->rate, 3000, 7000, 0.6, 0xC4A5, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / v->rate;
        out[i] *= 1 + 0.5 * std::exp(-t / 0.04);  // bright initial splash
    }
    for (size_t i = out.size() - 4000; i < out.size(); ++i) out[i] *= (out.size() - i) / 4000.0;
    Normalise(out, v);
}

void Boom(Voice* v) {
    v->rate = 22050;
    int frames = Frames(1.6, v->rate);
    std::vector<double> out(static_cast<size_t>(frames));
    Noise n(0xB00);
    Svf lp;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        double freq = 36 + 60 * std::exp(-t / 0.08);
        phase += kTwoPi * freq / v->rate;
        double body = std::sin(phase) * std::exp(-t / 0.45);
        double rumble = lp.Process(n.Next(), 400 * std::exp(-t / 0.3) + 60, v->rate, 0.3).low *
                        std::exp(-t / 0.25);
        double fade = std::min(1.0, (1.6 - t) / 0.1);
        out[static_cast<size_t>(i)] = std::tanh(1.6 * body + 1.2 * rumble) * fade;
    }
    Normalise(out, v);
}

void Riser(Voice* v) {
    v->rate = 22050;
    const double seconds = 3.84;  // one order of the module
    int frames = Frames(seconds, v->rate);
    std::vector<double> out(static_cast<size_t>(frames));
    Noise n(0x415E);
    Svf bp, lp;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        double x = t / seconds;
        double centre = 250 * std::pow(24.0, x);  // 250 Hz up to 6 kHz
        double noise =
            lp.Process(bp.Process(n.Next(), centre, v->rate, 0.6).band, 7000, v->rate, 0).low;
        double freq = 110 * std::pow(8.0, x);  // tone rising three octaves
        phase += kTwoPi * freq / v->rate;
        double tone = Saw(phase, freq, v->rate);
        double amp = x * x * std::min(1.0, (seconds - t) / 0.01);
        out[static_cast<size_t>(i)] = (noise * 1.6 + tone * 0.25) * amp;
    }
    Normalise(out, v);
}

// A pitched, looped voice: the oscillators run into a low-pass whose cutoff settles before
// loopStart; from there the output repeats every loopSeconds.
void LoopedTone(Voice* v, const std::vector<Osc>& oscs, double loopStartSec, double loopSeconds,
                double cutoff, double resonance, uint32_t seed, double drive) {
    int start = Frames(loopStartSec, v->rate);
    int length = Frames(loopSeconds, v->rate);
    auto raw = OscStack(oscs, start + length, v->rate, seed);
    Svf lp;  // fixed cutoff: its start transient has died out long before loopStart
    std::vector<double> out(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = lp.Process(raw[i], cutoff, v->rate, resonance).low;
    Saturate(&out, drive);
    v->loopStart = static_cast<uint32_t>(start);
    v->loopLength = static_cast<uint32_t>(length);
    Normalise(out, v);
}

// One period of a saw/square mix, looped, through a low-pass that closes after the pluck:
// cutoff from cutoffHigh down to cutoffLow with time constant sweep, settled by the loop.
void BassTone(Voice* v, double sawMix, double cutoffLow, double cutoffHigh, double sweep,
              double resonance, double drive) {
    v->rate = 22050;
    v->pitchHz = 110.25;  // 200 frames per period: an exact loop of one period
    int period = 200;
    int attack = period * 40;
    int frames = attack + period;
    std::vector<double> out(static_cast<size_t>(frames));
    Svf lp;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        double phase = kTwoPi * i / period;
        double x = Saw(phase, v->pitchHz, v->rate) * sawMix +
                   Square(phase, v->pitchHz, v->rate) * (1 - sawMix);
        double settle = std::min(t, 5 * sweep);
        double cutoff = cutoffLow + (cutoffHigh - cutoffLow) * std::exp(-settle / sweep);
        out[static_cast<size_t>(i)] =
            std::tanh(drive * lp.Process(x, cutoff, v->rate, resonance).low);
    }
    v->loopStart = static_cast<uint32_t>(attack);
    v->loopLength = static_cast<uint32_t>(period);
    Normalise(out, v);
    v->envelope = {{{0, 64}, {4, 56}, {20, 44}, {30, 0}}, 2};
    v->fadeout = 0x400;
}

// The rolling bass: a bright pluck settling at 700 Hz.
void Bass(Voice* v) {
    BassTone(v, 0.7, 700, 3300, 0.05, 0.35, 1.4);
}

// The same bass darker and rounder: most of its energy in the fundamental and the first
// harmonics, for the half-time groove, the breakdown and the outro.
void BassDark(Voice* v) {
    BassTone(v, 0.85, 260, 1400, 0.04, 0.2, 1.8);
}

// A resonant pluck whose filter snaps shut: the climax's squelch.
void Acid(Voice* v) {
    BassTone(v, 1.0, 420, 4200, 0.07, 0.82, 2.2);
}

void Pad(Voice* v) {
    v->rate = 24000;
    v->pitchHz = 220;
    // Five saws spread by half hertz around A3 (2 s loop) and a soft octave above.
    LoopedTone(v,
               {{219, 0.8, false},
                {219.5, 0.9, false},
                {220, 1.0, false},
                {220.5, 0.9, false},
                {221, 0.8, false},
                {439.5, 0.25, false},
                {440.5, 0.25, false}},
               0.5, 2.0, 3400, 0.15, 0x9AD, 3.0);
    // Held at 52 until the key is released, then a long release of three seconds.
    v->envelope = {{{0, 24}, {10, 64}, {70, 52}, {130, 30}, {200, 14}, {270, 4}, {320, 0}}, 2};
    v->fadeout = 0x80;
}

// The pad's second take for doubling it on the other side of the stereo field: other
// oscillator spacings and start phases, so the two sides beat differently and sound wide.
void PadB(Voice* v) {
    v->rate = 24000;
    v->pitchHz = 220;
    LoopedTone(v,
               {{218.5, 0.8, false},
                {219.5, 0.9, false},
                {220, 1.0, false},
                {221, 0.9, false},
                {221.5, 0.8, false},
                {439, 0.25, false},
                {441, 0.25, false}},
               0.5, 2.0, 3200, 0.15, 0x7E1D, 3.0);
    // Held at 52 until the key is released, then a long release of three seconds.
    v->envelope = {{{0, 24}, {10, 64}, {70, 52}, {130, 30}, {200, 14}, {270, 4}, {320, 0}}, 2};
    v->fadeout = 0x80;
}

void Lead(Voice* v) {
    v->rate = 44100;
    v->pitchHz = 440;
    LoopedTone(v, {{439.5, 1.0, false}, {440.5, 1.0, false}, {440, 0.45, true}}, 0.2, 2.0, 5500,
               0.2, 0x1EAD, 2.4);
    v->envelope = {{{0, 54}, {2, 64}, {24, 50}, {40, 0}}, 2};
    v->vibrato = {0, 50, 3, 14};  // a gentle vibrato that sets in over half a second
    v->fadeout = 0x300;
}

// A chip lead: one 25 % pulse (two band-limited saws a quarter period apart), no detune, so
// the module's arpeggio and vibrato effects sound crisp on it. The loop holds 110 periods.
void Chip(Voice* v) {
    v->rate = 44100;
    v->pitchHz = 440;
    const double loop = 0.25;
    int start = Frames(0.05, v->rate), length = Frames(loop, v->rate);
    std::vector<double> out(static_cast<size_t>(start + length));
    Svf lp;
    for (size_t i = 0; i < out.size(); ++i) {
        double phase = kTwoPi * v->pitchHz * static_cast<double>(i) / v->rate;
        double x = Saw(phase, v->pitchHz, v->rate) - Saw(phase + kPi / 2, v->pitchHz, v->rate);
        out[i] = lp.Process(x, 6000, v->rate, 0.1).low;
    }
    v->loopStart = static_cast<uint32_t>(start);
    v->loopLength = static_cast<uint32_t>(length);
    Normalise(out, v);
    v->envelope = {{{0, 64}, {3, 56}, {30, 44}, {40, 0}}, 2};
    v->fadeout = 0x400;
}

// A bell: two-operator FM (modulator at twice the carrier) whose index and level die away;
// not looped, every note rings out by itself.
void Bell(Voice* v) {
    v->rate = 44100;
    v->pitchHz = 440;
    const double seconds = 1.6;
    int frames = Frames(seconds, v->rate);
    std::vector<double> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        double index = 0.4 + 2.2 * std::exp(-t / 0.15);
        double mod = std::sin(kTwoPi * 2 * v->pitchHz * t) * index;
        double amp =
            std::min(1.0, t / 0.002) * std::exp(-t / 0.45) * std::min(1.0, (seconds - t) / 0.05);
        out[static_cast<size_t>(i)] =
            (std::sin(kTwoPi * v->pitchHz * t + mod) +
             0.2 * std::sin(kTwoPi * 4 * v->pitchHz * t) * std::exp(-t / 0.05)) *
            amp;
    }
    Normalise(out, v);
}

// Decaying voice through a closing low-pass: pluck (single) and stab (power chord).
void Plucked(Voice* v, const std::vector<Osc>& oscs, double seconds, double cutoffHigh,
             double cutoffLow, double sweep, double decay, uint32_t seed, double drive) {
    int frames = Frames(seconds, v->rate);
    auto raw = OscStack(oscs, frames, v->rate, seed);
    Svf lp;
    std::vector<double> out(raw.size());
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / v->rate;
        double cutoff = cutoffLow + (cutoffHigh - cutoffLow) * std::exp(-t / sweep);
        double amp =
            std::min(1.0, t / 0.002) * std::exp(-t / decay) * std::min(1.0, (seconds - t) / 0.02);
        out[static_cast<size_t>(i)] =
            lp.Process(raw[static_cast<size_t>(i)], cutoff, v->rate, 0.3).low * amp;
    }
    Saturate(&out, drive);
    Normalise(out, v);
}

void Pluck(Voice* v) {
    v->rate = 44100;
    v->pitchHz = 440;
    Plucked(v, {{440, 1.0, false}, {440, 0.5, true}}, 0.5, 7000, 900, 0.06, 0.16, 0x91C, 2.2);
}

void Stab(Voice* v) {
    v->rate = 32000;
    v->pitchHz = 220;
    Plucked(v,
            {{219.5, 0.8, false},
             {220.5, 0.8, false},
             {330, 0.7, false},
             {440, 0.5, false},
             {110, 0.5, true}},
            0.9, 6000, 1200, 0.12, 0.3, 0x57AB, 2.8);
}

const std::map<std::string, std::function<void(Voice*)>>& Registry() {
    static const std::map<std::string, std::function<void(Voice*)>> registry = {
        {"kick", Kick},       {"snare", Snare}, {"clap", Clap},         {"hat", Hat},
        {"openhat", OpenHat}, {"crash", Crash}, {"bass", Bass},         {"pad", Pad},
        {"padb", PadB},       {"lead", Lead},   {"pluck", Pluck},       {"stab", Stab},
        {"riser", Riser},     {"boom", Boom},   {"bassdark", BassDark}, {"acid", Acid},
        {"chip", Chip},       {"bell", Bell},
    };
    return registry;
}

}  // namespace

const std::vector<std::string>& VoiceNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, fn] : Registry()) n.push_back(name);
        return n;
    }();
    return names;
}

bool RenderVoice(const std::string& name, Voice* out) {
    auto it = Registry().find(name);
    if (it == Registry().end()) return false;
    *out = Voice{};
    it->second(out);
    return true;
}

void TuneForXm(const Voice& voice, int8_t* relativeNote, int8_t* finetune) {
    double rateAtC4 = voice.pitchHz > 0 ? voice.rate * kMiddleC / voice.pitchHz : voice.rate;
    double semitones = 12 * std::log2(rateAtC4 / kXmBaseRate);
    // FastTracker 2 reads the finetune in steps of 8 (1/16 semitone) and drops the rest; some
    // players follow it, others tune to the 1/128. A finetune on a step of 8 sounds the same
    // in all of them, at most 1/32 semitone (3.1 cents) from the exact pitch.
    long steps = std::lround(semitones * 16);  // in 1/16 semitone
    long note = (steps + 8) >> 4;              // nearest semitone, remainder -8..7
    *relativeNote = static_cast<int8_t>(std::clamp(note, -96L, 95L));
    *finetune = static_cast<int8_t>((steps - note * 16) * 8);
}

}  // namespace synth
