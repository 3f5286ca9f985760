#pragma once
// Vectors, rotations and colours of the engine, with the conversions every
// layer shares. y is up; lengths are world units; angles in degrees unless a
// name says radians.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <climits>
#include <string>

namespace haul {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// Euler angles are degrees applied in the order Z, then X, then Y (roll, pitch,
// yaw), each about the parent's axes: q = yaw(y) * pitch(x) * roll(z). Reading
// them back gives each angle in [0, 360).
Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);

// Unit vector, or zero for a zero vector (never NaN).
Vec3 SafeNormalize(const Vec3& v);

// Normalised lerp between two rotations; t is clamped to [0, 1] and the
// shorter way round is taken.
Quat Nlerp(const Quat& from, const Quat& to, float t);

// The engine's standard vector text: one decimal per component, "(2.9, 0.0, -1.4)".
std::string FormatVector(const Vec3& v);
std::string FormatVector(const Vec2& v);
// The same text added to `out`: with room kept in `out`, nothing is allocated.
void AppendVector(std::string& out, const Vec3& v);

// a + b held at the int range's ends instead of wrapping (counters and money
// totals that data or long play could push past them).
inline int SaturatingAdd(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT_MAX : INT_MIN;
}

inline int SaturatingSub(int a, int b) {
    int difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? INT_MAX : INT_MIN;
}

}  // namespace haul
