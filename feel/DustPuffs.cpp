/*
 * Builds a fixed pool of particle systems on waking and replays them in rotation, so a puff
 * creates no object and a busy spell reuses the earliest one. Awake must run before the first
 * Puff, which does nothing while the pool is empty. The systems and their original counts share an
 * index, and both lists keep their length after Awake.
 */
#include "feel/DustPuffs.h"

#include "engine/data/Registry.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Renderer.h"

haul::Ref<DustPuffs> DustPuffs::handle;

void DustPuffs::Awake() {
    handle = this;
    const int n = std::max(poolSize, 1);
    systems_.reserve(static_cast<size_t>(n));
    counts_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        haul::GameObject* object = haul::Instantiate(puff, &transform());
        auto* system = object->GetComponent<haul::ParticleSystem>();
        if (!system) throw haul::NullReferenceError("DustPuffs.puff needs a ParticleSystem");
        systems_.emplace_back(system);
        // Kept apart because Puff overwrites the system's count; scaling from that would shrink
        // the burst with every weak puff.
        counts_.push_back(system->count);
    }
}

namespace {
bool LowTier() {
    haul::Engine* engine = haul::Engine::CurrentOrNull();
    haul::RenderModule* render = engine ? engine->FindModule<haul::RenderModule>() : nullptr;
    const haul::Renderer* renderer = render ? render->renderer() : nullptr;
    // With no engine, render module or renderer, the tier counts as not low.
    return renderer && renderer->quality() == haul::RenderQuality::Low;
}
}  // namespace

void DustPuffs::Puff(haul::Vec3 at, float strength) {
    if (systems_.empty() || (!inLowTier && LowTier())) return;
    const size_t i = next_;
    // Moves on before the null check, so a destroyed system costs its own turn and does not block
    // the rest.
    next_ = (next_ + 1) % systems_.size();
    haul::ParticleSystem* system = systems_[i].Get();
    if (!system) return;
    // A count of 25 at strength 0.5 gives 25 * 0.7 = 17.5, cut to 17; a count of 1 at strength 0
    // would be cut to 0, so the floor keeps one particle.
    const float s = std::clamp(strength, 0.0f, 1.0f);
    // Never more than the system reserved: a puff allocates nothing.
    system->count =
        std::max(1, static_cast<int>(static_cast<float>(counts_[i]) * (0.4f + 0.6f * s)));
    system->PlayAt(at, haul::Vec3(0, 1, 0));
    ++puffs_;
}

void DustPuffs::OnApplicationPause(bool paused) {
    // A particle system moves its burst every frame it is enabled; in the
    // background the puffs hold still.
    for (auto& system : systems_)
        if (system) system->SetEnabled(!paused);
}

void DustPuffs::Describe(haul::TypeBuilder<DustPuffs>& t) {
    t.Field("puff", &DustPuffs::puff)
        .Field("poolSize", &DustPuffs::poolSize)
        .Range(1, 64)
        .Field("inLowTier", &DustPuffs::inLowTier)
        .State("puffs", &DustPuffs::puffs_);
}
