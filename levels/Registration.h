/*
 * Declares the call that registers the level components.
 */
#pragma once
namespace haul {
class ComponentRegistry;
}

void RegisterLevelsComponents(haul::ComponentRegistry& registry);
