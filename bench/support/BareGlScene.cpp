/*
 * Draws two kinds of frame with direct GL calls: a matched scene of boxes plus text, or a list of
 * built-in meshes. The constructor links both programs and uploads the geometry and the glyph
 * atlas once, so a frame only sets state, uniforms and the text vertices. Draw and DrawMeshes
 * share the box program and its uniform locations, and each sets the depth, culling and blend
 * state it needs instead of relying on what the last frame left. A current GL context is needed
 * for construction, drawing and destruction alike.
 */
#include "bench/support/BareGlScene.h"

#include <glm/gtc/type_ptr.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gl/GlFunctions.h"

namespace haul::reference {

namespace {

// The normal goes through the upper 3x3 of the model matrix, scale included. A box's normals lie
// along its axes, so scaling changes their length but not their direction, and the fragment shader
// normalises them.
const char* const kBoxVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vNormal;
void main() {
    vNormal = mat3(uModel) * aNormal;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";
// Brightness runs from 0.3 for a face turned away from the light to 0.3 + 0.7 = 1.0 for one facing
// it. uToLight is not normalised here, so the caller must pass a unit vector.
const char* const kBoxFragment = R"(
in vec3 vNormal;
uniform vec3 uColor;
uniform vec3 uToLight;
out vec4 fragColor;
void main() {
    float d = max(dot(normalize(vNormal), uToLight), 0.0);
    fragColor = vec4(uColor * (0.3 + 0.7 * d), 1.0);
}
)";
// Takes positions in pixels with y down and maps them to clip space. On a 540 wide screen x = 0
// gives -1, 270 gives 0 and 540 gives 1; y is flipped so that 0 is the top edge.
const char* const kTextVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0,
                       0.0, 1.0);
}
)";
// The atlas holds distances with the glyph's edge at 0.5. The factor 8 makes a narrow soft edge:
// 0.4375 gives alpha 0, 0.5 gives 0.5 and 0.5625 gives 1.
const char* const kTextFragment = R"(
in vec2 vUv;
uniform sampler2D uAtlas;
uniform vec3 uColor;
out vec4 fragColor;
void main() {
    float d = texture(uAtlas, vUv).r;
    fragColor = vec4(uColor, clamp((d - 0.5) * 8.0 + 0.5, 0.0, 1.0));
}
)";

GLuint Compile(GLenum stage, const char* source) {
    GLuint s = gl.CreateShader(stage);
    // The prefix has to come first, ahead of the layout and uniform declarations. The null length
    // array below tells GL that both strings end in a zero byte.
    const char* parts[2] = {GlslPrefix(), source};
    gl.ShaderSource(s, 2, parts, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("bare shader: ") + log);
    }
    return s;
}

GLuint Link(const char* vs, const char* fs) {
    GLuint p = gl.CreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    gl.AttachShader(p, v);
    gl.AttachShader(p, f);
    gl.LinkProgram(p);
    // A shader deleted while attached is only marked: GL frees it when the program goes, so the
    // program is the one handle left to keep.
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("bare program does not link");
    return p;
}

// With a buffer bound to GL_ARRAY_BUFFER, GL reads the pointer argument of VertexAttribPointer as
// a byte offset into that buffer, hence the cast.
const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

}  // namespace

struct BareGlScene::Impl {
    GLuint boxProgram = 0, textProgram = 0;
    // GL silently ignores uniform calls to location -1, so a uniform that is not found leaves its
    // value unset without raising an error.
    GLint uMvp = -1, uModel = -1, uColor = -1, uToLight = -1, uScreen = -1, uTextColor = -1;
    GLuint boxVao = 0, boxVbo = 0, boxIbo = 0;
    GLsizei boxIndices = 0;
    // Every kind, for DrawMeshes.
    GLuint kindVao[kMeshKindCount] = {}, kindBuffers[kMeshKindCount][2] = {};
    GLsizei kindIndices[kMeshKindCount] = {};
    GLuint textVao = 0, textVbo = 0, atlas = 0;
    std::vector<float> text;  // x, y, u, v per vertex, six per glyph
    // Borrowed from FontAtlas::Default(), so the destructor does not free it.
    const FontAtlas* fonts = nullptr;
};

