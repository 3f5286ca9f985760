#include "engine/render/Renderer.h"

#include <stb_image.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/DataError.h"
#include "engine/render/RendererImpl.h"

namespace haul {

namespace {

// Below this radius in pixels (on screen or in the shadow map) a round
// shape is drawn at low detail: its outline then strays from the full
// one's by under a pixel. The radius is taken as the box's half diagonal,
// which errs large, so big shapes near the camera keep their full shading.
constexpr float kLowDetailPixels = 24;
// A round shape a few pixels across on screen is drawn at the least detail
// when its facets stray from its true outline by no more than this: a sphere
// under 5 pixels in radius, a cylinder under 10. It is measured by the
// radius of its round part where it comes nearest, so a long thin pole is
// taken for as thin as it is; nearly every triangle of the low detail would
// cover less than a pixel there.
constexpr float kLeastStrayPixels = 0.75f;

// The draw kind of a round shape in the view: `boxPixels` its box's half
// diagonal and `radiusPixels` its round part's radius, in pixels.
int RoundDrawKind(MeshKind kind, float boxPixels, float radiusPixels) {
    const int round = static_cast<int>(kind) - static_cast<int>(MeshKind::Sphere);
    if (RoundStray(kind, MeshDetail::Least) * radiusPixels <= kLeastStrayPixels)
        return kFirstLeastKind + round;
    return boxPixels < kLowDetailPixels ? kFirstLowKind + round : static_cast<int>(kind);
}

// Rounds to nearest after clamping: 0.5 becomes 127.5 + 0.5, so 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void Pack(Color c, uint8_t out[4]) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

// An opaque box every pixel of which the fog covers whole, below the
// horizon: it would be drawn in the horizon colour over what is behind it,
// which is the horizon colour too (the clear colour; anything farther is as
// fogged; the sky is drawn only above the horizon), so it is not drawn. The
// distance is the tier's own: to the camera in the high tier, along the view
// in the low one. A margin keeps the shader's rounding out of it.
bool HiddenByFog(const Aabb& box, const CameraView& camera, const SkyStyle& sky,
                 RenderQuality quality) {
    if (box.max.y >= camera.position.y) return false;
    const float fogEnd = std::max(sky.fogEnd, sky.fogStart + 0.01f);
    const float beyond = fogEnd * 1.02f + 1.0f;
    if (beyond >= camera.farClip) return false;
    if (quality == RenderQuality::High) {
        const Vec3 nearest = glm::clamp(camera.position, box.min, box.max);
        const Vec3 to = nearest - camera.position;
        return glm::dot(to, to) >= beyond * beyond;
    }
    const Vec3 forward = glm::normalize(camera.rotation) * Vec3(0, 0, 1);
    // The box's corner nearest along the view.
    const Vec3 corner{forward.x >= 0 ? box.min.x : box.max.x,
                      forward.y >= 0 ? box.min.y : box.max.y,
                      forward.z >= 0 ? box.min.z : box.max.z};
    return glm::dot(corner - camera.position, forward) >= beyond;
}

}  // namespace

Renderer::Renderer(std::optional<RenderQuality> quality) : impl_(std::make_unique<Impl>(quality)) {}
// Defined here because Impl is a complete type only in this file, and unique_ptr needs that to
// delete it.
Renderer::~Renderer() = default;

void Renderer::SetLight(const DirectionalLight& light) {
    impl_->light = light;
    impl_->UpdateVolumes();
}
const DirectionalLight& Renderer::light() const {
    return impl_->light;
}
void Renderer::SetSky(const SkyStyle& sky) {
    impl_->sky = sky;
}
const SkyStyle& Renderer::sky() const {
    return impl_->sky;
}
void Renderer::SetShadowDistance(float distance) {
    impl_->shadowDistance = std::max(distance, 1.0f);
    impl_->UpdateVolumes();
}
RenderQuality Renderer::quality() const {
    return impl_->quality;
}
const FontAtlas& Renderer::fonts() const {
    return *impl_->fonts;
}
const RenderStats& Renderer::stats() const {
    return impl_->lastStats;
}

void Renderer::BeginFrame(int width, int height, const CameraView& camera) {
    Impl& r = *impl_;
    r.width = std::max(width, 1);
    r.height = std::max(height, 1);
    r.camera = camera;
    r.viewProj = CameraViewProjection(camera, r.width, r.height);
    r.UpdateVolumes();
}

bool Renderer::InView(const Aabb& box) const {
    return impl_->viewFrustum.Intersects(box);
}

bool Renderer::DrawsInView(const Aabb& box, bool opaque) const {
    const Impl& r = *impl_;
    return r.viewFrustum.Intersects(box) &&
           !(opaque && HiddenByFog(box, r.camera, r.sky, r.quality));
}

bool Renderer::InShadowBox(const Aabb& box) const {
    return impl_->light.shadows && impl_->shadowFrustum.Intersects(box);
}

void Renderer::DrawMesh(MeshKind kind, const Mat4& model, Color color, bool castShadows,
                        bool standsStill) {
    Impl& r = *impl_;
    const Aabb box = TransformAabb(MeshBounds(kind), model);
    const bool opaque = color.a >= 0.999f;
    const bool round = HasLowDetail(kind);
    // The box's half diagonal: at least the shape's radius, however turned.
    const float halfDiagonal = round ? glm::length(box.max - box.min) * 0.5f : 0;
    if (DrawsInView(box, opaque)) {
        int list = !opaque ? kTransparent : castShadows ? kCasters : kNonCasters;
        int k = static_cast<int>(kind);
        const float distance = std::max(glm::length(box.centre() - r.camera.position), 1e-3f);
        if (round) {
            // A long shape's near end is larger on screen than its middle.
            const Vec3 nearest = glm::clamp(r.camera.position, box.min, box.max);
            const float nearestDistance = std::max(glm::length(nearest - r.camera.position), 1e-3f);
            k = RoundDrawKind(kind, halfDiagonal * r.viewPixelsPerUnit / distance,
                              RoundRadius(kind, model) * r.viewPixelsPerUnit / nearestDistance);
        }
        if (opaque) {
            const float reach = distance + glm::length(box.max - box.min) * 0.5f;
            r.opaqueOrder.push_back({reach, static_cast<uint32_t>(r.opaqueOrder.size()),
                                     static_cast<uint16_t>(list), static_cast<uint16_t>(k),
                                     static_cast<uint32_t>(r.lists[list][k].size())});
        }
        r.AddInstance(r.lists[list][k], model, color);
        ++r.stats.meshInstances;
    } else {
        ++r.stats.culledMeshes;
    }
    // A caster out of sight may still throw its shadow into the view.
    if (opaque && castShadows && r.light.shadows && r.shadowFrustum.Intersects(box)) {
        // The least detail is for the view only: a shadow's edge in the low
        // tier's map spans a few pixels of the screen.
        int k = static_cast<int>(kind);
        if (round && halfDiagonal * r.shadowTexelsPerUnit < kLowDetailPixels)
            k = kFirstLowKind + static_cast<int>(kind) - static_cast<int>(MeshKind::Sphere);
        r.AddInstance(r.lists[standsStill ? kStillCasters : kMovingCasters][k], model, color);
        if (!standsStill) {
            r.movingBox.Add(box);
            r.anyMoving = true;
        }
        ++r.stats.shadowCasters;
    }
}

void Renderer::DrawLine(const Vec3& a, const Vec3& b, Color color, float width) {
    Impl& r = *impl_;
    Vec3 along = b - a;
    // A line of no length covers no pixel (an aim line parked at one point).
    if (width <= 0 || along == Vec3(0)) return;
    Aabb box{glm::min(a, b) - Vec3(width * 0.5f), glm::max(a, b) + Vec3(width * 0.5f)};
    if (!r.viewFrustum.Intersects(box)) return;
    Vec3 toCamera = r.camera.position - (a + b) * 0.5f;
    Vec3 side = SafeNormalize(glm::cross(along, toCamera));
    if (side == Vec3(0)) side = glm::normalize(r.camera.rotation) * Vec3(1, 0, 0);
    side *= width * 0.5f;
    LineVertex v[4];
    v[0].position = a - side;
    v[1].position = a + side;
    v[2].position = b + side;
    v[3].position = b - side;
    for (LineVertex& lv : v) Pack(color, lv.color);
    for (int i : {0, 1, 2, 0, 2, 3}) r.lineVertices.push_back(v[i]);
    ++r.stats.lines;
}

void Renderer::DrawParticles(const ParticleBurst& burst) {
    Impl& r = *impl_;
    if (!burst.alive()) return;
    // A particle's box is its size along each axis at most, turned any way.
    Aabb box = Aabb::Empty();
    for (const Particle& p : burst.particles()) {
        box.Add(p.position - Vec3(p.size));
        box.Add(p.position + Vec3(p.size));
    }
    if (!r.viewFrustum.Intersects(box)) return;
    for (const Particle& p : burst.particles()) {
        r.AddInstance(r.particleList, burst.ModelMatrix(p),
                      Color{p.color.r, p.color.g, p.color.b, 1});
        ++r.stats.particles;
    }
}

void Renderer::DrawRect(const UiRect& rect, Color color, const UiImage& image) {
    Impl& r = *impl_;
    UiQuad quads[9];
    int n = BuildRectQuads(rect, image, quads);
    uint8_t packed[4];
    Pack(color, packed);
    UiMode modes[9];
    for (int i = 0; i < n; ++i) modes[i] = r.QuadMode(quads[i], image.texture);
    if (image.rotation != 0) {
        const Vec2 centre{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
        const float c = std::cos(image.rotation), s = std::sin(image.rotation);
        // y grows downwards, so a counter-clockwise turn lifts the +x side.
        auto turn = [&](float x, float y) {
            const float dx = x - centre.x, dy = y - centre.y;
            return Vec2{centre.x + dx * c + dy * s, centre.y - dx * s + dy * c};
        };
        for (int i = 0; i < n; ++i) {
            const UiQuad& q = quads[i];
            const Vec2 corners[4] = {turn(q.x0, q.y0), turn(q.x1, q.y0), turn(q.x1, q.y1),
                                     turn(q.x0, q.y1)};
            r.AddUiCorners(corners, q, packed, modes[i], image.texture);
        }
    } else {
        for (int i = 0; i < n; ++i) r.AddUiQuad(quads[i], packed, modes[i], image.texture);
    }
    r.stats.uiQuads += n;
}

void Renderer::DrawText(std::string_view text, Vec2 position, float size, Color color,
                        TextAnchor anchor, FontStyle style) {
    Impl& r = *impl_;
    if (size <= 0 || text.empty()) return;
    uint8_t packed[4];
    Pack(color, packed);
    // Layout calls back once per glyph, with the corners and atlas coordinates of its quad.
    r.fonts->font(style).Layout(text, position, size, anchor, [&](const GlyphQuad& g) {
        // Texture 0 means no picture of its own; the glyphs come from the atlas UiPass binds.
        r.AddUiQuad(UiQuad{g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1}, packed, UiMode::Text,
                    0);
        ++r.stats.uiQuads;
    });
}

void Renderer::EndFrame() {
    Impl& r = *impl_;
    if (!r.glReady) {
        r.ClearSubmissions();
        return;
    }
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    r.UploadInstances();
    const Mat4 lightViewProj = r.frameLightViewProj;
    bool anyCasters = false;
    for (int list : {kStillCasters, kMovingCasters})
        for (const auto& kind : r.lists[list]) anyCasters |= !kind.empty();
    r.shadowsThisFrame = r.light.shadows && anyCasters;
    if (!r.shadowsThisFrame)
        r.shadowMapValid = false;
    else
        r.ShadowPass(lightViewProj);

    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, r.width, r.height);
    gl.ClearColor(r.sky.horizon.r, r.sky.horizon.g, r.sky.horizon.b, 1);
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.UploadUi();
    r.OpaqueUiDepth();
    r.MeshPass(lightViewProj);
    // The first frame's UI programs meet the driver's compiler at their
    // first draw: a software rasteriser shades the meshes meanwhile.
    if (r.framesDrawn == 0) gl.Flush();
    r.LinePass();
    r.SkyPass();
    r.UiPass();
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    r.ThrottleFrames();
    // Counts to the second frame only: a long run never wraps it.
    if (r.framesDrawn < 2 && ++r.framesDrawn == 2) r.BuildDeferredPrograms();
    r.ClearSubmissions();
}

void Renderer::Finish() {
    if (impl_->glReady) gl.Finish();
}

// Submissions and new textures are still accepted afterwards; EndFrame discards the former, and
// the latter get their GL objects on restore.
void Renderer::ReleaseGlObjects() {
    if (!impl_->glReady) return;
    impl_->DeleteGlObjects();
    impl_->glReady = false;
}

void Renderer::RestoreGlObjects() {
    Impl& r = *impl_;
    if (r.glReady) return;
    if (!GlContext().loaded) throw RenderError("no GL context to make the renderer's objects in");
    try {
        r.BuildGlObjects();
    } catch (...) {
        // Deletes what the failed build had made. glReady stays false, so EndFrame keeps
        // discarding frames.
        r.DeleteGlObjects();
        throw;
    }
    r.glReady = true;
    // The sky and line programs were released too; counting from 0 lets them be built behind the
    // second frame again.
    r.framesDrawn = 0;
}

bool Renderer::hasGlObjects() const {
    return impl_->glReady;
}

// Copies the pixels, so the caller may free them as soon as this returns. Expects width * height *
// 4 bytes in RGBA order.
TextureId Renderer::CreateTexture(int width, int height, const unsigned char* rgba) {
    if (width <= 0 || height <= 0 || !rgba) throw RenderError("a texture needs pixels");
    return impl_->AddTexture(width, height, nullptr, rgba);
}

TextureId Renderer::LoadTexture(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The 4 makes stb_image return RGBA whatever the file holds; `channels` gets the file's own
    // count and is not used.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels)
        throw DataError(path + ": cannot read the picture (" + stbi_failure_reason() + ")");
    TextureId id = CreateTexture(w, h, pixels);
    stbi_image_free(pixels);
    return id;
}

TextureId Renderer::TextureFor(const Sprite& sprite) {
    auto& cache = impl_->spriteTextures;
    if (auto it = cache.find(&sprite); it != cache.end()) return it->second;
    if (sprite.width <= 0 || sprite.height <= 0 || sprite.Pixels().empty())
        throw RenderError("a texture needs pixels");
    TextureId id = impl_->AddTexture(sprite.width, sprite.height, &sprite, sprite.Pixels().data());
    cache.emplace(&sprite, id);
    return id;
}

// 0 x 0 for an id without a texture, so callers that divide by the size have to check.
Vec2 Renderer::TextureSize(TextureId texture) const {
    const TextureSlot* t = impl_->Slot(texture);
    if (!t) return {0, 0};
    return {static_cast<float>(t->width), static_cast<float>(t->height)};
}

void Renderer::DestroyTexture(TextureId texture) {
    TextureSlot* t = impl_->Slot(texture);
    if (!t) return;
    // The name is 0 while the GL objects are released, and then there is nothing to delete.
    if (t->name) gl.DeleteTextures(1, &t->name);
    *t = TextureSlot{};
    // Left in the cache, the sprite would keep getting this id, which by then may belong to
    // another texture.
    auto& cache = impl_->spriteTextures;
    for (auto c = cache.begin(); c != cache.end();)
        c = c->second == texture ? cache.erase(c) : std::next(c);
}

}  // namespace haul
