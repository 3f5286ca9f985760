/*
 * Reads one sound's recipe out of parsed data and refuses whatever the synthesiser could not use.
 * The sound's own fields come first, because the length they give bounds the times of the parts
 * read after them. Enter and Leave keep the path of the value being read, so they must pair up on
 * each way that goes on reading. Expected and Fail end the read and do not come back, which is why
 * a refusal needs no Leave after it.
 */
#include "engine/audio/SoundRecipe.h"

#include <cmath>
#include <string>

#include "engine/audio/Mixer.h"

namespace haul::sound {

namespace {

constexpr double kLongest = 10;  // seconds: an effect, not a song

// Serves one recipe: `drawn_` is set by Read and then used by Span for each part.
class RecipeReader {
  public:
    explicit RecipeReader(DataText& t) : t_(t) {}

    Recipe Read(const DataValue& v) {
        t_.Members(v, {"name", "seconds", "loop", "crossfade", "peak", "parts"});
        Recipe r;
        DataValue name = t_.Need(v, "name");
        if (!name.IsString() || name.AsString().empty()) {
            t_.Enter("name");
            t_.Expected("a name", name);
        }
        r.name = name.AsString();
        r.seconds = t_.Number(v, "seconds", 0.001, kLongest);
        if (v.Has("loop")) {
            DataValue loop = v.Get("loop");
            t_.Enter("loop");
            if (!loop.IsBool()) t_.Expected("true or false", loop);
            r.loop = loop.AsBool();
            t_.Leave();
        }
        const double crossfade = t_.Number(v, "crossfade", 0, r.seconds, 0);
        // Rounded to whole frames: 0.0001 s is 4.41 samples and becomes 4.
        r.crossfadeFrames = static_cast<int>(std::lround(crossfade * kAudioRate));
        // The default 0 lies outside the allowed range on purpose: it marks a recipe that gives no
        // peak.
        r.peak = static_cast<float>(t_.Number(v, "peak", 0.001, 1, 0));
        // A crossfade needs samples beyond the sound's length, so parts may run into them. It is
        // worked out from the rounded frames, to agree with what is drawn: 1 s with 2205 frames
        // gives 1.05 s.
        drawn_ = r.seconds + static_cast<double>(r.crossfadeFrames) / kAudioRate;
        DataValue parts = t_.Need(v, "parts");
        t_.Enter("parts");
        if (!parts.IsArray() || parts.Size() == 0) t_.Expected("a list of parts", parts);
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
            t_.Expected("a part: an object of one of tone, noise, harmonics", v);
        // The check above leaves exactly one key, and that key is the part's kind.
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
            // Without `to` the tone holds the pitch of `from`, which therefore has to be read
            // first.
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
            // Checked before the cast, which would quietly turn 2.5 into 2.
            if (count != std::floor(count)) {
                t_.Enter("count");
                t_.Expected("a whole number", a.Get("count"));
            }
            p.count = static_cast<int>(count);
            p.phaseStep = t_.Number(a, "phaseStep", -100, 100, 0);
            p.falloff = t_.Number(a, "falloff", 0, 8, 1);
            p.pulse = t_.Number(a, "pulse", 0, 20000, 0);
            p.pulseDepth = t_.Number(a, "pulseDepth", 0, 1, 0);
        } else {
            // Steps back out first, so the refusal points at the part and not inside a key that
            // means nothing.
            t_.Leave();
            t_.Fail("unknown part \"" + key + "\" (expected one of tone, noise, harmonics)");
        }
        t_.Leave();
        return p;
    }

    // When the part plays: from `start` for `duration`, or until `until`, or to the end.
    void Span(const DataValue& a, Part& p) {
        // `start` must be known before `until`, whose lower bound it sets. With drawn_ 1 and start
        // 0.2, giving neither end makes the duration 0.8; until 0.5 makes it 0.3.
        p.start = t_.Number(a, "start", 0, drawn_, 0);
        if (a.Has("duration") && a.Has("until"))
            t_.Fail("give \"duration\" or \"until\", not both");
        if (a.Has("duration"))
            p.duration = t_.Number(a, "duration", 0.001, kLongest);
        else
            p.duration = t_.Number(a, "until", p.start + 0.001, kLongest, drawn_) - p.start;
    }

    // Shared by tone and noise. None of the three has a default, so each must be given, and the
    // lower bound keeps the decay above zero. Harmonics skip this and leave all three at 0.
    void Shape(const DataValue& a, Part& p) {
        p.level = t_.Number(a, "level", 0, 4);
        p.attack = t_.Number(a, "attack", 0, kLongest);
        p.decay = t_.Number(a, "decay", 1e-6, 1e12);
    }

    Wave ReadWave(const DataValue& a) {
        DataValue w = t_.Need(a, "wave");
        // A value that is not a string matches no wave and ends in the same refusal as an unknown
        // name.
        const std::string name = w.IsString() ? w.AsString() : "";
        if (name == "sine") return Wave::Sine;
        if (name == "triangle") return Wave::Triangle;
        if (name == "soft") return Wave::Soft;
        if (name == "bell") return Wave::Bell;
        t_.Enter("wave");
        t_.Expected("one of sine, triangle, soft, bell", w);
    }

    DataText& t_;
    double drawn_ = 0;
};

}  // namespace

Recipe ReadRecipe(DataText& text, const DataValue& v) {
    return RecipeReader(text).Read(v);
}

}  // namespace haul::sound