// The check for loaded GL functions comes before the first GL call, since all of them go through
// the function table.
BareGlScene::BareGlScene() : impl_(std::make_unique<Impl>()) {
    if (!GlContext().loaded) throw std::runtime_error("no GL context");
    Impl& r = *impl_;
    r.boxProgram = Link(kBoxVertex, kBoxFragment);
    r.textProgram = Link(kTextVertex, kTextFragment);
    r.uMvp = gl.GetUniformLocation(r.boxProgram, "uMvp");
    r.uModel = gl.GetUniformLocation(r.boxProgram, "uModel");
    r.uColor = gl.GetUniformLocation(r.boxProgram, "uColor");
    r.uToLight = gl.GetUniformLocation(r.boxProgram, "uToLight");
    r.uScreen = gl.GetUniformLocation(r.textProgram, "uScreen");
    r.uTextColor = gl.GetUniformLocation(r.textProgram, "uColor");

    MeshData box = BuildMesh(MeshKind::Box);
    gl.GenVertexArrays(1, &r.boxVao);
    // The vertex array records the attribute layout and the index buffer bound while it is
    // current, so drawing needs only this one bind. The index buffer must therefore be bound after
    // it.
    gl.BindVertexArray(r.boxVao);
    gl.GenBuffers(1, &r.boxVbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.boxVbo);
    gl.BufferData(GL_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(box.vertices.size() * sizeof(MeshVertex)),
                  box.vertices.data(), GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                           Offset(offsetof(MeshVertex, normal)));
    gl.GenBuffers(1, &r.boxIbo);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.boxIbo);
    // Indices are 16 bits wide here and in the per-kind buffers; the GL_UNSIGNED_SHORT of the draw
    // calls has to match.
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(box.indices.size() * sizeof(uint16_t)),
                  box.indices.data(), GL_STATIC_DRAW);
    r.boxIndices = static_cast<GLsizei>(box.indices.size());

    gl.GenVertexArrays(kMeshKindCount, r.kindVao);
    // Slot k holds the mesh of the MeshKind with value k, which lets DrawMeshes index these arrays
    // with the kind itself.
    for (int k = 0; k < kMeshKindCount; ++k) {
        MeshData mesh = BuildMesh(static_cast<MeshKind>(k));
        gl.BindVertexArray(r.kindVao[k]);
        gl.GenBuffers(2, r.kindBuffers[k]);
        gl.BindBuffer(GL_ARRAY_BUFFER, r.kindBuffers[k][0]);
        gl.BufferData(GL_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                      mesh.vertices.data(), GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(0));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                               Offset(offsetof(MeshVertex, normal)));
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.kindBuffers[k][1]);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                      mesh.indices.data(), GL_STATIC_DRAW);
        r.kindIndices[k] = static_cast<GLsizei>(mesh.indices.size());
    }

    r.fonts = &FontAtlas::Default();
    gl.GenTextures(1, &r.atlas);
    gl.BindTexture(GL_TEXTURE_2D, r.atlas);
    // Atlas rows are one byte per pixel and tightly packed. With GL's default alignment of 4, a
    // width that is not a multiple of 4 would be read with skewed rows; the default is put back
    // after the upload.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, r.fonts->width(), r.fonts->height(), 0, GL_RED,
                  GL_UNSIGNED_BYTE, r.fonts->pixels().data());
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // No mipmaps are uploaded, and GL's default minifying filter needs them: without this line the
    // texture would be incomplete and could not be sampled.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    const size_t kMaxGlyphs = 256;
    // Room for 256 glyphs x 6 vertices x 4 floats = 6144 floats. The GL buffer is sized from this
    // capacity, so the vector must not grow past it later.
    r.text.reserve(kMaxGlyphs * 6 * 4);
    gl.GenVertexArrays(1, &r.textVao);
    gl.BindVertexArray(r.textVao);
    gl.GenBuffers(1, &r.textVbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.textVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.text.capacity() * sizeof(float)),
                  nullptr, GL_DYNAMIC_DRAW);
    gl.EnableVertexAttribArray(0);
    // The stride of 16 bytes is one vertex of four floats: x and y at byte 0, u and v at byte 8.
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, Offset(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, Offset(8));
    gl.BindVertexArray(0);
}

BareGlScene::~BareGlScene() {
    Impl& r = *impl_;
    if (!gl.DeleteBuffers) return;
    GLuint buffers[3] = {r.boxVbo, r.boxIbo, r.textVbo};
    gl.DeleteBuffers(3, buffers);
    GLuint vaos[2] = {r.boxVao, r.textVao};
    gl.DeleteVertexArrays(2, vaos);
    gl.DeleteVertexArrays(kMeshKindCount, r.kindVao);
    for (auto& pair : r.kindBuffers) gl.DeleteBuffers(2, pair);
    gl.DeleteTextures(1, &r.atlas);
    gl.DeleteProgram(r.boxProgram);
    gl.DeleteProgram(r.textProgram);
}

