#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/RendererImpl.h"

namespace haul {

namespace {

// Shadow casters this far behind the visible slice still reach it.
constexpr float kShadowCasterReach = 30.0f;

}  // namespace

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

void Renderer::Impl::MapTexels(const Aabb& box, const Mat4& lightViewProj, int out[4]) const {
    Vec2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                          (i & 4) ? box.max.z : box.min.z);
        // The light's projection is orthographic: w is 1.
        const Vec4 clip = lightViewProj * Vec4(corner, 1);
        lo = glm::min(lo, Vec2(clip));
        hi = glm::max(hi, Vec2(clip));
    }
    const float size = static_cast<float>(shadowMapSize);
    auto texel = [&](float clip, float round) {
        const float t = std::clamp((clip * 0.5f + 0.5f) * size + round, 0.0f, size);
        return static_cast<int>(t);
    };
    out[0] = texel(lo.x, -1.0f);
    out[1] = texel(lo.y, -1.0f);
    out[2] = std::min(texel(hi.x, 2.0f), shadowMapSize);
    out[3] = std::min(texel(hi.y, 2.0f), shadowMapSize);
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
        KeepMovingTexels(lightViewProj);
        return;
    }
    if (!stillFbo) BuildDepthTarget(stillTexture, stillFbo);
    // The part of the map to take back from the still casters' depth: all of
    // it when that depth was drawn again, else what the moving casters
    // covered when last drawn (everywhere else it holds that depth already).
    int copy[4] = {0, 0, shadowMapSize, shadowMapSize};
    if (stillChanged || !stillDepthValid) {
        stillDepthValid = true;
        stats.stillShadowsDrawn = true;
        gl.BindFramebuffer(GL_FRAMEBUFFER, stillFbo);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        DrawCasters(kStillCasters, lightViewProj);
    } else {
        std::copy(movingTexels, movingTexels + 4, copy);
    }
    if (copy[2] > copy[0] && copy[3] > copy[1]) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
        gl.BlitFramebuffer(copy[0], copy[1], copy[2], copy[3], copy[0], copy[1], copy[2], copy[3],
                           GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    DrawCasters(kMovingCasters, lightViewProj);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    KeepMovingTexels(lightViewProj);
}

void Renderer::Impl::KeepMovingTexels(const Mat4& lightViewProj) {
    if (anyMoving) {
        MapTexels(movingBox, lightViewProj, movingTexels);
    } else {
        std::fill(movingTexels, movingTexels + 4, 0);
    }
}

}  // namespace haul
