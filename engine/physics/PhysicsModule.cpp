/*
 * Keeps the physics world in step with the scene's Rigidbodies and Colliders, and carries the
 * results back to transforms and collision handlers. Registration and shape changes leave flags
 * behind, and the next Sync turns them into bodies that are built, moved or given a new layer.
 * Reassign first settles which Rigidbody owns which collider; the sync methods then compare stored
 * version sums with current ones to notice moves. A collider with an owner becomes one shape of
 * the owner's body, and an active one without gets a static body of its own. FixedStep and Raycast
 * both begin with Sync.
 */
#include "engine/physics/PhysicsModule.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "engine/core/Collision.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Registry.h"

namespace haul {

namespace {

constexpr size_t kExpectedBodies = 256;
constexpr size_t kExpectedContacts = 512;

// Bodies carry a handle of the component they stand for, never a pointer:
// a handle of a destroyed component resolves to null.
uint64_t HandleOf(const Object& o) {
    // The slot goes in the upper half and the generation in the lower: slot 5, generation 3 gives
    // 0x0000000500000003. ComponentOf takes it apart the same way.
    return (uint64_t{o.SlotIndex()} << 32) | o.Generation();
}

Component* ComponentOf(uint64_t handle) {
    Object* o = Object::Resolve(static_cast<uint32_t>(handle >> 32),
                                static_cast<uint32_t>(handle & 0xffffffffu));
    // Casting null gives null, so callers need one check for both an object that is gone and one
    // that is not a component.
    return dynamic_cast<Component*>(o);
}

// Versions of t and its parents up to (not including) `stop`. Versions only
// grow, so any write to one of them, or a re-parenting, changes the sum.
uint64_t ChainStamp(const Transform* t, const Transform* stop = nullptr) {
    uint64_t stamp = 0;
    // With versions 4 on the object and 7 on its parent the sum is 11; stopping at the parent
    // gives 4, which later writes to the parent leave as it is.
    for (; t && t != stop; t = t->parent()) stamp += t->version();
    return stamp;
}

int Depth(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

uint32_t LayerOf(const GameObject& o) {
    return static_cast<uint32_t>(o.layer());
}

void LogBuildFailure(const Component& c, const std::exception& e) {
    Log::Error("physics: no body for " + c.gameObject().Path() + " (" + c.TypeName() +
               "): " + e.what());
}

// A collider's shape placed in its body's frame (the owner's unscaled frame).
ShapeDesc ShapeInBody(const Collider& c, const Transform& bodyFrame) {
    ShapeDesc s = c.LocalShape(c.transform().lossyScale());
    const Transform& own = c.transform();
    // On the body's own object the two frames are the same, and LocalShape has already placed the
    // shape in it.
    if (&own == &bodyFrame) return s;
    Quat toBody = glm::inverse(bodyFrame.rotation());
    // World offset turned into the body's axes. Scale does not come in here, as lossyScale is
    // already in the shape's dimensions and center. With an unrotated body at (10, 0, 0) and a
    // collider object at (10, 2, 0), the offset is (0, 2, 0).
    Vec3 offset = toBody * (own.position() - bodyFrame.position());
    Quat turn = toBody * own.rotation();
    s.localPosition = offset + turn * s.localPosition;
    s.localRotation = turn * s.localRotation;
    return s;
}

}  // namespace

PhysicsModule::PhysicsModule() {
    rigidbodies_.reserve(kExpectedBodies);
    colliders_.reserve(kExpectedBodies * 2);
    writeOrder_.reserve(kExpectedBodies);
    contacts_.reserve(kExpectedContacts);
    if (AssetDatabase* assets = AssetDatabase::Current())
        SetCollisionMatrix(assets->project().collides);
}

PhysicsModule::~PhysicsModule() {
    // Components outliving the module become plain data.
    for (Rigidbody* rb : rigidbodies_) {
        rb->module_ = nullptr;
        rb->body_ = BodyId{};
    }
    for (Collider* c : colliders_) {
        // Unregister leaves null entries until the next Reassign.
        if (!c) continue;
        c->module_ = nullptr;
        c->owner_ = nullptr;
        c->staticBody_ = BodyId{};
    }
}

PhysicsModule& PhysicsModule::Install(Engine& engine) {
    // A second call returns the module already there, so an engine does not get two from here.
    if (PhysicsModule* existing = Of(&engine)) return *existing;
    auto module = std::make_unique<PhysicsModule>();
    // Taken before the pointer is moved away; the engine then owns the module, and the object
    // itself stays where it is.
    PhysicsModule& ref = *module;
    engine.AddModule(std::move(module));
    return ref;
}

PhysicsModule* PhysicsModule::Of(Engine* engine) {
    return engine ? engine->FindModule<PhysicsModule>() : nullptr;
}

void PhysicsModule::AfterSceneLoad(Engine&, Scene&) {
    if (AssetDatabase* assets = AssetDatabase::Current())
        SetCollisionMatrix(assets->project().collides);
}

// Reads each pair once, from the row of the lower layer. Whether layers 2 and 5 collide is decided
// by bit 5 of collides[2]; bit 2 of collides[5] is not looked at.
void PhysicsModule::SetCollisionMatrix(const std::array<uint32_t, 32>& collides) {
    for (uint32_t a = 0; a < PhysicsWorld::kLayerCount; ++a)
        for (uint32_t b = a; b < PhysicsWorld::kLayerCount; ++b)
            world_.SetLayerCollision(a, b, (collides[a] >> b) & 1u);
}

void PhysicsModule::Register(Rigidbody& rb) {
    rb.module_ = this;
    rigidbodies_.push_back(&rb);
    structureDirty_ = true;
}

void PhysicsModule::Unregister(Rigidbody& rb) {
    // The body goes while the Rigidbody is still known. Its colliders must also let go of it
    // below, because Reassign writes through a collider's old owner when the owner changes.
    DropBody(rb);
    for (Collider* c : rb.colliders_)
        if (c->owner_ == &rb) c->owner_ = nullptr;
    // Found from the front and closed up with one move: a scene going drops
    // its bodies in the order they came.
    if (auto it = std::find(rigidbodies_.begin(), rigidbodies_.end(), &rb);
        it != rigidbodies_.end())
        rigidbodies_.erase(it);
    rb.module_ = nullptr;
    structureDirty_ = true;
}

void PhysicsModule::Register(Collider& c) {
    c.module_ = this;
    // Lets Unregister go straight to the entry without searching; Reassign renumbers it when it
    // closes the holes.
    c.moduleIndex_ = colliders_.size();
    colliders_.push_back(&c);
    structureDirty_ = true;
}

void PhysicsModule::Unregister(Collider& c) {
    DropStatic(c);
    // The entry in builtColliders_ is nulled rather than erased, because a ray reports a shape by
    // its index and the colliders after it must keep their places. The null also makes SyncBody
    // rebuild.
    if (Rigidbody* owner = c.owner_) {
        // Until the rebuild, a ray on its shape must not reach freed memory.
        std::replace(owner->builtColliders_.begin(), owner->builtColliders_.end(), &c,
                     static_cast<Collider*>(nullptr));
        owner->colliders_.erase(std::remove(owner->colliders_.begin(), owner->colliders_.end(), &c),
                                owner->colliders_.end());
        owner->needsRebuild_ = true;
        owner->buildFailed_ = false;
    }
    // Left as a hole until the next rebuild of the structure, which the
    // change forces anyway: a scene going drops its colliders in the order
    // they came, and closing up the list each time moved all the others.
    if (c.moduleIndex_ < colliders_.size() && colliders_[c.moduleIndex_] == &c) {
        colliders_[c.moduleIndex_] = nullptr;
        colliderHoles_ = true;
    }
    c.module_ = nullptr;
    c.owner_ = nullptr;
    structureDirty_ = true;
}

// Ownership does not depend on the shape, so this leaves the structure alone. An owned collider
// has no body of its own, hence the owner is marked as well.
void PhysicsModule::ShapeChanged(Collider& c) {
    c.needsRebuild_ = true;
    c.buildFailed_ = false;
    if (c.owner_) {
        c.owner_->needsRebuild_ = true;
        c.owner_->buildFailed_ = false;
    }
}

// Walks up from the collider's own object to the nearest Rigidbody in use. A disabled one is
// passed over, so its colliders go to the next one above, or become static if there is none.
Rigidbody* PhysicsModule::FindOwner(const Collider& c) const {
    if (c.StaticOnly()) return nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
        if (rb && rb->module_ == this && rb->isActiveAndEnabled()) return rb;
    }
    return nullptr;
}

// Components switched on or off, colliders moved into or out of a Rigidbody's
// subtree: each tells the module (registration, OnEnable and OnDisable,
// OnTransformParentChanged), so a step where nothing of that happened looks at
// no collider to find out.
void PhysicsModule::MarkStructureChanged() {
    structureDirty_ = true;
}

void PhysicsModule::Reassign() {
    structureDirty_ = false;
    ++reassignments_;
    // Closed up first, since the loops below use each entry without a null check. With [A, null,
    // C], C moves from index 2 to 1 and its moduleIndex_ follows.
    if (colliderHoles_) {
        colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), nullptr),
                         colliders_.end());
        for (size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->moduleIndex_ = i;
        colliderHoles_ = false;
    }
    // Refilled below in the order of colliders_, so an unchanged set of colliders compares equal
    // to builtColliders_ and causes no rebuild.
    for (Rigidbody* rb : rigidbodies_) rb->colliders_.clear();
    for (Collider* c : colliders_) {
        c->active_ = c->isActiveAndEnabled();
        Rigidbody* owner = c->active_ ? FindOwner(*c) : nullptr;
        // A change of owner rebuilds both sides: the old body has to lose the shape and the new
        // one has to gain it.
        if (owner != c->owner_) {
            for (Rigidbody* affected : {c->owner_, owner}) {
                if (!affected) continue;
                affected->needsRebuild_ = true;
                affected->buildFailed_ = false;
            }
            c->owner_ = owner;
            c->needsRebuild_ = true;
            c->buildFailed_ = false;
        }
        if (owner) owner->colliders_.push_back(c);
        // A static body is kept just for an active collider without an owner. One that is active,
        // unowned and has no body yet is marked to be built by SyncStatic.
        if (!c->active_ || owner) {
            DropStatic(*c);
        } else if (!c->staticBody_.valid()) {
            c->needsRebuild_ = true;
            c->buildFailed_ = false;
        }
    }
    for (Rigidbody* rb : rigidbodies_) {
        rb->active_ = rb->isActiveAndEnabled();
        if (!rb->active_) {
            DropBody(*rb);
            continue;
        }
        // Also catches a collider that was unregistered, since its null in builtColliders_ matches
        // no entry of the fresh list.
        if (rb->colliders_ != rb->builtColliders_ || !rb->body_.valid()) {
            rb->needsRebuild_ = true;
            rb->buildFailed_ = false;
        }
    }
}

