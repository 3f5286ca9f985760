#pragma once
// Digests for exact replays: of a run's state, and of the data files a run
// reads. Equal digests mean equal bits: floats are hashed as they are stored.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Engine.h"

namespace haul {

// 64-bit FNV-1a, written as 16 hex digits.
class Digest {
  public:
    void Bytes(const void* data, size_t size);
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Text(const std::string& s) {
        Value(s.size());
        Bytes(s.data(), s.size());
    }
    std::string Hex() const;

  private:
    uint64_t h_ = 1469598103934665603ull;
};

// The scene, the frame count, the saved "Money" and "Upg", every object's
// name, active flag and world pose (persistent objects, then the scene's, in
// creation order), every body's velocity, the load meter's total and the
// cargo list.
std::string StateHash(Engine& engine);

// Every file under the assets folder by its path relative to it.
std::map<std::string, std::string> DataDigests(const std::string& assetsDir);

}  // namespace haul
