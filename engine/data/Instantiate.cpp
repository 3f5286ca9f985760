// Instantiate: a copy of a template in a running scene, woken at once.
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/data/Prototype.h"

namespace haul {

namespace {
const Prototype& PrototypeOf(const TemplatePtr& templ) {
    if (!templ) throw NullReferenceError("Instantiate of a none template");
    auto* prototype = dynamic_cast<const Prototype*>(templ.get());
    if (!prototype || prototype->objects.empty())
        throw DataError(templ->path() + ": not a template read from the assets");
    return *prototype;
}

GameObject* InstantiateInto(const TemplatePtr& templ, Transform* parent) {
    const Prototype* prototype = &PrototypeOf(templ);
    Engine& engine = Engine::Current();
    Scene& scene = parent ? parent->gameObject().scene() : engine.scene();
    std::vector<GameObject*> made;
    try {
        prototype->CopyInto(scene, parent, made);
    } catch (...) {
        // A failed copy never wakes: hide what was made and let it go at the end of the frame.
        if (!made.empty()) {
            made.front()->SetActive(false);
            engine.Destroy(made.front());
        }
        throw;
    }
    return made.front();
}

void AwakeSubtree(GameObject& root) {
    Scene::AwakeObjects(Scene::Subtree(root));
}
}  // namespace

GameObject* Instantiate(const TemplatePtr& templ, Transform* parent) {
    GameObject* root = InstantiateInto(templ, parent);
    AwakeSubtree(*root);
    return root;
}

GameObject* CopyUnwoken(const TemplatePtr& templ, Scene& scene) {
    std::vector<GameObject*> made;
    PrototypeOf(templ).CopyInto(scene, nullptr, made);
    return made.front();
}

GameObject* Instantiate(const TemplatePtr& templ, const Vec3& position) {
    GameObject* root = InstantiateInto(templ, nullptr);
    root->transform().SetPosition(position);
    AwakeSubtree(*root);
    return root;
}

}  // namespace haul