void PhysicsModule::Sync() {
    // Has to come first: the loops below rely on its active_ and owner_ values and on a list
    // without holes.
    if (structureDirty_) Reassign();
    for (Rigidbody* rb : rigidbodies_)
        if (rb->active_) SyncBody(*rb);
    for (Collider* c : colliders_)
        if (c->active_ && !c->owner_) SyncStatic(*c);
}

void PhysicsModule::SyncBody(Rigidbody& rb) {
    Transform& t = rb.transform();
    uint64_t stamp = ChainStamp(&t);
    bool moved = stamp != rb.poseStamp_;
    // Retrying without a change would fail again and log the same error on every step.
    if (!rb.body_.valid()) {
        // A body that failed to build is retried when something changes.
        if (rb.needsRebuild_ || (rb.buildFailed_ && moved)) BuildBody(rb);
        return;
    }
    bool reshaped = rb.needsRebuild_;
    // Looks for a reason to rebuild rather than just move. A collider on a child object is
    // compared by its chain below the body, so the body's own movement does not count as a change
    // of shape; one on the body's object is compared by scale, and only after a move.
    for (Collider* c : rb.builtColliders_) {
        if (reshaped) break;
        if (!c) {
            reshaped = true;
        } else if (&c->transform() != &t) {
            reshaped = ChainStamp(&c->transform(), &t) != c->poseStamp_;
        } else if (moved) {
            reshaped = c->transform().lossyScale() != c->builtScale_;
        }
    }
    if (reshaped) {
        // Reads pose and layer afresh, so nothing is left to do for them afterwards.
        BuildBody(rb);
        return;
    }
    if (moved) {
        world_.SetPose(rb.body_, t.position(), t.rotation());
        rb.poseStamp_ = stamp;
    }
    uint32_t layer = LayerOf(rb.gameObject());
    if (layer != rb.layer_) {
        world_.SetLayer(rb.body_, layer);
        rb.layer_ = layer;
    }
}

