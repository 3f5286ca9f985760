/*
 * Runs the 3D part of a frame in two steps. Render makes or restores the renderer if needed, hands
 * it sky, light and camera, then submits meshes, lines and particles. Gui later ends that frame,
 * which does the actual drawing, and frameOpen_ carries the fact that a frame was begun from one
 * to the other. Cameras, lights and drawables are found through global lookups, so each is checked
 * against the engine being drawn.
 */
#include "engine/render/RenderModule.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Registry.h"
#include "engine/data/SceneDump.h"
#include "engine/render/Camera.h"
#include "engine/render/DetachBelow.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/LiveComponents.h"
#include "engine/render/MeshGrid.h"
#include "engine/render/MeshParts.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace haul {

namespace {

// Appends a member with a trailing comma, so the caller must write another member after it.
// Without a main camera or a current engine it adds nothing.
void WriteScreenMember(const GameObject& object, std::string& members) {
    Camera* camera = Camera::main();
    if (!camera || Engine::CurrentOrNull() == nullptr) return;
    Vec3 s = camera->WorldToScreenPoint(object.transform().position());
    members += "\"screen\": [";
    for (int i = 0; i < 3; ++i) {
        if (i) members += ", ";
        FieldCodec<float>::Write(s[i], members);
    }
    members += "], ";
}

// Both the module's constructor and RegisterRenderComponents call this; the static flag keeps the
// member from being written twice per object.
void AddScreenDumpOnce() {
    static bool added = false;
    if (added) return;
    added = true;
    AddDumpExtra(&WriteScreenMember);
}

// Only the objects of this engine's scenes (another engine may be alive).
bool InEngine(Engine& engine, const Component& c) {
    const Scene* scene = &c.gameObject().scene();
    return scene == &engine.scene() || scene == &engine.persistentScene();
}

}  // namespace

RenderModule::RenderModule() {
    AddScreenDumpOnce();
}
RenderModule::~RenderModule() = default;

RenderModule& RenderModule::Install(Engine& engine) {
    if (RenderModule* m = engine.FindModule<RenderModule>()) return *m;
    auto module = std::make_unique<RenderModule>();
    // Taken before the move empties the pointer; the module itself stays at the same address.
    RenderModule& ref = *module;
    engine.AddModule(std::move(module));
    return ref;
}

// Having no graphics yet is not a failure, so the next call tries again. An exception sets
// failed_, which nothing resets, so the renderer is not attempted a second time. The quality is
// read only at creation.
bool RenderModule::EnsureRenderer(Engine& engine) {
    if (renderer_) return FollowGraphics(engine);
    if (failed_ || !engine.platform().HasGraphics()) return false;
    try {
        renderer_ = std::make_unique<Renderer>(quality_);
        Log::Info(std::string("render quality: ") + RenderQualityName(renderer_->quality()));
    } catch (const std::exception& e) {
        // Logged once; the game goes on without pictures.
        failed_ = true;
        Log::Error(std::string("renderer: ") + e.what());
        return false;
    }
    return true;
}

// Needs renderer_ to be set. Each loss or return is logged once, because releasing or restoring
// changes what hasGlObjects reports on the next call.
bool RenderModule::FollowGraphics(Engine& engine) {
    const bool graphics = engine.platform().HasGraphics();
    if (renderer_->hasGlObjects()) {
        if (graphics) return true;
        renderer_->ReleaseGlObjects();
        Log::Info("renderer: the graphics context is gone; drawing stops until it is back");
        return false;
    }
    if (!graphics || failed_) return false;
    try {
        renderer_->RestoreGlObjects();
        Log::Info("renderer: the graphics context is back; its objects are made again");
    } catch (const std::exception& e) {
        // Shared with EnsureRenderer: after a failed restore, drawing stays off even if graphics
        // remain available.
        failed_ = true;
        Log::Error(std::string("renderer: ") + e.what());
        return false;
    }
    return true;
}

void RenderModule::Render(Engine& engine) {
    if (!EnsureRenderer(engine)) return;
    Renderer& r = *renderer_;
    Camera* camera = Camera::main();
    if (camera && !InEngine(engine, *camera)) camera = nullptr;
    // A copy, so the camera's colours don't overwrite the stored sky, which is used as it stands
    // when there is no camera.
    SkyStyle sky = sky_;
    if (camera) {
        sky.top = camera->skyTop;
        sky.horizon = camera->skyHorizon;
    }
    r.SetSky(sky);
    Light* light = Light::active();
    r.SetLight(light && InEngine(engine, *light) ? light->Settings() : DirectionalLight{});
    // Must come before any submission: DrawMesh culls against the view and shadow volumes set up
    // here, and hides fogged boxes by the sky set above.
    r.BeginFrame(engine.platform().ScreenWidth(), engine.platform().ScreenHeight(),
                 camera ? camera->shownView() : CameraView{});
    frameOpen_ = true;
    MeshGrid& grid = MeshGrid::Get();
    grid.Refresh();
    grid.ForEachNear(r, [&](const MeshGrid::Shape& s, const Mat4& world, bool standsStill) {
        if (s.owner.isActiveAndEnabled() && InEngine(engine, s.owner))
            r.DrawMesh(s.kind, world, s.color, s.castShadows, standsStill);
    });
    // Lines and particle bursts are few and move as they like: each is
    // offered, and the renderer skips those out of view.
    for (const SceneDrawable* d : LiveComponents<SceneDrawable>::All()) {
        const Component& c = d->component();
        if (c.isActiveAndEnabled() && InEngine(engine, c)) d->Submit(r);
    }
}

void RenderModule::Gui(Engine&) {
    if (!renderer_) return;
    // Without its GL objects the renderer only throws the frame's UI away.
    if (!frameOpen_ && renderer_->hasGlObjects()) return;
    // Cleared so that a later frame whose Render returns early is not ended as if it had begun.
    frameOpen_ = false;
    renderer_->EndFrame();
}

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Add<MeshRenderer>();
    registry.Add<MeshParts>();
    registry.Add<Camera>();
    registry.Add<Light>();
    registry.Add<LineRenderer>();
    registry.Add<ParticleSystem>();
    registry.Add<DetachBelow>();
    AddScreenDumpOnce();
}

}  // namespace haul
