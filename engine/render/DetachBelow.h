#pragma once
// Lets go of its parent once the parent drops below a height (measured with
// the vehicle's tilt taken out, so only a fall counts), then keeps
// looking at the object the parent belongs to (the root of its hierarchy): a
// camera riding behind a vehicle watches it fall off the world from where it
// let go, instead of tumbling and sinking with it.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldTypes.h"

namespace haul {

class Transform;

class DetachBelow final : public Component {
    HAUL_COMPONENT(DetachBelow)
  public:
    float height = 0;  // of the parent's world position, the vehicle upright

    void Update() override;

    static void Describe(TypeBuilder<DetachBelow>& t);

  private:
    Ref<Transform> watched_;  // the root of the parent it let go of
};

}  // namespace haul
