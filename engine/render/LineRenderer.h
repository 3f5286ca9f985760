#pragma once
// A line through its points (two for an aim line), drawn as a band of the
// given width that turns to face the camera.
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/render/SceneDrawable.h"

namespace haul {

class LineRenderer final : public Component, public SceneDrawable {
    HAUL_COMPONENT(LineRenderer)
  public:
    ~LineRenderer() override;

    std::vector<Vec3> positions{Vec3(0), Vec3(0, 0, 1)};
    float width = 0.1f;  // world units
    Color color{1, 1, 1, 1};
    // Points are world positions; otherwise they are in the object's space.
    bool useWorldSpace = true;

    int positionCount() const { return static_cast<int>(positions.size()); }
    // Throws ArgumentOutOfRangeError for an index outside [0, positionCount).
    void SetPosition(int index, const Vec3& position);
    Vec3 GetPosition(int index) const;

    const Component& component() const override { return *this; }
    void Submit(Renderer& renderer) const override;
    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<LineRenderer>& t);
};

}  // namespace haul
