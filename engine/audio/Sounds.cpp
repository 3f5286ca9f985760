#include "engine/audio/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/DataText.h"

namespace haul {

namespace {

constexpr double kPi = 3.14159265358979323846;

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

struct Part {
    enum class Kind { Tone, Noise, Harmonics };
    Kind kind = Kind::Tone;
    double start = 0, duration = 0;
    double from = 0, to = 0, level = 0, attack = 0, decay = 0;  // tone and noise
    Wave wave = Wave::Sine;
    double cutoff = 0;  // noise
    int count = 0;      // harmonics, with `from` the fundamental
    double phaseStep = 0, falloff = 0, pulse = 0, pulseDepth = 0;
};

struct Recipe {
    std::string name;
    double seconds = 0;
    bool loop = false;
    int crossfadeFrames = 0;
    float peak = 0;  // 0: as drawn
    std::vector<Part> parts;
};

std::vector<float> Draw(const Recipe& r) {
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

constexpr double kLongest = 10;  // seconds: an effect, not a song

class RecipeReader {
  public:
    explicit RecipeReader(DataText& t) : t_(t) {}

    Recipe Read(const DataValue& v) {
        t_.Members(v, {"name", "seconds", "loop", "crossfade", "peak", "parts"});
        Recipe r;
        DataValue name = t_.Need(v, "name");
        if (!name.IsString() || name.AsString().empty()) {
            t_.Enter("name");
            t_.Fail("expected a name, found " + name.Describe());
        }
        r.name = name.AsString();
        r.seconds = t_.Number(v, "seconds", 0.001, kLongest);
        if (v.Has("loop")) {
            DataValue loop = v.Get("loop");
            t_.Enter("loop");
            if (!loop.IsBool()) t_.Fail("expected true or false, found " + loop.Describe());
            r.loop = loop.AsBool();
            t_.Leave();
        }
        const double crossfade = t_.Number(v, "crossfade", 0, r.seconds, 0);
        r.crossfadeFrames = static_cast<int>(std::lround(crossfade * kAudioRate));
        r.peak = static_cast<float>(t_.Number(v, "peak", 0.001, 1, 0));
        drawn_ = r.seconds + static_cast<double>(r.crossfadeFrames) / kAudioRate;
        DataValue parts = t_.Need(v, "parts");
        t_.Enter("parts");
        if (!parts.IsArray() || parts.Size() == 0)
            t_.Fail("expected a list of parts, found " + parts.Describe());
        for (size_t i = 0; i < parts.Size(); ++i) {
            t_.Enter(i);
            r.parts.push_back(ReadPart(parts.At(i)));
            t_.Leave();
        }
        t_.Leave();
        return r;
    }

  private:
    Part ReadPart(const DataValue& v) {
        if (!v.IsObject() || v.Size() != 1)
            t_.Fail("expected a part: an object of one of tone, noise, harmonics; found " +
                    v.Describe());
        const std::string key = v.Keys()[0];
        DataValue a = v.Get(key);
        t_.Enter(key);
        Part p;
        if (key == "tone") {
            t_.Members(a, {"start", "duration", "until", "from", "to", "level", "wave", "attack",
                           "decay"});
            p.kind = Part::Kind::Tone;
            Span(a, p);
            p.from = t_.Number(a, "from", 1, 20000);
            p.to = t_.Number(a, "to", 1, 20000, p.from);
            p.wave = ReadWave(a);
            Shape(a, p);
        } else if (key == "noise") {
            t_.Members(a, {"start", "duration", "until", "cutoff", "level", "attack", "decay"});
            p.kind = Part::Kind::Noise;
            Span(a, p);
            p.cutoff = t_.Number(a, "cutoff", 1, 20000);
            Shape(a, p);
        } else if (key == "harmonics") {
            t_.Members(a, {"fundamental", "count", "phaseStep", "falloff", "pulse", "pulseDepth"});
            p.kind = Part::Kind::Harmonics;
            p.from = t_.Number(a, "fundamental", 1, 20000);
            const double count = t_.Number(a, "count", 1, 64);
            if (count != std::floor(count)) {
                t_.Enter("count");
                t_.Fail("expected a whole number, found " + a.Get("count").Describe());
            }
            p.count = static_cast<int>(count);
            p.phaseStep = t_.Number(a, "phaseStep", -100, 100, 0);
            p.falloff = t_.Number(a, "falloff", 0, 8, 1);
            p.pulse = t_.Number(a, "pulse", 0, 20000, 0);
            p.pulseDepth = t_.Number(a, "pulseDepth", 0, 1, 0);
        } else {
            t_.Leave();
            t_.Fail("unknown part \"" + key + "\" (expected one of tone, noise, harmonics)");
        }
        t_.Leave();
        return p;
    }

    // When the part plays: from `start` for `duration`, or until `until`, or to the end.
    void Span(const DataValue& a, Part& p) {
        p.start = t_.Number(a, "start", 0, drawn_, 0);
        if (a.Has("duration") && a.Has("until"))
            t_.Fail("give \"duration\" or \"until\", not both");
        if (a.Has("duration"))
            p.duration = t_.Number(a, "duration", 0.001, kLongest);
        else
            p.duration = t_.Number(a, "until", p.start + 0.001, kLongest, drawn_) - p.start;
    }

    void Shape(const DataValue& a, Part& p) {
        p.level = t_.Number(a, "level", 0, 4);
        p.attack = t_.Number(a, "attack", 0, kLongest);
        p.decay = t_.Number(a, "decay", 1e-6, 1e12);
    }

    Wave ReadWave(const DataValue& a) {
        DataValue w = t_.Need(a, "wave");
        const std::string name = w.IsString() ? w.AsString() : "";
        if (name == "sine") return Wave::Sine;
        if (name == "triangle") return Wave::Triangle;
        if (name == "soft") return Wave::Soft;
        if (name == "bell") return Wave::Bell;
        t_.Enter("wave");
        t_.Fail("expected one of sine, triangle, soft, bell, found " + w.Describe());
    }

    DataText& t_;
    double drawn_ = 0;
};

struct Bank {
    std::vector<Recipe> recipes;
    std::vector<std::string_view> names;  // into recipes
};

Bank& Current() {
    static Bank bank;
    return bank;
}

}  // namespace

void UseSoundRecipes(const std::string& text, const std::string& file) {
    DataText t(text, file);
    DataValue root = t.root();
    t.Members(root, {"sounds"});
    DataValue sounds = t.Need(root, "sounds");
    t.Enter("sounds");
    if (!sounds.IsArray()) t.Fail("expected a list of sounds, found " + sounds.Describe());
    Bank bank;
    RecipeReader reader(t);
    for (size_t i = 0; i < sounds.Size(); ++i) {
        t.Enter(i);
        bank.recipes.push_back(reader.Read(sounds.At(i)));
        for (size_t j = 0; j + 1 < bank.recipes.size(); ++j)
            if (bank.recipes[j].name == bank.recipes.back().name) {
                t.Enter("name");
                t.Fail("a second sound named \"" + bank.recipes.back().name + "\"");
            }
        t.Leave();
    }
    for (const Recipe& r : bank.recipes) bank.names.push_back(r.name);
    Current() = std::move(bank);
}

std::span<const std::string_view> SoundNames() {
    return Current().names;
}

int SoundIndex(std::string_view name) {
    const auto& names = Current().names;
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

std::string SoundNameList() {
    std::string s;
    for (std::string_view n : Current().names) {
        if (!s.empty()) s += ", ";
        s += n;
    }
    return s;
}

AudioClip SynthesizeSound(int index) {
    const Bank& bank = Current();
    if (index < 0 || index >= static_cast<int>(bank.recipes.size()))
        throw std::out_of_range("sound index " + std::to_string(index));
    const Recipe& r = bank.recipes[static_cast<size_t>(index)];
    AudioClip clip;
    clip.name = r.name;
    clip.samples = Draw(r);
    clip.loop = r.loop;
    return clip;
}

}  // namespace haul
