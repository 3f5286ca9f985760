// The game in a web page: set up once as the program is, then the page's
// animation frames run it (engine/platform/web).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <optional>
#include <string>

#include "driving/DriveManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/data/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/web/browser/Browser.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiPainter.h"
#include "game/App.h"
#include "game/Summary.h"
#include "loading/TransportManager.h"

// The page's address may name the start scene, as --scene does for the
// program: index.html?scene=1. -1 when it does not (or not as a number).
// JavaScript, kept out of clang-format's hands.
// clang-format off
EM_JS(int, haul_page_start_scene, (), {
    var value = new URLSearchParams(window.location.search).get("scene");
    var scene = parseInt(value, 10);
    return String(scene) == value && scene >= 0 && scene < 10000 ? scene : -1;
});
// The page learns of each finish of a drive (its install hint follows the first).
EM_JS(void, haul_page_drive_finished, (), {
    if (Module["onHaulFinish"]) Module["onHaulFinish"]();
});
// The level, as --level does: index.html?level=13. 0 when it does not.
EM_JS(int, haul_page_start_level, (), {
    var value = new URLSearchParams(window.location.search).get("level");
    var level = parseInt(value, 10);
    return String(level) == value && level >= 1 && level <= 1000000 ? level : 0;
});
// clang-format on

namespace haul {
namespace {

// The run, on the heap across animation frames.
struct WebGame {
    std::unique_ptr<App> app;
    PagePlatform* page = nullptr;
    std::string answer;      // the last text handed to the page
    bool finishing = false;  // the drive is in its finish state
};

WebGame* game = nullptr;

std::unique_ptr<Platform> MakePagePlatform() {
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
    auto page = std::make_unique<PagePlatform>(CreateSdlPlatform(options));
    game->page = page.get();
    return page;
}

// The files that outlive the page live in its persistent folder.
CommandLine PageRun() {
    CommandLine cl;
    cl.assets = "/assets";
    cl.prefs = std::string(kPersistentFolder) + "/prefs.json";
    if (int scene = haul_page_start_scene(); scene >= 0) cl.scene = scene;
    if (int level = haul_page_start_level(); level > 0) cl.level = level;
    return cl;
}

bool Frame() {
    bool goOn = game->app->Frame();
    DriveManager* drive = DriveManager::handle.Get();
    bool finishing = drive && drive->_driveEvents == DriveEvents::Finish;
    if (finishing && !game->finishing) haul_page_drive_finished();
    game->finishing = finishing;
    return goOn;
}

void Shutdown() {
    game->app->Shutdown();
    SyncBrowserStorage();
    if (!game->app->failure().empty()) ReportFailure(game->app->failure().c_str());
}

std::string Point(std::optional<Vec2> p) {
    if (!p) return "null";
    return "[" + std::to_string(p->x) + ", " + std::to_string(p->y) + "]";
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

std::string RectJson(const Rect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
           ", " + std::to_string(r.h) + "]";
}

// Where a world point is drawn on the screen.
std::optional<Vec2> Drawn(Vec3 point) {
    Camera* camera = Camera::main();
    if (!camera) return std::nullopt;
    Vec3 s = camera->WorldToScreenPoint(point);
    return Vec2{s.x, s.y};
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

// Screen points, in drawing-buffer pixels, for the browser test's fingers:
// the centre of the named UI object, in the loading scene the item's spawn
// point and the drag surface over the world point (x, z), and where the
// world point (x, y, z) is drawn.
EMSCRIPTEN_KEEPALIVE const char* haul_web_locate(const char* uiName, float x, float z, float y) {
    using namespace haul;
    if (!game || !game->app->engine()) return "{}";
    Engine& engine = *game->app->engine();
    std::optional<Vec2> spawn;
    if (TransportManager* manager = TransportManager::handle.Get())
        if (Transform* at = manager->objSpawnPos.Get())
            spawn = FingerAbove(at->position().x, at->position().z);
    game->answer = "{\"screen\": " +
                   Point(Vec2{static_cast<float>(engine.platform().ScreenWidth()),
                              static_cast<float>(engine.platform().ScreenHeight())}) +
                   ", \"ui\": " + Point(FindUiCenter(engine, uiName ? uiName : "")) +
                   ", \"spawn\": " + Point(spawn) + ", \"over\": " + Point(FingerAbove(x, z)) +
                   ", \"drawn\": " + Point(Drawn({x, y, z})) + "}";
    return game->answer.c_str();
}

// Every button and text on the screen now, in drawing-buffer pixels: what a
// finger presses (its rect) and what an eye reads (the text's em size). Only
// what is drawn counts: active, enabled and not faded out.
EMSCRIPTEN_KEEPALIVE const char* haul_web_ui_controls() {
    using namespace haul;
    if (!game || !game->app->engine()) return "[]";
    Engine& engine = *game->app->engine();
    UiModule* ui = engine.FindModule<UiModule>();
    std::string out = "[";
    if (ui)
        ui->ForEachUiObject(engine, [&](GameObject& object, const UiFrame& frame, bool ownRect) {
            if (!ownRect || frame.alpha <= 0) return;
            std::string common = "\"name\": " + Quoted(object.name()) +
                                 ", \"rect\": " + RectJson(frame.ScreenRect());
            if (const Button* b = object.GetComponent<Button>(); b && b->enabled())
                out += (out.size() > 1 ? ", {" : "{") + std::string("\"kind\": \"button\", ") +
                       common + "}";
            if (const Text* t = object.GetComponent<Text>(); t && t->enabled() && !t->text.empty())
                out += (out.size() > 1 ? ", {" : "{") + std::string("\"kind\": \"text\", ") +
                       common + ", \"text\": " + Quoted(t->text) +
                       ", \"px\": " + std::to_string(TextPixelSize(*t, frame)) + "}";
        });
    game->answer = out + "]";
    return game->answer.c_str();
}

// A line from the page for the game's log (the persistent-storage answer).
EMSCRIPTEN_KEEPALIVE void haul_web_log(const char* line) {
    haul::Log::Info(std::string("page: ") + (line ? line : ""));
}

// The game's summary as one JSON object (what the program prints with
// --summary), plus whether the app is paused; read by the browser test.
EMSCRIPTEN_KEEPALIVE const char* haul_web_summary() {
    using haul::game;
    if (!game || !game->app->engine()) return "{}";
    std::string line = haul::SummaryLine(*game->app->engine());
    line.pop_back();  // the closing brace
    line += std::string(", \"paused\": ") + (game->page->paused() ? "true" : "false") + "}";
    game->answer = std::move(line);
    return game->answer.c_str();
}
}

int main() {
    using namespace haul;
    Prefs::SetCommittedHook(&SyncBrowserStorage);
    game = new WebGame;
    game->app = std::make_unique<App>(PageRun(), &MakePagePlatform);
    if (game->app->Init()) {
        ReportFailure(game->app->failure().c_str());
        return 1;
    }
    RunInBrowser(*game->page, &Frame, &Shutdown);
    return 0;
}
