#pragma once
// The renderer's working state and the types it keeps, shared by its files
// (Renderer.cpp: what a frame submits; RendererResources.cpp: the GL objects,
// programs, meshes and textures; RendererShadows.cpp: the shadow map;
// RendererPasses.cpp: the culling volumes and the passes that draw a frame).
// Internal to the renderer: nothing else includes it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/data/Sprite.h"
#include "engine/gl/GlFunctions.h"
#include "engine/render/Bounds.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Renderer.h"

namespace haul::render_detail {

struct Instance {
    float model[16];
    float color[4];
};

struct LineVertex {
    Vec3 position;
    uint8_t color[4];
};

struct UiVertex {
    float x, y, u, v;
    uint8_t color[4];
};

enum class UiMode { Picture = 0, Text = 1, Plain = 2 };
constexpr int kUiModeCount = 3;

// Quads in submission order that share a program (the mode), for pictures a
// texture, and whether they blend: a plain quad of an opaque colour covers
// what is under it whole, and is written without reading the screen.
struct UiBatch {
    UiMode mode;
    TextureId texture;  // 0 but for pictures
    bool blend;
    uint32_t firstQuad;
    uint32_t quadCount;
};

// What the camera sees: opaque shadow casters, opaque non-casters and
// see-through meshes; then the casters inside the shadow map's box, seen or
// not: those standing still, and those that moved.
enum InstanceList {
    kCasters = 0,
    kNonCasters = 1,
    kTransparent = 2,
    kStillCasters = 3,
    kMovingCasters = 4,
    kListCount = 5
};

// An opaque mesh in view, for drawing front to back: how far its box reaches
// from the camera (its centre's distance and its half diagonal, so the ground,
// the water and the long pieces of road come last), the order it came in
// (ties keep it), its list, its draw kind and its place in that list.
struct OpaqueEntry {
    float reach;
    uint32_t order;
    uint16_t list, kind;
    uint32_t index;
};

// Instances of one draw kind drawn together, from `first` in the frame's buffer.
struct DrawRun {
    int kind;
    size_t first, count;
};

// The meshes the renderer keeps: each kind at full detail, then the round
// kinds (Sphere, Cylinder, Capsule) at low detail, then at the least.
constexpr int kRoundKindCount = 3;
constexpr int kFirstLowKind = kMeshKindCount;
constexpr int kFirstLeastKind = kFirstLowKind + kRoundKindCount;
constexpr int kDrawKindCount = kFirstLeastKind + kRoundKindCount;

// A texture and what it is made from; its TextureId is its index plus one.
struct TextureSlot {
    GLuint name = 0;  // 0 while the GL objects are released, and in a free slot
    int width = 0, height = 0;
    bool used = false;
    const Sprite* sprite = nullptr;     // the pixels of a sprite's texture
    std::vector<unsigned char> pixels;  // those of any other, kept to make it again
    const unsigned char* rgba() const { return sprite ? sprite->Pixels().data() : pixels.data(); }
    // Texels that are not opaque white, summed over the rectangle from the
    // top-left corner to each texel ((width + 1) x (height + 1)); made the
    // first time a picture of this texture is drawn.
    std::vector<uint32_t> notWhite;
    // Whether every texel of the rectangle [x0, x1) x [y0, y1) (clamped to
    // the picture) is opaque white.
    bool AllWhite(int x0, int y0, int x1, int y1) {
        if (notWhite.empty()) {
            const int stride = width + 1;
            notWhite.assign(static_cast<size_t>(stride) * (height + 1), 0);
            const unsigned char* p = rgba();
            for (int y = 0; y < height; ++y) {
                uint32_t row = 0;
                for (int x = 0; x < width; ++x, p += 4) {
                    row += (p[0] & p[1] & p[2] & p[3]) != 255;
                    notWhite[static_cast<size_t>(y + 1) * stride + x + 1] =
                        notWhite[static_cast<size_t>(y) * stride + x + 1] + row;
                }
            }
        }
        x0 = std::clamp(x0, 0, width);
        x1 = std::clamp(x1, 0, width);
        y0 = std::clamp(y0, 0, height);
        y1 = std::clamp(y1, 0, height);
        if (x1 <= x0 || y1 <= y0) return false;
        const int stride = width + 1;
        auto at = [&](int x, int y) { return notWhite[static_cast<size_t>(y) * stride + x]; };
        return at(x1, y1) + at(x0, y0) - at(x1, y0) - at(x0, y1) == 0;
    }
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

// A GL buffer refilled every frame; it only ever grows.
class StreamBuffer {
  public:
    void Create(GLenum target, size_t bytes) {
        target_ = target;
        gl.GenBuffers(1, &id_);
        gl.BindBuffer(target_, id_);
        gl.BufferData(target_, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
        capacity_ = bytes;
    }
    void Upload(const void* data, size_t bytes) {
        gl.BindBuffer(target_, id_);
        if (bytes > capacity_) {
            capacity_ = std::max(bytes, capacity_ * 2);
            gl.BufferData(target_, static_cast<GLsizeiptr>(capacity_), nullptr, GL_DYNAMIC_DRAW);
        }
        if (bytes > 0) gl.BufferSubData(target_, 0, static_cast<GLsizeiptr>(bytes), data);
    }
    void Destroy() {
        if (id_) gl.DeleteBuffers(1, &id_);
        id_ = 0;
        capacity_ = 0;
    }
    GLuint id() const { return id_; }

  private:
    GLenum target_ = GL_ARRAY_BUFFER;
    GLuint id_ = 0;
    size_t capacity_ = 0;
};

inline const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

}  // namespace haul::render_detail

namespace haul {

using namespace render_detail;

struct Renderer::Impl {
    explicit Impl(std::optional<RenderQuality> asked);
    ~Impl();
    // Every GL object the renderer draws with, and the textures' objects.
    void BuildGlObjects();
    // Deletes the GL objects there are and forgets their names.
    void DeleteGlObjects();
    void BuildPrograms();
    void BuildMeshes();
    void BuildUiObjects();
    void BuildShadowMap();
    void BuildDepthTarget(GLuint& texture, GLuint& fbo);
    GLuint MakeTexture(int w, int h, const unsigned char* rgba);
    // A slot for a texture, its GL object made unless the objects are released.
    TextureId AddTexture(int w, int h, const Sprite* sprite, const unsigned char* rgba);
    TextureSlot* Slot(TextureId id);
    GLuint TextureName(TextureId id);

