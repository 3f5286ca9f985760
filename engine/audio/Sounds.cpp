#include "engine/audio/Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace haul {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::array<std::string_view, 15> kNames = {
    "tap",  "pickup", "land", "tick", "ready", "start",  "gear",  "knock",
    "lost", "finish", "buy",  "pop",  "max",   "engine", "wheels"};

enum class Wave { Sine, Triangle, Soft, Bell };

double Sample(Wave w, double phase) {
    double s = std::sin(phase);
    switch (w) {
        case Wave::Sine:
            return s;
        case Wave::Triangle:
            return 2.0 / kPi * std::asin(s);
        case Wave::Soft:  // a rounded square: odd harmonics falling fast
            return (s + std::sin(3 * phase) / 6 + std::sin(5 * phase) / 20) / 1.1;
        case Wave::Bell:  // a clear partial above the note, as small bells have
            return (s + 0.35 * std::sin(2.76 * phase) + 0.12 * std::sin(5.4 * phase)) / 1.3;
    }
    return s;
}

// Raised-cosine attack, exponential decay, and a 12 ms cosine release that
// ends the note at exactly zero.
double Envelope(double t, double duration, double attack, double decay) {
    if (t < 0 || t >= duration) return 0;
    double a = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    double d = std::exp(-std::max(0.0, t - attack) / decay);
    constexpr double kRelease = 0.012;
    double left = duration - t;
    double r = left < kRelease ? 0.5 - 0.5 * std::cos(kPi * left / kRelease) : 1.0;
    return a * d * r;
}

class Canvas {
  public:
    explicit Canvas(double seconds) : s_(static_cast<size_t>(seconds * kAudioRate), 0.0f) {}

    // A note gliding (exponentially) from f0 to f1 over its duration.
    void Tone(double start, double duration, double f0, double f1, double amp, Wave wave,
              double attack, double decay) {
        double phase = 0;
        size_t first = static_cast<size_t>(start * kAudioRate);
        size_t n = static_cast<size_t>(duration * kAudioRate);
        for (size_t i = 0; i < n && first + i < s_.size(); ++i) {
            double t = static_cast<double>(i) / kAudioRate;
            double f = f0 * std::pow(f1 / f0, t / duration);
            phase += 2 * kPi * f / kAudioRate;
            s_[first + i] += static_cast<float>(amp * Envelope(t, duration, attack, decay) *
                                                Sample(wave, phase));
        }
    }

    // Noise through a one-pole low-pass at `cutoff` Hz.
    void Noise(double start, double duration, double cutoff, double amp, double attack,
               double decay) {
        double k = 1 - std::exp(-2 * kPi * cutoff / kAudioRate);
        double lp = 0;
        size_t first = static_cast<size_t>(start * kAudioRate);
        size_t n = static_cast<size_t>(duration * kAudioRate);
        for (size_t i = 0; i < n && first + i < s_.size(); ++i) {
            double t = static_cast<double>(i) / kAudioRate;
            lp += (NextNoise() - lp) * k;
            s_[first + i] += static_cast<float>(amp * Envelope(t, duration, attack, decay) * lp *
                                                std::sqrt(2 * kPi * 1000 / cutoff));
        }
    }

    std::vector<float>& samples() { return s_; }

  private:
    // A fixed generator, so every run draws the same sounds.
    double NextNoise() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

    std::vector<float> s_;
    uint32_t seed_ = 0x2545f491u;
};

// One second of engine: harmonics of 60 Hz with a 30 Hz firing pulse; every
// frequency is a whole number of hertz, so the second loops without a seam.
std::vector<float> EngineLoop() {
    std::vector<float> s(kAudioRate);
    for (int i = 0; i < kAudioRate; ++i) {
        double t = static_cast<double>(i) / kAudioRate;
        double v = 0;
        for (int k = 1; k <= 8; ++k)
            v += std::sin(2 * kPi * 60 * k * t + k * 0.7) / std::pow(k, 1.3);
        v *= 1 + 0.35 * std::sin(2 * kPi * 30 * t);
        s[i] = static_cast<float>(v);
    }
    return s;
}

// One second of low road rumble; the tail is cross-faded into the head so
// the loop has no seam.
std::vector<float> WheelsLoop() {
    constexpr int kFade = kAudioRate / 10;
    Canvas c(1.0 + static_cast<double>(kFade) / kAudioRate);
    c.Noise(0, 1.0 + static_cast<double>(kFade) / kAudioRate, 300, 1.0, 0.0001, 1e9);
    std::vector<float>& n = c.samples();
    std::vector<float> s(kAudioRate);
    for (int i = 0; i < kAudioRate; ++i) s[i] = n[i];
    for (int i = 0; i < kFade; ++i) {
        double w = static_cast<double>(i) / kFade;
        s[i] = static_cast<float>(n[i] * w + n[kAudioRate + i] * (1 - w));
    }
    return s;
}

void Normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
}

