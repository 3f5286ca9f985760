/*
 * Turns the meshes, particles, lines and UI quads gathered for a frame into GL draw calls. The
 * submissions are plain data in vectors. UploadInstances and UploadUi pack them into one buffer
 * each and record where every run or batch starts, so they must run before the passes that draw
 * from those buffers; LinePass uploads its own vertices. The passes share GL state: several put
 * back depth writes, the depth function or blending for whichever pass follows. ClearSubmissions
 * closes the cycle and leaves the lists empty for the next frame.
 */
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/RendererImpl.h"

namespace haul {

// Walks the four edges of the screen and keeps the part where the height is not negative, then
// splits that polygon into triangles. With the horizon across the middle (heights -1 at the
// bottom, 1 at the top), the crossings are (1, 0) and (-1, 0); with the two top corners they make
// four points, two triangles, and the result is 6.
int SkyTriangles(const Mat4& inverseViewRotProj, float out[18]) {
    // How far above the horizon the view looks through a screen point: the
    // far-plane point's height over its w, linear across the screen.
    auto height = [&](Vec2 p) {
        Vec4 far = inverseViewRotProj * Vec4(p.x, p.y, 1, 1);
        // A w of zero has no quotient, so the plain y stands in and still gives the sign that the
        // cut needs.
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
        // The edge crosses the horizon where the linear height is zero: heights 1 and -3 put it at
        // 1 / (1 + 3), a quarter of the way from a to b. The divisor cannot be zero, as the signs
        // differ here. The bound on n keeps rounding from writing past the array.
        if ((ha >= 0) != (hb >= 0) && n < 5) kept[n++] = a + (b - a) * (ha / (ha - hb));
    }
    if (n < 3) return 0;
    int count = 0;
    // A fan from the first corner covers the polygon because a rectangle cut by a line stays
    // convex. Five corners give three triangles, 9 points, which fill the 18 floats of `out`.
    for (int i = 1; i + 1 < n; ++i)
        for (const Vec2& p : {kept[0], kept[i], kept[i + 1]}) {
            out[count * 2] = p.x;
            out[count * 2 + 1] = p.y;
            ++count;
        }
    return count;
}

void Renderer::Impl::AddInstance(std::vector<Instance>& list, const Mat4& model, Color color) {
    Instance& inst = list.emplace_back();
    // Both sides are column-major, so the 16 floats go over unchanged; DrawInstances reads them as
    // four column attributes.
    std::memcpy(inst.model, glm::value_ptr(model), sizeof inst.model);
    inst.color[0] = color.r;
    inst.color[1] = color.g;
    inst.color[2] = color.b;
    inst.color[3] = color.a;
}

// Works from cheap tests to the dear one: no texture, then no GL object, then the size on screen,
// and only then the texel table, which AllWhite builds on its first call for a texture. Any doubt
// gives Picture, which is right for every texture and merely slower.
UiMode Renderer::Impl::QuadMode(const UiQuad& q, TextureId texture) {
    if (!texture) return UiMode::Plain;
    TextureSlot* t = Slot(texture);
    if (!t || !t->name) return UiMode::Picture;
    const float spanU = std::abs(q.u1 - q.u0) * static_cast<float>(t->width);
    const float spanV = std::abs(q.v1 - q.v0) * static_cast<float>(t->height);
    // Spans are in texels, sides in pixels. A quad with u from 0.25 to 0.75 of a 32-texel picture
    // spans 16 texels, so it must be at least 16 pixels wide to go on. A quad whose x1 is below
    // its x0 has a negative width and stays a Picture.
    if (q.x1 - q.x0 < spanU || q.y1 - q.y0 < spanV) return UiMode::Picture;
    // A bilinear sample at texel coordinate c reads the texels at
    // floor(c - 0.5) and the one after it (clamped to the edge).
    auto first = [](float a, float b, int size) {
        return static_cast<int>(std::floor(std::min(a, b) * static_cast<float>(size) - 0.5f));
    };
    auto end = [](float a, float b, int size) {
        // The end is exclusive, hence plus 2: one for the second texel of the sample, one to step
        // past it. For u from 0.25 to 0.75 of 32 texels, first gives floor(7.5) = 7 and end gives
        // floor(23.5) + 2 = 25, so columns 7 to 24 are checked.
        return static_cast<int>(std::floor(std::max(a, b) * static_cast<float>(size) - 0.5f)) + 2;
    };
    const bool white = t->AllWhite(first(q.u0, q.u1, t->width), first(q.v0, q.v1, t->height),
                                   end(q.u0, q.u1, t->width), end(q.v0, q.v1, t->height));
    return white ? UiMode::Plain : UiMode::Picture;
}

void Renderer::Impl::AddUiQuad(const UiQuad& q, const uint8_t color[4], UiMode mode,
                               TextureId texture) {
    // The corners go round the rectangle in the order that AddUiCorners pairs with texture
    // coordinates and that the index pattern in UploadUi expects.
    const Vec2 corners[4] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
    AddUiCorners(corners, q, color, mode, texture);
}

// Joins the quad to the last batch when mode, texture and blending agree, and opens a new one
// otherwise. Earlier batches are never looked at, since joining one would draw the quad beneath
// things submitted before it.
void Renderer::Impl::AddUiCorners(const Vec2 corners[4], const UiQuad& q, const uint8_t color[4],
                                  UiMode mode, TextureId texture) {
    // Only pictures bind a texture, so the id is dropped for the others; plain quads that came
    // from different pictures can then share a batch.
    if (mode != UiMode::Picture) texture = 0;
    const bool blend = mode != UiMode::Plain || color[3] != 255;
    bool fits = !uiBatches.empty() && uiBatches.back().mode == mode &&
                uiBatches.back().texture == texture && uiBatches.back().blend == blend;
    if (!fits) {
        // Counted before this quad's vertices go in, so it is the quad's own index: 8 vertices
        // already there make it quad 2. This holds only while vertices are added four at a time.
        auto first = static_cast<uint32_t>(uiVertices.size() / 4);
        uiBatches.push_back({mode, texture, blend, first, 0});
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

// Needs this frame's camera, height, view projection and light in place. The light's matrix comes
// first, because the shadow frustum and the texel scale are both taken from it.
void Renderer::Impl::UpdateVolumes() {
    frameLightViewProj = LightViewProjection(shadowedRect, shadowedFar);
    viewFrustum = Frustum(viewProj);
    shadowFrustum = Frustum(frameLightViewProj);
    // At 0 degrees the tangent below would be zero and the division would fail; at 180 it would
    // run off to infinity.
    const float fov = std::clamp(camera.fieldOfView, 1e-3f, 179.0f);
    // Half the screen's height over the tangent of half the angle: 1080 pixels at 90 degrees give
    // 540 / 1 = 540 pixels for one unit at distance one.
    viewPixelsPerUnit = static_cast<float>(height) * 0.5f / std::tan(glm::radians(fov) * 0.5f);
    // The light's view maps its box's width to the map's (clip x spans 2).
    shadowTexelsPerUnit = glm::length(Vec3(frameLightViewProj[0][0], frameLightViewProj[1][0],
                                           frameLightViewProj[2][0])) *
                          0.5f * static_cast<float>(shadowMapSize);
}

// Packs every instance of the frame into one buffer: the sorted opaque meshes, then see-through
// meshes and both caster lists by kind, then particles. Opaque meshes are found again through
// `opaqueRuns`, the other lists through `listOffsets`, and both count instances, not bytes.
void Renderer::Impl::UploadInstances() {
    instanceScratch.clear();
    // Opaque meshes front to back: a software rasteriser tests depth before
    // it shades, so a pixel hidden behind one drawn already costs little,
    // and the big surfaces behind everything (ground, water, road) come last.
    std::sort(opaqueOrder.begin(), opaqueOrder.end(),
              [](const OpaqueEntry& a, const OpaqueEntry& b) {
                  // std::sort may swap equal elements, so the submission order settles ties and
                  // equally distant meshes keep their places from frame to frame.
                  return a.reach < b.reach || (a.reach == b.reach && a.order < b.order);
              });
    opaqueRuns.clear();
    for (const OpaqueEntry& e : opaqueOrder) {
        // Only neighbours of one kind merge, as the depth order comes first: Box, Box, Sphere, Box
        // becomes three runs, starting at 0, 2 and 3.
        if (opaqueRuns.empty() || opaqueRuns.back().kind != e.kind)
            opaqueRuns.push_back({e.kind, instanceScratch.size(), 0});
        ++opaqueRuns.back().count;
        instanceScratch.push_back(lists[e.list][e.kind][e.index]);
    }
    for (int l = 0; l < kListCount; ++l) {
        if (l == kCasters || l == kNonCasters) continue;  // drawn in the order above
        for (int k = 0; k < kDrawKindCount; ++k) {
            listOffsets[l][k] = instanceScratch.size();
            instanceScratch.insert(instanceScratch.end(), lists[l][k].begin(), lists[l][k].end());
        }
    }
    particleOffset = instanceScratch.size();
    instanceScratch.insert(instanceScratch.end(), particleList.begin(), particleList.end());
    instanceBuffer.Upload(instanceScratch.data(), instanceScratch.size() * sizeof(Instance));
}

// Draws `count` instances from the shared buffer with whatever program and state the caller has
// set. The instanced call has no parameter for a first instance, so the attribute pointers are
// moved to the run instead.
void Renderer::Impl::DrawInstances(int drawKind, size_t first, size_t count) {
    if (count == 0) return;
    const GpuMesh& m = meshes[drawKind];
    gl.BindVertexArray(m.vao);
    // VertexAttribPointer records the buffer bound at that moment, so this binding must come
    // before the loop.
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
    // Attributes 2 to 5 are the matrix columns and 6 is the colour, 16 bytes each. An Instance is
    // 80 bytes, so a run from instance 3 has its matrix at byte 240 and its colour at 240 + 64 =
    // 304. A change to the struct's layout must be matched here.
    for (GLuint a = 2; a <= 6; ++a)
        gl.VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               Offset(first * sizeof(Instance) + (a - 2) * 16));
    gl.DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                             static_cast<GLsizei>(count));
    ++stats.drawCalls;
}

// Draws opaque meshes, then particles, then see-through meshes, with one program for all.
// UploadInstances must have run, and with shadows on, the map must already hold this frame's
// depth.
void Renderer::Impl::MeshPass(const Mat4& lightViewProj) {
    MeshVariant& variant = meshVariants[shadowsThisFrame ? 1 : 0];
    if (!variant.program.id()) {
        BuildMeshVariant(shadowsThisFrame);
        ++stats.programsBuilt;
    }
    const auto& meshU = variant.u;
    variant.program.Use();
    Vec3 dir = SafeNormalize(light.direction);
    // A light without a direction would leave the shading with a zero vector, so it shines
    // straight down.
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
    // The ground side is dimmer and loses most blue: the default ambient (0.6, 0.64, 0.74) becomes
    // about (0.47, 0.47, 0.52).
    Vec3 ground = ambient * Vec3(0.78f, 0.74f, 0.7f);
    gl.Uniform3f(meshU.groundAmbient, ground.x, ground.y, ground.z);
    gl.Uniform3f(meshU.cameraPos, camera.position.x, camera.position.y, camera.position.z);
    gl.Uniform3f(meshU.fogColor, sky.horizon.r, sky.horizon.g, sky.horizon.b);
    // The end is held at least 0.01 past the start, so a fog range of zero or negative length
    // never reaches the shader.
    gl.Uniform2f(meshU.fogRange, sky.fogStart, std::max(sky.fogEnd, sky.fogStart + 0.01f));
    gl.Uniform4f(meshU.shadowedRect, shadowedRect.x, shadowedRect.y, shadowedRect.z,
                 shadowedRect.w);
    gl.Uniform1f(meshU.shadowedFar, shadowedFar);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, shadowTexture);
    // Unit 0 becomes active again so that a later texture bind does not replace the shadow map on
    // unit 2.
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
    for (const DrawRun& run : opaqueRuns) DrawInstances(run.kind, run.first, run.count);
    // Particles are instances of the box mesh, drawn while blending is off and depth writes are
    // on, so they hide one another like solid meshes.
    DrawInstances(static_cast<int>(MeshKind::Box), particleOffset, particleList.size());

