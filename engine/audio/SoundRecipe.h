#pragma once
// A sound's recipe as the synthesiser holds it (engine/audio only); Sounds.h
// describes the text it is read from.
#include <string>
#include <vector>

#include "engine/data/DataText.h"

namespace haul::sound {

enum class Wave { Sine, Triangle, Soft, Bell };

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

// The recipe's samples at kAudioRate.
std::vector<float> Synthesize(const Recipe& r);

// Reads the recipe at `v`; a refusal names the field through `text`.
Recipe ReadRecipe(DataText& text, const DataValue& v);

}  // namespace haul::sound
