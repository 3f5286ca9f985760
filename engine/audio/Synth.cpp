#include "engine/audio/SoundRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/audio/Mixer.h"

namespace haul::sound {

namespace {

constexpr double kPi = 3.14159265358979323846;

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

    // Harmonics of `f` Hz, the k-th at 1/k^falloff, swelling `pulse` times a
    // second by `depth`; every frequency a whole number of hertz makes a
    // second that loops without a seam.
    void Harmonics(double f, int count, double phaseStep, double falloff, double pulse,
                   double depth) {
        for (size_t i = 0; i < s_.size(); ++i) {
            double t = static_cast<double>(i) / kAudioRate;
            double v = 0;
            for (int k = 1; k <= count; ++k)
                v += std::sin(2 * kPi * f * k * t + k * phaseStep) /
                     std::pow(static_cast<double>(k), falloff);
            v *= 1 + depth * std::sin(2 * kPi * pulse * t);
            s_[i] += static_cast<float>(v);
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

void Normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
}

}  // namespace

std::vector<float> Synthesize(const Recipe& r) {
    const double drawn = r.seconds + static_cast<double>(r.crossfadeFrames) / kAudioRate;
    Canvas c(drawn);
    for (const Part& p : r.parts) {
        switch (p.kind) {
            case Part::Kind::Tone:
                c.Tone(p.start, p.duration, p.from, p.to, p.level, p.wave, p.attack, p.decay);
                break;
            case Part::Kind::Noise:
                c.Noise(p.start, p.duration, p.cutoff, p.level, p.attack, p.decay);
                break;
            case Part::Kind::Harmonics:
                c.Harmonics(p.from, p.count, p.phaseStep, p.falloff, p.pulse, p.pulseDepth);
                break;
        }
    }
    std::vector<float> s = std::move(c.samples());
    if (r.crossfadeFrames > 0) {
        // The tail drawn past the end fades into the head.
        const size_t length = static_cast<size_t>(r.seconds * kAudioRate);
        std::vector<float> n = std::move(s);
        s.assign(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(length));
        for (int i = 0; i < r.crossfadeFrames; ++i) {
            double w = static_cast<double>(i) / r.crossfadeFrames;
            const auto at = static_cast<size_t>(i);
            s[at] = static_cast<float>(n[at] * w + n[length + at] * (1 - w));
        }
    }
    if (r.peak > 0) Normalise(s, r.peak);
    return s;
}

}  // namespace haul::sound
