#pragma once
#include <string>

#include "engine/core/Engine.h"

namespace haul {

// One JSON line about the run: scene, frames, saved progress, error count;
// in the loading scene also the meter, its button, the cargo and the losses,
// the drive (state, speed, steering, truck position) and the scene loads;
// in the shop its two labels and how many upgrade elements show.
std::string SummaryLine(Engine& engine);

}  // namespace haul
