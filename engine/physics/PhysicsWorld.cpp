#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/physics/BulletHeap.h"

#include <cmath>
#include <string>

namespace haul {

namespace {
// Bullet takes its memory from the physics folder's heap from the start.
const bool kBulletHeap = BulletHeapInstalled();
}  // namespace

namespace {

bool IsIdentityPose(const ShapeDesc& s) {
    return s.localPosition == Vec3{0} && s.localRotation == Quat{1, 0, 0, 0};
}

}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// Bodies resting on one that leaves, moves as scenery or changes what it
// is would sleep on in mid-air: Bullet wakes the partners of a moving
// dynamic or kinematic body itself, never of a removed or static one.
void PhysicsWorld::Impl::WakeTouching(const btRigidBody& rigid) {
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a == &rigid)
            const_cast<btCollisionObject*>(b)->activate();
        else if (b == &rigid)
            const_cast<btCollisionObject*>(a)->activate();
    }
}

// Bullet reads a body's filter group and broadphase pairs only when it is
// added, so changes of motion type or layer go through a re-add.
// A body that lost or gained partners must not sleep through it.
void PhysicsWorld::Impl::Readd(Body& b) {
    WakeTouching(*b.rigid);
    world.removeRigidBody(b.rigid.get());
    world.addRigidBody(b.rigid.get());
    if (b.Dynamic()) b.rigid->activate(true);
}

