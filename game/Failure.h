#pragma once
// How the program ends on an error, the same for a run and for a tool flag
// (`--check`, `--describe`): an exit status by the error's kind and the
// message on stderr, every line after "haul: ".
#include <cstdio>
#include <string>

namespace haul {

struct Failure {
    int status = 1;  // 2 for bad data, 1 for a window that cannot open or anything else
    std::string message;
};

// The failure of the exception being handled; call it inside a catch block.
Failure CurrentFailure();

// Writes the message, one line each, every one after "haul: ".
void PrintFailure(const std::string& message, std::FILE* err);

}  // namespace haul
