#include "game/Startup.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/data/Template.h"
#include "engine/services/Services.h"

namespace haul {

namespace {

class DebugPanelModule : public EngineModule {
  public:
    DebugPanelModule(TemplatePtr panel, TemplatePtr inspector)
        : panel_(std::move(panel)), inspector_(std::move(inspector)) {}

    // Runs after the scene is built and before it wakes, so the panel wakes
    // with it and goes with it: its scroll starts afresh on every reload.
    void AfterSceneLoad(Engine&, Scene& scene) override {
        if (scene.buildIndex() == 0) Instantiate(panel_);
        if (inspector_) Instantiate(inspector_);
    }

  private:
    TemplatePtr panel_;
    TemplatePtr inspector_;
};

}  // namespace

BuildCheckOptions GameBuildNeeds(const StartupOptions& options) {
    BuildCheckOptions needs;
    needs.sceneFiles.push_back({kStartupSetFile, "the start-up objects file"});
    if (options.debug) needs.templateFiles.push_back({kDebugPanelTemplate, "the debug panel"});
    needs.requirements = {{0, "TransportManager", "the loading manager"},
                          {1, "UpgradeSceneController", "the shop controller"}};
    return needs;
}

void PrepareStartup(Engine& engine, AssetDatabase& assets, const StartupOptions& options) {
    std::filesystem::path prefs(options.prefsPath);
    ServicesOptions services;
    services.outboxPath = (prefs.parent_path() / "events.jsonl").string();
    services.analyticsConfigPath = assets.Resolve("services/analytics.json");
    ServicesModule::Install(engine, std::move(services));

    if (options.debug) {
        // An assets folder of its own (a test's) may have no inspector.
        TemplatePtr inspector;
        if (assets.HasTemplate(kObjectPanelTemplate))
            inspector = assets.LoadTemplate(kObjectPanelTemplate);
        engine.AddModule(std::make_unique<DebugPanelModule>(
            assets.LoadTemplate(kDebugPanelTemplate), std::move(inspector)));
    }

    std::error_code ec;
    if (!std::filesystem::exists(assets.Resolve(kStartupSetFile), ec)) return;
    // Built into the engine's first, empty scene; what does not keep itself
    // goes when the first scene loads.
    Scene& scene = engine.scene();
    assets.BuildSceneFile(kStartupSetFile, scene);
    std::vector<GameObject*> built;
    for (auto& o : scene.objects()) built.push_back(o.get());
    Scene::AwakeObjects(built);
}

}  // namespace haul
