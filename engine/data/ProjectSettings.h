#pragma once
// The project settings (project.json): layer names and the layer pairs that
// never collide.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace haul {

struct ProjectSettings {
    std::array<std::string, 32> layerNames{};  // "" for an unnamed layer
    // collides[a] has bit b set when layers a and b collide.
    std::array<uint32_t, 32> collides{};
    int LayerIndex(std::string_view name) const;  // -1 when unknown

    // Layer 0 "Default", every pair colliding.
    static ProjectSettings Defaults();
    // Reads project.json (a missing file gives the defaults); throws
    // DataError naming the file and the key.
    static ProjectSettings Read(const std::string& fullPath);
};

}  // namespace haul
