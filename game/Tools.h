#pragma once
// The flags that answer without running the game: `--check` (game/Check.h)
// and `--describe`. Their set-up (the components and the game's built-in
// content) fails as a run's does: the message after "haul: " on stderr and
// the run's exit status, never an uncaught exception.
#include <cstdio>

#include "game/CommandLine.h"
#include "game/Game.h"

namespace haul {

// True when the command line asks for a tool flag rather than a run.
bool AsksForTool(const CommandLine& cl);

// Runs the tool flag the command line asks for, its output to `out` and a
// failure to `err`; returns the exit status. `registerComponents` is the
// game's registration; a test hands one that fails.
int RunTool(const CommandLine& cl, std::FILE* out, std::FILE* err,
            void (*registerComponents)() = RegisterAllComponents);

}  // namespace haul
