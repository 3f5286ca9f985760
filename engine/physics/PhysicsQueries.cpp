/*
 * Steps the Bullet world, works out which body pairs have just begun to touch, and casts rays.
 * Step simulates, gathers touching pairs as sorted keys and merges them into the live list; pairs
 * new to that list become what ContactsBegan hands out. Raycast is independent of the contact
 * lists. Both find a body through the slot number in its Bullet object's second user index, while
 * the first holds its layer.
 */
#include "engine/physics/PhysicsWorldImpl.h"

namespace haul {

namespace {

// An infinite ray is cut to this length: single precision keeps distances
// along it to about a millimetre, and no level is anywhere near this big.
constexpr float kMaxRayLength = 10000.0f;

class LayerMaskedRay : public btCollisionWorld::ClosestRayResultCallback {
  public:
    LayerMaskedRay(const btVector3& from, const btVector3& to, uint32_t mask)
        : ClosestRayResultCallback(from, to), mask_(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Layers are checked to be 0..31 when set, so the shift stays in range. A mask of 5 lets
        // through layers 0 and 2.
        if (!((mask_ >> static_cast<uint32_t>(object->getUserIndex())) & 1u)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }

    // Bullet reports only closer hits, so the last one names the child shape.
    // Inside a compound the triangle index carries the child's index.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorld) override {
        // Cleared for each accepted hit, or a nearer single-shape body would keep the child index
        // of a compound hit before it.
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

}  // namespace

void PhysicsWorld::Impl::CollectTouching() {
    touching.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while two bodies' bounds overlap, so one without points is no
        // touch.
        if (m->getNumContacts() <= 0) continue;
        touching.push_back(PairKey(static_cast<uint32_t>(m->getBody0()->getUserIndex2()),
                                   static_cast<uint32_t>(m->getBody1()->getUserIndex2())));
    }
    // The merge in UpdateContacts needs ascending keys, each present once.
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
}

void PhysicsWorld::Impl::EmitBegan(uint64_t key) {
    began.push_back(ContactPair{IdOfSlot(static_cast<uint32_t>(key >> 32)),
                                IdOfSlot(static_cast<uint32_t>(key & 0xffffffffu))});
}

// Merge of two sorted lists: touching pairs refresh or begin, the others
// stay until their grace runs out.
void PhysicsWorld::Impl::UpdateContacts() {
    began.clear();
    nextLive.clear();
    size_t t = 0, l = 0;
    while (t < touching.size() || l < live.size()) {
        // With touching {3, 5} and live {3, 4}, 3 is refreshed, 4 waits out its grace and 5
        // begins. Entries are appended in key order, so the next live list is sorted too.
        if (l == live.size() || (t < touching.size() && touching[t] < live[l].key)) {
            EmitBegan(touching[t]);
            nextLive.push_back({touching[t++], step});
        } else if (t == touching.size() || live[l].key < touching[t]) {
            // A pair that parts briefly and returns within the grace is still live, so it does not
            // begin again.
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

// DestroyBody calls this before the slot can be reused; otherwise a new body there would inherit
// live pairs and its first touch would go unreported.
void PhysicsWorld::Impl::DropContactsOf(uint32_t slot) {
    auto involves = [slot](uint64_t key) {
        return static_cast<uint32_t>(key >> 32) == slot ||
               static_cast<uint32_t>(key & 0xffffffffu) == slot;
    };
    std::erase_if(live, [&](const LiveContact& c) { return involves(c.key); });
    std::erase_if(began,
                  [slot](const ContactPair& p) { return p.a.slot == slot || p.b.slot == slot; });
}

void PhysicsWorld::Step(float dt) {
    // Written this way to catch NaN as well. Clearing keeps the last step's contacts from being
    // read as new again.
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
    // The fraction is of the cut ray, not of maxDistance: for an infinite ray, 0.001 of 10000
    // gives 10.
    hit.distance = ray.m_closestHitFraction * length;
    hit.body = impl_->IdOfSlot(slot);
    hit.userData = impl_->slots[slot].body->userData;
    hit.shapeIndex = ray.shapeIndex();
    return true;
}

}  // namespace haul
