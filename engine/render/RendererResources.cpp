/*
 * Creates and frees the GL objects the renderer draws with: shadow map, shader programs, meshes,
 * line and interface buffers, font atlas and picture textures. The constructor runs BuildGlObjects
 * once a context is loaded, and DeleteGlObjects undoes it, both on a failed build and in the
 * destructor. Freed names go back to zero and the kept depth is marked invalid, so no later code
 * trusts an object that is gone. Pictures live in numbered slots that outlast their GL textures,
 * which lets a build upload them from the slots.
 */
#include <algorithm>
#include <vector>

#include "engine/render/Mipmaps.h"
#include "engine/render/RendererImpl.h"
#include "engine/render/ShaderSources.h"

namespace haul {

namespace {

// Draw kinds run in three stretches: every mesh kind in full detail, then the round ones in Low,
// then the round ones in Least. The round kinds must follow one another in MeshKind from Sphere
// on. For example, k = kFirstLowKind gives round 0, the Low sphere, and k = kFirstLeastKind + 1
// gives the kind after Sphere in Least.
MeshData BuildDrawKind(int k) {
    if (k < kFirstLowKind) return BuildMesh(static_cast<MeshKind>(k));
    const bool least = k >= kFirstLeastKind;
    const int round = k - (least ? kFirstLeastKind : kFirstLowKind);
    return BuildMesh(static_cast<MeshKind>(round + static_cast<int>(MeshKind::Sphere)),
                     least ? MeshDetail::Least : MeshDetail::Low);
}

// Uploads the picture and its smaller levels to the bound texture.
void UploadLevels(GLint internalFormat, GLenum format, int w, int h, const unsigned char* pixels,
                  const std::vector<ImageLevel>& smaller) {
    // Rows are packed without padding. At GL's default alignment of 4, a one-channel row 5 pixels
    // wide would be read as 8 bytes and every later row would slip sideways. The default is put
    // back at the end.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    // smaller[0] is the first level below full size, hence i + 1. The chain must reach 1x1, or a
    // texture with a mipmapped filter is incomplete and cannot be sampled.
    for (size_t i = 0; i < smaller.size(); ++i)
        gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), internalFormat, smaller[i].width,
                      smaller[i].height, 0, format, GL_UNSIGNED_BYTE, smaller[i].pixels.data());
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Uploads every level, made here (see Mipmaps.h), to the bound texture.
void UploadMipmapped(GLint internalFormat, GLenum format, int channels, int w, int h,
                     const unsigned char* pixels) {
    UploadLevels(internalFormat, format, w, h, pixels, SmallerLevels(pixels, w, h, channels));
}

}  // namespace

Renderer::Impl::Impl(std::optional<RenderQuality> asked) {
    if (!GlContext().loaded)
        throw RenderError("no GL context: create the renderer after the platform");
    quality = ChooseRenderQuality(asked);
    // A quarter more texels for the margin LightViewProjection adds: its box is 2.5 radii across
    // instead of 2. With a tier size of 2048 the map is 2560, and the grid step of half a radius
    // is 2560 / 5 = 512 whole texels.
    shadowMapSize = ShadowMapSize(quality) * 5 / 4;
    // The destructor does not run when a constructor throws, so a half-finished build is freed
    // here. GL ignores the name zero in its delete calls.
    try {
        BuildGlObjects();
    } catch (...) {
        DeleteGlObjects();
        throw;
    }
    // From here AddTexture uploads at once. While this is false it leaves the slot's name at zero,
    // for the loop in BuildGlObjects to fill.
    glReady = true;

    // These are starting capacities, not limits: the vectors still grow past them. They spare the
    // first frames repeated allocation.
    for (auto& kindLists : lists)
        for (auto& list : kindLists) list.reserve(256);
    for (auto& kinds : shadowCasters)
        for (auto& list : kinds) list.reserve(256);
    particleList.reserve(1024);
    instanceScratch.reserve(4096);
    opaqueOrder.reserve(1024);
    opaqueRuns.reserve(1024);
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
    // The framebuffers first: the driver's threads clear them while this
    // one compiles the programs.
    BuildShadowMap();
    TouchFramebuffers();
    BuildPrograms();
    BuildMeshes();
    BuildUiObjects();
    // Overwrites each name without deleting it, so the slots must hold no live texture when this
    // runs.
    for (TextureSlot& t : textures)
        if (t.used) t.name = MakeTexture(t.width, t.height, t.rgba());
}