// Draws the opaque boxes first with depth testing, then blends the text over them in a single
// call.
void BareGlScene::Draw(MatchedScene& scene, int w, int h, int frame) {
    Impl& r = *impl_;
    Mat4 viewProj = CameraViewProjection(scene.camera, w, h);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, w, h);
    gl.ClearColor(0.55f, 0.75f, 0.92f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    // The camera's view mirrors z, as in the renderer: outward faces wind clockwise.
    gl.Enable(GL_CULL_FACE);
    gl.FrontFace(GL_CW);
    gl.Disable(GL_BLEND);
    gl.UseProgram(r.boxProgram);
    gl.BindVertexArray(r.boxVao);
    Vec3 toLight = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));
    gl.Uniform3f(r.uToLight, toLight.x, toLight.y, toLight.z);
    const MatchedBox* boxes = scene.Boxes(frame);
    for (int i = 0; i < MatchedScene::kBoxes; ++i) {
        Mat4 mvp = viewProj * boxes[i].model;
        gl.UniformMatrix4fv(r.uMvp, 1, GL_FALSE, glm::value_ptr(mvp));
        gl.UniformMatrix4fv(r.uModel, 1, GL_FALSE, glm::value_ptr(boxes[i].model));
        gl.Uniform3f(r.uColor, boxes[i].color.r, boxes[i].color.g, boxes[i].color.b);
        gl.DrawElements(GL_TRIANGLES, r.boxIndices, GL_UNSIGNED_SHORT, nullptr);
    }

    // Clearing keeps the capacity, so refilling the vector each frame allocates nothing.
    r.text.clear();
    const MatchedScene::Line* lines = scene.Lines(w, h, frame);
    for (int l = 0; l < MatchedScene::kLines; ++l) {
        r.fonts->font(FontStyle::Regular)
            .Layout(lines[l].text, lines[l].at, lines[l].size, TextAnchor::UpperLeft,
                    [&](const GlyphQuad& q) {
                        // A glyph adds 24 floats. With a capacity of 6144 the 256th glyph fills it
                        // exactly (6120 + 24) and later ones are dropped, which keeps the upload
                        // within the GL buffer.
                        if (r.text.size() + 24 > r.text.capacity()) return;
                        // Two triangles sharing the diagonal from (x0, y0) to (x1, y1), as there
                        // is no index buffer for text.
                        const float v[6][4] = {{q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0},
                                               {q.x1, q.y1, q.u1, q.v1}, {q.x0, q.y0, q.u0, q.v0},
                                               {q.x1, q.y1, q.u1, q.v1}, {q.x0, q.y1, q.u0, q.v1}};
                        for (const auto& p : v) r.text.insert(r.text.end(), p, p + 4);
                    });
    }
    // Text is written at depth 0 and would be hidden by nearer boxes if the depth test stayed on.
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a + 1 x (1 - a) = 1.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.UseProgram(r.textProgram);
    gl.BindVertexArray(r.textVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.textVbo);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(r.text.size() * sizeof(float)),
                     r.text.data());
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, r.atlas);
    gl.Uniform2f(r.uScreen, static_cast<float>(w), static_cast<float>(h));
    gl.Uniform3f(r.uTextColor, scene.textColor.r, scene.textColor.g, scene.textColor.b);
    // Four floats make a vertex, so ten glyphs are 240 floats and 60 vertices.
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(r.text.size() / 4));
    gl.Disable(GL_BLEND);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

void BareGlScene::DrawMeshes(const std::vector<Mesh>& meshes, const CameraView& camera, int w,
                             int h) {
    Impl& r = *impl_;
    Mat4 viewProj = CameraViewProjection(camera, w, h);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, w, h);
    gl.ClearColor(0.55f, 0.75f, 0.92f, 1.0f);
    // GL's clear obeys the depth mask: if earlier drawing had left depth writes off, the old depth
    // values would survive the clear.
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.Enable(GL_CULL_FACE);
    gl.FrontFace(GL_CW);
    gl.Disable(GL_BLEND);
    gl.UseProgram(r.boxProgram);
    Vec3 toLight = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));
    gl.Uniform3f(r.uToLight, toLight.x, toLight.y, toLight.z);
    for (const Mesh& m : meshes) {
        const int k = static_cast<int>(m.kind);
        Mat4 mvp = viewProj * m.model;
        gl.UniformMatrix4fv(r.uMvp, 1, GL_FALSE, glm::value_ptr(mvp));
        gl.UniformMatrix4fv(r.uModel, 1, GL_FALSE, glm::value_ptr(m.model));
        gl.Uniform3f(r.uColor, m.color.r, m.color.g, m.color.b);
        // The vertex array is bound for every mesh, even when the kind repeats, and the meshes are
        // drawn in the order given.
        gl.BindVertexArray(r.kindVao[k]);
        gl.DrawElements(GL_TRIANGLES, r.kindIndices[k], GL_UNSIGNED_SHORT, nullptr);
    }
    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

}  // namespace haul::reference

namespace haul::reference {
void BareGlScene::Finish() {
    // Blocks until GL has completed its commands; a timer stopped without it could miss work still
    // queued.
    gl.Finish();
}
}  // namespace haul::reference