void PhysicsModule::SyncStatic(Collider& c) {
    Transform& t = c.transform();
    uint64_t stamp = ChainStamp(&t);
    bool moved = stamp != c.poseStamp_;
    if (!c.staticBody_.valid()) {
        if (c.needsRebuild_ || (c.buildFailed_ && moved)) BuildStatic(c);
        return;
    }
    // Scale is baked into the shape and needs a new one, while a change of position or rotation is
    // just a new pose.
    if (c.needsRebuild_ || (moved && t.lossyScale() != c.builtScale_)) {
        BuildStatic(c);
        return;
    }
    if (moved) {
        world_.SetPose(c.staticBody_, t.position(), t.rotation());
        c.poseStamp_ = stamp;
    }
    uint32_t layer = LayerOf(c.gameObject());
    if (layer != c.layer_) {
        world_.SetLayer(c.staticBody_, layer);
        c.layer_ = layer;
    }
}

void PhysicsModule::BuildBody(Rigidbody& rb) {
    // Used for a first build; a body being rebuilt hands its current velocities on instead, so
    // changing a shape in motion does not stop it.
    Vec3 velocity = rb.pendingVelocity_;
    Vec3 spin{0};
    if (rb.body_.valid()) {
        velocity = world_.LinearVelocity(rb.body_);
        spin = world_.AngularVelocity(rb.body_);
        DropBody(rb);
    }
    // Cleared before the attempt, so that a failure is remembered by buildFailed_ alone and waits
    // for a change.
    rb.needsRebuild_ = false;
    const Transform& t = rb.transform();
    rb.poseStamp_ = ChainStamp(&t);
    // The shapes are added in this order, so the shape index a ray returns is also an index into
    // this list.
    rb.builtColliders_ = rb.colliders_;

    // One description shared by all builds, which saves allocating the shape list each time. Every
    // field set here must be set in BuildStatic too, or a value from the previous build would
    // carry over.
    BodyDesc& d = scratch_;
    d.shapes.clear();
    d.mass = rb.mass_;
    d.kinematic = rb.kinematic_;
    d.position = t.position();
    d.rotation = t.rotation();
    d.layer = LayerOf(rb.gameObject());
    d.userData = HandleOf(rb);
    try {
        for (Collider* c : rb.builtColliders_) {
            c->builtScale_ = c->transform().lossyScale();
            c->poseStamp_ = &c->transform() == &t ? 0 : ChainStamp(&c->transform(), &t);
            c->needsRebuild_ = false;
            d.shapes.push_back(ShapeInBody(*c, t));
        }
        rb.body_ = world_.CreateBody(d);
    } catch (const std::exception& e) {
        // Returning here leaves the pending velocity and force in place for a later attempt.
        rb.buildFailed_ = true;
        LogBuildFailure(rb, e);
        return;
    }
    rb.buildFailed_ = false;
    rb.layer_ = d.layer;
    if (rb.Dynamic()) {
        world_.SetLinearVelocity(rb.body_, velocity);
        world_.SetAngularVelocity(rb.body_, spin);
        if (rb.pendingForce_ != Vec3{0}) world_.AddForce(rb.body_, rb.pendingForce_);
    }
    // Used up by this build; kept, the force would be added again at the next rebuild.
    rb.pendingVelocity_ = Vec3{0};
    rb.pendingForce_ = Vec3{0};
}

