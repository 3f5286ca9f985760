// Any bytes as a scene file ({"objects": [...]}) or a template file
// ({"object": {...}}), read against the game's registered components and its
// real assets folder (instances of its templates resolve), then copied into a
// scene the way a scene load or an Instantiate builds one, and held to the
// start-up check's component rules. A DataError is the
// expected answer to bad data; anything else escaping, a crash, a leak or a
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/BuildCheck.h"
#include "engine/data/PrototypeReader.h"
#include "game/Game.h"

namespace {
haul::AssetDatabase& Assets() {
    static haul::AssetDatabase* assets = [] {
        haul::Log::SetFile("/dev/null");
        haul::RegisterAllComponents();
        return new haul::AssetDatabase(HAUL_FUZZ_ASSETS);
    }();
    return *assets;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    haul::AssetDatabase& assets = Assets();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        haul::Json j = haul::ParseJsonText(text, "scenes/fuzz.json");
        haul::Prototype prototype("scenes/fuzz.json");
        if (j.is_object() && j.contains("object")) {
            haul::ReadSingleObject(j["object"], "templates/fuzz.json", &assets, assets.project(),
                                   prototype);
        } else if (j.is_object() && j.contains("objects")) {
            haul::ReadObjectList(j["objects"], "scenes/fuzz.json", &assets, assets.project(),
                                 prototype);
        } else {
            return 0;
        }
        haul::Scene scene(-1, "fuzz");
        std::vector<haul::GameObject*> made;
        prototype.CopyInto(scene, nullptr, made);
        // The start-up check's rules over the copy (required fields, lists
        // that pair up) run on whatever the reader let through.
        haul::LoadedComponentProblems("scenes/fuzz.json", made);
    } catch (const haul::DataError&) {
    }
    return 0;
}
