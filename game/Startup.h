#pragma once
// What the program sets up once, before its first scene: the outside
// services' layers, the start-up object set, and with --debug the debug panel.
#include <string>

#include "engine/data/BuildCheck.h"

namespace haul {

class Engine;
class AssetDatabase;

struct StartupOptions {
    std::string prefsPath;  // the outbox goes beside it as events.jsonl
    bool debug = false;
};

// The start-up object set: objects built once, before scene 0, that keep
// themselves for the whole run (the analytics components mark their objects
// to survive scene loads; anything else in the set goes with the first load).
inline constexpr const char* kStartupSetFile = "scenes/startup.json";
// Placed in scene 0 every time it loads, when the program runs with --debug.
inline constexpr const char* kDebugPanelTemplate = "templates/debug_panel.json";
// Placed in every scene as it loads, with --debug: the object inspector.
inline constexpr const char* kObjectPanelTemplate = "templates/debug_object_panel.json";

// What the game needs of a build besides files that read cleanly: the
// loading manager in scene 0 (the shop's next-game button loads it), the
// shop controller in scene 1 (a finish loads it), the start-up objects file,
// and with `debug` the debug panel's template.
BuildCheckOptions GameBuildNeeds(const StartupOptions& options);

// Installs the services module, builds the start-up set when the assets have
// one, and with `debug` checks the debug panel's template and places it in
// every load of scene 0, and the inspector's (when the assets have one) in
// every scene. Call after the modules are added and the assets
// attached, before the first scene load. A bad file throws DataError.
void PrepareStartup(Engine& engine, AssetDatabase& assets, const StartupOptions& options);

}  // namespace haul
