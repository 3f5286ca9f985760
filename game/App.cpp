#include "game/App.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/audio/AudioModule.h"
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
#include "game/Game.h"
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

}  // namespace

App::App(CommandLine options, PlatformFactory platform)
    : options_(std::move(options)), platformFactory_(std::move(platform)) {}

App::~App() {
    TearDown();
}

std::optional<int> App::Init() {
    if (stage_ != Stage::Created) throw std::logic_error("App::Init runs once");
    const CommandLine& cl = options_;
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
        if (std::string problem = PrefsPathProblem(prefsPath); !problem.empty())
            throw DataError("--prefs " + prefsPath + ": " + problem);
        Prefs::Open(prefsPath);
        assets_ = std::make_unique<AssetDatabase>(assetsDir);

        EngineOptions options;
        options.fixedDeltaTime = cl.dt;
        if (cl.seed) {
            options.seed = *cl.seed;
            options.seeded = true;
        }
        // Time-stamped script events fire on the first frame whose time
        // (after its delta) reaches them. The clock asks the App, which
        // outlives the platform, for the engine of the run.
        auto clock = [this] {
            const Engine* e = engine_.get();
            return e ? e->time() + options_.dt.value_or(e->deltaTime()) : 0.0;
        };
        engine_ = std::make_unique<Engine>(
            options, platformFactory_ ? platformFactory_() : MakePlatform(cl, clock));
        Engine& engine = *engine_;

        PhysicsModule::Install(engine);
        RenderModule* render = &RenderModule::Install(engine);
        auto ui = std::make_unique<UiModule>();
        ui->SetRendererSource([render] { return render->renderer(); });
        engine.AddModule(std::move(ui));
        engine.AddModule(std::make_unique<GuiModule>());
        AudioOptions audio;
        audio.openDevice = !cl.headless;
        audio.forceMute = cl.mute;
        audio.recordPath = cl.audioOut;
        if (cl.frames) audio.expectedSeconds = *cl.frames * cl.dt.value_or(Engine::kMaxDeltaTime);
        AudioModule::Install(engine, std::move(audio));
        if (!cl.screenshotDir.empty())
            engine.AddModule(std::make_unique<ScreenshotModule>(cl.screenshotDir,
                                                                cl.screenshotFrames, cl.frames));

        assets_->Attach(engine);
        if (cl.scene >= assets_->sceneCount())
            throw DataError("--scene " + std::to_string(cl.scene) + ": the build has " +
                            std::to_string(assets_->sceneCount()) +
                            (assets_->sceneCount() == 1 ? " scene" : " scenes"));
        PrepareStartup(engine, *assets_, {prefsPath, cl.debug});
        engine.LoadSceneNow(cl.scene);
        if (!cl.dumpPath.empty() && cl.dumpAt.value_or(-1) == 0) WriteDump();
    } catch (...) {
        return FailWithCurrentException();
    }
    stage_ = Stage::Running;
    return std::nullopt;
}

bool App::Over() const {
    return engine_->quitRequested() ||
           (options_.frames && engine_->frameCount() >= *options_.frames);
}

bool App::Frame() {
    if (stage_ != Stage::Running) return false;
    try {
        if (!Over()) {
            engine_->RunFrame();
            if (!options_.dumpPath.empty() && engine_->frameCount() == options_.dumpAt.value_or(-1))
                WriteDump();
        }
        if (!Over()) return true;
        stage_ = Stage::Finished;
    } catch (...) {
        FailWithCurrentException();
    }
    return false;
}

int App::Shutdown() {
    if (stage_ == Stage::Running) stage_ = Stage::Finished;
    if (stage_ == Stage::Finished) {
        try {
            // Without --dump-at, the dump shows the scene as the run ends.
            if (!options_.dumpPath.empty() && !dumped_) WriteDump();
            if (AudioModule* audio = engine_->FindModule<AudioModule>()) {
                std::string error;
                if (!audio->WriteRecording(error))
                    throw std::runtime_error("--audio-out: " + error);
            }
            if (options_.summary) std::printf("%s\n", SummaryLine(*engine_).c_str());
            std::fflush(stdout);
            status_ = 0;
        } catch (...) {
            FailWithCurrentException();
        }
    }
    TearDown();
    if (stage_ != Stage::Failed) stage_ = Stage::Closed;
    return status_;
}

void App::WriteDump() {
    dumped_ = true;
    if (!WriteSceneDump(*engine_, options_.dumpPath))
        throw DataError("--dump: cannot write " + options_.dumpPath);
}

int App::FailWithCurrentException() {
    std::string message;
    try {
        throw;
    } catch (const DataError& e) {
        status_ = 2;
        message = e.what();
    } catch (const PlatformError& e) {
        status_ = 1;
        message = std::string("cannot open the game's window: ") + e.what();
    } catch (const std::exception& e) {
        status_ = 1;
        message = std::string("stopped by an unexpected error: ") + e.what();
    } catch (...) {
        status_ = 1;
        message = "stopped by an unexpected error of no known kind";
    }
    // The run goes before the message, as when the failure unwound the loop.
    TearDown();
    stage_ = Stage::Failed;
    failure_ = message;
    Log::Error(message);
    std::fprintf(stderr, "haul: %s\n", message.c_str());
    return status_;
}

void App::TearDown() {
    engine_.reset();
    assets_.reset();
}

}  // namespace haul
