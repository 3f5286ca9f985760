// Dust in the shading tiers: drawn in the high one, left out of the low one
// (software rasterisers, small GPUs) unless the scene asks for it there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/render/RenderModule.h"
#include "feel/DustPuffs.h"
#include "game/Game.h"
#include "support/HaulRun.h"
#include "tests/support/OffscreenTestPlatform.h"

namespace haul {
namespace {

// Puffs made by one call in scene 0 drawn offscreen in `tier`; -1 without GL.
int PuffsIn(RenderQuality tier, bool inLowTier, std::string& whyNot) {
    RegisterAllComponents();
    AssetDatabase assets(HAUL_TEST_ASSETS);
    std::unique_ptr<Platform> platform =
        TryOffscreenPlatform(OffscreenTestOptions(90, 160), whyNot);
    if (!platform) return -1;
    Engine engine(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(platform));
    RenderModule::Install(engine).SetQuality(tier);
    assets.Attach(engine);
    engine.LoadSceneNow(0);
    engine.RunFrame();  // the renderer is made on the first frame drawn
    DustPuffs& dust = *DustPuffs::handle;
    dust.inLowTier = inLowTier;
    dust.Puff({0, 1, 0});
    engine.RunFrame();
    return dust.puffs();
}

TEST(DustTier, PuffsInTheHighTierAndInTheLowOneOnlyWhenAsked) {
    Log::SetStderr(false);
    testrun::TempDir dir("haul-dust-tier");
    Prefs::Open(dir / "prefs.json");
    std::string whyNot;
    const int high = PuffsIn(RenderQuality::High, false, whyNot);
    if (high < 0) GTEST_SKIP() << whyNot;
    EXPECT_EQ(high, 1);
    EXPECT_EQ(PuffsIn(RenderQuality::Low, false, whyNot), 0);
    EXPECT_EQ(PuffsIn(RenderQuality::Low, true, whyNot), 1);
}

}  // namespace
}  // namespace haul
