/*
 * Keeps the described component types in one process-wide list and finds types, fields and methods
 * by linear search on the exact name, with null for no match.
 */
#include "engine/data/Registry.h"

namespace haul {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

ComponentType& ComponentRegistry::NewType(const char* name) {
    for (auto& t : types_)
        if (t->name == name) {
            *t = ComponentType{};
            t->name = name;
            return *t;
        }
    types_.push_back(std::make_unique<ComponentType>());
    types_.back()->name = name;
    return *types_.back();
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const FieldInfo* ComponentType::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const MethodInfo* ComponentType::FindMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

}  // namespace haul
