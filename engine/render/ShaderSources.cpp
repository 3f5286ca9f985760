#include "engine/render/ShaderSources.h"

namespace haul::shaders {

// Instanced: each instance brings its model matrix (locations 2-5) and colour.
// The light of flat faces under a sun does not change across the face, so
// the diffuse and ambient terms are worked out here, per vertex, already
// multiplied by the colour; what does change across a face (the shadow, the
// rim light and the fog) is left to the fragment shader, from values that
// interpolate exactly. HAUL_SHADOWS builds the variant that reads the shadow
// map (frames without shadows use the one without, which interpolates less).
// The high tier measures the rim light and the fog by the distance from the
// camera; the low tier by the depth along the view (the same near the middle
// of the screen, a little less at its sides), which the fragment has already:
// the projection's w is that depth, and gl_FragCoord.w its inverse.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
out vec4 vAmbientLit;  // colour under the ambient light; alpha
#ifdef HAUL_SHADOWS
out vec3 vSunLit;  // what the sun adds where it is not shadowed
out vec3 vShadowCoord;
#endif
out float vFacing;  // the normal along the way to the camera, unnormalised
#ifdef HAUL_QUALITY_HIGH
out vec3 vToCamera;
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // For a rotation times a scale, the inverse transpose is the matrix with
    // each column divided by its squared length: normals stay right under
    // non-uniform scale without inverting a matrix per vertex.
    mat3 m = mat3(model);
    vec3 lengths2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    vec3 n = normalize(m * (aNormal / lengths2));
    // Slightly wrapped, so faces turned just past the sun are not flat ambient.
    float diffuse = max((dot(n, -uLightDir) + 0.25) / 1.25, 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
#ifdef HAUL_SHADOWS
    vAmbientLit = vec4(aColor.rgb * ambient, aColor.a);
    vSunLit = aColor.rgb * uLightColor * diffuse;
    // The light's projection is orthographic: no divide, and the map's
    // [0, 1] range is taken here.
    vShadowCoord = (uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz * 0.5 + 0.5;
#else
    vAmbientLit = vec4(aColor.rgb * (ambient + uLightColor * diffuse), aColor.a);
#endif
    vec3 toCamera = uCameraPos - world.xyz;
    // Linear across a flat face, so it interpolates exactly there (and very
    // nearly on curved ones); the fragment divides by the distance.
    vFacing = dot(n, toCamera);
#ifdef HAUL_QUALITY_HIGH
    vToCamera = toCamera;
#endif
    gl_Position = uViewProj * world;
}
)";

// Ambient and sun light, a shadow (one tap, which the hardware filters over
// four texels), a touch of rim light and distance fog into the horizon colour.
const char* const kMeshFragment = R"(
in vec4 vAmbientLit;
#ifdef HAUL_SHADOWS
in vec3 vSunLit;
in vec3 vShadowCoord;
uniform highp sampler2DShadow uShadowMap;
// The part of the map the view's shadowed slice covers (x0, y0, x1, y1), and
// its far depth: the map reaches a margin beyond it.
uniform vec4 uShadowedRect;
uniform float uShadowedFar;
#endif
in float vFacing;
#ifdef HAUL_QUALITY_HIGH
in vec3 vToCamera;
#endif
uniform vec3 uSkyAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;

#ifdef HAUL_SHADOWS
float ShadowFactor() {
    vec3 p = vShadowCoord;
    if (any(lessThan(p.xy, uShadowedRect.xy)) || any(greaterThan(p.xy, uShadowedRect.zw)) ||
        p.z >= uShadowedFar)
        return 1.0;
    return texture(uShadowMap, p);
}
#endif

void main() {
#ifdef HAUL_SHADOWS
    // Faces turned from the sun are not shadowed: they are ambient already.
    float shadow = vSunLit != vec3(0.0) ? ShadowFactor() : 1.0;
    vec3 color = vAmbientLit.rgb + vSunLit * shadow;
#else
    float shadow = 1.0;
    vec3 color = vAmbientLit.rgb;
#endif
#ifdef HAUL_QUALITY_HIGH
    float distance2 = max(dot(vToCamera, vToCamera), 1e-8);
    float inverseDistance = inversesqrt(distance2);
    float distance = distance2 * inverseDistance;
#else
    // A drawn fragment lies beyond the near plane, so w is positive.
    float inverseDistance = gl_FragCoord.w;
    float distance = 1.0 / inverseDistance;
#endif
    float facing = clamp(vFacing * inverseDistance, 0.0, 1.0);
    float rim = (1.0 - facing) * (1.0 - facing) * (1.0 - facing);
    color += rim * 0.22 * uSkyAmbient * (0.5 + 0.5 * shadow);
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance);
    fragColor = vec4(mix(color, uFogColor, fog), vAmbientLit.a);
}
)";

const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    gl_Position = uLightViewProj * (model * vec4(aPosition, 1.0));
}
)";

const char* const kShadowFragment = R"(
void main() {}
)";

// The part of the screen above the horizon, at the far plane, as up to three
// triangles the renderer works out (below the horizon the sky is the horizon
// colour the frame was cleared to). The view direction through a pixel is
// linear in its screen position, so it is made per corner and only
// normalised per pixel.
const char* const kSkyVertex = R"(
uniform mat4 uInverseViewRotProj;
uniform vec2 uCorners[9];
out vec3 vFar;
void main() {
    vec2 p = uCorners[gl_VertexID];
    vec4 far = uInverseViewRotProj * vec4(p, 1.0, 1.0);
    vFar = far.xyz / far.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec3 vFar;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vFar);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 color = mix(uHorizon, uTop, pow(up, 0.6));
    // The sun's glow: its 6th and 48th powers by squaring.
    float s = max(dot(dir, -uSunDir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s6 = s4 * s2, s48 = s6 * s6;
    s48 *= s48;
    s48 *= s48;
    color += uSunColor * (s48 * 0.35 + s6 * 0.08);
    fragColor = vec4(color, 1.0);
}
)";

const char* const kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vWorldPos;
void main() {
    vColor = aColor;
    vWorldPos = aPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(
in vec4 vColor;
in vec3 vWorldPos;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(vWorldPos - uCameraPos));
    fragColor = vec4(mix(vColor.rgb, uFogColor, fog), vColor.a);
}
)";

// Pixels with a top-left origin. One program per kind of quad, chosen by
// HAUL_UI_MODE: 0 a tinted picture, 1 distance-field text from the font
// atlas, 2 a plain colour. Each samples only what it shows: on a software
// rasteriser the panels' pixels are most of the UI's cost, and a plain or
// picture quad that also took the atlas's sample and its derivative paid
// for both.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0,
                       0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
#if HAUL_UI_MODE == 0
uniform sampler2D uImage;
#elif HAUL_UI_MODE == 1
uniform sampler2D uAtlas;
#else
uniform float uUvWeight;  // never set: 0
#endif
out vec4 fragColor;
void main() {
#if HAUL_UI_MODE == 0
    fragColor = vColor * texture(uImage, vUv);
#elif HAUL_UI_MODE == 1
    float distance = texture(uAtlas, vUv).r;
    float width = max(fwidth(distance), 1e-4);
    float coverage = clamp((distance - 0.5) / width + 0.5, 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
#else
    // The UV weighed by nothing, so as not to be left out: with the same
    // inputs as the other two programs, a software rasteriser has one
    // triangle set-up for all three, not a second one compiled at the
    // first plain quad's draw.
    fragColor = vColor + vec4(vUv * uUvWeight, 0.0, 0.0);
#endif
}
)";

}  // namespace haul::shaders
