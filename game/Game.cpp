#include "game/Game.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneDump.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/headless/ScriptedPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UiModule.h"
#include "game/Startup.h"
#include "game/Summary.h"

#ifndef HAUL_DEFAULT_ASSETS
#define HAUL_DEFAULT_ASSETS "assets"
#endif

namespace haul {

namespace {

// Writes the frame as a PNG on the chosen frames, after everything is drawn.
class ScreenshotModule : public EngineModule {
  public:
    ScreenshotModule(std::string dir, std::vector<int> frames, std::optional<int> lastFrame)
        : dir_(std::move(dir)), frames_(std::move(frames)), lastFrame_(lastFrame) {}

    void AfterRender(Engine& engine) override {
        int frame = engine.frameCount();
        bool wanted = frames_.empty()
                          ? (lastFrame_ ? frame == *lastFrame_ - 1 : frame % 60 == 0)
                          : std::find(frames_.begin(), frames_.end(), frame) != frames_.end();
        if (!wanted) return;
        Platform& p = engine.platform();
        std::vector<unsigned char> pixels = p.ReadPixels();
        if (pixels.empty()) {
            Log::Error("screenshot: the platform has no pixels to read");
            return;
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        std::string path = (std::filesystem::path(dir_) / name).string();
        if (!WritePng(path, p.ScreenWidth(), p.ScreenHeight(), pixels))
            Log::Error("screenshot: cannot write " + path);
        else
            Log::Info("screenshot " + path);
    }

  private:
    std::string dir_;
    std::vector<int> frames_;
    std::optional<int> lastFrame_;
};

std::optional<Vec2> TapTarget(const std::string& target) {
    return FindUiCenter(Engine::Current(), target);
}

std::unique_ptr<Platform> MakePlatform(const CommandLine& cl, std::function<double()> clock) {
    std::vector<ScriptEvent> script;
    if (!cl.script.empty()) script = ParseInputScript(cl.script);

    bool graphics = !cl.headless || !cl.screenshotDir.empty();
    if (!graphics) {
        // Scripts speak in pixels of a 1080x1920 phone unless --size says otherwise.
        int w = cl.sizeGiven ? cl.width : 1080;
        int h = cl.sizeGiven ? cl.height : 1920;
        auto headless = std::make_unique<HeadlessPlatform>(w, h);
        headless->SetScript(std::move(script));
        headless->SetTapResolver(TapTarget);
        headless->SetClock(std::move(clock));
        return headless;
    }
    SdlPlatformOptions options;
    options.offscreen = cl.headless;
    if (cl.headless) {
        options.width = cl.sizeGiven ? cl.width : 1080;
        options.height = cl.sizeGiven ? cl.height : 1920;
    } else {
        options.width = cl.width;
        options.height = cl.height;
    }
    std::unique_ptr<Platform> sdl = CreateSdlPlatform(options);
    if (cl.script.empty()) return sdl;
    auto scripted = std::make_unique<ScriptedPlatform>(std::move(sdl), std::move(script));
    scripted->script().SetTapResolver(TapTarget);
    scripted->script().SetClock(std::move(clock));
    return scripted;
}

int Fail(int status, const std::string& message) {
    Log::Error(message);
    std::fprintf(stderr, "haul: %s\n", message.c_str());
    return status;
}

}  // namespace

int RunGame(const CommandLine& cl) {
    std::string assetsDir = cl.assets.empty() ? HAUL_DEFAULT_ASSETS : cl.assets;
    std::string prefsPath = cl.prefs.empty() ? DefaultPrefsPath() : cl.prefs;
    std::error_code ec;
    std::filesystem::path prefsDir = std::filesystem::path(prefsPath).parent_path();
    if (!prefsDir.empty()) std::filesystem::create_directories(prefsDir, ec);
    Log::SetFile((prefsDir / "haul.log").string());
    Log::ResetCounts();
    if (!cl.screenshotDir.empty()) std::filesystem::create_directories(cl.screenshotDir, ec);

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
        // Time-stamped script events fire on the first frame whose time
        // (after its delta) reaches them.
        Engine* running = nullptr;
        auto clock = [&running, dt = cl.dt] {
            return running ? running->time() + dt.value_or(running->deltaTime()) : 0.0;
        };
        Engine engine(options, MakePlatform(cl, clock));
        running = &engine;

        PhysicsModule::Install(engine);
        RenderModule& render = RenderModule::Install(engine);
        auto ui = std::make_unique<UiModule>();
        ui->SetRendererSource([&render] { return render.renderer(); });
        engine.AddModule(std::move(ui));
        engine.AddModule(std::make_unique<GuiModule>());
        if (!cl.screenshotDir.empty())
            engine.AddModule(std::make_unique<ScreenshotModule>(cl.screenshotDir,
                                                                cl.screenshotFrames, cl.frames));

        assets.Attach(engine);
        if (cl.scene >= assets.sceneCount())
            throw DataError("--scene " + std::to_string(cl.scene) + ": the build has " +
                            std::to_string(assets.sceneCount()) + " scenes");
        PrepareStartup(engine, assets, {prefsPath, cl.debug});
        engine.LoadSceneNow(cl.scene);

        int dumpAt = cl.dumpAt.value_or(-1);
        bool dumped = false;
        auto dump = [&] {
            dumped = true;
            if (!WriteSceneDump(engine, cl.dumpPath))
                throw DataError("--dump: cannot write " + cl.dumpPath);
        };
        if (!cl.dumpPath.empty() && dumpAt == 0) dump();
        while (!engine.quitRequested()) {
            if (cl.frames && engine.frameCount() >= *cl.frames) break;
            engine.RunFrame();
            if (!cl.dumpPath.empty() && engine.frameCount() == dumpAt) dump();
        }
        // Without --dump-at, the dump shows the scene as the run ends.
        if (!cl.dumpPath.empty() && !dumped) dump();
        if (cl.summary) std::printf("%s\n", SummaryLine(engine).c_str());
        std::fflush(stdout);
        return 0;
    } catch (const DataError& e) {
        return Fail(2, e.what());
    } catch (const PlatformError& e) {
        return Fail(1, std::string("cannot open the game's window: ") + e.what());
    } catch (const std::exception& e) {
        return Fail(1, std::string("stopped by an unexpected error: ") + e.what());
    }
}

}  // namespace haul
