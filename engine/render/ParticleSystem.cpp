#include "engine/render/ParticleSystem.h"

#include "engine/data/Registry.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/LiveComponents.h"

namespace haul {

ParticleSystem::~ParticleSystem() {
    LiveComponents<SceneDrawable>::Remove(this);
}

void ParticleSystem::Awake() {
    LiveComponents<SceneDrawable>::Add(this);
    burst_.Reserve(count);
    settings_.colors.reserve(8);
    if (!playOnAwake) return;
    Play();
    if (Engine* engine = Engine::CurrentOrNull()) awakePlayFrame_ = engine->frameCount();
}

void ParticleSystem::OnEnable() {
    // Waking and being shown in the same frame is one burst, not two.
    Engine* engine = Engine::CurrentOrNull();
    if (engine && engine->frameCount() == awakePlayFrame_) return;
    if (playOnAwake) Play();
}

void ParticleSystem::OnDestroy() {
    LiveComponents<SceneDrawable>::Remove(this);
}

void ParticleSystem::Play() {
    settings_.count = std::max(count, 0);
    settings_.lifetime = lifetime;
    settings_.speed = speed;
    settings_.spread = spread;
    settings_.size = size;
    settings_.gravity = gravity;
    settings_.confetti = confetti;
    settings_.direction = transform().up();
    settings_.colors.assign(colors.begin(), colors.end());
    // Repeatable within a run, different per system and per play, and
    // never drawn from the game's own random numbers.
    burst_.Emit(settings_, transform().position(), SlotIndex() * 7919u + plays_++);
}

void ParticleSystem::Stop() {
    burst_.Clear();
}

void ParticleSystem::Update() {
    burst_.Update(Time::deltaTime());
}

void ParticleSystem::Submit(Renderer& renderer) const {
    renderer.DrawParticles(burst_);
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
    // Every particle is reserved at wake-up and drawn each frame.
    t.Field("count", &ParticleSystem::count).Range(0, 10000);
    t.Field("colors", &ParticleSystem::colors);
    t.Field("lifetime", &ParticleSystem::lifetime).Range(0, 3600);
    t.Field("speed", &ParticleSystem::speed).Range(0, 1000);
    t.Field("spread", &ParticleSystem::spread).Range(0, 180);  // a cone's half-angle
    t.Field("size", &ParticleSystem::size).Range(0, 100);
    t.Field("gravity", &ParticleSystem::gravity).Range(-1000, 1000);
    t.Field("confetti", &ParticleSystem::confetti);
    t.Field("playOnAwake", &ParticleSystem::playOnAwake);
    t.Method("Play", &ParticleSystem::Play);
    t.Method("Stop", &ParticleSystem::Stop);
}

}  // namespace haul
