#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/BulletHeap.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexPlaneCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace haul {

namespace {
// Bullet takes its memory from the physics folder's heap from the start.
const bool kBulletHeap = BulletHeapInstalled();
}  // namespace

namespace {

// An infinite ray is cut to this length: single precision keeps distances
// along it to about a millimetre, and no level is anywhere near this big.
constexpr float kMaxRayLength = 10000.0f;
constexpr size_t kContactCapacity = 512;

btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat FromBt(const btQuaternion& q) {
    return Quat{q.w(), q.x(), q.y(), q.z()};
}

btTransform MakeTransform(const Vec3& position, const Quat& rotation) {
    return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}

[[noreturn]] void Reject(const std::string& why) {
    throw std::invalid_argument("PhysicsWorld: " + why);
}

void RequirePositive(float value, const char* what) {
    if (!(value > 0) || !std::isfinite(value)) Reject(std::string(what) + " must be positive");
}

void RequirePositive(const Vec3& v, const char* what) {
    RequirePositive(v.x, what);
    RequirePositive(v.y, what);
    RequirePositive(v.z, what);
}

uint64_t PairKey(uint32_t slotA, uint32_t slotB) {
    if (slotA > slotB) std::swap(slotA, slotB);
    return (uint64_t{slotA} << 32) | slotB;
}

bool IsIdentityPose(const ShapeDesc& s) {
    return s.localPosition == Vec3{0} && s.localRotation == Quat{1, 0, 0, 0};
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

class LayerMaskedRay : public btCollisionWorld::ClosestRayResultCallback {
  public:
    LayerMaskedRay(const btVector3& from, const btVector3& to, uint32_t mask)
        : ClosestRayResultCallback(from, to), mask_(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!((mask_ >> static_cast<uint32_t>(object->getUserIndex())) & 1u)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }

    // Bullet reports only closer hits, so the last one names the child shape.
    // Inside a compound the triangle index carries the child's index.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorld) override {
        shapeIndex_ = 0;
        const btCollisionWorld::LocalShapeInfo* info = result.m_localShapeInfo;
        if (result.m_collisionObject->getCollisionShape()->isCompound() && info &&
            info->m_shapePart == -1)
            shapeIndex_ = static_cast<size_t>(info->m_triangleIndex);
        return ClosestRayResultCallback::addSingleResult(result, normalInWorld);
    }

    size_t shapeIndex() const { return shapeIndex_; }

  private:
    uint32_t mask_;
    size_t shapeIndex_ = 0;
};

// Triangle data must outlive the mesh shape that points into it.
struct MeshStorage {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

}  // namespace

ShapeDesc ShapeDesc::Box(Vec3 halfExtents) {
    ShapeDesc s;
    s.type = ShapeType::Box;
    s.halfExtents = halfExtents;
    return s;
}

ShapeDesc ShapeDesc::Sphere(float radius) {
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = radius;
    return s;
}

ShapeDesc ShapeDesc::Capsule(float radius, float height) {
    ShapeDesc s;
    s.type = ShapeType::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
}

ShapeDesc ShapeDesc::Cylinder(Vec3 halfExtents) {
    ShapeDesc s;
    s.type = ShapeType::Cylinder;
    s.halfExtents = halfExtents;
    return s;
}

ShapeDesc ShapeDesc::Plane(Vec3 normal, float constant) {
    ShapeDesc s;
    s.type = ShapeType::Plane;
    s.planeNormal = normal;
    s.planeConstant = constant;
    return s;
}

ShapeDesc ShapeDesc::TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    ShapeDesc s;
    s.type = ShapeType::TriangleMesh;
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    return s;
}

ShapeDesc& ShapeDesc::At(Vec3 position, Quat rotation, Vec3 scale) {
    localPosition = position;
    localRotation = rotation;
    localScale = scale;
    return *this;
}

