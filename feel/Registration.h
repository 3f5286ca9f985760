#pragma once
namespace haul {
class ComponentRegistry;
}

// Registers this folder's component types for scene data.
void RegisterFeelComponents(haul::ComponentRegistry& registry);