    bool anyTransparent = false;
    for (const auto& list : lists[kTransparent]) anyTransparent |= !list.empty();
    if (anyTransparent) {
        gl.Enable(GL_BLEND);
        // Alpha has its own factors so that the target's coverage builds up: 0.5 drawn over 1
        // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through meshes are still tested against the opaque depth but write none, or a near
        // one would remove those behind it that are drawn later.
        gl.DepthMask(GL_FALSE);
        for (int k = 0; k < kDrawKindCount; ++k)
            DrawInstances(k, listOffsets[kTransparent][k], lists[kTransparent][k].size());
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
    }
}

// Sets neither the depth test nor depth writes, so it draws with those the pass before it left.
void Renderer::Impl::LinePass() {
    if (lineVertices.empty()) return;
    if (!lineProgram.id()) BuildLineProgram();
    lineProgram.Use();
    gl.UniformMatrix4fv(lineU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl.Uniform3f(lineU.cameraPos, camera.position.x, camera.position.y, camera.position.z);
    gl.Uniform3f(lineU.fogColor, sky.horizon.r, sky.horizon.g, sky.horizon.b);
    gl.Uniform2f(lineU.fogRange, sky.fogStart, std::max(sky.fogEnd, sky.fogStart + 0.01f));
    gl.BindVertexArray(lineVao);
    // Growing the buffer gives the same GL name new storage, so the vertex array that refers to it
    // stays valid.
    lineBuffer.Upload(lineVertices.data(), lineVertices.size() * sizeof(LineVertex));
    // The band is flat and its winding on screen depends on how it is turned, so culling could
    // drop it.
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices.size()));
    gl.Disable(GL_BLEND);
    ++stats.drawCalls;
}

