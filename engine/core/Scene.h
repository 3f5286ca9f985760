#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace haul {

// The objects of one loaded scene (or of the persistent set that survives
// loads). Objects are kept in creation order; so are the components that the
// frame loop walks.
class Scene {
  public:
    Scene(int buildIndex, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int buildIndex() const { return buildIndex_; }
    // Scenes of the build list made in this process so far (the start-up
    // load included): what a run summary reports as its scene loads.
    static int BuiltCount();
    // Counts every change that can alter which objects and components there
    // are, which of them are switched on and their order in the hierarchy
    // (an object made, activated, moved under another or destroyed; a
    // component added, destroyed or switched on or off; a scene loaded): a
    // module that keeps what it found in the tree compares it rather than
    // walking the whole tree every frame.
    static uint64_t StructureVersion();
    static void NoteStructureChange();
    const std::string& name() const { return name_; }

    // A new empty object (with its Transform), active, under `parent` if given.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // The same for a loader that knows what the object will hold: room for
    // `components` components (its Transform included) and `children` children.
    GameObject* CreateObject(std::string name, Transform* parent, size_t components,
                             size_t children);
    // Room for this many more objects and components, before a copy makes them.
    void Reserve(size_t objects, size_t components);

    // Runs Awake on every not yet awoken component of these objects that is
    // active in the hierarchy, in order. Used after a whole tree is built.
    static void AwakeObjects(const std::vector<GameObject*>& objects);

    std::vector<GameObject*> RootObjects() const;
    // `root` and everything under it, in hierarchy order.
    static std::vector<GameObject*> Subtree(GameObject& root);
    // By path "A/B/C" from a root, or by plain name anywhere (first in order).
    GameObject* Find(std::string_view pathOrName) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    const std::vector<Component*>& components() const { return components_; }
    // The components the frame loop visits for `hook`, in attach order: only
    // those whose type overrides it (for Start: those not started yet whose
    // type has Start or Update). Destroyed ones leave at the next sweep.
    const std::vector<Component*>& Listeners(Hook hook) const;
    int objectCount() const { return static_cast<int>(objects_.size()); }

    // Moves a root object and its subtree into `target` (DontDestroyOnLoad).
    void MoveRootTo(GameObject& root, Scene& target);

    // Frees objects and components marked destroyed. Called once a frame by
    // the engine, and before the scene goes.
    void Sweep();
    void DestroyAll();

    // While set, activation changes do not wake components (the loader
    // wakes the whole tree once every reference is resolved).
    void SetBuilding(bool building) { building_ = building; }

  private:
    friend class GameObject;
    friend class Engine;
    // Puts a newly attached component on the lists of the hooks its type has.
    void Register(Component* c);
    // Drops the started and the destroyed from the list of those still to start.
    void DropStarted();
    std::vector<Component*>& ListOf(Hook hook) { return listeners_[static_cast<size_t>(hook)]; }

    int buildIndex_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::array<std::vector<Component*>, kListedHookCount> listeners_;
    bool needsSweep_ = false;
    bool building_ = false;
};

}  // namespace haul
