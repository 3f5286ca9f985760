#pragma once
// The bodies of a running scene as the physics layer built them, to rebuild
// in a raw Bullet world for a side-by-side measure.
#include <cstddef>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace haul {

struct SceneBodies {
    std::vector<BodyDesc> bodies;
    size_t truck = 0;
    std::vector<size_t> cargo;
};

// Each Rigidbody with its colliders, each collider without one as a static
// body; `truck` and `cargo` say which of them are those.
SceneBodies Snapshot(Scene& scene, const Rigidbody& truck,
                     const std::vector<Ref<Transform>>& cargo);

// Seconds of this thread's CPU time: a comparison should not depend on what
// else the machine runs.
double ThreadSeconds();

}  // namespace haul
