#pragma once
// How long the process took to show its first frame, for the start-up
// measurement (docs/PERFORMANCE.md): from the process start to the swap of
// frame 0. T0 in the environment (seconds since the epoch, as bash's
// $EPOCHREALTIME gives) marks the start precisely; without it the kernel's
// start time of the process is used (to a clock tick, usually 10 ms).
#include <optional>

namespace haul {

// Milliseconds since the process started, or nothing where neither clock can be read.
std::optional<double> MillisecondsSinceProcessStart();

}  // namespace haul
