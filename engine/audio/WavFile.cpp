/*
 * Builds the WAVE header and the sample bytes in memory, then writes both to disk in turn.
 */
#include "engine/audio/WavFile.h"

#include <cstdio>
#include <memory>

namespace haul {

namespace {
// Low byte first, as RIFF requires: 0x01020304 goes out as 04 03 02 01.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
}  // namespace

bool WriteWav16(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string header;
    header += "RIFF";
    // This size leaves out the first 8 bytes of the file: 3 samples give 42 in a 50-byte file.
    Put32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    Put32(header, 16);
    Put16(header, 1);  // PCM
    Put16(header, 1);  // mono
    Put32(header, static_cast<uint32_t>(rate));
    Put32(header, static_cast<uint32_t>(rate) * 2);
    Put16(header, 2);   // block align
    Put16(header, 16);  // bits per sample
    header += "data";
    Put32(header, dataBytes);

    std::string body;
    body.reserve(dataBytes);
    for (int16_t v : samples) Put16(body, static_cast<uint16_t>(v));

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f.get()) == header.size() &&
              std::fwrite(body.data(), 1, body.size(), f.get()) == body.size();
    // release() keeps the deleter from closing the file twice. fclose stands first so it runs even
    // after a failed write, and its own error also gives false.
    return std::fclose(f.release()) == 0 && ok;
}

}  // namespace haul
