/*
 * Watches one item's body and answers its collisions with price labels, a buzz, camera shake and
 * dust. Update keeps the velocity from before an impact; OnCollisionEnter sorts a contact into
 * loss or landing and hands a landing's downward speed to Thud. Two flags hold each label to one
 * showing. The label and dust pools are reached through handles that may be empty, in which case
 * that part of the answer is left out.
 */
#include "feel/CargoFeedback.h"

#include "engine/data/Registry.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Rigidbody.h"
#include "feel/CameraShake.h"
#include "feel/DustPuffs.h"
#include "feel/FloatingValues.h"
#include "feel/Vibration.h"
#include "loading/ItemData.h"
#include "loading/TransportManager.h"

namespace {
// Dust comes from under the item, where it meets what it lands on.
const haul::Vec3 kUnderItem{0, -0.35f, 0};
}  // namespace

int CargoFeedback::Price() const {
    const ItemData* data = GetComponent<ItemData>();
    const TransportManager* manager = TransportManager::handle.Get();
    // Ids index the price list from 0: with three prices, id 3 is worth 0, as is an item without
    // data or a manager.
    if (!data || !manager || data->Id < 0) return 0;
    const auto& prices = manager->transportableItemsMoney;
    return static_cast<size_t>(data->Id) < prices.size() ? prices[static_cast<size_t>(data->Id)]
                                                         : 0;
}

void CargoFeedback::Update() {
    if (const haul::Rigidbody* body = GetComponent<haul::Rigidbody>())
        lastVelocity_ = body->velocity();
}

void CargoFeedback::OnCollisionEnter(const haul::Collision& collision) {
    const haul::Rigidbody* body = GetComponent<haul::Rigidbody>();
    // A kinematic body is not falling under physics, so its contacts use up neither flag.
    if (!body || body->isKinematic()) return;
    const haul::Vec3 at = transform().position();
    if (collision.tag() == "Respawn") {
        // This ground returns on later touches too, so it never leads to a landing label or a
        // thud.
        if (lostShown_) return;
        lostShown_ = true;
        if (FloatingValues* values = FloatingValues::handle.Get()) values->Show(-Price(), at);
        Vibration::Buzz(Vibration::kLost);
        return;
    }
    const TransportManager* manager = TransportManager::handle.Get();
    // Once the drive is ready a landing shows no price, but it still goes on to the thud below.
    if (!landed_ && !lostShown_ && manager && !manager->driveReady) {
        landed_ = true;
        if (FloatingValues* values = FloatingValues::handle.Get()) values->Show(Price(), at);
    }
    // Falling at -6 gives an impact speed of 6; a rising item gives a negative one, which fails
    // the threshold in Thud.
    Thud(-lastVelocity_.y);
}

void CargoFeedback::Thud(float impactSpeed) {
    if (impactSpeed < hardLanding) return;
    const double now = haul::Time::time();
    if (now - lastThud_ < thudInterval) return;
    lastThud_ = now;
    // The floor of 0.01 prevents a division by zero when both speeds are set equal. With the
    // defaults, a speed of 8 gives over = 0.5 and strength = 0.18 + 0.82 * 0.5 = 0.59.
    const float over = (impactSpeed - hardLanding) / std::max(fullShakeSpeed - hardLanding, 0.01f);
    const float strength = std::clamp(minShake + (1 - minShake) * over, minShake, 1.0f);
    // A landing adds at most 0.6 to the shake, while the dust gets the full strength.
    CameraShake::KickMain(strength * 0.6f);
    if (DustPuffs* dust = DustPuffs::handle.Get())
        dust->Puff(transform().position() + kUnderItem, strength);
}

void CargoFeedback::Describe(haul::TypeBuilder<CargoFeedback>& t) {
    t.Field("hardLanding", &CargoFeedback::hardLanding)
        .Above(0, 1000)
        .Field("fullShakeSpeed", &CargoFeedback::fullShakeSpeed)
        .Above(0, 1000)
        .Field("minShake", &CargoFeedback::minShake)
        .Range(0, 1)
        .Field("thudInterval", &CargoFeedback::thudInterval)
        .Range(0, 60)
        .State("landed", &CargoFeedback::landed_)
        .State("lostShown", &CargoFeedback::lostShown_);
}