std::vector<float> Draw(std::string_view name) {
    if (name == "engine") {
        auto s = EngineLoop();
        Normalise(s, 0.3f);
        return s;
    }
    if (name == "wheels") {
        auto s = WheelsLoop();
        Normalise(s, 0.25f);
        return s;
    }
    if (name == "tap") {  // a soft wooden blip
        Canvas c(0.07);
        c.Tone(0, 0.07, 1300, 800, 0.22, Wave::Sine, 0.002, 0.018);
        c.Tone(0, 0.05, 650, 500, 0.08, Wave::Sine, 0.002, 0.015);
        return c.samples();
    }
    if (name == "pickup") {  // two rising notes
        Canvas c(0.17);
        c.Tone(0, 0.07, 660, 700, 0.15, Wave::Soft, 0.004, 0.04);
        c.Tone(0.055, 0.115, 990, 1040, 0.15, Wave::Soft, 0.004, 0.045);
        return c.samples();
    }
    // The low thumps carry a body an octave or two up as well: a phone's
    // speaker gives little below 300 Hz.
    if (name == "land") {  // a muffled wooden thump
        Canvas c(0.18);
        c.Tone(0, 0.18, 160, 70, 0.26, Wave::Sine, 0.003, 0.05);
        c.Tone(0, 0.12, 360, 230, 0.12, Wave::Sine, 0.002, 0.03);
        c.Noise(0, 0.05, 1200, 0.07, 0.001, 0.012);
        return c.samples();
    }
    if (name == "tick") {  // a quiet high tick, repeated fast by the meter
        Canvas c(0.035);
        c.Tone(0, 0.035, 2100, 1900, 0.07, Wave::Sine, 0.001, 0.007);
        return c.samples();
    }
    if (name == "ready") {  // a rising bell arpeggio
        Canvas c(0.6);
        const double notes[] = {1046.5, 1318.5, 1568.0};
        for (int i = 0; i < 3; ++i)
            c.Tone(0.08 * i, 0.6 - 0.08 * i, notes[i], notes[i], 0.11, Wave::Bell, 0.003, 0.14);
        return c.samples();
    }
    if (name == "start") {  // a whoosh under a rising note
        Canvas c(0.38);
        c.Noise(0, 0.38, 900, 0.06, 0.14, 0.12);
        c.Tone(0, 0.38, 220, 520, 0.16, Wave::Triangle, 0.04, 0.14);
        return c.samples();
    }
    if (name == "gear") {  // a mechanical clack-clunk
        Canvas c(0.12);
        c.Noise(0, 0.035, 2500, 0.12, 0.001, 0.008);
        c.Tone(0, 0.06, 340, 240, 0.18, Wave::Sine, 0.002, 0.018);
        c.Tone(0.05, 0.07, 200, 150, 0.14, Wave::Sine, 0.002, 0.02);
        return c.samples();
    }
    if (name == "knock") {  // a heavy bump
        Canvas c(0.35);
        c.Tone(0, 0.35, 120, 50, 0.24, Wave::Sine, 0.003, 0.09);
        c.Tone(0, 0.25, 280, 140, 0.13, Wave::Triangle, 0.003, 0.05);
        c.Noise(0, 0.14, 900, 0.10, 0.002, 0.03);
        return c.samples();
    }
    if (name == "lost") {  // two falling notes, a gentle "oh no"
        Canvas c(0.6);
        c.Tone(0, 0.22, 494, 480, 0.15, Wave::Triangle, 0.01, 0.12);
        c.Tone(0.18, 0.42, 415, 330, 0.15, Wave::Triangle, 0.01, 0.2);
        return c.samples();
    }
    if (name == "finish") {  // a small fanfare
        Canvas c(1.1);
        const double notes[] = {523.25, 659.25, 783.99};
        for (int i = 0; i < 3; ++i)
            c.Tone(0.1 * i, 0.22, notes[i], notes[i], 0.12, Wave::Soft, 0.005, 0.12);
        c.Tone(0.3, 0.8, 1046.5, 1046.5, 0.12, Wave::Soft, 0.006, 0.35);
        c.Tone(0.3, 0.8, 1568.0, 1568.0, 0.05, Wave::Bell, 0.006, 0.3);
        return c.samples();
    }
    if (name == "buy") {  // a coin
        Canvas c(0.38);
        c.Tone(0, 0.08, 987.8, 987.8, 0.12, Wave::Soft, 0.002, 0.05);
        c.Tone(0.07, 0.31, 1318.5, 1318.5, 0.12, Wave::Soft, 0.002, 0.12);
        return c.samples();
    }
    if (name == "pop") {  // a bubble popping in
        Canvas c(0.08);
        c.Tone(0, 0.08, 300, 1100, 0.22, Wave::Sine, 0.002, 0.03);
        return c.samples();
    }
    if (name == "max") {  // a bright double chime
        Canvas c(0.7);
        c.Tone(0, 0.4, 1568.0, 1568.0, 0.1, Wave::Bell, 0.003, 0.15);
        c.Tone(0.12, 0.58, 2093.0, 2093.0, 0.1, Wave::Bell, 0.003, 0.2);
        return c.samples();
    }
    throw std::invalid_argument("no sound named " + std::string(name));
}

}  // namespace

std::span<const std::string_view> SoundNames() {
    return kNames;
}

int SoundIndex(std::string_view name) {
    auto it = std::find(kNames.begin(), kNames.end(), name);
    return it == kNames.end() ? -1 : static_cast<int>(it - kNames.begin());
}

std::string SoundNameList() {
    std::string s;
    for (std::string_view n : kNames) {
        if (!s.empty()) s += ", ";
        s += n;
    }
    return s;
}

AudioClip SynthesizeSound(int index) {
    if (index < 0 || index >= static_cast<int>(kNames.size()))
        throw std::out_of_range("sound index " + std::to_string(index));
    AudioClip clip;
    clip.name = std::string(kNames[static_cast<size_t>(index)]);
    clip.samples = Draw(kNames[static_cast<size_t>(index)]);
    clip.loop = clip.name == "engine" || clip.name == "wheels";
    return clip;
}

}  // namespace haul
