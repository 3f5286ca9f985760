#pragma once
// The 3D scene in the frame loop. In the render pass it opens the renderer's
// frame through the main camera and submits, under the active light, the
// active meshes of the grid's cells that meet the view or the shadow map's
// box (MeshGrid) and every active line and particle system; in the GUI pass, before any later
// module draws its GUI, it draws the frame (the UI's submissions included).
// So add it before the GUI module. Without graphics it draws nothing, and the
// screen conversions of cameras still work. When the platform's graphics go
// away after the renderer was made (a browser took the page's GL context),
// the renderer's GL objects are let go; when they come back, they are made
// again and the frames go on as before.
#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace haul {

class ComponentRegistry;

class RenderModule final : public EngineModule {
  public:
    RenderModule();
    ~RenderModule() override;

    // Adds a render module to the engine unless it has one.
    static RenderModule& Install(Engine& engine);

    void Render(Engine& engine) override;
    void Gui(Engine& engine) override;

    // The renderer once the platform has graphics and it could be made; none before.
    Renderer* renderer() { return renderer_.get(); }
    // The shading tier of the renderer made after this call; none: the device's.
    void SetQuality(std::optional<RenderQuality> quality) { quality_ = quality; }
    // Makes the renderer now (the shaders every frame uses built, the font
    // atlas uploaded) rather than at the first frame; false without graphics
    // or when it cannot be made.
    bool Prepare(Engine& engine) { return EnsureRenderer(engine); }
    // Fog reach and other sky settings; the colours come from the main camera.
    void SetSky(const SkyStyle& sky) { sky_ = sky; }

  private:
    bool EnsureRenderer(Engine& engine);
    // Releases or restores the renderer's GL objects as the platform's
    // graphics went or came back; true when it may draw.
    bool FollowGraphics(Engine& engine);

    std::unique_ptr<Renderer> renderer_;
    std::optional<RenderQuality> quality_;
    SkyStyle sky_;
    bool failed_ = false;
    bool frameOpen_ = false;
};

// Registers MeshRenderer, Camera, Light, LineRenderer and ParticleSystem for
// scene data, and adds each object's screen position through the main camera
// to scene dumps ("screen": [x, y, depth]).
void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace haul
