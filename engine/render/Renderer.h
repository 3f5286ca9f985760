#pragma once
// The low-level renderer. Each frame: BeginFrame (viewport and camera), any
// number of 3D and UI submissions, then EndFrame, which draws the shadow map,
// the lit meshes, lines, particles, the sky, and the UI in submission order,
// and empties the lists. UI may be submitted before BeginFrame too. Made once
// a GL context is current (the SDL platform makes one); all GL stays inside.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Font.h"
#include "engine/render/Meshes.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/UiGeometry.h"

namespace haul {

struct Sprite;

// No usable context, or a shader that does not build.
class RenderError : public std::runtime_error {
  public:
    explicit RenderError(const std::string& what) : std::runtime_error(what) {}
};

struct DirectionalLight {
    Vec3 direction{-0.35f, -0.85f, 0.4f};  // the way the light travels
    Color color{1.0f, 0.97f, 0.9f, 1};
    float intensity = 0.65f;
    Color ambient{0.6f, 0.64f, 0.74f, 1};  // from the sky; the ground side gets less
    bool shadows = true;
};

struct SkyStyle {
    Color top{0.30f, 0.60f, 0.95f, 1};
    Color horizon{0.80f, 0.91f, 0.99f, 1};
    // Distance fog into the horizon colour, world units from the camera.
    float fogStart = 45;
    float fogEnd = 160;
};

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;  // meshes in the camera's view, drawn
    int culledMeshes = 0;   // meshes submitted outside the view, not drawn
    int shadowCasters = 0;  // casters inside the shadow map's box
    int castersDrawn = 0;   // of them, drawn into the map (or the still ones' depth) this frame
    int lines = 0;
    int particles = 0;
    int uiQuads = 0;
    // The shadow map was drawn this frame; it is kept while no shadow caster,
    // the light or the shadow map's box (on a grid: see
    // LightViewProjection) moved.
    bool shadowMapDrawn = false;
    // Of that, the depth of the casters standing still was drawn again too.
    bool stillShadowsDrawn = false;
    // Programs compiled in this frame (those not made with the renderer:
    // the sky and line programs, made on the second frame unless an earlier
    // one draws them, and the mesh program without shadows).
    int programsBuilt = 0;
};

// The part of the screen where the view looks above the horizon, as
// triangles in normalised device coordinates (x, y pairs): the sky pass draws
// only there. `inverseViewRotProj` takes device coordinates on the far plane
// to directions (the camera's rotation and projection, inverted). Returns the
// number of corners written (0, 3, 6 or 9).
int SkyTriangles(const Mat4& inverseViewRotProj, float out[18]);

class Renderer {
  public:
    // Throws RenderError without a current, loaded GL context. Without a
    // quality the device chooses (see AutoRenderQuality).
    explicit Renderer(std::optional<RenderQuality> quality = std::nullopt);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void SetLight(const DirectionalLight& light);
    const DirectionalLight& light() const;
    void SetSky(const SkyStyle& sky);
    const SkyStyle& sky() const;
    // How far from the camera shadows reach.
    void SetShadowDistance(float distance);

    // Set the light before the frame's submissions: the shadow map's box,
    // which casters are kept for, follows from it and the camera.
    void BeginFrame(int width, int height, const CameraView& camera);
    // Whether a world box meets this frame's view, or the shadow map's box
    // (false when the light casts no shadows): what a caller may skip.
    bool InView(const Aabb& box) const;
    bool InShadowBox(const Aabb& box) const;
    // Whether DrawMesh draws a mesh of this box into the view this frame: in
    // view, and not (opaque) where the fog covers it whole below the horizon.
    bool DrawsInView(const Aabb& box, bool opaque) const;

    // Colours with alpha below 1 are drawn see-through, after the opaque ones.
    // What is outside the view is not drawn; a caster outside the view still
    // casts when it is inside the shadow map's box. Lines and particles out
    // of view are skipped the same way.
    // `standsStill`: the caller knows the mesh did not move since the last
    // frame; such casters' shadow depth is kept apart and drawn again only
    // when one of them (or the light's view) changes, the others are drawn
    // over a copy of it each time the map changes.
    void DrawMesh(MeshKind kind, const Mat4& model, Color color, bool castShadows = true,
                  bool standsStill = false);
    // A flat band `width` world units wide that turns to face the camera.
    void DrawLine(const Vec3& a, const Vec3& b, Color color, float width);
    void DrawParticles(const ParticleBurst& burst);

    void DrawRect(const UiRect& rect, Color color, const UiImage& image = {});
    void DrawText(std::string_view text, Vec2 position, float size, Color color,
                  TextAnchor anchor = TextAnchor::UpperLeft, FontStyle style = FontStyle::Regular);

    void EndFrame();
    // Waits until the GPU has drawn everything (timing; reading pixels).
    void Finish();

    // The GL context is gone or going (a browser may take a page's context
    // away and give it back later): every GL object of the renderer is
    // deleted (a lost context ignores the calls), and until RestoreGlObjects
    // frames are submitted and thrown away without a GL call.
    void ReleaseGlObjects();
    // Makes every GL object again in the current context, textures from the
    // pixels they were made from, so frames draw as before the release.
    // Throws RenderError as the constructor does; the objects stay released.
    void RestoreGlObjects();
    bool hasGlObjects() const;

    // Pictures for UI rectangles; rgba rows top first. The pixels are kept,
    // to make the texture again after a release. An id stays the same across
    // a release and a restore.
    TextureId CreateTexture(int width, int height, const unsigned char* rgba);
    // A PNG (or other stb_image format); throws DataError when unreadable.
    TextureId LoadTexture(const std::string& path);
    // The texture of a sprite, made on first use and kept for the renderer's
    // life; the sprite must outlive the renderer (it is made again from it).
    TextureId TextureFor(const Sprite& sprite);
    Vec2 TextureSize(TextureId texture) const;
    void DestroyTexture(TextureId texture);

    RenderQuality quality() const;
    const FontAtlas& fonts() const;
    // Counts of the last frame drawn.
    const RenderStats& stats() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace haul
