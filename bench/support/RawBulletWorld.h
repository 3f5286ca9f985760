#pragma once
// A measuring stick for PhysicsWorld: the same bodies built straight on Bullet,
// none of the wrapper's bookkeeping (layers, contact tracking, handles), as a
// bare Bullet program makes them. Only the benchmarks use it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace haul {

// The world's contact settings: Bullet's own defaults (one new contact point
// a pair and step, every body's bounds each step), or the game's (the
// contact patches by shape pair, pools and bounds as PhysicsWorld sets them),
// which is the game's own Bullet step without the wrapper.
enum class RawContacts { BulletDefaults, Game };

// What a world made without naming its settings gets (Bullet's defaults until
// set), so that helpers which make one can be measured against either.
void SetRawBulletContacts(RawContacts contacts);
RawContacts RawBulletContacts();

class RawBulletWorld {
  public:
    // Boxes, cylinders, spheres, planes and compounds of them; bodies keep
    // their index in `bodies`. A kinematic body is made as Bullet documents
    // it (throws if one came out dynamic or static).
    explicit RawBulletWorld(const std::vector<BodyDesc>& bodies,
                            RawContacts contacts = RawBulletContacts());
    ~RawBulletWorld();
    RawBulletWorld(const RawBulletWorld&) = delete;
    RawBulletWorld& operator=(const RawBulletWorld&) = delete;

    void Step(float dt);
    void AddForce(size_t body, const Vec3& force);
    // Teleports a body (as writing a transform does in the game), keeping its
    // velocity; a kinematic body is moved through its motion state, as Bullet
    // asks, and the next step makes the move its velocity.
    void MoveBy(size_t body, const Vec3& delta);
    void MoveTo(size_t body, const Vec3& position);
    Vec3 Position(size_t body) const;
    Vec3 LinearVelocity(size_t body) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Bullet's asks for memory in the process so far (engine/physics/BulletHeap.h:
// the physics folder's heap serves every Bullet allocation, raw worlds' too).
uint64_t BulletAllocationCount();

}  // namespace haul
