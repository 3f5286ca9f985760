#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace haul {

// Writes mono 16-bit PCM as a RIFF WAVE file. False when the file cannot be written.
bool WriteWav16(const std::string& path, const std::vector<int16_t>& samples, int rate);

}  // namespace haul
