#pragma once
// `haul --check`: the whole build read as the game reads it, every problem
// listed at once, one line each ("file:line: object: Component.field:
// why", the line where the text shows it), then a count. Nothing runs: no
// engine, no window, no frame.
#include <cstdio>
#include <string>
#include <vector>

namespace haul {

struct CheckedProblem {
    std::string file;  // under the assets folder
    int line = 0;      // 0 where the text does not show it
    std::string text;  // the message without its file
};

// Every problem of the assets folder: each scene of build.json, the
// start-up set, every template and level file (each on its own, so a
// template's problems are named once, in it, not again in every scene that
// places it), what the game needs of the build (the whole-build check),
// project.json and the services' settings.
std::vector<CheckedProblem> CheckAssets(const std::string& assetsDir);

// Prints the problems and their count; returns the exit status, 0 when
// clean, else 2. An empty `assetsDir` is the game's own assets folder.
int RunCheck(const std::string& assetsDir, std::FILE* out);

// The line of `file`'s text that a message about it points at: the line it
// names ("at line 3"), else the object its path names (found once by name)
// and the field under it; 0 when neither can be told.
int LineOfProblem(const std::string& text, const std::string& message);

}  // namespace haul
