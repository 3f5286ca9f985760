/*
 * Runs seven headless frames with a scripted pause and resume, while a module and a component
 * write what they hear into one list. The order of that list shows that the component is told
 * first and the module after it. The list is global, so the test empties it before it starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

std::vector<std::string> g_calls;

class PauseModule : public EngineModule {
  public:
    void ApplicationPause(Engine& e, bool paused) override {
        g_calls.push_back("module " + std::string(paused ? "pause" : "resume") + " @" +
                          std::to_string(e.frameCount()));
    }
};

class PauseListener : public Component {
    HAUL_COMPONENT(PauseListener)
  public:
    void OnApplicationPause(bool paused) override {
        g_calls.push_back(std::string("component ") + (paused ? "pause" : "resume"));
    }
};

TEST(EngineModules, HearTheAppGoAndComeBackAfterTheComponents) {
    g_calls.clear();
    auto p = std::make_unique<HeadlessPlatform>(100, 100);
    // The engine takes over ownership of the platform, so a plain pointer is kept for queuing the
    // pauses; it is good while the engine lives.
    HeadlessPlatform* platform = p.get();
    Engine engine(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(p));
    engine.AddModule(std::make_unique<PauseModule>());
    engine.scene().CreateObject("Listener")->AddComponent<PauseListener>();
    platform->QueuePause(2, true);
    platform->QueuePause(5, false);
    for (int i = 0; i < 7; ++i) engine.RunFrame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"component pause", "module pause @2",
                                                 "component resume", "module resume @5"}));
}

}  // namespace
}  // namespace haul