void Renderer::Impl::SkyPass() {
    // The camera's position is left out, so the inverse gives directions rather than points. The
    // conjugate undoes a rotation only for a unit quaternion, hence the normalize. The scale
    // mirrors z, since cameras look along +z and GL's view space along -z.
    Mat4 rotationOnly = glm::scale(Mat4(1), Vec3(1, 1, -1)) *
                        glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    Mat4 inv = glm::inverse(CameraProjectionMatrix(camera, aspect) * rotationOnly);
    float corners[18];
    int cornerCount = SkyTriangles(inv, corners);
    // Leaving before the program check also spares a compile for a view that shows no sky.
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
    // The cleared depth is 1, the same as the far plane, so GL_LESS would reject the sky
    // everywhere.
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    gl.Uniform2fv(skyU.corners, cornerCount, corners);
    // The corners come from the uniform array and no attribute is read, but a core profile still
    // wants a vertex array bound to draw.
    gl.BindVertexArray(emptyVao);
    gl.DrawArrays(GL_TRIANGLES, 0, cornerCount);
    // Depth writes must be on again before the next frame, because clearing the depth buffer obeys
    // the mask too.
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LESS);
    ++stats.drawCalls;
}

// Clears the flag first, so in a frame without UI both UI passes return at once and never draw the
// last frame's batches.
void Renderer::Impl::UploadUi() {
    uiUploaded = false;
    if (uiVertices.empty()) return;
    size_t quads = uiVertices.size() / 4;
    if (quads > uiIndexQuads) {
        // Grows rarely: a run's first busy screen sets the size for good.
        uiIndexQuads = std::max(quads, std::max<size_t>(uiIndexQuads * 2, 4096));
        indexScratch.resize(uiIndexQuads * 6);
        for (size_t q = 0; q < uiIndexQuads; ++q) {
            // Two triangles share the diagonal from corner 0 to corner 2: quad 1 gets 4, 5, 6 and
            // 4, 6, 7.
            auto v = static_cast<uint32_t>(q * 4);
            uint32_t* out = &indexScratch[q * 6];
            out[0] = v;
            out[1] = v + 1;
            out[2] = v + 2;
            out[3] = v;
            out[4] = v + 2;
            out[5] = v + 3;
        }
        // The element buffer binding belongs to the bound vertex array, so uiVao must be bound
        // first, or another mesh's array would take these indices.
        gl.BindVertexArray(uiVao);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(indexScratch.size() * sizeof(uint32_t)),
                      indexScratch.data(), GL_STATIC_DRAW);
    }
    // Uniforms belong to a program, so each gets the screen size here; both UI passes rely on it
    // and do not set it themselves.
    for (int mode = 0; mode < kUiModeCount; ++mode) {
        uiPrograms[mode].Use();
        gl.Uniform2f(uiScreen[mode], static_cast<float>(width), static_cast<float>(height));
    }
    gl.BindVertexArray(uiVao);
    uiBuffer.Upload(uiVertices.data(), uiVertices.size() * sizeof(UiVertex));
    uiUploaded = true;
}

