#include "game/Game.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneDump.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"

#ifndef HAUL_DEFAULT_ASSETS
#define HAUL_DEFAULT_ASSETS "assets"
#endif

namespace haul {

namespace {

std::string SummaryLine(Engine& engine) {
    std::string s = "{\"scene\": " + std::to_string(engine.scene().buildIndex());
    s += ", \"frames\": " + std::to_string(engine.frameCount());
    s += ", \"money\": " + std::to_string(Prefs::GetInt("Money", 0));
    s += ", \"upg\": " + std::to_string(Prefs::GetInt("Upg", 0));
    s += ", \"errors\": " + std::to_string(Log::ErrorCount());
    s += "}";
    return s;
}

std::unique_ptr<Platform> MakePlatform(const CommandLine& cl) {
    int w = cl.sizeGiven ? cl.width : 1080;
    int h = cl.sizeGiven ? cl.height : 1920;
    auto headless = std::make_unique<HeadlessPlatform>(w, h);
    if (!cl.script.empty()) headless->SetScript(ParseInputScript(cl.script));
    // A scripted tap lands on the centre of the named UI object.
    headless->SetTapResolver(
        [](const std::string& target) { return FindUiCenter(Engine::Current(), target); });
    return headless;
}

}  // namespace

int RunGame(const CommandLine& cl) {
    std::string assetsDir = cl.assets.empty() ? HAUL_DEFAULT_ASSETS : cl.assets;
    std::string prefsPath = cl.prefs.empty() ? DefaultPrefsPath() : cl.prefs;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(prefsPath).parent_path(), ec);
    Log::SetFile((std::filesystem::path(prefsPath).parent_path() / "haul.log").string());
    Log::ResetCounts();

    try {
        RegisterAllComponents();
        Prefs::Open(prefsPath);
        AssetDatabase assets(assetsDir);

        EngineOptions options;
        options.fixedDeltaTime = cl.dt;
        if (cl.seed) {
            options.seed = *cl.seed;
            options.seeded = true;
        }
        if (!cl.headless) {
            Log::Info("no window backend in this build yet: running headless");
        }
        Engine engine(options, MakePlatform(cl));
        engine.AddModule(std::make_unique<UiModule>());
        assets.Attach(engine);
        if (cl.scene >= assets.sceneCount())
            throw DataError("--scene " + std::to_string(cl.scene) + ": the build has " +
                            std::to_string(assets.sceneCount()) + " scenes");
        engine.LoadSceneNow(cl.scene);

        int dumpAt = cl.dumpAt.value_or(-1);
        while (!engine.quitRequested()) {
            if (cl.frames && engine.frameCount() >= *cl.frames) break;
            engine.RunFrame();
            if (!cl.dumpPath.empty() && engine.frameCount() == dumpAt) WriteSceneDump(engine, cl.dumpPath);
        }
        // Without --dump-at, the dump shows the scene as the run ends.
        if (!cl.dumpPath.empty() && dumpAt < 0) WriteSceneDump(engine, cl.dumpPath);
        if (cl.summary) std::printf("%s\n", SummaryLine(engine).c_str());
        std::fflush(stdout);
        return 0;
    } catch (const DataError& e) {
        Log::Error(e.what());
        std::fprintf(stderr, "haul: %s\n", e.what());
        return 2;
    }
}

}  // namespace haul