void PhysicsModule::BuildStatic(Collider& c) {
    // Destroyed before the attempt, so a collider whose new shape fails has no body rather than
    // one with the old shape.
    DropStatic(c);
    c.needsRebuild_ = false;
    const Transform& t = c.transform();
    c.poseStamp_ = ChainStamp(&t);
    c.builtScale_ = t.lossyScale();

    BodyDesc& d = scratch_;
    d.shapes.clear();
    // Bullet treats a body without mass as static.
    d.mass = 0;
    d.kinematic = false;
    d.position = t.position();
    d.rotation = t.rotation();
    d.layer = LayerOf(c.gameObject());
    // Names the collider itself, where BuildBody names the Rigidbody; Raycast tells the two kinds
    // of body apart by this.
    d.userData = HandleOf(c);
    try {
        d.shapes.push_back(c.LocalShape(c.builtScale_));
        c.staticBody_ = world_.CreateBody(d);
    } catch (const std::exception& e) {
        c.buildFailed_ = true;
        LogBuildFailure(c, e);
        return;
    }
    c.buildFailed_ = false;
    c.layer_ = d.layer;
}

void PhysicsModule::DropBody(Rigidbody& rb) {
    if (!rb.body_.valid()) return;
    world_.DestroyBody(rb.body_);
    // Resetting the id makes a second call do nothing, and the sync methods read an invalid id as
    // a body still to be built.
    rb.body_ = BodyId{};
}

void PhysicsModule::DropStatic(Collider& c) {
    if (!c.staticBody_.valid()) return;
    world_.DestroyBody(c.staticBody_);
    c.staticBody_ = BodyId{};
}

// The order matters: the step must see transforms written since the last one, and contact handlers
// run after the write-back so that they find the new poses.
void PhysicsModule::FixedStep(Engine& engine, float dt) {
    Sync();
    world_.Step(dt);
    WriteBack();
    DeliverContacts(engine);
}

