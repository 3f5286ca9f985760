#include "engine/render/Renderer.h"

#include <stb_image.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/data/Sprite.h"
#include "engine/gl/GlFunctions.h"
#include "engine/render/Bounds.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Mipmaps.h"
#include "engine/render/ShaderSources.h"

namespace haul {

namespace {

// Shadow casters this far behind the visible slice still reach it.
constexpr float kShadowCasterReach = 30.0f;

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

// Quads in submission order that share a program (the mode) and, for
// pictures, a texture.
struct UiBatch {
    UiMode mode;
    TextureId texture;  // 0 but for pictures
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

// The meshes the renderer keeps: each kind at full detail, then the round
// kinds (Sphere, Cylinder, Capsule) at low detail.
constexpr int kDrawKindCount = kMeshKindCount + 3;
constexpr int kFirstLowKind = kMeshKindCount;
// Below this radius in pixels (on screen or in the shadow map) a round
// shape is drawn at low detail: its outline then strays from the full
// one's by under a pixel.
constexpr float kLowDetailPixels = 24;

int LowKind(MeshKind kind) {
    return kFirstLowKind + static_cast<int>(kind) - static_cast<int>(MeshKind::Sphere);
}

MeshData BuildDrawKind(int k) {
    if (k < kFirstLowKind) return BuildMesh(static_cast<MeshKind>(k));
    return BuildMesh(static_cast<MeshKind>(k - kFirstLowKind + static_cast<int>(MeshKind::Sphere)),
                     MeshDetail::Low);
}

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

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void Pack(Color c, uint8_t out[4]) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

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

const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// Uploads every level, made here (see Mipmaps.h), to the bound texture.
void UploadMipmapped(GLint internalFormat, GLenum format, int channels, int w, int h,
                     const unsigned char* pixels) {
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    ImageLevel level;
    const unsigned char* source = pixels;
    for (int mip = 1; w > 1 || h > 1; ++mip) {
        level = HalveImage(source, w, h, channels);
        w = level.width;
        h = level.height;
        gl.TexImage2D(GL_TEXTURE_2D, mip, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE,
                      level.pixels.data());
        source = level.pixels.data();
    }
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

int SkyTriangles(const Mat4& inverseViewRotProj, float out[18]) {
    // How far above the horizon the view looks through a screen point: the
    // far-plane point's height over its w, linear across the screen.
    auto height = [&](Vec2 p) {
        Vec4 far = inverseViewRotProj * Vec4(p.x, p.y, 1, 1);
        return far.w != 0 ? far.y / far.w : far.y;
    };
    const Vec2 screen[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // The screen's rectangle cut to the half above the horizon: at most five corners.
    Vec2 kept[5];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = screen[i], b = screen[(i + 1) % 4];
        float ha = height(a), hb = height(b);
        if (ha >= 0) kept[n++] = a;
        if ((ha >= 0) != (hb >= 0) && n < 5) kept[n++] = a + (b - a) * (ha / (ha - hb));
    }
    if (n < 3) return 0;
    int count = 0;
    for (int i = 1; i + 1 < n; ++i)
        for (const Vec2& p : {kept[0], kept[i], kept[i + 1]}) {
            out[count * 2] = p.x;
            out[count * 2 + 1] = p.y;
            ++count;
        }
    return count;
}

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
                groundAmbient, cameraPos, cameraForward, fogColor, fogRange, shadowedRect,
                shadowedFar;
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

Renderer::Impl::Impl(std::optional<RenderQuality> asked) {
    if (!GlContext().loaded)
        throw RenderError("no GL context: create the renderer after the platform");
    quality = ChooseRenderQuality(asked);
    shadowMapSize = ShadowMapSize(quality) * 5 / 4;
    fonts = &FontAtlas::Default();
    try {
        BuildGlObjects();
    } catch (...) {
        DeleteGlObjects();
        throw;
    }
    glReady = true;

    for (auto& kindLists : lists)
        for (auto& list : kindLists) list.reserve(256);
    for (auto& kinds : shadowCasters)
        for (auto& list : kinds) list.reserve(256);
    particleList.reserve(1024);
    instanceScratch.reserve(4096);
    lineVertices.reserve(6 * 256);
    uiVertices.reserve(4 * 4096);
    uiBatches.reserve(256);
    textures.reserve(64);
}

Renderer::Impl::~Impl() {
    if (!gl.DeleteBuffers) return;  // the context went first; its objects went with it
    DeleteGlObjects();
}

void Renderer::Impl::BuildGlObjects() {
    BuildPrograms();
    BuildMeshes();
    BuildUiObjects();
    BuildShadowMap();
    for (TextureSlot& t : textures)
        if (t.used) t.name = MakeTexture(t.width, t.height, t.rgba());
    TouchFramebuffers();
}

void Renderer::Impl::DeleteGlObjects() {
    for (GpuMesh& m : meshes) {
        gl.DeleteVertexArrays(1, &m.vao);
        gl.DeleteBuffers(1, &m.vbo);
        gl.DeleteBuffers(1, &m.ibo);
        m = GpuMesh{};
    }
    instanceBuffer.Destroy();
    lineBuffer.Destroy();
    uiBuffer.Destroy();
    gl.DeleteBuffers(1, &uiIndexBuffer);
    uiIndexBuffer = 0;
    uiIndexQuads = 0;
    GLuint vaos[3] = {lineVao, uiVao, emptyVao};
    gl.DeleteVertexArrays(3, vaos);
    lineVao = uiVao = emptyVao = 0;
    GLuint fbos[2] = {shadowFbo, stillFbo};
    gl.DeleteFramebuffers(2, fbos);
    GLuint own[4] = {shadowTexture, stillTexture, whiteTexture, atlasTexture};
    gl.DeleteTextures(4, own);
    shadowFbo = stillFbo = shadowTexture = stillTexture = whiteTexture = atlasTexture = 0;
    shadowMapValid = false;
    stillDepthValid = false;
    for (TextureSlot& t : textures) {
        if (t.name) gl.DeleteTextures(1, &t.name);
        t.name = 0;
    }
    for (MeshVariant& v : meshVariants) v.program.Release();
    for (GlProgram* p : {&shadowProgram, &skyProgram, &lineProgram}) p->Release();
    for (GlProgram& p : uiPrograms) p.Release();
    if (previousFrame) gl.DeleteSync(previousFrame);
    previousFrame = nullptr;
}

void Renderer::Impl::BuildPrograms() {
    // The sky and line programs wait for their first use: a scene's first
    // frame often has neither (looking down on the yard, no aim line yet),
    // and each program costs the start a compile and the driver's variants.
    BuildMeshVariant(true);
    shadowProgram.Build("shadow", shaders::kShadowVertex, shaders::kShadowFragment);
    shadowU.lightViewProj = shadowProgram.Uniform("uLightViewProj");
    static const char* const kUiNames[kUiModeCount] = {"ui picture", "ui text", "ui plain"};
    for (int mode = 0; mode < kUiModeCount; ++mode) {
        GlProgram& p = uiPrograms[mode];
        const std::string define = "#define HAUL_UI_MODE " + std::to_string(mode) + "\n";
        p.Build(kUiNames[mode], shaders::kUiVertex, shaders::kUiFragment, define.c_str());
        uiScreen[mode] = p.Uniform("uScreen");
        p.Use();
        if (mode == static_cast<int>(UiMode::Picture)) gl.Uniform1i(p.Uniform("uImage"), 0);
        if (mode == static_cast<int>(UiMode::Text)) gl.Uniform1i(p.Uniform("uAtlas"), 1);
    }
}

void Renderer::Impl::BuildDeferredPrograms() {
    if (!skyProgram.id()) BuildSkyProgram();
    if (!lineProgram.id()) BuildLineProgram();
}

void Renderer::Impl::BuildSkyProgram() {
    ++stats.programsBuilt;
    skyProgram.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    const GlProgram& s = skyProgram;
    skyU = {s.Uniform("uInverseViewRotProj"),
            s.Uniform("uCorners"),
            s.Uniform("uTop"),
            s.Uniform("uHorizon"),
            s.Uniform("uSunDir"),
            s.Uniform("uSunColor")};
}

void Renderer::Impl::BuildLineProgram() {
    ++stats.programsBuilt;
    lineProgram.Build("line", shaders::kLineVertex, shaders::kLineFragment);
    const GlProgram& l = lineProgram;
    lineU = {l.Uniform("uViewProj"), l.Uniform("uCameraPos"), l.Uniform("uFogColor"),
             l.Uniform("uFogRange")};
}

void Renderer::Impl::BuildMeshVariant(bool shadows) {
    std::string defines;
    if (quality == RenderQuality::High) defines += "#define HAUL_QUALITY_HIGH 1\n";
    if (shadows) defines += "#define HAUL_SHADOWS 1\n";
    MeshVariant& v = meshVariants[shadows ? 1 : 0];
    v.program.Build(shadows ? "mesh" : "mesh without shadows", shaders::kMeshVertex,
                    shaders::kMeshFragment, defines.c_str());
    const GlProgram& m = v.program;
    v.u = {m.Uniform("uViewProj"),      m.Uniform("uLightViewProj"), m.Uniform("uNormalOffset"),
           m.Uniform("uLightDir"),      m.Uniform("uLightColor"),    m.Uniform("uSkyAmbient"),
           m.Uniform("uGroundAmbient"), m.Uniform("uCameraPos"),     m.Uniform("uCameraForward"),
           m.Uniform("uFogColor"),      m.Uniform("uFogRange"),      m.Uniform("uShadowedRect"),
           m.Uniform("uShadowedFar")};
    v.program.Use();
    gl.Uniform1i(m.Uniform("uShadowMap"), 2);
}

void Renderer::Impl::BuildMeshes() {
    instanceBuffer.Create(GL_ARRAY_BUFFER, sizeof(Instance) * 1024);
    for (int k = 0; k < kDrawKindCount; ++k) {
        MeshData data = BuildDrawKind(k);
        GpuMesh& m = meshes[k];
        gl.GenVertexArrays(1, &m.vao);
        gl.BindVertexArray(m.vao);
        gl.GenBuffers(1, &m.vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl.BufferData(GL_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                      data.vertices.data(), GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                               Offset(offsetof(MeshVertex, position)));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                               Offset(offsetof(MeshVertex, normal)));
        gl.GenBuffers(1, &m.ibo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                      data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        // Per-instance model matrix and colour; pointed at each draw's range later.
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
        for (GLuint a = 2; a <= 6; ++a) {
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                   Offset((a - 2) * 16));
            gl.VertexAttribDivisor(a, 1);
        }
    }
    gl.BindVertexArray(0);
}

void Renderer::Impl::BuildUiObjects() {
    gl.GenVertexArrays(1, &emptyVao);

    gl.GenVertexArrays(1, &lineVao);
    gl.BindVertexArray(lineVao);
    lineBuffer.Create(GL_ARRAY_BUFFER, sizeof(LineVertex) * 6 * 256);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                           Offset(offsetof(LineVertex, position)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LineVertex),
                           Offset(offsetof(LineVertex, color)));

    gl.GenVertexArrays(1, &uiVao);
    gl.BindVertexArray(uiVao);
    uiBuffer.Create(GL_ARRAY_BUFFER, sizeof(UiVertex) * 4 * 4096);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                           Offset(offsetof(UiVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                           Offset(offsetof(UiVertex, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                           Offset(offsetof(UiVertex, color)));
    gl.GenBuffers(1, &uiIndexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
    gl.BindVertexArray(0);

    const unsigned char white[4] = {255, 255, 255, 255};
    whiteTexture = MakeTexture(1, 1, white);

    gl.GenTextures(1, &atlasTexture);
    gl.BindTexture(GL_TEXTURE_2D, atlasTexture);
    UploadMipmapped(GL_R8, GL_RED, 1, fonts->width(), fonts->height(), fonts->pixels().data());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void Renderer::Impl::TouchFramebuffers() {
    // The driver makes a framebuffer's memory on its first use. Cleared and
    // flushed now, the screen and the shadow map are made while the scene
    // loads rather than inside the first frame.
    for (GLuint fbo : {shadowFbo, stillFbo}) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Flush();
}

void Renderer::Impl::BuildShadowMap() {
    BuildDepthTarget(shadowTexture, shadowFbo);
    BuildDepthTarget(stillTexture, stillFbo);
}

void Renderer::Impl::BuildDepthTarget(GLuint& texture, GLuint& fbo) {
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowMapSize, shadowMapSize, 0,
                  GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    const GLenum none = GL_NONE;
    gl.DrawBuffers(1, &none);
    gl.ReadBuffer(GL_NONE);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw RenderError("the shadow map framebuffer is incomplete (status " +
                          std::to_string(status) + ")");
}

GLuint Renderer::Impl::MakeTexture(int w, int h, const unsigned char* rgba) {
    GLuint id = 0;
    gl.GenTextures(1, &id);
    gl.BindTexture(GL_TEXTURE_2D, id);
    UploadMipmapped(GL_RGBA8, GL_RGBA, 4, w, h, rgba);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

TextureId Renderer::Impl::AddTexture(int w, int h, const Sprite* sprite,
                                     const unsigned char* rgba) {
    auto slot = std::find_if(textures.begin(), textures.end(),
                             [](const TextureSlot& t) { return !t.used; });
    if (slot == textures.end()) slot = textures.insert(textures.end(), TextureSlot{});
    TextureSlot& t = *slot;
    t.width = w;
    t.height = h;
    t.used = true;
    t.sprite = sprite;
    if (!sprite) t.pixels.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
    t.name = glReady ? MakeTexture(w, h, rgba) : 0;
    return static_cast<TextureId>(slot - textures.begin()) + 1;
}

TextureSlot* Renderer::Impl::Slot(TextureId id) {
    if (id == 0 || id > textures.size() || !textures[id - 1].used) return nullptr;
    return &textures[id - 1];
}

GLuint Renderer::Impl::TextureName(TextureId id) {
    const TextureSlot* t = Slot(id);
    return t && t->name ? t->name : whiteTexture;
}

void Renderer::Impl::AddInstance(std::vector<Instance>& list, const Mat4& model, Color color) {
    Instance& inst = list.emplace_back();
    std::memcpy(inst.model, glm::value_ptr(model), sizeof inst.model);
    inst.color[0] = color.r;
    inst.color[1] = color.g;
    inst.color[2] = color.b;
    inst.color[3] = color.a;
}

UiMode Renderer::Impl::QuadMode(const UiQuad& q, TextureId texture) {
    if (!texture) return UiMode::Plain;
    TextureSlot* t = Slot(texture);
    if (!t || !t->name) return UiMode::Picture;
    const float spanU = std::abs(q.u1 - q.u0) * static_cast<float>(t->width);
    const float spanV = std::abs(q.v1 - q.v0) * static_cast<float>(t->height);
    if (q.x1 - q.x0 < spanU || q.y1 - q.y0 < spanV) return UiMode::Picture;
    // A bilinear sample at texel coordinate c reads the texels at
    // floor(c - 0.5) and the one after it (clamped to the edge).
    auto first = [](float a, float b, int size) {
        return static_cast<int>(std::floor(std::min(a, b) * static_cast<float>(size) - 0.5f));
    };
    auto end = [](float a, float b, int size) {
        return static_cast<int>(std::floor(std::max(a, b) * static_cast<float>(size) - 0.5f)) + 2;
    };
    const bool white = t->AllWhite(first(q.u0, q.u1, t->width), first(q.v0, q.v1, t->height),
                                   end(q.u0, q.u1, t->width), end(q.v0, q.v1, t->height));
    return white ? UiMode::Plain : UiMode::Picture;
}

void Renderer::Impl::AddUiQuad(const UiQuad& q, const uint8_t color[4], UiMode mode,
                               TextureId texture) {
    const Vec2 corners[4] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
    AddUiCorners(corners, q, color, mode, texture);
}

void Renderer::Impl::AddUiCorners(const Vec2 corners[4], const UiQuad& q, const uint8_t color[4],
                                  UiMode mode, TextureId texture) {
    if (mode != UiMode::Picture) texture = 0;
    bool fits =
        !uiBatches.empty() && uiBatches.back().mode == mode && uiBatches.back().texture == texture;
    if (!fits) {
        auto first = static_cast<uint32_t>(uiVertices.size() / 4);
        uiBatches.push_back({mode, texture, first, 0});
    }
    ++uiBatches.back().quadCount;
    auto vertex = [&](float x, float y, float u, float v) {
        UiVertex& out = uiVertices.emplace_back();
        out = {x, y, u, v, {color[0], color[1], color[2], color[3]}};
    };
    vertex(corners[0].x, corners[0].y, q.u0, q.v0);
    vertex(corners[1].x, corners[1].y, q.u1, q.v0);
    vertex(corners[2].x, corners[2].y, q.u1, q.v1);
    vertex(corners[3].x, corners[3].y, q.u0, q.v1);
}

Mat4 Renderer::Impl::LightViewProjection(Vec4& shadowed, float& shadowedDepth) const {
    Vec3 dir = SafeNormalize(light.direction);
    if (dir == Vec3(0)) dir = Vec3(0, -1, 0);
    // A sphere around the slice of the view the shadows cover: its size does
    // not change as the camera turns, so shadow edges hold still.
    float nearD = std::max(camera.nearClip, 0.01f);
    float farD = std::max(nearD + 0.1f, std::min(shadowDistance, camera.farClip));
    float tanHalf = std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    Quat rot = glm::normalize(camera.rotation);
    Vec3 corners[8];
    Vec3 centre(0);
    for (int i = 0; i < 8; ++i) {
        float d = (i & 4) ? farD : nearD;
        float hh = d * tanHalf, hw = hh * aspect;
        Vec3 local((i & 1) ? hw : -hw, (i & 2) ? hh : -hh, d);
        corners[i] = camera.position + rot * local;
        centre += corners[i] / 8.0f;
    }
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius);
    Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 lightView = glm::lookAt(Vec3(0), dir, up);
    Vec3 c = Vec3(lightView * Vec4(centre, 1));
    // The box holds still while the view moves, so the depth of the casters
    // standing still can be kept across frames (the drive, where the camera
    // follows the truck): its corner is snapped to a grid of half the
    // sphere's radius in the light's view, and it reaches that step beyond
    // the sphere on every side, so the sphere stays inside until the grid
    // steps. The map has the texels for the margin, so a texel covers what
    // it would for the sphere alone; the step is a whole number of texels
    // (the tier's map size is a multiple of 4), so texels keep their place
    // in the world and edges do not crawl.
    const float step = radius * 0.5f;
    const Vec3 sphere = c;
    c.x = std::floor(c.x / step) * step;
    c.y = std::floor(c.y / step) * step;
    c.z = std::floor(c.z / step) * step;
    const float left = c.x - radius, bottom = c.y - radius, across = 2 * radius + step;
    const float zNear = -c.z - step - radius - kShadowCasterReach, zFar = -c.z + radius;
    Mat4 proj = glm::ortho(left, left + across, bottom, bottom + across, zNear, zFar);
    // The sphere's own square, on whole texels as the box is, and its far
    // side: pixels outside take no shadow, as when the map covered it alone.
    const float texel = across / static_cast<float>(shadowMapSize);
    const float sx = std::floor(sphere.x / texel) * texel,
                sy = std::floor(sphere.y / texel) * texel;
    shadowed =
        Vec4(sx - radius - left, sy - radius - bottom, sx + radius - left, sy + radius - bottom) /
        across;
    shadowedDepth = (-sphere.z + radius - zNear) / (zFar - zNear);
    return proj * lightView;
}

void Renderer::Impl::UpdateVolumes() {
    frameLightViewProj = LightViewProjection(shadowedRect, shadowedFar);
    viewFrustum = Frustum(viewProj);
    shadowFrustum = Frustum(frameLightViewProj);
    const float fov = std::clamp(camera.fieldOfView, 1e-3f, 179.0f);
    viewPixelsPerUnit = static_cast<float>(height) * 0.5f / std::tan(glm::radians(fov) * 0.5f);
    // The light's view maps its box's width to the map's (clip x spans 2).
    shadowTexelsPerUnit = glm::length(Vec3(frameLightViewProj[0][0], frameLightViewProj[1][0],
                                           frameLightViewProj[2][0])) *
                          0.5f * static_cast<float>(shadowMapSize);
}

void Renderer::Impl::UploadInstances() {
    instanceScratch.clear();
    for (int l = 0; l < kListCount; ++l) {
        for (int k = 0; k < kDrawKindCount; ++k) {
            listOffsets[l][k] = instanceScratch.size();
            instanceScratch.insert(instanceScratch.end(), lists[l][k].begin(), lists[l][k].end());
        }
    }
    particleOffset = instanceScratch.size();
    instanceScratch.insert(instanceScratch.end(), particleList.begin(), particleList.end());
    instanceBuffer.Upload(instanceScratch.data(), instanceScratch.size() * sizeof(Instance));
}

void Renderer::Impl::DrawInstances(int drawKind, size_t first, size_t count) {
    if (count == 0) return;
    const GpuMesh& m = meshes[drawKind];
    gl.BindVertexArray(m.vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
    for (GLuint a = 2; a <= 6; ++a)
        gl.VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               Offset(first * sizeof(Instance) + (a - 2) * 16));
    gl.DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                             static_cast<GLsizei>(count));
    ++stats.drawCalls;
}

bool Renderer::Impl::CastersDiffer(int list, int kept) const {
    for (int k = 0; k < kDrawKindCount; ++k) {
        const std::vector<Instance>& now = lists[list][k];
        const std::vector<Instance>& drawn = shadowCasters[kept][k];
        if (now.size() != drawn.size()) return true;
        for (size_t i = 0; i < now.size(); ++i)
            if (std::memcmp(now[i].model, drawn[i].model, sizeof now[i].model) != 0) return true;
    }
    return false;
}

void Renderer::Impl::DrawCasters(int list, const Mat4& lightViewProj) {
    gl.Viewport(0, 0, shadowMapSize, shadowMapSize);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    // Both faces: open shapes (the plane) cast too, and closed ones are biased below.
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    gl.PolygonOffset(1.5f, 3.0f);
    shadowProgram.Use();
    gl.UniformMatrix4fv(shadowU.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    for (int k = 0; k < kDrawKindCount; ++k) {
        DrawInstances(k, listOffsets[list][k], lists[list][k].size());
        stats.castersDrawn += static_cast<int>(lists[list][k].size());
    }
    gl.Disable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::ShadowPass(const Mat4& lightViewProj) {
    const bool viewChanged = !shadowMapValid || lightViewProj != shadowLightViewProj;
    const bool stillChanged = viewChanged || CastersDiffer(kStillCasters, 0);
    if (!stillChanged && !CastersDiffer(kMovingCasters, 1)) return;  // the map holds
    // Kept for the next frames: the storage only grows, so copying allocates
    // only when a frame has more casters than any before it.
    for (int k = 0; k < kDrawKindCount; ++k) {
        shadowCasters[0][k] = lists[kStillCasters][k];
        shadowCasters[1][k] = lists[kMovingCasters][k];
    }
    shadowLightViewProj = lightViewProj;
    shadowMapValid = true;
    stats.shadowMapDrawn = true;
    if (viewChanged) {
        // The map's box stepped to the next place on its grid (the camera
        // follows the truck) or the light turned: nothing kept holds, so
        // every caster goes straight into the map, and the still ones' depth
        // waits for a frame whose box holds (the next, while driving on).
        stillDepthValid = false;
        gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        DrawCasters(kStillCasters, lightViewProj);
        DrawCasters(kMovingCasters, lightViewProj);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (stillChanged || !stillDepthValid) {
        stillDepthValid = true;
        stats.stillShadowsDrawn = true;
        gl.BindFramebuffer(GL_FRAMEBUFFER, stillFbo);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        DrawCasters(kStillCasters, lightViewProj);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
    gl.BlitFramebuffer(0, 0, shadowMapSize, shadowMapSize, 0, 0, shadowMapSize, shadowMapSize,
                       GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    DrawCasters(kMovingCasters, lightViewProj);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::MeshPass(const Mat4& lightViewProj) {
    MeshVariant& variant = meshVariants[shadowsThisFrame ? 1 : 0];
    if (!variant.program.id()) {
        BuildMeshVariant(shadowsThisFrame);
        ++stats.programsBuilt;
    }
    const auto& meshU = variant.u;
    variant.program.Use();
    Vec3 dir = SafeNormalize(light.direction);
    if (dir == Vec3(0)) dir = Vec3(0, -1, 0);
    Vec3 sun = Vec3(light.color.r, light.color.g, light.color.b) * light.intensity;
    Vec3 ambient(light.ambient.r, light.ambient.g, light.ambient.b);
    float texel = 1.0f / static_cast<float>(shadowMapSize);
    // The light's view spans the sphere's diameter over the map.
    float worldTexel =
        2.0f / glm::length(Vec3(lightViewProj[0][0], lightViewProj[1][0], lightViewProj[2][0])) *
        texel;
    gl.UniformMatrix4fv(meshU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl.UniformMatrix4fv(meshU.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    gl.Uniform1f(meshU.normalOffset, worldTexel * 1.5f);
    gl.Uniform3f(meshU.lightDir, dir.x, dir.y, dir.z);
    gl.Uniform3f(meshU.lightColor, sun.x, sun.y, sun.z);
    gl.Uniform3f(meshU.skyAmbient, ambient.x, ambient.y, ambient.z);
    Vec3 ground = ambient * Vec3(0.78f, 0.74f, 0.7f);
    gl.Uniform3f(meshU.groundAmbient, ground.x, ground.y, ground.z);
    gl.Uniform3f(meshU.cameraPos, camera.position.x, camera.position.y, camera.position.z);
    Vec3 forward = glm::normalize(camera.rotation) * Vec3(0, 0, 1);
    gl.Uniform3f(meshU.cameraForward, forward.x, forward.y, forward.z);
    gl.Uniform3f(meshU.fogColor, sky.horizon.r, sky.horizon.g, sky.horizon.b);
    gl.Uniform2f(meshU.fogRange, sky.fogStart, std::max(sky.fogEnd, sky.fogStart + 0.01f));
    gl.Uniform4f(meshU.shadowedRect, shadowedRect.x, shadowedRect.y, shadowedRect.z,
                 shadowedRect.w);
    gl.Uniform1f(meshU.shadowedFar, shadowedFar);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, shadowTexture);
    gl.ActiveTexture(GL_TEXTURE0);

    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    // The view matrix mirrors z (cameras look along +z), which flips the
    // on-screen winding of outward faces.
    gl.FrontFace(GL_CW);
    gl.Disable(GL_BLEND);
    for (int l : {kCasters, kNonCasters})
        for (int k = 0; k < kDrawKindCount; ++k)
            DrawInstances(k, listOffsets[l][k], lists[l][k].size());
    DrawInstances(static_cast<int>(MeshKind::Box), particleOffset, particleList.size());

    bool anyTransparent = false;
    for (const auto& list : lists[kTransparent]) anyTransparent |= !list.empty();
    if (anyTransparent) {
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.DepthMask(GL_FALSE);
        for (int k = 0; k < kDrawKindCount; ++k)
            DrawInstances(k, listOffsets[kTransparent][k], lists[kTransparent][k].size());
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
    }
}

void Renderer::Impl::LinePass() {
    if (lineVertices.empty()) return;
    if (!lineProgram.id()) BuildLineProgram();
    lineProgram.Use();
    gl.UniformMatrix4fv(lineU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl.Uniform3f(lineU.cameraPos, camera.position.x, camera.position.y, camera.position.z);
    gl.Uniform3f(lineU.fogColor, sky.horizon.r, sky.horizon.g, sky.horizon.b);
    gl.Uniform2f(lineU.fogRange, sky.fogStart, std::max(sky.fogEnd, sky.fogStart + 0.01f));
    gl.BindVertexArray(lineVao);
    lineBuffer.Upload(lineVertices.data(), lineVertices.size() * sizeof(LineVertex));
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices.size()));
    gl.Disable(GL_BLEND);
    ++stats.drawCalls;
}

void Renderer::Impl::SkyPass() {
    Mat4 rotationOnly = glm::scale(Mat4(1), Vec3(1, 1, -1)) *
                        glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    Mat4 inv = glm::inverse(CameraProjectionMatrix(camera, aspect) * rotationOnly);
    float corners[18];
    int cornerCount = SkyTriangles(inv, corners);
    if (cornerCount == 0) return;  // looking down: no sky on screen
    if (!skyProgram.id()) BuildSkyProgram();
    skyProgram.Use();
    Vec3 dir = SafeNormalize(light.direction);
    if (dir == Vec3(0)) dir = Vec3(0, -1, 0);
    gl.UniformMatrix4fv(skyU.inverseViewRotProj, 1, GL_FALSE, glm::value_ptr(inv));
    gl.Uniform3f(skyU.top, sky.top.r, sky.top.g, sky.top.b);
    gl.Uniform3f(skyU.horizon, sky.horizon.r, sky.horizon.g, sky.horizon.b);
    gl.Uniform3f(skyU.sunDir, dir.x, dir.y, dir.z);
    gl.Uniform3f(skyU.sunColor, light.color.r * light.intensity, light.color.g * light.intensity,
                 light.color.b * light.intensity);
    // Drawn last among the 3D passes at the far plane, so only uncovered pixels pay for it.
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    gl.Uniform2fv(skyU.corners, cornerCount, corners);
    gl.BindVertexArray(emptyVao);
    gl.DrawArrays(GL_TRIANGLES, 0, cornerCount);
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LESS);
    ++stats.drawCalls;
}

void Renderer::Impl::UiPass() {
    if (uiVertices.empty()) return;
    size_t quads = uiVertices.size() / 4;
    if (quads > uiIndexQuads) {
        // Grows rarely: a run's first busy screen sets the size for good.
        uiIndexQuads = std::max(quads, std::max<size_t>(uiIndexQuads * 2, 4096));
        indexScratch.resize(uiIndexQuads * 6);
        for (size_t q = 0; q < uiIndexQuads; ++q) {
            auto v = static_cast<uint32_t>(q * 4);
            uint32_t* out = &indexScratch[q * 6];
            out[0] = v;
            out[1] = v + 1;
            out[2] = v + 2;
            out[3] = v;
            out[4] = v + 2;
            out[5] = v + 3;
        }
        gl.BindVertexArray(uiVao);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(indexScratch.size() * sizeof(uint32_t)),
                      indexScratch.data(), GL_STATIC_DRAW);
    }
    for (int mode = 0; mode < kUiModeCount; ++mode) {
        uiPrograms[mode].Use();
        gl.Uniform2f(uiScreen[mode], static_cast<float>(width), static_cast<float>(height));
    }
    gl.BindVertexArray(uiVao);
    uiBuffer.Upload(uiVertices.data(), uiVertices.size() * sizeof(UiVertex));
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, atlasTexture);
    gl.ActiveTexture(GL_TEXTURE0);
    int bound = -1;
    for (const UiBatch& b : uiBatches) {
        if (static_cast<int>(b.mode) != bound) {
            bound = static_cast<int>(b.mode);
            uiPrograms[bound].Use();
        }
        if (b.mode == UiMode::Picture) gl.BindTexture(GL_TEXTURE_2D, TextureName(b.texture));
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                        Offset(static_cast<size_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    gl.Disable(GL_BLEND);
    gl.DepthMask(GL_TRUE);
    gl.BindVertexArray(0);
}

void Renderer::Impl::ThrottleFrames() {
#ifndef __EMSCRIPTEN__  // the browser paces the frames, and WebGL allows no blocking wait
    if (previousFrame) {
        // A second at most: a driver that never signals cannot hang the game.
        constexpr GLuint64 kTimeoutNs = 1000000000;
        gl.ClientWaitSync(previousFrame, GL_SYNC_FLUSH_COMMANDS_BIT, kTimeoutNs);
        gl.DeleteSync(previousFrame);
    }
    previousFrame = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
}

void Renderer::Impl::ClearSubmissions() {
    for (auto& kindLists : lists)
        for (auto& list : kindLists) list.clear();
    particleList.clear();
    lineVertices.clear();
    uiVertices.clear();
    uiBatches.clear();
    lastStats = stats;
    stats = RenderStats{};
}

Renderer::Renderer(std::optional<RenderQuality> quality) : impl_(std::make_unique<Impl>(quality)) {}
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
    const float radius = round ? glm::length(box.max - box.min) * 0.5f : 0;
    if (r.viewFrustum.Intersects(box)) {
        int list = !opaque ? kTransparent : castShadows ? kCasters : kNonCasters;
        int k = static_cast<int>(kind);
        if (round) {
            float distance = std::max(glm::length(box.centre() - r.camera.position), 1e-3f);
            if (radius * r.viewPixelsPerUnit / distance < kLowDetailPixels) k = LowKind(kind);
        }
        r.AddInstance(r.lists[list][k], model, color);
        ++r.stats.meshInstances;
    } else {
        ++r.stats.culledMeshes;
    }
    // A caster out of sight may still throw its shadow into the view.
    if (opaque && castShadows && r.light.shadows && r.shadowFrustum.Intersects(box)) {
        int k = round && radius * r.shadowTexelsPerUnit < kLowDetailPixels ? LowKind(kind)
                                                                           : static_cast<int>(kind);
        r.AddInstance(r.lists[standsStill ? kStillCasters : kMovingCasters][k], model, color);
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
    r.fonts->font(style).Layout(text, position, size, anchor, [&](const GlyphQuad& g) {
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
    r.MeshPass(lightViewProj);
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
        r.DeleteGlObjects();
        throw;
    }
    r.glReady = true;
    r.framesDrawn = 0;
}

bool Renderer::hasGlObjects() const {
    return impl_->glReady;
}

TextureId Renderer::CreateTexture(int width, int height, const unsigned char* rgba) {
    if (width <= 0 || height <= 0 || !rgba) throw RenderError("a texture needs pixels");
    return impl_->AddTexture(width, height, nullptr, rgba);
}

TextureId Renderer::LoadTexture(const std::string& path) {
    int w = 0, h = 0, channels = 0;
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

Vec2 Renderer::TextureSize(TextureId texture) const {
    const TextureSlot* t = impl_->Slot(texture);
    if (!t) return {0, 0};
    return {static_cast<float>(t->width), static_cast<float>(t->height)};
}

void Renderer::DestroyTexture(TextureId texture) {
    TextureSlot* t = impl_->Slot(texture);
    if (!t) return;
    if (t->name) gl.DeleteTextures(1, &t->name);
    *t = TextureSlot{};
    auto& cache = impl_->spriteTextures;
    for (auto c = cache.begin(); c != cache.end();)
        c = c->second == texture ? cache.erase(c) : std::next(c);
}

}  // namespace haul
