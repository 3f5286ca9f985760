#pragma once
// A one-shot burst of particles from its object's position, thrown out along
// its up axis: on Play, and when it wakes or is shown again if playOnAwake.
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/render/Particles.h"
#include "engine/render/SceneDrawable.h"

namespace haul {

class ParticleSystem final : public Component, public SceneDrawable {
    HAUL_COMPONENT(ParticleSystem)
  public:
    ~ParticleSystem() override;

    int count = 40;
    std::vector<Color> colors;  // picked at random per particle; white when empty
    float lifetime = 1.5f;
    float speed = 6;
    float spread = 35;  // half-angle of the cone, degrees
    float size = 0.18f;
    float gravity = 9.81f;
    bool confetti = true;  // flat tumbling flakes, else little cubes
    bool playOnAwake = true;

    void Play();
    // A burst from a point other than the object's own, thrown along
    // `direction`: one system serves puffs anywhere without its object
    // moving.
    void PlayAt(Vec3 origin, Vec3 direction);
    void Stop();
    bool isPlaying() const { return burst_.alive(); }
    const ParticleBurst& burst() const { return burst_; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    const Component& component() const override { return *this; }
    void Submit(Renderer& renderer) const override;

    static void Describe(TypeBuilder<ParticleSystem>& t);

  private:
    ParticleBurst burst_;
    ParticleBurstSettings settings_;
    uint32_t plays_ = 0;
    int awakePlayFrame_ = -1;
};

}  // namespace haul