// Parents first, so a child's world pose is computed under its parent's new
// one. A dynamic body stays where physics put it even when its parent moved
// in the write-back (only a move from outside drags it along); a sleeping one
// is rewritten only then.
void PhysicsModule::WriteBack() {
    writeOrder_.clear();
    for (Rigidbody* rb : rigidbodies_)
        if (rb->active_ && rb->body_.valid() && rb->Dynamic())
            writeOrder_.push_back({Depth(rb->transform()), rb});
    // Order among equal depths does not matter, as neither can be the parent of the other.
    std::sort(writeOrder_.begin(), writeOrder_.end(),
              [](const Depthed& a, const Depthed& b) { return a.depth < b.depth; });
    for (const Depthed& entry : writeOrder_) {
        Rigidbody& rb = *entry.body;
        Transform& t = rb.transform();
        // Writing a parent earlier in this loop raises its version, so a sleeping child sees a
        // different sum, say 12 where 11 was stored, and is put back at its body's pose.
        if (!world_.IsSleeping(rb.body_) || ChainStamp(&t) != rb.poseStamp_) {
            Vec3 position;
            Quat rotation;
            world_.GetPose(rb.body_, position, rotation);
            t.SetPositionAndRotation(position, rotation);
        }
        // Takes in the versions this write-back has just raised; without it the next Sync would
        // take them for a move from outside and set the pose again.
        rb.poseStamp_ = ChainStamp(&t);
    }
}

GameObject* PhysicsModule::OwnerObject(BodyId id) const {
    // The contact list is a copy, so a handler called for an earlier pair may already have removed
    // this body.
    if (!world_.IsAlive(id)) return nullptr;
    Component* owner = ComponentOf(world_.UserData(id));
    if (!owner || owner->gameObject().destroyed()) return nullptr;
    return &owner->gameObject();
}

namespace {

void DeliverTo(Engine& engine, GameObject& target, GameObject& other) {
    // Checked per delivery, since the handlers of the first object of a pair run before the second
    // is told and may have destroyed or switched it off.
    if (target.destroyed() || !target.activeInHierarchy()) return;
    Collision collision{&other, &other.transform()};
    const auto& components = target.components();
    // Components a handler adds wait for the next contact.
    size_t count = components.size();
    // Two limits: count leaves out components added by a handler, and the current size stops the
    // walk if a handler removed some.
    for (size_t i = 0; i < count && i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->HasHook(Hook::OnCollisionEnter) || !c->isActiveAndEnabled()) continue;
        engine.Guard(*c, "OnCollisionEnter", [c, &collision] { c->OnCollisionEnter(collision); });
    }
}

}  // namespace

void PhysicsModule::DeliverContacts(Engine& engine) {
    // A copy: handlers may change the world (and its list) while we walk.
    contacts_.assign(world_.ContactsBegan().begin(), world_.ContactsBegan().end());
    for (const ContactPair& pair : contacts_) {
        GameObject* a = OwnerObject(pair.a);
        GameObject* b = OwnerObject(pair.b);
        if (!a || !b) continue;
        DeliverTo(engine, *a, *b);
        DeliverTo(engine, *b, *a);
    }
}

bool PhysicsModule::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                            uint32_t layerMask, RaycastHit& hit) {
    // Cleared up front, so a miss leaves no values from an earlier query.
    hit = RaycastHit{};
    Sync();
    BodyHit found;
    if (!world_.Raycast(origin, direction, maxDistance, layerMask, found)) return false;
    Component* owner = ComponentOf(found.userData);
    auto* rb = dynamic_cast<Rigidbody*>(owner);
    Collider* collider = nullptr;
    // A Rigidbody's body can hold several shapes, so the index picks the collider that was hit; a
    // static body stands for one collider and names it directly.
    if (rb) {
        if (found.shapeIndex < rb->builtColliders_.size())
            collider = rb->builtColliders_[found.shapeIndex];
    } else {
        collider = dynamic_cast<Collider*>(owner);
        if (collider) rb = collider->owner_;
    }
    if (!collider) return false;
    hit.point = found.point;
    hit.normal = found.normal;
    hit.distance = found.distance;
    hit.collider = collider;
    hit.rigidbody = rb;
    hit.transform = rb ? &rb->transform() : &collider->transform();
    hit.gameObject = &collider->gameObject();
    return true;
}

// Registers the concrete types. Collider is left out because it is abstract and cannot be created.
void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Add<Rigidbody>();
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<CapsuleCollider>();
    registry.Add<CylinderCollider>();
    registry.Add<PlaneCollider>();
}

}  // namespace haul
