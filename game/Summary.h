#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/JsonLine.h"

namespace haul {

// The run as a JSON object: scene, frames, saved progress, error count; in
// the loading scene also the meter, its button, the cargo and the losses,
// the drive (state, speed, steering, truck position) and the scene loads;
// in the shop its two labels and how many upgrade elements show. The program
// adds the state digest, the replay's verdict and the bot's runs.
JsonLine RunSummary(Engine& engine);
// That object as one line of text.
std::string SummaryLine(Engine& engine);

}  // namespace haul
