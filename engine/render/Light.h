#pragma once
// The sun: a directional light shining along its object's forward axis, with
// the ambient light that fills the shade.
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/render/Renderer.h"

namespace haul {

class Light final : public Component {
    HAUL_COMPONENT(Light)
  public:
    ~Light() override;

    Color color = DirectionalLight{}.color;
    float intensity = DirectionalLight{}.intensity;
    Color ambient = DirectionalLight{}.ambient;
    bool shadows = true;

    // The first active light, or none.
    static Light* active();
    DirectionalLight Settings() const;

    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<Light>& t);
};

}  // namespace haul
