#pragma once
// The collision configuration of the game's Bullet world: its pool sizes and
// which pairs of shapes are asked for a whole contact patch at once. Apart
// from PhysicsWorld, only a measure of the world on bare Bullet uses it.
#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexPlaneCollisionAlgorithm.h>

#include <memory>

namespace haul {

namespace physics_world {

// Bullet's pools by default hold 4096 contact manifolds and as many pair
// algorithms, several megabytes written through when the world is made. A
// phone game's world touches a few hundred pairs at most; beyond the pools
// Bullet takes from the heap, so a larger world still works.
constexpr int kPooledManifolds = 1024;
constexpr int kPooledPairAlgorithms = 1024;

inline btDefaultCollisionConstructionInfo PoolSizes() {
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
inline bool IsRound(int proxyType) {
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

}  // namespace physics_world

using physics_world::ContactConfiguration;

}  // namespace haul
