#include "engine/render/ShaderSources.h"

namespace haul::shaders {

// Instanced: each instance brings its model matrix (locations 2-5) and colour.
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
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadowPos;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Inverse transpose keeps normals right under non-uniform scale.
    vec3 n = normalize(transpose(inverse(mat3(model))) * aNormal);
    vWorldPos = world.xyz;
    vNormal = n;
    vColor = aColor;
    vShadowPos = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
    gl_Position = uViewProj * world;
}
)";

// Flat colour, sun and hemisphere ambient, soft shadow, a touch of rim light
// and distance fog into the horizon colour.
const char* const kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadowPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uShadowOn;
uniform vec2 uShadowTexel;
uniform highp sampler2DShadow uShadowMap;
out vec4 fragColor;

float ShadowFactor() {
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    vec2 o = uShadowTexel * 0.75;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z));
    return s * 0.25;
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toLight = -uLightDir;
    // Slightly wrapped, so faces turned just past the sun are not flat ambient.
    float diffuse = max((dot(n, toLight) + 0.25) / 1.25, 0.0);
    float shadow = diffuse > 0.0 ? mix(1.0, ShadowFactor(), uShadowOn) : 1.0;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 base = vColor.rgb;
    vec3 color = base * (ambient + uLightColor * (diffuse * shadow));
    vec3 toCamera = normalize(uCameraPos - vWorldPos);
    float rim = pow(1.0 - max(dot(n, toCamera), 0.0), 3.0);
    color += rim * 0.22 * uSkyAmbient * (0.5 + 0.5 * shadow);
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(vWorldPos - uCameraPos));
    fragColor = vec4(mix(color, uFogColor, fog), vColor.a);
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

// One triangle over the whole screen, at the far plane.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewRotProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewRotProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 color = mix(uHorizon, uTop, pow(up, 0.6));
    float sun = max(dot(dir, -uSunDir), 0.0);
    color += uSunColor * (pow(sun, 48.0) * 0.35 + pow(sun, 6.0) * 0.08);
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

// Pixels with a top-left origin. Mode 0: tinted picture, 1: distance-field
// text from the font atlas, 2: plain colour.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0,
                       0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uImage;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    // Both samples are taken everywhere so the derivative stays defined.
    vec4 picture = texture(uImage, vUv);
    float distance = texture(uAtlas, vUv).r;
    float width = max(fwidth(distance), 1e-4);
    float coverage = clamp((distance - 0.5) / width + 0.5, 0.0, 1.0);
    vec4 color = vColor;
    if (vMode < 0.5) color *= picture;
    else if (vMode < 1.5) color.a *= coverage;
    fragColor = color;
}
)";

}  // namespace haul::shaders
