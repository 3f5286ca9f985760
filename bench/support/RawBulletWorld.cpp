/*
 * Runs plain Bullet on a list of body descriptions, as a yardstick for the engine's physics. The
 * constructor turns each description into shapes, a motion state and a rigid body, and a body's
 * index in the input is its handle in every later call. The contact mode is fixed when a world is
 * made: Game uses the engine's own contact configuration, the other Bullet's default. Callers move
 * or push bodies between calls to Step, and a kinematic body's move reaches the simulation in the
 * next one.
 */
#include "bench/support/RawBulletWorld.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/BulletHeap.h"
#include "engine/physics/ContactConfiguration.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace haul {

namespace {

btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btTransform MakeTransform(const Vec3& p, const Quat& q) {
    // Bullet's quaternion takes w last, whereas Quat's constructor takes it first, as the identity
    // Quat{1, 0, 0, 0} below shows.
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(p));
}

// Where a body is now: a kinematic body's motion state leads its world
// transform, which the next step takes from it.
btTransform PoseOf(const btRigidBody& b) {
    btTransform pose = b.getWorldTransform();
    if (b.isKinematicObject()) b.getMotionState()->getWorldTransform(pose);
    return pose;
}

RawContacts& ContactsSetting() {
    // One setting for the whole process. Changing it leaves existing worlds as they are, since
    // each applies its mode only while being built.
    static RawContacts contacts = RawContacts::BulletDefaults;
    return contacts;
}

}  // namespace

void SetRawBulletContacts(RawContacts contacts) {
    ContactsSetting() = contacts;
}

RawContacts RawBulletContacts() {
    return ContactsSetting();
}

uint64_t BulletAllocationCount() {
    return BulletHeap().allocations;
}

struct RawBulletWorld::Impl {
    explicit Impl(RawContacts contacts)
        : configuration(contacts == RawContacts::Game
                            ? std::make_unique<ContactConfiguration>()
                            : std::make_unique<btDefaultCollisionConfiguration>()),
          dispatcher(configuration.get()),
          world(&dispatcher, &broadphase, &solver, configuration.get()) {
        // PhysicsWorld's choice: only awake bodies' bounds are made each step.
        if (contacts == RawContacts::Game) world.setForceUpdateAllAabbs(false);
    }
    // Declaration order matters: the dispatcher is built from the configuration and the world from
    // all four, and destruction runs in reverse, so the world goes before the parts it points to.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btAlignedObjectArray<btCollisionShape*> shapes;
    btAlignedObjectArray<btRigidBody*> bodies;

    // Bullet does not own what it is given. Each body leaves the world before it is deleted, and
    // shapes go last because bodies, and compounds among the shapes, point to them.
    ~Impl() {
        for (int i = bodies.size() - 1; i >= 0; --i) {
            world.removeRigidBody(bodies[i]);
            delete bodies[i]->getMotionState();
            delete bodies[i];
        }
        for (int i = 0; i < shapes.size(); ++i) delete shapes[i];
    }

    btCollisionShape* Leaf(const ShapeDesc& s) {
        btCollisionShape* shape = nullptr;
        // A mirrored object has a negative scale; the absolute value keeps its extents positive.
        const Vec3 scale = glm::abs(s.localScale);
        if (s.type == ShapeType::Box)
            shape = new btBoxShape(ToBt(s.halfExtents * scale));
        else if (s.type == ShapeType::Cylinder)
            shape = new btCylinderShape(ToBt(s.halfExtents * scale));
        else if (s.type == ShapeType::Sphere)
            shape = new btSphereShape(s.radius * std::max({scale.x, scale.y, scale.z}));
        else if (s.type == ShapeType::Capsule) {
            float radius = s.radius * std::max(scale.x, scale.z);
            // Bullet's capsule height leaves out the two round caps: height 2 with radius 0.5
            // gives 1. One shorter than its caps, say height 0.8, is clamped to 0 and becomes a
            // sphere.
            shape = new btCapsuleShape(radius, std::max(0.0f, s.height * scale.y - 2 * radius));
        } else if (s.type == ShapeType::Plane)
            shape = new btStaticPlaneShape(ToBt(s.planeNormal), s.planeConstant);
        else
            throw std::invalid_argument(
                "RawBulletWorld builds boxes, cylinders, spheres, capsules "
                "and planes");
        // Recorded here for deletion, so callers must not free the result, whether it serves as a
        // root or as a compound's child.
        shapes.push_back(shape);
        return shape;
    }
};

