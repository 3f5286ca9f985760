#pragma once
// The synthesiser of the game's effects and the recipes it plays from. The
// game hands its recipes over once (UseSoundRecipes); each effect is drawn
// when it first plays, so nothing waits at start-up and nothing is read from
// disk then.
//
// The recipes' text:
//   {"sounds": [{"name": "tap", "seconds": 0.07, "parts": [<part>, ...]}, ...]}
// with, on a sound, "loop": true (it repeats seamlessly), "crossfade": s (its
// last s seconds are drawn past the end and faded into its head, so a loop
// of noise has no seam) and "peak": p (the whole scaled so its largest
// sample is p). A part adds into the sound:
//   {"tone": {"start", "duration" | "until", "from", "to", "level", "wave", "attack", "decay"}}
//     a note gliding exponentially from `from` to `to` Hz (`to` is `from` when
//     absent); wave one of sine, triangle, soft (a rounded square), bell
//   {"noise": {"start", "duration" | "until", "cutoff", "level", "attack", "decay"}}
//     noise through a one-pole low-pass at `cutoff` Hz
//   {"harmonics": {"fundamental", "count", "phaseStep", "falloff", "pulse", "pulseDepth"}}
//     the fundamental's first `count` harmonics over the whole sound, the k-th
//     at 1/k^falloff and phase k * phaseStep, swelling `pulse` times a second
// Times are in seconds from the sound's start ("start" 0 and the part
// lasting to the sound's end when absent). A note rises over `attack` on a
// raised cosine, decays with time constant `decay`, and ends at zero.
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/Mixer.h"

namespace haul {

// Reads and checks `text` (named `file` in messages) and plays its sounds
// from now on; throws DataError naming the file and the field of a bad
// recipe, and then changes nothing.
void UseSoundRecipes(const std::string& text, const std::string& file);

// The effects by name, in the recipes' order.
std::span<const std::string_view> SoundNames();
// The index of a name in SoundNames, -1 for none.
int SoundIndex(std::string_view name);
// "tap, pickup, ...", for messages.
std::string SoundNameList();

// Draws the effect at `index` (of SoundNames).
AudioClip SynthesizeSound(int index);

}  // namespace haul
