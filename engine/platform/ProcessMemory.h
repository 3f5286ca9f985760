#pragma once
#include <cstddef>

namespace haul {

// The resident memory of this process in bytes (0 where the system does not
// say), and the most it has been.
std::size_t ResidentMemoryBytes();
std::size_t PeakResidentMemoryBytes();

}  // namespace haul