namespace {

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

std::unique_ptr<btCollisionShape> MakeMeshShape(const ShapeDesc& s, const Vec3& scale, Body& body) {
    if (s.vertices.empty() || s.indices.empty() || s.indices.size() % 3 != 0)
        Reject("a triangle mesh needs vertices and three indices per triangle");
    auto storage = std::make_unique<MeshStorage>();
    storage->vertices.reserve(s.vertices.size() * 3);
    for (const Vec3& v : s.vertices) {
        storage->vertices.push_back(v.x * scale.x);
        storage->vertices.push_back(v.y * scale.y);
        storage->vertices.push_back(v.z * scale.z);
    }
    storage->indices.reserve(s.indices.size());
    for (uint32_t i : s.indices) {
        if (i >= s.vertices.size()) Reject("a triangle mesh index is out of range");
        storage->indices.push_back(static_cast<int>(i));
    }
    storage->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(storage->indices.size() / 3), storage->indices.data(),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(s.vertices.size()),
        storage->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(storage->array.get(), true);
    body.meshes.push_back(std::move(storage));
    return shape;
}

// Scale is baked into the dimensions rather than left to Bullet's local
// scaling, which treats margins and round shapes unevenly.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& s, Body& body) {
    Vec3 scale = glm::abs(s.localScale);
    RequirePositive(scale, "shape scale");
    switch (s.type) {
        case ShapeType::Box:
            RequirePositive(s.halfExtents, "box half extents");
            return std::make_unique<btBoxShape>(ToBt(s.halfExtents * scale));
        case ShapeType::Sphere:
            RequirePositive(s.radius, "sphere radius");
            return std::make_unique<btSphereShape>(s.radius *
                                                   std::max({scale.x, scale.y, scale.z}));
        case ShapeType::Capsule: {
            RequirePositive(s.radius, "capsule radius");
            RequirePositive(s.height, "capsule height");
            float radius = s.radius * std::max(scale.x, scale.z);
            float height = s.height * scale.y;
            return std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2 * radius));
        }
        case ShapeType::Cylinder:
            RequirePositive(s.halfExtents, "cylinder half extents");
            return std::make_unique<btCylinderShape>(ToBt(s.halfExtents * scale));
        case ShapeType::Plane: {
            // The local pose moves the plane itself: n' = R n, c' = c + n'.p.
            Vec3 normal = SafeNormalize(glm::normalize(s.localRotation) * s.planeNormal);
            if (normal == Vec3{0}) Reject("a plane needs a non-zero normal");
            float constant = s.planeConstant + glm::dot(normal, s.localPosition);
            return std::make_unique<btStaticPlaneShape>(ToBt(normal), constant);
        }
        case ShapeType::TriangleMesh:
            return MakeMeshShape(s, scale, body);
    }
    Reject("unknown shape type");
}

// An empty shape has no inertia; such a body only falls, it never turns.
btVector3 InertiaOf(btCollisionShape& shape, float mass) {
    btVector3 inertia(0, 0, 0);
    if (shape.getShapeType() != EMPTY_SHAPE_PROXYTYPE) shape.calculateLocalInertia(mass, inertia);
    return inertia;
}

}  // namespace

namespace {
// Bullet's pools by default hold 4096 contact manifolds and as many pair
// algorithms, several megabytes written through when the world is made. A
// phone game's world touches a few hundred pairs at most; beyond the pools
// Bullet takes from the heap, so a larger world still works.
constexpr int kPooledManifolds = 1024;
constexpr int kPooledPairAlgorithms = 1024;

btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kPooledManifolds;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPooledPairAlgorithms;
    return info;
}

// Contact points by the pair of shapes. Bullet finds one new point per step
// for a convex pair; a box landing flat on the ground or the bed then rests
// on one corner for a step and spins off it. For pairs of flat-faced shapes
// (boxes, cylinders, hulls, triangles of a mesh, the ground plane) it is
// asked to find a full patch at once, perturbing the pair while it has fewer
// than three points. A sphere or a capsule touches at one point or along one
// line whatever is done, so its pairs are left to Bullet's one point a step:
// perturbing them every step, as a setting for every pair did, cost a world
// with round cargo much of its step for nothing. Nor are two cylinders: two
// barrels meet along a line or at a rim, and perturbing every such pair
// every step made a load of barrels cost a third more than Bullet's own
// step. Box against box has its own algorithm, which finds the whole patch
// by itself.
bool IsRound(int proxyType) {
    return proxyType == SPHERE_SHAPE_PROXYTYPE || proxyType == CAPSULE_SHAPE_PROXYTYPE ||
           proxyType == MULTI_SPHERE_SHAPE_PROXYTYPE;
}