// Can run on a partial build and more than once, because each name is zeroed after its deletion.
// It needs a live context.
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
    // The indices went with the buffer, so the count of quads they covered has to go too.
    uiIndexQuads = 0;
    GLuint vaos[3] = {lineVao, uiVao, emptyVao};
    gl.DeleteVertexArrays(3, vaos);
    lineVao = uiVao = emptyVao = 0;
    GLuint fbos[2] = {shadowFbo, stillFbo};
    gl.DeleteFramebuffers(2, fbos);
    GLuint own[4] = {shadowTexture, stillTexture, whiteTexture, atlasTexture};
    gl.DeleteTextures(4, own);
    shadowFbo = stillFbo = shadowTexture = stillTexture = whiteTexture = atlasTexture = 0;
    // Otherwise ShadowPass could find the casters unchanged, return early and leave a newly made
    // map without its shadows.
    shadowMapValid = false;
    stillDepthValid = false;
    // Only the GL name goes; the slot stays in use with its size and picture, so texture ids
    // remain valid.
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
    // One shader source is compiled once per mode, told apart by the define: mode 1 gets "#define
    // HAUL_UI_MODE 1". The mode indexes kUiNames, uiPrograms and uiScreen alike, so all must keep
    // the order of UiMode.
    for (int mode = 0; mode < kUiModeCount; ++mode) {
        GlProgram& p = uiPrograms[mode];
        const std::string define = "#define HAUL_UI_MODE " + std::to_string(mode) + "\n";
        p.Build(kUiNames[mode], shaders::kUiVertex, shaders::kUiFragment, define.c_str());
        uiScreen[mode] = p.Uniform("uScreen");
        // Uniform1i writes to the program in use, so this comes first. A program remembers its
        // sampler units, so they are set once: 0 for the picture, 1 for the atlas, and 2 for the
        // shadow map in BuildMeshVariant.
        p.Use();
        if (mode == static_cast<int>(UiMode::Picture)) gl.Uniform1i(p.Uniform("uImage"), 0);
        if (mode == static_cast<int>(UiMode::Text)) gl.Uniform1i(p.Uniform("uAtlas"), 1);
    }
}

// Builds only the programs that have no id yet, so calling it again compiles nothing.
void Renderer::Impl::BuildDeferredPrograms() {
    if (!skyProgram.id()) BuildSkyProgram();
    if (!lineProgram.id()) BuildLineProgram();
}

void Renderer::Impl::BuildSkyProgram() {
    ++stats.programsBuilt;
    skyProgram.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    const GlProgram& s = skyProgram;
    // Filled by position: the order must match the fields of skyU. A swap would still compile and
    // send values to the wrong uniforms. The same holds for lineU and the mesh variant's u.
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

// Needs quality to be chosen already, since it decides a define. Variant 1 takes shadows and
// variant 0 does not; BuildPrograms makes only variant 1.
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
           m.Uniform("uGroundAmbient"), m.Uniform("uCameraPos"),     m.Uniform("uFogColor"),
           m.Uniform("uFogRange"),      m.Uniform("uShadowedRect"),  m.Uniform("uShadowedFar")};
    v.program.Use();
    gl.Uniform1i(m.Uniform("uShadowMap"), 2);
}

void Renderer::Impl::BuildMeshes() {
    // Made before the loop because every mesh's vertex array records this buffer as the source of
    // its instance attributes.
    instanceBuffer.Create(GL_ARRAY_BUFFER, sizeof(Instance) * 1024);
    for (int k = 0; k < kDrawKindCount; ++k) {
        MeshData data = BuildDrawKind(k);
        GpuMesh& m = meshes[k];
        gl.GenVertexArrays(1, &m.vao);
        // Bound first, as the attribute setup and the index buffer binding below are recorded in
        // it.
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
        // Indices are 16 bits wide, so a mesh can address at most 65536 vertices.
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                      data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        // Per-instance model matrix and colour; pointed at each draw's range later.
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
        // A matrix takes four attribute slots, one per column: 2 to 5 are the model matrix at
        // bytes 0, 16, 32 and 48, and 6 is the colour at byte 64. Instance must keep that layout.
        for (GLuint a = 2; a <= 6; ++a) {
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                   Offset((a - 2) * 16));
            // Steps once per instance instead of once per vertex.
            gl.VertexAttribDivisor(a, 1);
        }
    }
    // Unbound so that a later index buffer binding does not replace the last mesh's.
    gl.BindVertexArray(0);
}

