#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Template.h"
#include "engine/render/ParticleSystem.h"

// Little clouds of dust: at the wheels when the truck turns hard or is
// knocked back, under cargo that lands hard. The puffs are bursts of a few
// particle systems made once from `puff` under this object, taken in turn,
// each thrown from the spot without its object moving. In the low shading
// tier (software rasterisers, small GPUs) there is no dust unless
// `inLowTier`: there a full pool of puffs costs about a twentieth of the
// drive's frame (docs/PERFORMANCE.md).
class DustPuffs : public haul::Component {
    HAUL_COMPONENT(DustPuffs)
  public:
    static haul::Ref<DustPuffs> handle;

    haul::TemplatePtr puff;  // an object with a ParticleSystem that does not play on waking
    int poolSize = 6;
    bool inLowTier = false;

    void Awake() override;
    void OnApplicationPause(bool paused) override;

    // A puff at `at`, bigger for a stronger knock (0..1); none in the low
    // tier unless `inLowTier`.
    void Puff(haul::Vec3 at, float strength = 1);
    int puffs() const { return puffs_; }
    const std::vector<haul::Ref<haul::ParticleSystem>>& systems() const { return systems_; }

    static void Describe(haul::TypeBuilder<DustPuffs>& t);

  private:
    std::vector<haul::Ref<haul::ParticleSystem>> systems_;
    std::vector<int> counts_;  // each system's count as made: a weak puff uses fewer
    size_t next_ = 0;
    int puffs_ = 0;
};
