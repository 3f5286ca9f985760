/*
 * Simulates one burst of particles on the CPU. Emit replaces the particle list with launches
 * spread over a cone, Update moves and ages them and drops the dead, and ModelMatrix turns one
 * particle into the transform of a unit box. Gravity, drag and shape are copied at Emit, so later
 * changes to the settings wait for the next burst.
 */
#include "engine/render/Particles.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace haul {

namespace {
// Small and self-contained so a burst never draws from the game's random stream.
class BurstRandom {
  public:
    // Xorshift never leaves a zero state; the added constant keeps seed 0 from starting there.
    explicit BurstRandom(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    float Unit() {  // [0, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The top 24 bits fit a float exactly, so the result cannot round up to 1.
        return static_cast<float>(state_ >> 8) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

  private:
    uint32_t state_;
};

// Any two unit vectors at right angles to `d`.
void Basis(Vec3 d, Vec3& u, Vec3& v) {
    // A nearly vertical d would make the cross product with y vanish and the normalize divide by
    // zero, so x takes over.
    Vec3 helper = std::abs(d.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    u = glm::normalize(glm::cross(d, helper));
    v = glm::cross(d, u);
}
}  // namespace

void ParticleBurst::Reserve(int count) {
    particles_.reserve(static_cast<size_t>(std::max(count, 0)));
}

void ParticleBurst::Emit(const ParticleBurstSettings& s, Vec3 origin, uint32_t seed) {
    particles_.clear();
    gravity_ = s.gravity;
    drag_ = std::clamp(s.drag, 0.0f, 10.0f);
    confetti_ = s.confetti;
    BurstRandom rng(seed);
    Vec3 axis = SafeNormalize(s.direction);
    if (axis == Vec3(0)) axis = Vec3(0, 1, 0);
    Vec3 u, v;
    Basis(axis, u, v);
    // Spread 0 gives cosine 1, a straight jet; 180 gives -1, the whole sphere.
    float cosSpread = std::cos(glm::radians(std::clamp(s.spread, 0.0f, 180.0f)));
    for (int i = 0; i < s.count; ++i) {
        // Uniform over the cone's cap of the unit sphere.
        float cosT = rng.Range(cosSpread, 1.0f);
        float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        float phi = rng.Range(0.0f, 6.2831853f);
        Vec3 dir = axis * cosT + (u * std::cos(phi) + v * std::sin(phi)) * sinT;
        Particle p;
        p.position = origin;
        p.velocity = dir * s.speed * rng.Range(0.6f, 1.0f);
        p.spinAxis = SafeNormalize(Vec3(rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1)) +
                                   Vec3(0.01f, 0, 0));
        p.angle = rng.Range(0.0f, 6.2831853f);
        p.spinSpeed = rng.Range(4.0f, 12.0f);
        p.color = s.colors.empty()
                      ? Color{}
                      : s.colors[std::min(s.colors.size() - 1,
                                          static_cast<size_t>(rng.Unit() * s.colors.size()))];
        // The floor keeps ModelMatrix from dividing by a zero lifetime.
        p.lifetime = std::max(0.01f, s.lifetime * rng.Range(0.75f, 1.25f));
        p.size = s.size * rng.Range(0.7f, 1.3f);
        particles_.push_back(p);
    }
}

void ParticleBurst::Update(float dt) {
    if (dt <= 0) return;
    // Stops at zero so a long step cannot reverse the motion: drag 10 over 0.2 s would give -1.
    float keep = std::max(0.0f, 1.0f - drag_ * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity_ * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        p.angle += p.spinSpeed * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
}

Mat4 ParticleBurst::ModelMatrix(const Particle& p) const {
    // Full size for most of the life, then shrinking to nothing.
    float remaining = 1.0f - p.age / p.lifetime;
    // With a lifetime of 2, size holds until age 1.5 and is half at 1.75.
    float scale = p.size * std::clamp(remaining * 4.0f, 0.0f, 1.0f);
    Vec3 shape = confetti_ ? Vec3(1.0f, 0.12f, 0.6f) : Vec3(1.0f);
    Mat4 m = glm::translate(Mat4(1), p.position);
    m = glm::rotate(m, p.angle, p.spinAxis);
    return glm::scale(m, shape * scale);
}

}  // namespace haul
