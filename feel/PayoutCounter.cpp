/*
 * Update polls the transport manager and the load meter each frame: it keeps the meter's amount
 * when the drive becomes ready, waits for the banner, then has Begin fix both sums and Show write
 * the rising one. Once done_ is set it stays set, so the count plays once. A loss can be worked
 * out only if the hand-over was seen before the count began.
 */
#include "feel/PayoutCounter.h"

#include "engine/data/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "feel/FeelClock.h"
#include "loading/FillBarController.h"
#include "loading/TransportManager.h"

void PayoutCounter::Awake() {
    // Room for the longest sums, so counting allocates nothing.
    if (earned) earned->text.reserve(24);
    if (lost) lost->text.reserve(24);
}

void PayoutCounter::Update() {
    const TransportManager* manager = TransportManager::handle.Get();
    const FillBarController* meter = FillBarController::handle.Get();
    // Taken once, so what the meter loses later cannot change the amount the loss is measured
    // from.
    if (!sawHandOver_ && manager && meter && manager->driveReady) {
        sawHandOver_ = true;
        loadedAtHandOver_ = meter->currentAmount;
    }
    if (done_) return;
    if (!counting_) {
        // Begin reads the meter through its handle unchecked, so meter is tested here. This frame
        // shows $0; time is added from the next Update on.
        if (banner && banner->activeInHierarchy() && meter) Begin();
        return;
    }
    elapsed_ += FeelDeltaTime();
    // A countSeconds of zero gives t = 1: the full sum comes on the next frame and nothing is
    // divided by zero.
    const float t = countSeconds > 0 ? std::min(elapsed_ / countSeconds, 1.0f) : 1.0f;
    if (t >= 1) {
        // The exact total, which whole tens could miss: 1234 would stop at 1230.
        Show(delivered_);
        counting_ = false;
        done_ = true;
        return;
    }
    // Quick at first, slowing into the total; whole tens, as prices are.
    const float eased = 1 - (1 - t) * (1 - t) * (1 - t);
    // With 1000 delivered and t = 0.5, eased is 0.875, and 875 is shown as 870.
    Show(static_cast<int>(std::floor(static_cast<float>(delivered_) * eased / 10.0f)) * 10);
}

void PayoutCounter::Begin() {
    counting_ = true;
    elapsed_ = 0;
    delivered_ = FillBarController::handle->currentAmount;
    // Held at zero when more is delivered than was aboard at the hand-over.
    lost_ = sawHandOver_ ? std::max(0, loadedAtHandOver_ - delivered_) : 0;
    Show(0);
    if (!lost) return;
    char buffer[24];
    if (lost_ > 0) {
        std::snprintf(buffer, sizeof buffer, "LOST $%d", lost_);
        lost->text.assign(buffer);
    } else {
        lost->text.clear();
    }
    // With a lost value the two share the row; without, the sum has it all.
    if (haul::RectTransform* rect = earned->GetComponent<haul::RectTransform>())
        rect->anchorMax.x = lost_ > 0 ? split : 1.0f;
    if (haul::RectTransform* rect = lost->GetComponent<haul::RectTransform>())
        rect->anchorMin.x = split;
}

void PayoutCounter::Show(int value) {
    shown_ = value;
    if (!earned) return;
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "+$%d", value);
    earned->text.assign(buffer);
}

void PayoutCounter::Describe(haul::TypeBuilder<PayoutCounter>& t) {
    t.Field("banner", &PayoutCounter::banner)
        .Field("earned", &PayoutCounter::earned)
        .Field("lost", &PayoutCounter::lost)
        .Field("countSeconds", &PayoutCounter::countSeconds)
        .Range(0, 2)
        .Field("split", &PayoutCounter::split)
        .Range(0, 1)
        .State("delivered", &PayoutCounter::delivered_)
        .State("lostValue", &PayoutCounter::lost_)
        .State("shown", &PayoutCounter::shown_);
}
