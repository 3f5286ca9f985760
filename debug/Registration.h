#pragma once
namespace haul {
class ComponentRegistry;
}

// Registers this folder's component types for scene data.
void RegisterDebugComponents(haul::ComponentRegistry& registry);
