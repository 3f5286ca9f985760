/*
 * Copies the active bodies of a scene into plain descriptions, with their poses at the moment of
 * the call, and reads the thread's CPU clock. Snapshot walks the components in scene order, and
 * the truck and cargo indices refer to the resulting list.
 */
#include "bench/support/SceneBodies.h"

#include <time.h>

#include "engine/physics/Collider.h"

namespace haul {

SceneBodies Snapshot(Scene& scene, const Rigidbody& truck,
                     const std::vector<Ref<Transform>>& cargo) {
    SceneBodies out;
    // Re-expresses a collider's shape in its body's frame. With no rotation, a body at (0, 1, 0),
    // a collider at (2, 1, 0) and a shape offset of (0, 0.5, 0) give (2, 0.5, 0).
    auto shapeOf = [](const Collider& c, const Transform& frame) {
        const Transform& t = c.transform();
        ShapeDesc s = c.LocalShape(t.lossyScale());
        const Quat toFrame = glm::inverse(frame.rotation());
        const Vec3 at = toFrame * (t.position() - frame.position());
        const Quat turn = toFrame * t.rotation();
        s.localPosition = at + turn * s.localPosition;
        s.localRotation = turn * s.localRotation;
        return s;
    };
    for (Component* c : scene.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* rb = dynamic_cast<Rigidbody*>(c)) {
            BodyDesc d;
            d.mass = rb->mass();
            d.kinematic = rb->isKinematic();
            d.position = rb->transform().position();
            d.rotation = rb->transform().rotation();
            for (Component* k : scene.components())
                if (auto* col = dynamic_cast<Collider*>(k);
                    col && col->isActiveAndEnabled() && col->attachedRigidbody() == rb)
                    d.shapes.push_back(shapeOf(*col, rb->transform()));
            // Taken before the push_back, so the current size is this body's index. If the truck
            // isn't active, the index stays 0.
            if (rb == &truck) out.truck = out.bodies.size();
            for (const Ref<Transform>& item : cargo)
                if (&*item == &rb->transform()) out.cargo.push_back(out.bodies.size());
            out.bodies.push_back(std::move(d));
        } else if (auto* col = dynamic_cast<Collider*>(c); col && !col->attachedRigidbody()) {
            BodyDesc d;
            d.position = col->transform().position();
            d.rotation = col->transform().rotation();
            // The body takes the collider's own frame, so the shape needs no conversion.
            ShapeDesc shape = col->LocalShape(col->transform().lossyScale());
            d.shapes.push_back(shape);
            out.bodies.push_back(std::move(d));
        }
    }
    return out;
}

// Time spent waiting isn't counted. Only the difference between two readings on the same thread
// means anything.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace haul