class ContactConfiguration : public btDefaultCollisionConfiguration {
  public:
    ContactConfiguration() : btDefaultCollisionConfiguration(PoolSizes()) {
        convex_ = std::make_unique<btConvexConvexAlgorithm::CreateFunc>(m_pdSolver);
        convex_->m_numPerturbationIterations = kPerturbations;
        convex_->m_minimumPointsPerturbationThreshold = kPatchPoints;
        for (int planeFirst = 0; planeFirst < 2; ++planeFirst) {
            auto& plane = plane_[planeFirst];
            plane = std::make_unique<btConvexPlaneCollisionAlgorithm::CreateFunc>();
            plane->m_numPerturbationIterations = kPerturbations;
            plane->m_minimumPointsPerturbationThreshold = kPatchPoints;
            plane->m_swapped = planeFirst != 0;
        }
    }

    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int a, int b) override {
        btCollisionAlgorithmCreateFunc* plain =
            btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(a, b);
        if (IsRound(a) || IsRound(b)) return plain;
        if (a == CYLINDER_SHAPE_PROXYTYPE && b == CYLINDER_SHAPE_PROXYTYPE) return plain;
        if (plain == m_convexConvexCreateFunc) return convex_.get();
        if (plain == m_convexPlaneCF) return plane_[0].get();
        if (plain == m_planeConvexCF) return plane_[1].get();
        return plain;  // box against box, compounds, meshes: their own algorithms
    }

  private:
    static constexpr int kPerturbations = 3;
    static constexpr int kPatchPoints = 3;  // perturbed while it has fewer points
    std::unique_ptr<btConvexConvexAlgorithm::CreateFunc> convex_;
    std::unique_ptr<btConvexPlaneCollisionAlgorithm::CreateFunc> plane_[2];  // [plane first]
};
}  // namespace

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
        // Bounds are worked out again only for bodies that move (awake ones,
        // and any body SetPose moves): a long level's road of static pieces
        // costs the step nothing.
        world.setForceUpdateAllAabbs(false);
        touching.reserve(kContactCapacity);
        live.reserve(kContactCapacity);
        nextLive.reserve(kContactCapacity);
        began.reserve(kContactCapacity);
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

    // Bodies resting on one that leaves, moves as scenery or changes what it
    // is would sleep on in mid-air: Bullet wakes the partners of a moving
    // dynamic or kinematic body itself, never of a removed or static one.
    void WakeTouching(const btRigidBody& rigid) {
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
    void Readd(Body& b) {
        WakeTouching(*b.rigid);
        world.removeRigidBody(b.rigid.get());
        world.addRigidBody(b.rigid.get());
        if (b.Dynamic()) b.rigid->activate(true);
    }

    void ApplyMotionType(Body& b) {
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

    void CollectTouching() {
        touching.clear();
        int count = dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getNumContacts() <= 0) continue;
            touching.push_back(PairKey(static_cast<uint32_t>(m->getBody0()->getUserIndex2()),
                                       static_cast<uint32_t>(m->getBody1()->getUserIndex2())));
        }
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    }

    void EmitBegan(uint64_t key) {
        began.push_back(ContactPair{IdOfSlot(static_cast<uint32_t>(key >> 32)),
                                    IdOfSlot(static_cast<uint32_t>(key & 0xffffffffu))});
    }

    // Merge of two sorted lists: touching pairs refresh or begin, the others
    // stay until their grace runs out.
    void UpdateContacts() {
        began.clear();
        nextLive.clear();
        size_t t = 0, l = 0;
        while (t < touching.size() || l < live.size()) {
            if (l == live.size() || (t < touching.size() && touching[t] < live[l].key)) {
                EmitBegan(touching[t]);
                nextLive.push_back({touching[t++], step});
            } else if (t == touching.size() || live[l].key < touching[t]) {
                if (step - live[l].lastSeenStep <= kContactGraceSteps) nextLive.push_back(live[l]);
                ++l;
            } else {
                nextLive.push_back({touching[t], step});
                ++t;
                ++l;
            }
        }
        live.swap(nextLive);
    }

    void DropContactsOf(uint32_t slot) {
        auto involves = [slot](uint64_t key) {
            return static_cast<uint32_t>(key >> 32) == slot ||
                   static_cast<uint32_t>(key & 0xffffffffu) == slot;
        };
        std::erase_if(live, [&](const LiveContact& c) { return involves(c.key); });
        std::erase_if(
            began, [slot](const ContactPair& p) { return p.a.slot == slot || p.b.slot == slot; });
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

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

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) {
        impl_->began.clear();
        return;
    }
    // No substeps: one step of exactly dt.
    impl_->world.stepSimulation(dt, 0);
    ++impl_->step;
    impl_->CollectTouching();
    impl_->UpdateContacts();
}

const std::vector<ContactPair>& PhysicsWorld::ContactsBegan() const {
    return impl_->began;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           BodyHit& hit) const {
    Vec3 unit = SafeNormalize(direction);
    if (unit == Vec3{0} || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, kMaxRayLength);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + unit * length);
    LayerMaskedRay ray(from, to, layerMask);
    impl_->world.rayTest(from, to, ray);
    if (!ray.hasHit()) return false;
    const btCollisionObject* object = ray.m_collisionObject;
    uint32_t slot = static_cast<uint32_t>(object->getUserIndex2());
    hit.point = FromBt(ray.m_hitPointWorld);
    hit.normal = SafeNormalize(FromBt(ray.m_hitNormalWorld));
    hit.distance = ray.m_closestHitFraction * length;
    hit.body = impl_->IdOfSlot(slot);
    hit.userData = impl_->slots[slot].body->userData;
    hit.shapeIndex = ray.shapeIndex();
    return true;
}

}  // namespace haul