void PhysicsWorld::Impl::ApplyMotionType(Body& b) {
    btRigidBody& rigid = *b.rigid;
    int flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    rigid.setAngularVelocity(btVector3(0, 0, 0));
    rigid.clearForces();
    // The motion state of a dynamic body runs a step ahead; a kinematic
    // body is read from it, so it must hold the pose it has now.
    b.motion->setWorldTransform(rigid.getWorldTransform());
    rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
    rigid.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rigid.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    if (b.Dynamic()) {
        rigid.setCollisionFlags(flags);
        rigid.setMassProps(b.mass, b.localInertia);
        rigid.updateInertiaTensor();
        rigid.forceActivationState(ACTIVE_TAG);
        rigid.activate(true);
    } else {
        rigid.setMassProps(0, btVector3(0, 0, 0));
        rigid.updateInertiaTensor();
        // Mass 0 marks a body static; a kinematic one must not be, or
        // Bullet never counts its time at rest and, once woken, it stays
        // awake for good.
        flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
        rigid.setCollisionFlags(b.kinematic ? flags | btCollisionObject::CF_KINEMATIC_OBJECT
                                            : flags | btCollisionObject::CF_STATIC_OBJECT);
        // A kinematic body may sleep once it stands still: while awake,
        // Bullet wakes everything touching it every step, so cargo on a
        // parked truck could never rest. SetPose wakes it when it moves.
        rigid.forceActivationState(ACTIVE_TAG);
        rigid.activate(true);
    }
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    if (desc.layer >= kLayerCount) Reject("layer " + std::to_string(desc.layer) + " is not 0..31");
    if (!(desc.mass >= 0) || !std::isfinite(desc.mass)) Reject("mass must be 0 or more");
    bool canMove = desc.kinematic || desc.mass > 0;
    if (desc.shapes.empty() && !canMove) Reject("a static body needs at least one shape");
    for (const ShapeDesc& s : desc.shapes) {
        bool staticOnly = s.type == ShapeType::Plane || s.type == ShapeType::TriangleMesh;
        if (staticOnly && canMove) Reject("planes and triangle meshes are for static bodies");
        if (s.type == ShapeType::Plane && desc.shapes.size() > 1)
            Reject("a plane must be its body's only shape");
    }

    auto body = std::make_unique<Body>();
    body->mass = desc.mass;
    body->kinematic = desc.kinematic;
    body->userData = desc.userData;

    btCollisionShape* root = nullptr;
    bool plain = desc.shapes.size() == 1 &&
                 (IsIdentityPose(desc.shapes[0]) || desc.shapes[0].type == ShapeType::Plane);
    if (desc.shapes.empty()) {
        body->shapes.push_back(std::make_unique<btEmptyShape>());
        root = body->shapes.back().get();
    } else if (plain) {
        body->shapes.push_back(MakeShape(desc.shapes[0], *body));
        root = body->shapes.back().get();
    } else {
        auto compound =
            std::make_unique<btCompoundShape>(true, static_cast<int>(desc.shapes.size()));
        for (const ShapeDesc& s : desc.shapes) {
            body->shapes.push_back(MakeShape(s, *body));
            compound->addChildShape(MakeTransform(s.localPosition, s.localRotation),
                                    body->shapes.back().get());
        }
        root = compound.get();
        body->shapes.push_back(std::move(compound));
    }

    if (desc.mass > 0) body->localInertia = InertiaOf(*root, desc.mass);
    body->motion =
        std::make_unique<btDefaultMotionState>(MakeTransform(desc.position, desc.rotation));
    bool dynamic = body->Dynamic();
    btRigidBody::btRigidBodyConstructionInfo info(
        dynamic ? desc.mass : 0, body->motion.get(), root,
        dynamic ? body->localInertia : btVector3(0, 0, 0));
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = desc.linearDamping;
    info.m_angularDamping = desc.angularDamping;
    body->rigid = std::make_unique<btRigidBody>(info);

    uint32_t slot;
    if (!impl_->freeSlots.empty()) {
        slot = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    btRigidBody& rigid = *body->rigid;
    rigid.setUserIndex(static_cast<int>(desc.layer));
    rigid.setUserIndex2(static_cast<int>(slot));
    impl_->ApplyMotionType(*body);
    impl_->slots[slot].body = std::move(body);
    impl_->world.addRigidBody(&rigid);
    ++impl_->liveBodies;
    return impl_->IdOfSlot(slot);
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Body& body = impl_->Get(id);
    impl_->WakeTouching(*body.rigid);
    impl_->world.removeRigidBody(body.rigid.get());
    impl_->DropContactsOf(id.slot);
    Slot& slot = impl_->slots[id.slot];
    slot.body.reset();
    ++slot.generation;
    impl_->freeSlots.push_back(id.slot);
    --impl_->liveBodies;
}

bool PhysicsWorld::IsAlive(BodyId id) const {
    return id.slot < impl_->slots.size() && impl_->slots[id.slot].body &&
           impl_->slots[id.slot].generation == id.generation;
}

size_t PhysicsWorld::BodyCount() const {
    return impl_->liveBodies;
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    Body& body = impl_->Get(id);
    if (body.kinematic == kinematic) return;
    body.kinematic = kinematic;
    impl_->WakeTouching(*body.rigid);
    impl_->world.removeRigidBody(body.rigid.get());
    impl_->ApplyMotionType(body);
    impl_->world.addRigidBody(body.rigid.get());
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    return impl_->Get(id).kinematic;
}

void PhysicsWorld::SetLayer(BodyId id, uint32_t layer) {
    if (layer >= kLayerCount) Reject("layer " + std::to_string(layer) + " is not 0..31");
    Body& body = impl_->Get(id);
    if (static_cast<uint32_t>(body.rigid->getUserIndex()) == layer) return;
    body.rigid->setUserIndex(static_cast<int>(layer));
    impl_->Readd(body);
}

uint32_t PhysicsWorld::Layer(BodyId id) const {
    return static_cast<uint32_t>(impl_->Get(id).rigid->getUserIndex());
}

uint64_t PhysicsWorld::UserData(BodyId id) const {
    return impl_->Get(id).userData;
}

float PhysicsWorld::Mass(BodyId id) const {
    return impl_->Get(id).mass;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    if (!(mass >= 0) || !std::isfinite(mass)) Reject("mass must be 0 or more");
    Body& body = impl_->Get(id);
    if (body.mass == mass) return;
    btCollisionShape& shape = *body.rigid->getCollisionShape();
    if (mass == 0 && !body.kinematic && shape.getShapeType() == EMPTY_SHAPE_PROXYTYPE)
        Reject("a body without shapes cannot be static");
    bool wasDynamic = body.Dynamic();
    body.mass = mass;
    body.localInertia = mass > 0 ? InertiaOf(shape, mass) : btVector3(0, 0, 0);
    if (wasDynamic && body.Dynamic()) {
        // Still dynamic: the velocity stays, the momentum follows the new mass.
        body.rigid->setMassProps(mass, body.localInertia);
        body.rigid->updateInertiaTensor();
        body.rigid->setGravity(impl_->world.getGravity());
        body.rigid->activate(true);
        return;
    }
    impl_->WakeTouching(*body.rigid);
    impl_->world.removeRigidBody(body.rigid.get());
    impl_->ApplyMotionType(body);
    impl_->world.addRigidBody(body.rigid.get());
}

void PhysicsWorld::SetPose(BodyId id, const Vec3& position, const Quat& rotation) {
    Body& body = impl_->Get(id);
    btRigidBody& rigid = *body.rigid;
    btTransform pose = MakeTransform(position, rotation);
    // Writing the pose a body already has is no move: it must not wake the
    // body, nor (through it) what rests on it.
    if (pose == rigid.getWorldTransform()) return;
    // A moving body wakes its partners in the next step, but only those it
    // still overlaps then: one leaving from asleep (its partners asleep too)
    // or moved as scenery wakes them here.
    if (!body.Dynamic() && !body.kinematic) {
        impl_->WakeTouching(rigid);
    } else if (rigid.getActivationState() == ISLAND_SLEEPING) {
        impl_->WakeTouching(rigid);
    }
    // For a kinematic body the interpolation transform keeps the old pose:
    // the next step turns the move into velocity from it. Forced, since a
    // plain activate() leaves kinematic bodies alone.
    rigid.setWorldTransform(pose);
    body.motion->setWorldTransform(pose);
    if (body.Dynamic()) {
        rigid.setInterpolationWorldTransform(pose);
        rigid.activate(true);
    } else if (body.kinematic) {
        rigid.activate(true);
    } else {
        rigid.setInterpolationWorldTransform(pose);
    }
    // Rays see the move at once, without waiting for the next step.
    impl_->world.updateSingleAabb(&rigid);
}

Vec3 PhysicsWorld::Position(BodyId id) const {
    return FromBt(impl_->Get(id).rigid->getWorldTransform().getOrigin());
}

Quat PhysicsWorld::Rotation(BodyId id) const {
    return FromBt(impl_->Get(id).rigid->getWorldTransform().getRotation());
}

void PhysicsWorld::GetPose(BodyId id, Vec3& position, Quat& rotation) const {
    const btTransform& t = impl_->Get(id).rigid->getWorldTransform();
    position = FromBt(t.getOrigin());
    rotation = FromBt(t.getRotation());
}

void PhysicsWorld::AddImpulse(BodyId id, const Vec3& impulse) {
    Body& body = impl_->Get(id);
    if (!body.Dynamic()) return;
    body.rigid->activate(true);
    body.rigid->applyCentralImpulse(ToBt(impulse));
}

void PhysicsWorld::AddForce(BodyId id, const Vec3& force) {
    Body& body = impl_->Get(id);
    if (!body.Dynamic()) return;
    body.rigid->activate(true);
    body.rigid->applyCentralForce(ToBt(force));
}

void PhysicsWorld::SetLinearVelocity(BodyId id, const Vec3& velocity) {
    Body& body = impl_->Get(id);
    if (!body.Dynamic()) return;
    body.rigid->activate(true);
    body.rigid->setLinearVelocity(ToBt(velocity));
}

Vec3 PhysicsWorld::LinearVelocity(BodyId id) const {
    return FromBt(impl_->Get(id).rigid->getLinearVelocity());
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vec3& radiansPerSecond) {
    Body& body = impl_->Get(id);
    if (!body.Dynamic()) return;
    body.rigid->activate(true);
    body.rigid->setAngularVelocity(ToBt(radiansPerSecond));
}

Vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
    return FromBt(impl_->Get(id).rigid->getAngularVelocity());
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    return impl_->Get(id).rigid->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::SetLayerCollision(uint32_t a, uint32_t b, bool collide) {
    if (a >= kLayerCount || b >= kLayerCount) Reject("layers are 0..31");
    if (!impl_->filter.Set(a, b, collide)) return;
    // Existing broadphase pairs were admitted under the old matrix.
    for (Slot& slot : impl_->slots) {
        if (!slot.body) continue;
        auto layer = static_cast<uint32_t>(slot.body->rigid->getUserIndex());
        if (layer == a || layer == b) impl_->Readd(*slot.body);
    }
}

bool PhysicsWorld::LayersCollide(uint32_t a, uint32_t b) const {
    if (a >= kLayerCount || b >= kLayerCount) Reject("layers are 0..31");
    return impl_->filter.Collide(a, b);
}

Vec3 PhysicsWorld::Gravity() const {
    return FromBt(impl_->world.getGravity());
}

}  // namespace haul
