#pragma once
#include <string>

#include "engine/core/Engine.h"

namespace haul {

// One JSON line about the run: scene, frames, saved progress, error count;
// in the loading scene also the meter, its button, the cargo and the losses;
// in the shop its two labels and how many upgrade elements show.
std::string SummaryLine(Engine& engine);

}  // namespace haul