RawBulletWorld::RawBulletWorld(const std::vector<BodyDesc>& bodies, RawContacts contacts)
    : impl_(std::make_unique<Impl>(contacts)) {
    // Set before the bodies are added, as a dynamic body takes over the world's gravity when it
    // joins.
    impl_->world.setGravity(btVector3(0, -9.81f, 0));
    for (const BodyDesc& d : bodies) {
        btCollisionShape* root = nullptr;
        // Every description needs at least one shape, as front() on an empty list is undefined.
        const ShapeDesc& first = d.shapes.front();
        // A single shape with no offset is used directly. Anything else is wrapped in a compound,
        // which alone can hold local poses.
        bool plain = d.shapes.size() == 1 && first.localPosition == Vec3{0} &&
                     first.localRotation == Quat{1, 0, 0, 0};
        if (plain) {
            root = impl_->Leaf(first);
        } else {
            auto* compound = new btCompoundShape(true, static_cast<int>(d.shapes.size()));
            for (const ShapeDesc& s : d.shapes)
                compound->addChildShape(MakeTransform(s.localPosition, s.localRotation),
                                        impl_->Leaf(s));
            impl_->shapes.push_back(compound);
            root = compound;
        }
        // A kinematic body is Bullet's documented kind: mass 0, flagged
        // kinematic, never put to sleep, and moved through its motion state,
        // which each step reads (and turns the move into velocity).
        const float mass = d.kinematic ? 0.0f : d.mass;
        btVector3 inertia(0, 0, 0);
        // Mass 0 makes a body immovable in Bullet, and its inertia stays zero to match.
        if (mass > 0) root->calculateLocalInertia(mass, inertia);
        auto* motion = new btDefaultMotionState(MakeTransform(d.position, d.rotation));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motion, root, inertia);
        info.m_friction = d.friction;
        info.m_restitution = d.restitution;
        info.m_linearDamping = d.linearDamping;
        info.m_angularDamping = d.angularDamping;
        auto* body = new btRigidBody(info);
        if (d.kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            // Must come before addRigidBody, which puts a body of mass 0 to sleep unless its
            // deactivation is already disabled.
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        impl_->world.addRigidBody(body);
        impl_->bodies.push_back(body);
    }
    // A reference that simulates the truck the game moves by hand measures
    // other work: refuse to stand as one.
    for (size_t i = 0; i < bodies.size(); ++i) {
        const btRigidBody& b = *impl_->bodies[static_cast<int>(i)];
        // All three marks are needed. A static body also has zero inverse mass but lacks the
        // kinematic flag, so it passes as not kinematic.
        const bool kinematic = b.getInvMass() == 0 && b.isKinematicObject() &&
                               b.getActivationState() == DISABLE_DEACTIVATION;
        if (bodies[i].kinematic != kinematic)
            throw std::logic_error("RawBulletWorld: body " + std::to_string(i) +
                                   (kinematic ? " is kinematic, asked dynamic or static"
                                              : " is not Bullet's kinematic form"));
    }
}

RawBulletWorld::~RawBulletWorld() = default;

void RawBulletWorld::Step(float dt) {
    // With 0 substeps Bullet takes one step of exactly dt, without splitting it or carrying time
    // over.
    impl_->world.stepSimulation(dt, 0);
}

void RawBulletWorld::AddForce(size_t body, const Vec3& force) {
    btRigidBody* b = impl_->bodies[static_cast<int>(body)];
    // A sleeping body would not respond to the force, so it is woken first. Bullet clears forces
    // after a step, so a lasting push has to be added before each one.
    b->activate(true);
    b->applyCentralForce(ToBt(force));
}

void RawBulletWorld::MoveBy(size_t body, const Vec3& delta) {
    btRigidBody* b = impl_->bodies[static_cast<int>(body)];
    btTransform pose = PoseOf(*b);
    pose.setOrigin(pose.getOrigin() + ToBt(delta));
    if (b->isKinematicObject()) {
        b->getMotionState()->setWorldTransform(pose);
        return;
    }
    // Bullet keeps the pose in three places for a dynamic body. They are set together so that
    // neither the simulation nor the motion state falls back to the old one; velocity is left
    // unchanged.
    b->setWorldTransform(pose);
    b->getMotionState()->setWorldTransform(pose);
    b->setInterpolationWorldTransform(pose);
    b->activate(true);
}

void RawBulletWorld::MoveTo(size_t body, const Vec3& position) {
    // Position reads the same pose that MoveBy starts from, so repeated moves between steps land
    // exactly: from z = 2 to z = 5 is a move of 3.
    MoveBy(body, position - Position(body));
}

Vec3 RawBulletWorld::Position(size_t body) const {
    return FromBt(PoseOf(*impl_->bodies[static_cast<int>(body)]).getOrigin());
}

Vec3 RawBulletWorld::LinearVelocity(size_t body) const {
    // For a kinematic body this reflects the last step, not a MoveBy made since.
    return FromBt(impl_->bodies[static_cast<int>(body)]->getLinearVelocity());
}

}  // namespace haul
