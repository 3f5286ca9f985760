#pragma once
#include <functional>
#include <string>

#include "engine/core/Engine.h"

namespace haul {

// Extra members for an object's dump entry, written as `"key": value, ...`
// (each appended member ends with ", "). The render and UI layers add the
// screen position through the main camera and the UI rect in pixels.
using DumpExtra = std::function<void(const GameObject&, std::string& members)>;
void AddDumpExtra(DumpExtra extra);

// The scene tree as JSON: object paths, active flags, tags, layers, world
// positions, extras, and every registered field of every component.
std::string DumpSceneJson(Engine& engine);
bool WriteSceneDump(Engine& engine, const std::string& path);

}  // namespace haul
