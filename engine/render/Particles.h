#pragma once
// A burst of simple CPU particles (finish and shop effects): thrown out in a
// cone, pulled down by gravity, tumbling, shrinking away at the end of life.
// Drawn by the renderer as small lit boxes.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace haul {

struct ParticleBurstSettings {
    int count = 40;
    float lifetime = 1.5f;  // seconds; each particle gets 75-125 % of it
    float speed = 6;        // world units per second at launch, each 60-100 % of it
    Vec3 direction{0, 1, 0};
    float spread = 35;  // half-angle of the launch cone, degrees
    float gravity = 9.81f;
    float drag = 0.8f;  // fraction of velocity lost per second
    float size = 0.18f;
    bool confetti = true;       // flat tumbling flakes instead of cubes
    std::vector<Color> colors;  // picked at random per particle; white when empty
};

struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    Vec3 spinAxis{0, 1, 0};
    float angle = 0;      // radians
    float spinSpeed = 0;  // radians per second
    Color color;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
};

class ParticleBurst {
  public:
    // Room for this many particles, so later bursts allocate nothing.
    void Reserve(int count);
    // Replaces what is alive with a new burst at `origin`; the seed makes it repeatable.
    void Emit(const ParticleBurstSettings& settings, Vec3 origin, uint32_t seed);
    void Update(float dt);
    void Clear() { particles_.clear(); }

    bool alive() const { return !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Position, tumble and size of one particle, for drawing a unit box.
    Mat4 ModelMatrix(const Particle& p) const;

  private:
    std::vector<Particle> particles_;
    float gravity_ = 9.81f;
    float drag_ = 0;
    bool confetti_ = true;
};

}  // namespace haul