void Renderer::Impl::BuildUiObjects() {
    // Gets no attributes here. Core GL needs some vertex array bound for a draw, even one that
    // reads no vertex data.
    gl.GenVertexArrays(1, &emptyVao);

    gl.GenVertexArrays(1, &lineVao);
    gl.BindVertexArray(lineVao);
    // Create has to leave the buffer bound, since the attribute pointers below take whichever
    // array buffer is current. The same goes for uiBuffer.
    lineBuffer.Create(GL_ARRAY_BUFFER, sizeof(LineVertex) * 6 * 256);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                           Offset(offsetof(LineVertex, position)));
    gl.EnableVertexAttribArray(1);
    // Normalized: colour bytes 0 to 255 reach the shader as 0 to 1, so 51 arrives as 0.2.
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
    // Recorded in uiVao, which is still bound. The buffer has no storage yet.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
    gl.BindVertexArray(0);

    const unsigned char white[4] = {255, 255, 255, 255};
    // What TextureName returns for an id without a texture.
    whiteTexture = MakeTexture(1, 1, white);

    // Taken only now, after the programs: the program may be reading it on
    // another thread meanwhile (the start-up's side thread: game/AppSetup.cpp).
    fonts = &FontAtlas::Default();
    gl.GenTextures(1, &atlasTexture);
    gl.BindTexture(GL_TEXTURE_2D, atlasTexture);
    // The default atlas's levels are made once a run.
    UploadLevels(GL_R8, GL_RED, fonts->width(), fonts->height(), fonts->pixels().data(),
                 FontAtlas::DefaultSmallerLevels());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void Renderer::Impl::TouchFramebuffers() {
    // The driver makes a framebuffer's memory on its first use. Cleared and
    // flushed now, the screen and the shadow map are made while the programs
    // are compiled and the scene loads rather than inside the first frame.
    // (The still casters' map is made on its first use: the first frame
    // draws every caster straight into the shadow map, and only a later one
    // keeps the still ones apart.)
    gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    // A depth clear obeys the depth mask: with writes off it would do nothing.
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Hands the queued clears to the driver now instead of whenever its queue next fills.
    gl.Flush();
}

void Renderer::Impl::BuildShadowMap() {
    // The still casters' map is made on its first use (ShadowPass).
    BuildDepthTarget(shadowTexture, shadowFbo);
}

// Makes both the shadow map and the still casters' map. Their equal size and format let ShadowPass
// blit depth from one to the other. The names are written to the caller's members before the check
// can throw, so DeleteGlObjects can free them.
void Renderer::Impl::BuildDepthTarget(GLuint& texture, GLuint& fbo) {
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowMapSize, shadowMapSize, 0,
                  GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup returns the result of a comparison, not the depth: with 0.40 stored, a reference of
    // 0.39 gives 1 and 0.45 gives 0.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // There is no colour attachment, so drawing and reading colour are turned off; some GL
    // versions call the framebuffer incomplete otherwise.
    const GLenum none = GL_NONE;
    gl.DrawBuffers(1, &none);
    gl.ReadBuffer(GL_NONE);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the throw, so the screen is current on either path.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw RenderError("the shadow map framebuffer is incomplete (status " +
                          std::to_string(status) + ")");
}

// Expects w * h * 4 tightly packed bytes. The caller owns the returned name, and the texture stays
// bound.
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
    // The first free slot is used again, so an id can come back for a different picture after its
    // slot is freed.
    auto slot = std::find_if(textures.begin(), textures.end(),
                             [](const TextureSlot& t) { return !t.used; });
    // May move the whole vector, so pointers obtained from Slot do not survive adding a texture.
    if (slot == textures.end()) slot = textures.insert(textures.end(), TextureSlot{});
    TextureSlot& t = *slot;
    t.width = w;
    t.height = h;
    t.used = true;
    t.sprite = sprite;
    // Without a sprite the pixels are copied, and the caller may drop its own. With one only the
    // pointer is kept. The cast comes first because 32768 * 32768 * 4 overflows an int.
    if (!sprite) t.pixels.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
    t.name = glReady ? MakeTexture(w, h, rgba) : 0;
    // Ids are the index plus one, which leaves 0 to mean no texture: slot 2 has id 3.
    return static_cast<TextureId>(slot - textures.begin()) + 1;
}

TextureSlot* Renderer::Impl::Slot(TextureId id) {
    // The order matters: zero and too-large ids are ruled out before id - 1 is used as an index.
    // With three slots, id 3 reads slot 2 and id 4 gives null.
    if (id == 0 || id > textures.size() || !textures[id - 1].used) return nullptr;
    return &textures[id - 1];
}

GLuint Renderer::Impl::TextureName(TextureId id) {
    const TextureSlot* t = Slot(id);
    // A slot whose texture has not been uploaded also falls back to white, so a draw has a real
    // texture to bind once the build is done.
    return t && t->name ? t->name : whiteTexture;
}

}  // namespace haul