    void AddInstance(std::vector<Instance>& list, const Mat4& model, Color color);
    void AddUiQuad(const UiQuad& q, const uint8_t color[4], UiMode mode, TextureId texture);
    // How a quad of a picture is drawn: as a plain colour where every texel
    // it can sample is opaque white and it is not shrunk on screen (so only
    // the full-size level is read): the picture's sample would be 1 at every
    // pixel, as in the middle of a rounded panel. The plain program samples
    // nothing, and the middle is most of a panel's pixels.
    UiMode QuadMode(const UiQuad& q, TextureId texture);
    // The same with the quad's corners placed freely (a turned image).
    void AddUiCorners(const Vec2 corners[4], const UiQuad& uv, const uint8_t color[4], UiMode mode,
                      TextureId texture);
    // The light's view of the shadow map's box; `shadowed` is set to the
    // part of the map (x0, y0, x1, y1 in its [0, 1] coordinates) that the
    // shadowed slice of the view covers this frame, `shadowedFar` to the
    // depth, in the map's range, beyond which nothing is shadowed
    // (`shadowedDepth`).
    Mat4 LightViewProjection(Vec4& shadowed, float& shadowedDepth) const;
    // The camera's view and the shadow map's box for this frame's culling.
    void UpdateVolumes();
    void UploadInstances();
    void DrawInstances(int drawKind, size_t first, size_t count);
    // Whether a list of casters differs from the one the map was drawn from.
    bool CastersDiffer(int list, int kept) const;
    // Draws what changed of the shadow map: the casters standing still into
    // their own depth when they, or the light's view, changed; then that
    // depth copied into the map and the moving casters over it.
    void ShadowPass(const Mat4& lightViewProj);
    void DrawCasters(int list, const Mat4& lightViewProj);
    void MeshPass(const Mat4& lightViewProj);
    void LinePass();
    void SkyPass();
    // The frame's UI quads into their buffer, once the frame's are all in.
    void UploadUi();
    // The depth of the opaque UI quads, before the meshes are drawn.
    void OpaqueUiDepth();
    void UiPass();
    // Waits until the frame before this one is drawn. Without it nothing
    // bounds the frames a driver queues where no swap waits for the screen
    // (an offscreen pbuffer), and each queued frame holds its memory.
    void ThrottleFrames();
    // Empties the frame's lists (keeping their storage) and files its stats.
    void ClearSubmissions();

