#pragma once
// The Bullet side of PhysicsWorld, shared by its implementation files:
// PhysicsWorld.cpp (bodies and layers), PhysicsShapes.cpp (shapes and their
// inertia) and PhysicsQueries.cpp (the step, its contacts, rays). Only those
// include it.
#include "engine/physics/ContactConfiguration.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace haul {

namespace physics_world {

constexpr size_t kContactCapacity = 512;
constexpr size_t kBodyRoom = 256;  // bodies a world holds before its lists grow

inline btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat{q.w(), q.x(), q.y(), q.z()};
}

inline btTransform MakeTransform(const Vec3& position, const Quat& rotation) {
    return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}

[[noreturn]] inline void Reject(const std::string& why) {
    throw std::invalid_argument("PhysicsWorld: " + why);
}

inline uint64_t PairKey(uint32_t slotA, uint32_t slotB) {
    if (slotA > slotB) std::swap(slotA, slotB);
    return (uint64_t{slotA} << 32) | slotB;
}

// The broadphase keeps only pairs whose layers collide, on top of Bullet's own
// static/dynamic group test. The layer sits in the collision object's user index.
class LayerFilter : public btOverlapFilterCallback {
  public:
    LayerFilter() { std::fill(std::begin(rows_), std::end(rows_), PhysicsWorld::kAllLayers); }

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        bool groups = (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                      (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
        if (!groups) return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return Collide(static_cast<uint32_t>(a->getUserIndex()),
                       static_cast<uint32_t>(b->getUserIndex()));
    }

    bool Collide(uint32_t a, uint32_t b) const { return (rows_[a] >> b) & 1u; }

    // Returns whether anything changed.
    bool Set(uint32_t a, uint32_t b, bool collide) {
        bool before = Collide(a, b);
        if (collide) {
            rows_[a] |= 1u << b;
            rows_[b] |= 1u << a;
        } else {
            rows_[a] &= ~(1u << b);
            rows_[b] &= ~(1u << a);
        }
        return before != collide;
    }

  private:
    uint32_t rows_[PhysicsWorld::kLayerCount];
};

// Triangle data must outlive the mesh shape that points into it.
struct MeshStorage {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

// Members are declared so that the rigid body goes first, then what it uses.
struct Body {
    std::vector<std::unique_ptr<MeshStorage>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the root shape last
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> rigid;
    btVector3 localInertia{0, 0, 0};
    float mass = 0;
    bool kinematic = false;
    uint64_t userData = 0;

    bool Dynamic() const { return !kinematic && mass > 0; }
};

struct Slot {
    uint32_t generation = 0;
    std::unique_ptr<Body> body;
};

struct LiveContact {
    uint64_t key;
    uint32_t lastSeenStep;
};

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& s, Body& body);
btVector3 InertiaOf(btCollisionShape& shape, float mass);

}  // namespace physics_world

using namespace physics_world;

struct PhysicsWorld::Impl {
    ContactConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    LayerFilter filter;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    size_t liveBodies = 0;

    uint32_t step = 0;
    std::vector<uint64_t> touching;  // this step's pairs, sorted, unique
    std::vector<LiveContact> live;   // pairs within their grace, sorted by key
    std::vector<LiveContact> nextLive;
    std::vector<ContactPair> began;

    Impl() {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(btVector3(0, -9.81f, 0));
        // Bullet would recompute every body's bounds each step, sleeping and
        // static ones too (and so keep the scenery among the broadphase's
        // moving leaves). Only awake bodies move in a step; a body moved by
        // hand (SetPose, the one way in) has its bounds updated there.
        world.setForceUpdateAllAabbs(false);
        touching.reserve(kContactCapacity);
        live.reserve(kContactCapacity);
        nextLive.reserve(kContactCapacity);
        began.reserve(kContactCapacity);
        // A body dropped mid-drive (cargo lost) leaves its slot here.
        slots.reserve(kBodyRoom);
        freeSlots.reserve(kBodyRoom);
    }

    ~Impl() {
        for (Slot& slot : slots)
            if (slot.body) world.removeRigidBody(slot.body->rigid.get());
    }

    Body& Get(BodyId id) {
        if (id.slot >= slots.size() || !slots[id.slot].body ||
            slots[id.slot].generation != id.generation)
            Reject("no live body with this id");
        return *slots[id.slot].body;
    }
    const Body& Get(BodyId id) const { return const_cast<Impl*>(this)->Get(id); }

    BodyId IdOfSlot(uint32_t slot) const { return BodyId{slot, slots[slot].generation}; }

    // Bodies (PhysicsWorld.cpp).
    void WakeTouching(const btRigidBody& rigid);
    void Readd(Body& b);
    void ApplyMotionType(Body& b);

    // Contacts (PhysicsQueries.cpp).
    void CollectTouching();
    void EmitBegan(uint64_t key);
    void UpdateContacts();
    void DropContactsOf(uint32_t slot);
};

}  // namespace haul
