#include "engine/core/Math.h"

#include <cmath>
#include <cstdio>

namespace haul {

namespace {
float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // fmod of a value a hair below 0 can round up to exactly 360.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

// One decimal, without a "-0.0" for values that round to zero.
void AppendComponent(std::string& out, float v) {
    char buf[32];
    float rounded = std::round(v * 10.0f) / 10.0f;
    if (rounded == 0.0f) rounded = 0.0f;
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(rounded));
    out += buf;
}
}  // namespace

Quat QuatFromEuler(const Vec3& degrees) {
    Vec3 r = glm::radians(degrees);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 EulerFromQuat(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Rotation matrix of q = Ry * Rx * Rz; read the angles off its entries.
    glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    float sinX = -m[2][1];
    sinX = glm::clamp(sinX, -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put the whole turn in y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)),
            WrapDegrees(glm::degrees(z))};
}

Vec3 SafeNormalize(const Vec3& v) {
    float len = glm::length(v);
    if (len <= 1e-12f) return Vec3(0);
    return v / len;
}

Quat Nlerp(const Quat& from, const Quat& to, float t) {
    t = glm::clamp(t, 0.0f, 1.0f);
    Quat target = glm::dot(from, to) < 0 ? -to : to;
    Quat q = from * (1.0f - t) + target * t;
    float len = glm::length(q);
    return len > 0 ? q / len : to;
}

void AppendVector(std::string& out, const Vec3& v) {
    out += '(';
    AppendComponent(out, v.x);
    out += ", ";
    AppendComponent(out, v.y);
    out += ", ";
    AppendComponent(out, v.z);
    out += ')';
}

std::string FormatVector(const Vec3& v) {
    std::string s;
    AppendVector(s, v);
    return s;
}

std::string FormatVector(const Vec2& v) {
    std::string s = "(";
    AppendComponent(s, v.x);
    s += ", ";
    AppendComponent(s, v.y);
    s += ")";
    return s;
}

}  // namespace haul
