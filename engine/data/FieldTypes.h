#pragma once
// The value types that component fields use (layer masks, button bindings,
// sprites, templates) and the builder their Describe takes, declared without
// the registry: a component header includes this, its .cpp includes
// engine/data/Registry.h for the Describe body.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/Template.h"

namespace haul {

class Component;
template <class T>
class TypeBuilder;
struct MethodInfo;

// The values an enumeration field may take in data, min..max; every enum a
// component registers as a field specialises this next to its declaration:
//   template <> struct EnumRange<ColliderAxis> { static constexpr int min = 0, max = 2; };
template <class E>
struct EnumRange;

// A bit per layer. Names come from the project settings (project.json).
struct LayerMask {
    uint32_t value = 0;
    // -1 for a name that no layer has.
    static int NameToLayer(std::string_view name);
    // The bit of the named layer; 0 for an unknown name.
    static uint32_t GetMask(std::string_view name);
};

struct Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;

// A click or event binding: a public method on a component, with the one
// number it takes when it takes one.
struct Binding {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    double argument = 0;
    void Invoke() const;
};
using BindingList = std::vector<Binding>;

}  // namespace haul
