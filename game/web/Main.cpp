// The game in a web page: set up once as the program is, then the page's
// animation frames run it (engine/platform/web).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/data/Registry.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/web/browser/Browser.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "game/Summary.h"
#include "loading/TransportManager.h"

namespace haul {
namespace {

// Everything of a run lives here, on the heap, across animation frames.
struct WebGame {
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<Engine> engine;
    PagePlatform* page = nullptr;
    std::string summary;
};

WebGame* game = nullptr;

std::unique_ptr<PagePlatform> MakePagePlatform() {
    SdlPlatformOptions options;
    // The page's style sizes the canvas; SDL follows it at the screen's
    // pixel density (and on every resize or turn of the phone).
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    if (cssWidth >= 1 && cssHeight >= 1) {
        options.width = static_cast<int>(cssWidth);
        options.height = static_cast<int>(cssHeight);
    }
    options.glesOnly = true;
    // Multisampling only where pixels are large; at two or more pixels to the
    // point edges are smooth already and the fill cost would double.
    if (emscripten_get_device_pixel_ratio() >= 2) options.msaaSamples = 0;
    return std::make_unique<PagePlatform>(CreateSdlPlatform(options));
}

void Start() {
    std::string folder = kPersistentFolder;
    Log::SetFile(folder + "/haul.log");
    Log::ResetCounts();
    Prefs::SetCommittedHook(&SyncBrowserStorage);
    RegisterAllComponents();
    Prefs::Open(folder + "/prefs.json");

    game = new WebGame;
    game->assets = std::make_unique<AssetDatabase>("/assets");
    auto page = MakePagePlatform();
    game->page = page.get();
    game->engine = std::make_unique<Engine>(EngineOptions{}, std::move(page));
    Engine& engine = *game->engine;
    PhysicsModule::Install(engine);
    RenderModule& render = RenderModule::Install(engine);
    auto ui = std::make_unique<UiModule>();
    ui->SetRendererSource([&render] { return render.renderer(); });
    engine.AddModule(std::move(ui));
    engine.AddModule(std::make_unique<GuiModule>());
    game->assets->Attach(engine);
    engine.LoadSceneNow(0);
}

bool Frame() {
    Engine& engine = *game->engine;
    engine.RunFrame();
    return !engine.quitRequested();
}

void Shutdown() {
    delete game;
    game = nullptr;
    SyncBrowserStorage();
}

std::string Point(std::optional<Vec2> p) {
    if (!p) return "null";
    return "[" + std::to_string(p->x) + ", " + std::to_string(p->y) + "]";
}

// Where a finger touches the drag surface straight above a world point.
std::optional<Vec2> FingerAbove(float x, float z) {
    Camera* camera = Camera::main();
    RaycastHit hit;
    if (!camera || !Physics::Raycast({x, 50, z}, {0, -1, 0}, hit, Physics::kInfinity,
                                     LayerMask::GetMask("MouseControl")))
        return std::nullopt;
    Vec3 s = camera->WorldToScreenPoint(hit.point);
    return Vec2{s.x, s.y};
}

}  // namespace
}  // namespace haul

extern "C" {

// Screen points of the loading scene, in drawing-buffer pixels, for the
// browser test's fingers: the first item button, the item's spawn point and
// a point over the truck's bed.
EMSCRIPTEN_KEEPALIVE const char* haul_web_locate() {
    using namespace haul;
    if (!game || !game->engine) return "{}";
    Engine& engine = *game->engine;
    std::optional<Vec2> spawn;
    if (TransportManager* manager = TransportManager::handle.Get())
        if (Transform* at = manager->objSpawnPos.Get())
            spawn = FingerAbove(at->position().x, at->position().z);
    game->summary = "{\"screen\": " +
                    Point(Vec2{static_cast<float>(engine.platform().ScreenWidth()),
                               static_cast<float>(engine.platform().ScreenHeight())}) +
                    ", \"button\": " + Point(FindUiCenter(engine, "ItemButton#0")) +
                    ", \"spawn\": " + Point(spawn) +
                    ", \"bed\": " + Point(FingerAbove(0, -0.75f)) + "}";
    return game->summary.c_str();
}

// The game's summary as one JSON object (what the program prints with
// --summary), plus whether the app is paused; read by the browser test.
EMSCRIPTEN_KEEPALIVE const char* haul_web_summary() {
    using haul::game;
    if (!game || !game->engine) return "{}";
    std::string line = haul::SummaryLine(*game->engine);
    line.pop_back();  // the closing brace
    line += std::string(", \"paused\": ") + (game->page->paused() ? "true" : "false") + "}";
    game->summary = std::move(line);
    return game->summary.c_str();
}
}

int main() {
    try {
        haul::Start();
    } catch (const haul::DataError& e) {
        haul::Log::Error(e.what());
        haul::ReportStartFailure(e.what());
        return 2;
    } catch (const haul::PlatformError& e) {
        std::string message = std::string("cannot draw the game here: ") + e.what();
        haul::Log::Error(message);
        haul::ReportStartFailure(message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::string message = std::string("stopped by an unexpected error: ") + e.what();
        haul::Log::Error(message);
        haul::ReportStartFailure(message.c_str());
        return 1;
    }
    haul::RunInBrowser(*haul::game->page, &haul::Frame, &haul::Shutdown);
    return 0;
}
