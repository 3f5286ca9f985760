#pragma once
// The game's effects, synthesised at start-up: nothing is read from disk.
// Each is short with a soft attack and release and a modest level, so a run
// can repeat them for minutes without tiring the ear; the two loops (engine,
// wheels) are made seamless so they can hum under a drive.
#include <span>
#include <string_view>

#include "engine/audio/Mixer.h"

namespace haul {

// The effects by name, in a fixed order: tap, pickup, land, tick, ready,
// start, gear, knock, lost, finish, buy, pop, max, engine (loop), wheels (loop).
std::span<const std::string_view> SoundNames();
// The index of a name in SoundNames, -1 for none.
int SoundIndex(std::string_view name);
// "tap, pickup, ...", for messages.
std::string SoundNameList();

// Draws the effect at `index` (of SoundNames).
AudioClip SynthesizeSound(int index);

}  // namespace haul
