/*
 * Owns the objects of a scene and keeps, beside the owning list, flat lists of raw component
 * pointers filed by hook. Creating an object stores it, registers its Transform and links it to
 * its parent. Destruction takes two steps: a destroyed_ mark makes lookups skip the entry, and
 * Sweep later drops the raw pointers and frees the memory. DestroyAll does both at once for the
 * whole scene.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/core/Engine.h"

namespace haul {

namespace {
int scenesBuilt = 0;
std::atomic<uint64_t> structureVersion{0};
}  // namespace

int Scene::BuiltCount() {
    return scenesBuilt;
}

uint64_t Scene::StructureVersion() {
    // Relaxed order is enough: the number is only a change count and does not publish other data
    // between threads.
    return structureVersion.load(std::memory_order_relaxed);
}

void Scene::NoteStructureChange() {
    structureVersion.fetch_add(1, std::memory_order_relaxed);
}

Scene::Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {
    if (buildIndex >= 0) ++scenesBuilt;
    objects_.reserve(256);
    components_.reserve(1024);
}

Scene::~Scene() {
    DestroyAll();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    return CreateObject(std::move(name), parent, 1, 0);
}

namespace {
// Grows like push_back would (at least doubling), so many small copies in turn
// do not each move the whole list.
template <class V>
void Room(V& list, size_t more) {
    // With size 1000, capacity 1024 and 50 more, 1050 do not fit, so the list grows to 2048.
    // Reserving just 1050 would make the next small copy move everything again.
    const size_t needed = list.size() + more;
    if (needed > list.capacity()) list.reserve(std::max(needed, 2 * list.capacity()));
}
}  // namespace

void Scene::Reserve(size_t objects, size_t components) {
    Room(objects_, objects);
    Room(components_, components);
}

GameObject* Scene::CreateObject(std::string name, Transform* parent, size_t components,
                                size_t children) {
    objects_.push_back(
        std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), components)));
    GameObject* obj = objects_.back().get();
    NoteStructureChange();
    if (children > 0) obj->transform_->children_.reserve(children);
    Register(&obj->transform());
    if (parent) {
        // The link and the inherited active flag are set before the parent's components are told,
        // so their hook finds the child fully attached.
        obj->transform_->parent_ = parent;
        parent->children_.push_back(obj->transform_);
        obj->activeInHierarchy_ = parent->gameObject().activeInHierarchy();
        parent->ChildrenChanged();
    }
    return obj;
}

void Scene::Register(Component* c) {
    components_.push_back(c);
    const HookMask hooks = c->hooks_;
    // A type with Update but no Start goes on both the Start and the Update list; DropStarted
    // takes it off the first once started_ is set.
    if (hooks & (HookBit(Hook::Start) | HookBit(Hook::Update))) ListOf(Hook::Start).push_back(c);
    for (Hook h : {Hook::Update, Hook::OnGUI, Hook::OnApplicationPause})
        if (hooks & HookBit(h)) ListOf(h).push_back(c);
}

const std::vector<Component*>& Scene::Listeners(Hook hook) const {
    if (static_cast<int>(hook) >= kListedHookCount)
        throw std::logic_error("this hook has no list; its events go to single objects");
    return listeners_[static_cast<size_t>(hook)];
}

void Scene::DropStarted() {
    auto& pending = ListOf(Hook::Start);
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [](Component* c) { return c->started_ || c->destroyed_; }),
                  pending.end());
}

void Scene::AwakeObjects(const std::vector<GameObject*>& objects) {
    Engine* engine = Engine::CurrentOrNull();
    for (GameObject* obj : objects) {
        if (!obj->activeInHierarchy() || obj->destroyed()) continue;
        // By index, with the size read each round: Awake may add components and move the list's
        // storage.
        for (size_t i = 0; i < obj->components_.size(); ++i) {
            Component* c = obj->components_[i].get();
            if (c->awoken_ || !c->enabled_ || c->destroyed_) continue;
            // Set before the call, so a nested pass over the same object cannot wake the component
            // twice.
            c->awoken_ = true;
            if (engine)
                engine->Guard(*c, "Awake", [c] { c->Awake(); });
            else
                c->Awake();
        }
    }
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform().parent()) roots.push_back(o.get());
    return roots;
}

namespace {
GameObject* FindChild(const Transform& t, std::string_view name) {
    for (Transform* c : t.children())
        if (!c->gameObject().destroyed() && c->gameObject().name() == name) return &c->gameObject();
    return nullptr;
}
}  // namespace

GameObject* Scene::Find(std::string_view pathOrName) const {
    if (pathOrName.find('/') == std::string_view::npos) {
        for (auto& o : objects_)
            if (!o->destroyed_ && o->name() == pathOrName) return o.get();
        return nullptr;
    }
    size_t slash = pathOrName.find('/');
    std::string_view rootName = pathOrName.substr(0, slash);
    // For "A/B/C" the root must be named A, then rest shrinks from "B/C" to "C" to empty while cur
    // steps down. If that fails, the next root named A is tried, but within one root only the
    // first matching child is followed at each step.
    for (auto& o : objects_) {
        if (o->destroyed_ || o->transform().parent() || o->name() != rootName) continue;
        GameObject* cur = o.get();
        std::string_view rest = pathOrName.substr(slash + 1);
        while (cur && !rest.empty()) {
            size_t next = rest.find('/');
            cur = FindChild(cur->transform(), rest.substr(0, next));
            rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        }
        if (cur) return cur;
    }
    return nullptr;
}

namespace {
// Moves `c` out of one list, wherever it sits, to the end of the other; a no-op
// when it is not there.
void MoveEntry(std::vector<Component*>& from, std::vector<Component*>& to, Component* c) {
    auto it = std::find(from.begin(), from.end(), c);
    if (it == from.end()) return;
    from.erase(it);
    to.push_back(c);
}
}  // namespace

std::vector<GameObject*> Scene::Subtree(GameObject& root) {
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{&root.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(&t->gameObject());
        // Pushed in reverse so the first child is popped first: a root R with children A and B,
        // where A holds A1, gives R, A, A1, B.
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
    }
    return subtree;
}

void Scene::MoveRootTo(GameObject& root, Scene& target) {
    if (&target == this || root.transform().parent()) return;
    NoteStructureChange();
    // The whole subtree has to go, because a parent and its children must share one scene;
    // SetParent refuses links between two.
    std::vector<GameObject*> subtree = Subtree(root);
    for (GameObject* obj : subtree) {
        auto it = std::find_if(objects_.begin(), objects_.end(),
                               [obj](auto& p) { return p.get() == obj; });
        if (it == objects_.end()) continue;
        // Only ownership moves. The object keeps its address, so transform links and other raw
        // pointers to it stay valid; the emptied slot is erased next.
        target.objects_.push_back(std::move(*it));
        objects_.erase(it);
        obj->scene_ = &target;
        obj->persistent_ = true;
        for (auto& c : obj->components_) {
            MoveEntry(components_, target.components_, c.get());
            for (size_t h = 0; h < listeners_.size(); ++h)
                MoveEntry(listeners_[h], target.listeners_[h], c.get());
        }
    }
}

void Scene::Sweep() {
    if (!needsSweep_) return;
    needsSweep_ = false;
    auto destroyed = [](Component* c) { return c->destroyed_; };
    // Raw pointers go first, since the test reads destroyed_ from the component itself, which must
    // still be alive. For the same reason a destroyed object needs its components marked too
    // before it is freed below.
    components_.erase(std::remove_if(components_.begin(), components_.end(), destroyed),
                      components_.end());
    for (auto& list : listeners_)
        list.erase(std::remove_if(list.begin(), list.end(), destroyed), list.end());
    for (auto& o : objects_) {
        if (o->destroyed_) continue;
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return c->destroyed_; }),
                 cs.end());
    }
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
        objects_.end());
}

void Scene::DestroyAll() {
    NoteStructureChange();
    Engine* engine = Engine::CurrentOrNull();
    for (auto& o : objects_) {
        if (o->destroyed_) continue;
        for (auto& c : o->components_) {
            if (c->destroyed_) continue;
            // Marked before the hook, so OnDestroy runs at most once per component. It is called
            // only for awoken components, and only while there is a current engine.
            c->destroyed_ = true;
            Component* raw = c.get();
            if (engine && raw->awoken_)
                engine->Guard(*raw, "OnDestroy", [raw] { raw->OnDestroy(); });
        }
        o->destroyed_ = true;
    }
    // Nothing is freed until the hooks have run, so an OnDestroy can still reach other objects of
    // this scene.
    components_.clear();
    for (auto& list : listeners_) list.clear();
    // Children before parents is not needed: no destructor walks the tree.
    objects_.clear();
}

}  // namespace haul
