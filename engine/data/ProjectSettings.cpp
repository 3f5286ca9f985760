/*
 * Turns project.json into a table of 32 layer names and a table of 32 collision masks, and answers
 * name lookups from them. Read starts from Defaults, fills in names and then clears collision
 * bits, throwing DataError at the first thing it rejects. LayerMask asks the current AssetDatabase
 * for its settings and turns a name into an index or a one-bit mask.
 */
#include "engine/data/ProjectSettings.h"

#include <charconv>

#include "engine/core/DataError.h"
#include "engine/data/Assets.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/JsonFile.h"

namespace haul {

// Unnamed layers are stored as "", so the empty check makes a lookup of "" give -1 instead of the
// first unnamed layer.
int ProjectSettings::LayerIndex(std::string_view name) const {
    for (int i = 0; i < 32; ++i)
        if (!layerNames[static_cast<size_t>(i)].empty() &&
            layerNames[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

ProjectSettings ProjectSettings::Defaults() {
    ProjectSettings p;
    p.layerNames[0] = "Default";
    p.collides.fill(0xffffffffu);
    return p;
}

ProjectSettings ProjectSettings::Read(const std::string& projectFile) {
    ProjectSettings project = Defaults();
    // A missing file is an error like any other: without it every layer name
    // would read as unknown, which hides what is really wrong.
    Json p = ReadJsonFile(projectFile, "project.json");
    if (!p.is_object()) throw DataError("project.json: expected an object");
    for (auto it = p.begin(); it != p.end(); ++it)
        if (it.key() != "layers" && it.key() != "ignoreCollisions")
            throw DataError("project.json: unknown key '" + it.key() + "'");
    if (p.contains("layers")) {
        const Json& layers = p["layers"];
        if (!layers.is_object())
            throw DataError("project.json: layers: expected {\"index\": \"name\"}");
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            int index = -1;
            const std::string& key = it.key();
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
            // The whole key has to be a number: "3x" stops at the x and becomes -1, as does a
            // value too large for int. The range check below then rejects it.
            if (ec != std::errc() || end != key.data() + key.size()) index = -1;
            if (index < 0 || index > 31 || !it->is_string())
                throw DataError("project.json: layers: \"" + it.key() +
                                "\" must be an index 0..31 with a name");
            const std::string name = it->get<std::string>();
            if (name.empty())
                throw DataError("project.json: layers: \"" + key + "\": a layer needs a name");
            // A name is how scene data picks a layer; two layers of one name
            // would leave the other unreachable.
            int other = project.LayerIndex(name);
            // Finding the same index is fine, so "0": "Default" may restate the default name.
            if (other >= 0 && other != index)
                throw DataError("project.json: layers: \"" + key + "\": the name '" + name +
                                "' is already layer " + std::to_string(other));
            project.layerNames[static_cast<size_t>(index)] = name;
        }
    }
    // Read after "layers", whatever the order in the file, because the pairs are looked up by the
    // names set there.
    if (p.contains("ignoreCollisions")) {
        const Json& pairs = p["ignoreCollisions"];
        if (!pairs.is_array())
            throw DataError("project.json: ignoreCollisions: expected [[layerA, layerB], ...]");
        for (const Json& pair : pairs) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string())
                throw DataError(
                    "project.json: ignoreCollisions: each entry is [\"LayerA\", \"LayerB\"]");
            int a = project.LayerIndex(pair[0].get<std::string>());
            int b = project.LayerIndex(pair[1].get<std::string>());
            if (a < 0 || b < 0)
                throw DataError("project.json: ignoreCollisions: unknown layer in " + pair.dump());
            // Both rows are cleared to keep the table symmetric. For layers 3 and 5, collides[3]
            // loses bit 5 (0x20) and collides[5] loses bit 3 (0x08).
            project.collides[static_cast<size_t>(a)] &= ~(1u << b);
            project.collides[static_cast<size_t>(b)] &= ~(1u << a);
        }
    }
    return project;
}

int LayerMask::NameToLayer(std::string_view name) {
    AssetDatabase* assets = AssetDatabase::Current();
    // With no asset database there are no project names, so just the built-in layer 0 is known.
    if (!assets) return name == "Default" ? 0 : -1;
    return assets->project().LayerIndex(name);
}

uint32_t LayerMask::GetMask(std::string_view name) {
    int layer = NameToLayer(name);
    // Layer 3 gives 8; an unknown name gives an empty mask. The 1u keeps the shift for layer 31
    // unsigned.
    return layer < 0 ? 0u : 1u << layer;
}

}  // namespace haul
