#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// The payout on the finish banner: from the frame the banner shows, `earned`
// counts from $0 up to the value delivered (the load meter's true total,
// which the finish banks), done within `countSeconds`, well before the shop
// loads; `lost` shows, beside it, the value of the cargo lost on the road
// (loaded at the hand-over, not delivered), and stays empty when none was.
// It sits on an object that is always active: it notes the value aboard at
// the hand-over while the banner is still hidden.
class PayoutCounter : public haul::Component {
    HAUL_COMPONENT(PayoutCounter)
  public:
    haul::Ref<haul::GameObject> banner;
    haul::Ref<haul::Text> earned;
    haul::Ref<haul::Text> lost;
    float countSeconds = 1.2f;
    // Where `earned` sits when there is a lost value beside it, as a share
    // of the row (its anchors' right edge, the lost value's left edge).
    float split = 0.56f;

    void Awake() override;
    void Update() override;

    bool counting() const { return counting_; }
    bool done() const { return done_; }
    int delivered() const { return delivered_; }
    int lostValue() const { return lost_; }
    int shown() const { return shown_; }

    static void Describe(haul::TypeBuilder<PayoutCounter>& t);

  private:
    void Begin();
    void Show(int value);

    bool sawHandOver_ = false;
    int loadedAtHandOver_ = 0;
    bool counting_ = false;
    bool done_ = false;
    float elapsed_ = 0;
    int delivered_ = 0;
    int lost_ = 0;
    int shown_ = 0;
};
