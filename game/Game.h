#pragma once

namespace haul {

// Registers every component type the scene files may name.
void RegisterAllComponents();

}  // namespace haul