    // The mesh program with the shadow map ([1], built up front: scenes have
    // a sun) and without it ([0], built the first time a frame has no shadows).
    struct MeshVariant {
        GlProgram program;
        struct {
            GLint viewProj, lightViewProj, normalOffset, lightDir, lightColor, skyAmbient,
                groundAmbient, cameraPos, fogColor, fogRange, shadowedRect, shadowedFar;
        } u{};
    };
    MeshVariant meshVariants[2];
    void BuildMeshVariant(bool shadows);
    // The programs the first frame may do without (sky, line), made on the
    // frame after it: a frame that first shows the sky or an aim line (the
    // drive's start, the first drag) need not wait for a compile.
    void BuildDeferredPrograms();
    void BuildSkyProgram();
    void BuildLineProgram();
    void TouchFramebuffers();
    GlProgram shadowProgram, skyProgram, lineProgram;
    GlProgram uiPrograms[kUiModeCount];
    struct {
        GLint lightViewProj;
    } shadowU{};
    struct {
        GLint inverseViewRotProj, corners, top, horizon, sunDir, sunColor;
    } skyU{};
    struct {
        GLint viewProj, cameraPos, fogColor, fogRange;
    } lineU{};
    GLint uiScreen[kUiModeCount] = {};

    GpuMesh meshes[kDrawKindCount];
    StreamBuffer instanceBuffer, lineBuffer, uiBuffer;
    GLuint lineVao = 0, uiVao = 0, emptyVao = 0;
    GLuint uiIndexBuffer = 0;
    size_t uiIndexQuads = 0;
    bool uiUploaded = false;  // this frame's UI is in uiBuffer
    GLuint shadowFbo = 0, shadowTexture = 0;
    // The depth of the casters standing still, copied into the shadow map
    // before the moving ones are drawn over it.
    GLuint stillFbo = 0, stillTexture = 0;
    GLuint whiteTexture = 0, atlasTexture = 0;
    GLsync previousFrame = nullptr;

    std::vector<Instance> lists[kListCount][kDrawKindCount];
    std::vector<Instance> particleList;
    size_t listOffsets[kListCount][kDrawKindCount] = {};
    size_t particleOffset = 0;
    std::vector<Instance> instanceScratch;
    // The frame's opaque meshes in view, sorted front to back as they are
    // uploaded, and the runs of one kind they make in that order.
    std::vector<OpaqueEntry> opaqueOrder;
    std::vector<DrawRun> opaqueRuns;
    std::vector<LineVertex> lineVertices;
    std::vector<UiVertex> uiVertices;
    std::vector<UiBatch> uiBatches;
    std::vector<uint32_t> indexScratch;
    std::vector<TextureSlot> textures;
    bool glReady = false;  // the GL objects exist (see ReleaseGlObjects)
    int framesDrawn = 0;   // since the GL objects were made, up to 2
    std::unordered_map<const Sprite*, TextureId> spriteTextures;

    RenderQuality quality = RenderQuality::High;
    // The map's texels across: those across the shadowed sphere (the tier's
    // size) and a quarter more, the margin its box may slide by (see
    // LightViewProjection).
    int shadowMapSize = 1280;
    Frustum viewFrustum;
    Frustum shadowFrustum;
    // Pixels across one world unit at one unit from the camera, and shadow
    // map texels across one world unit.
    float viewPixelsPerUnit = 1;
    float shadowTexelsPerUnit = 1;
    Mat4 frameLightViewProj{1};  // the shadow map's view of this frame
    // Where this frame's pixels take shadows from the map (see
    // LightViewProjection): beyond the slice of the view the shadows cover,
    // the map holds casters only because its box is larger, and none are
    // shown there.
    Vec4 shadowedRect{0, 0, 1, 1};
    float shadowedFar = 1;
    // What the shadow map holds: the casters' model matrices (those standing
    // still, whose depth is also kept apart, and those that moved) and the
    // light's view.
    std::vector<Instance> shadowCasters[2][kDrawKindCount];  // [still, moving]
    Mat4 shadowLightViewProj{0};
    bool shadowMapValid = false;
    bool stillDepthValid = false;  // stillTexture holds the still casters' depth
    // The world box of this frame's moving casters, and the texels of the map
    // (x0, y0, x1, y1) the moving casters drawn into it last cover: outside
    // them the map holds the still casters' depth, so only that part is
    // copied back before the moving ones are drawn again.
    Aabb movingBox = Aabb::Empty();
    bool anyMoving = false;
    int movingTexels[4] = {0, 0, 0, 0};
    // The texels (x0, y0, x1, y1) a world box covers in the map, a texel of
    // margin round them, clamped to the map.
    void MapTexels(const Aabb& box, const Mat4& lightViewProj, int out[4]) const;
    // Files the texels this frame's moving casters cover in the map.
    void KeepMovingTexels(const Mat4& lightViewProj);

    DirectionalLight light;
    SkyStyle sky;
    float shadowDistance = 40;
    bool shadowsThisFrame = false;
    int width = 1, height = 1;
    CameraView camera;
    Mat4 viewProj{1};
    RenderStats stats;      // of the frame being submitted
    RenderStats lastStats;  // of the last frame drawn
    const FontAtlas* fonts = nullptr;
};

}  // namespace haul
