#pragma once
#include "game/CommandLine.h"

namespace haul {

// Registers every component type the scene files may name.
void RegisterAllComponents();

// Runs the game as the command line says; returns the exit status
// (0 normal, 2 bad data files).
int RunGame(const CommandLine& cl);

}  // namespace haul
