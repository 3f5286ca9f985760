// A level's look: the main camera takes the level's sky when the level is
// built, and every hand-made level has a look of its own.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "game/Game.h"
#include "levels/LevelCatalog.h"
#include "levels/LevelLook.h"

namespace haul {
namespace {

// Gives each test its own engine on a headless platform, with the real assets attached. No test
// runs a frame: a look is applied by calling Awake by hand, and whole levels are copied unwoken
// and only read.
class LookScene : public ::testing::Test {
  protected:
    // The comma expression registers the components before the asset database is constructed; a
    // call in the constructor body would come after it.
    LookScene() : assets((RegisterAllComponents(), std::string(HAUL_TEST_ASSETS))) {
        Log::SetStderr(false);
        engine = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f},
                                          std::make_unique<HeadlessPlatform>(320, 480));
        assets.Attach(*engine);
    }

    // Declared before the engine, so it is destroyed after the engine it is attached to.
    AssetDatabase assets;
    std::unique_ptr<Engine> engine;
};

std::tuple<float, float, float> Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

TEST_F(LookScene, TheMainCameraTakesTheLevelsSkyAtBuild) {
    // An untagged camera, made before the main one: its sky must stay as it was, which shows that
    // the tag decides.
    GameObject* other = engine->scene().CreateObject("Other Camera");
    other->AddComponent<Camera>();
    GameObject* main = engine->scene().CreateObject("Main Camera");
    main->SetTag("MainCamera");
    Camera* camera = main->AddComponent<Camera>();
    Color before = other->GetComponent<Camera>()->skyTop;

    GameObject* sky = engine->scene().CreateObject("Sky");
    LevelLook* look = sky->AddComponent<LevelLook>();
    look->skyTop = {0.1f, 0.05f, 0.3f, 1};
    look->skyHorizon = {0.9f, 0.45f, 0.2f, 1};
    look->Awake();
    EXPECT_EQ(camera->skyTop, look->skyTop);
    EXPECT_EQ(camera->skyHorizon, look->skyHorizon);
    EXPECT_EQ(other->GetComponent<Camera>()->skyTop, before);
}

TEST_F(LookScene, WithoutACameraNothingFails) {
    GameObject* sky = engine->scene().CreateObject("Sky");
    sky->AddComponent<LevelLook>()->Awake();
    EXPECT_EQ(Log::ErrorCount(), 0);
}

// Sets drop duplicates, so 12 levels with two horizons alike would give 11 skies and fail. A level
// without a LevelLook enters as -1, -1, -1, so at most one level can go without. Only the horizon
// is compared, not skyTop.
TEST_F(LookScene, EveryHandMadeLevelHasASkyAndSunOfItsOwn) {
    int count = HandMadeLevelCount(assets);
    ASSERT_GE(count, 12);
    std::set<std::tuple<float, float, float>> skies, suns;
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        Scene scratch(-1, "scratch");
        GameObject* level = CopyUnwoken(assets.LoadTemplate(HandMadeLevelPath(n)), scratch);
        ASSERT_NE(level, nullptr);
        const LevelLook* look = level->GetComponentInChildren<LevelLook>();
        const Light* sun = level->GetComponentInChildren<Light>();
        ASSERT_NE(sun, nullptr);
        // Level 4 is the old road as it was: scene 0's own sky (-1).
        skies.insert(look ? Rgb(look->skyHorizon) : std::make_tuple(-1.0f, -1.0f, -1.0f));
        suns.insert(Rgb(sun->color));
    }
    // Levels may share a sun's colour now and then, never the sky.
    EXPECT_EQ(static_cast<int>(skies.size()), count);
    // Integer division: 12 levels need 6 different sun colours, and so do 13.
    EXPECT_GE(static_cast<int>(suns.size()), count / 2);
}

}  // namespace
}  // namespace haul
