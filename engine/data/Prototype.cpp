// Copies of a prototype: the objects of a scene build or of an Instantiate.
#include "engine/data/Prototype.h"

#include "engine/core/DataError.h"
#include "engine/core/Scene.h"

namespace haul {

namespace {

// Clears the building flag on scope exit, so it is also reset when a field or reference throws
// halfway through a copy. It sets false rather than the earlier value, so scopes on one scene must
// not be nested.
struct BuildingScope {
    explicit BuildingScope(Scene& s) : scene(s) { scene.SetBuilding(true); }
    ~BuildingScope() { scene.SetBuilding(false); }
    Scene& scene;
};

// Maps the reference slots of one file to the objects of this copy.
class Copy final : public CopyScope {
  public:
    Copy(const Prototype& p, const std::vector<GameObject*>& made,
         const std::vector<size_t>& firstComponent, const std::vector<Component*>& components)
        : p_(p), made_(made), firstComponent_(firstComponent), components_(components) {}

    // Must be called before any slot is looked up, since scope_ starts null. Slot numbers mean
    // something only within the table of the file they came from.
    void SetScope(int scope) { scope_ = &p_.scopes[static_cast<size_t>(scope)]; }

    GameObject* Object(int slot) const override {
        // Adds the file's starting position: object 1 of a template spliced in at offset 5 is
        // made[6].
        return made_[static_cast<size_t>(At(slot).object + scope_->offset)];
    }
    Component* NamedComponent(int slot) const override {
        const ResolvedRef& r = At(slot);
        if (r.component < 0) return nullptr;
        size_t object = static_cast<size_t>(r.object + scope_->offset);
        // Components of all objects share one flat list. If the objects own 2, 1 and 3 components,
        // firstComponent_ is 0, 2, 3, and component 1 of object 2 is entry 4.
        return components_[firstComponent_[object] + static_cast<size_t>(r.component)];
    }
    [[noreturn]] void Fail(int slot, const std::string& message) const override {
        throw DataError(At(slot).where + ": " + message);
    }

  private:
    const ResolvedRef& At(int slot) const { return (*scope_->refs)[static_cast<size_t>(slot)]; }

    const Prototype& p_;
    const std::vector<GameObject*>& made_;
    const std::vector<size_t>& firstComponent_;
    const std::vector<Component*>& components_;
    const RefScope* scope_ = nullptr;
};

}  // namespace

void Prototype::CopyInto(Scene& scene, Transform* parent, std::vector<GameObject*>& made) const {
    BuildingScope building(scene);
    made.clear();
    made.reserve(objects.size());
    // Every list the copy fills is sized once: a long level makes a thousand
    // objects, and growing each list as it goes was much of its cost.
    std::vector<size_t> children(objects.size());
    size_t componentCount = 0;
    for (const ProtoObject& o : objects) {
        if (o.parent >= 0) ++children[static_cast<size_t>(o.parent)];
        componentCount += o.components.size();
    }
    scene.Reserve(objects.size(), objects.size() + componentCount);
    std::vector<size_t> firstComponent(objects.size());
    std::vector<Component*> components;
    components.reserve(componentCount);
    for (size_t i = 0; i < objects.size(); ++i) {
        const ProtoObject& o = objects[i];
        Transform* up = o.parent < 0 ? parent : &made[static_cast<size_t>(o.parent)]->transform();
        GameObject* obj = scene.CreateObject(o.name, up, 1 + o.components.size(), children[i]);
        made.push_back(obj);
        if (o.tag != obj->tag()) obj->SetTag(o.tag);
        obj->SetLayer(o.layer);
        Transform& t = obj->transform();
        t.SetLocalPosition(o.position);
        // A new transform is unturned already; most objects stay so.
        if (o.rotation != Vec3(0)) t.SetLocalRotation(o.turn);
        t.SetLocalScale(o.scale);
        firstComponent[i] = components.size();
        for (const ProtoComponent& c : o.components) {
            Component* component = obj->AttachUnawoken(c.type->create());
            // Before Awake: SetEnabled sends no hooks to an unawoken component.
            if (!c.enabled) component->SetEnabled(false);
            components.push_back(component);
        }
    }
    // Fields once every object exists, so references find their targets.
    Copy copy(*this, made, firstComponent, components);
    size_t k = 0;
    for (const ProtoObject& o : objects) {
        for (const ProtoComponent& c : o.components) {
            Component& component = *components[k++];
            for (const ProtoField& f : c.fields) {
                copy.SetScope(f.scope);
                f.apply(component, copy);
            }
        }
    }
    // Active flags last, so children take them in the hierarchy.
    for (size_t i = 0; i < objects.size(); ++i)
        if (!objects[i].active) made[i]->SetActive(false);
}

}  // namespace haul