// Runs after UploadUi and before the meshes, whose depth test then fails under the opaque quads.
void Renderer::Impl::OpaqueUiDepth() {
    if (!uiUploaded) return;
    const auto opaque = [](const UiBatch& b) { return !b.blend; };
    if (std::none_of(uiBatches.begin(), uiBatches.end(), opaque)) return;
    // An opaque plain quad hides whatever the 3D passes draw under it: its
    // depth (the UI's, nearer than nearly all of the scene) written first,
    // the rasteriser skips shading those pixels, and the UI pass covers
    // them as before. The colour is left alone.
    uiPrograms[static_cast<int>(UiMode::Plain)].Use();
    gl.BindVertexArray(uiVao);
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    // With the depth test disabled GL writes no depth either, so it is enabled with a function
    // that always passes.
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_ALWAYS);
    gl.DepthMask(GL_TRUE);
    for (const UiBatch& b : uiBatches)
        if (opaque(b))
            gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                            Offset(static_cast<size_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
    gl.DepthFunc(GL_LESS);
    // Without this the passes that follow would leave no colour on the screen.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Draws the batches in submission order with the depth test off; later quads cover earlier ones,
// and the depth OpaqueUiDepth wrote cannot reject them.
void Renderer::Impl::UiPass() {
    if (!uiUploaded) return;
    gl.BindVertexArray(uiVao);
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.ActiveTexture(GL_TEXTURE1);
    // The font atlas stays on unit 1 for the whole pass while pictures change on unit 0, so text
    // between pictures needs no new bind.
    gl.BindTexture(GL_TEXTURE_2D, atlasTexture);
    gl.ActiveTexture(GL_TEXTURE0);
    // No mode is -1, so the first batch always selects its program. `blending` starts true to
    // match the state enabled above.
    int bound = -1;
    bool blending = true;
    for (const UiBatch& b : uiBatches) {
        if (static_cast<int>(b.mode) != bound) {
            bound = static_cast<int>(b.mode);
            uiPrograms[bound].Use();
        }
        if (b.blend != blending) {
            blending = b.blend;
            if (blending)
                gl.Enable(GL_BLEND);
            else
                gl.Disable(GL_BLEND);
        }
        if (b.mode == UiMode::Picture) gl.BindTexture(GL_TEXTURE_2D, TextureName(b.texture));
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                        Offset(static_cast<size_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    gl.Disable(GL_BLEND);
    gl.DepthMask(GL_TRUE);
    // Unbinding keeps a later element buffer bind from changing uiVao.
    gl.BindVertexArray(0);
}

// Each call waits for the fence the call before it left, then leaves one of its own. The first
// call finds none and does not wait.
void Renderer::Impl::ThrottleFrames() {
#ifndef __EMSCRIPTEN__  // the browser paces the frames, and WebGL allows no blocking wait
    if (previousFrame) {
        // A second at most: a driver that never signals cannot hang the game.
        constexpr GLuint64 kTimeoutNs = 1000000000;
        // The flush bit sends the queued commands off, without which the fence might never be
        // reached. The result is not looked at: after a timeout the frame simply goes on.
        gl.ClientWaitSync(previousFrame, GL_SYNC_FLUSH_COMMANDS_BIT, kTimeoutNs);
        gl.DeleteSync(previousFrame);
    }
    previousFrame = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
}

// Leaves `shadowCasters` alone, as the next frame's casters are compared with them. `opaqueRuns`
// and `instanceScratch` need no clearing here, since UploadInstances empties them itself.
void Renderer::Impl::ClearSubmissions() {
    for (auto& kindLists : lists)
        for (auto& list : kindLists) list.clear();
    particleList.clear();
    opaqueOrder.clear();
    movingBox = Aabb::Empty();
    anyMoving = false;
    lineVertices.clear();
    uiVertices.clear();
    uiBatches.clear();
    // The counts are copied before they are reset, so stats() can report the finished frame while
    // the next one is being counted.
    lastStats = stats;
    stats = RenderStats{};
}

}  // namespace haul
