/*
 * Holds a list of points and draws it as a chain of straight segments. Awake enters the component
 * in the SceneDrawable list, and both OnDestroy and the destructor take it out. Submit reads the
 * points afresh on every call, so edits through SetPosition show the next time it runs.
 */
#include "engine/render/LineRenderer.h"

#include "engine/data/Registry.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/render/LiveComponents.h"

namespace haul {

namespace {
void CheckIndex(const LineRenderer& line, int index) {
    if (index < 0 || index >= line.positionCount())
        throw ArgumentOutOfRangeError("LineRenderer on '" + line.gameObject().Path() + "': point " +
                                      std::to_string(index) + " of " +
                                      std::to_string(line.positionCount()));
}
}  // namespace

LineRenderer::~LineRenderer() {
    LiveComponents<SceneDrawable>::Remove(this);
}

void LineRenderer::Awake() {
    LiveComponents<SceneDrawable>::Add(this);
}
void LineRenderer::OnDestroy() {
    LiveComponents<SceneDrawable>::Remove(this);
}

void LineRenderer::SetPosition(int index, const Vec3& position) {
    // Throws before the vector is touched, so a negative index never reaches the cast to size_t.
    CheckIndex(*this, index);
    positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    CheckIndex(*this, index);
    return positions[static_cast<size_t>(index)];
}

void LineRenderer::Submit(Renderer& renderer) const {
    // A segment needs two ends, and positions[0] below needs at least one point.
    if (positions.size() < 2) return;
    Mat4 toWorld = useWorldSpace ? Mat4(1) : transform().localToWorldMatrix();
    Vec3 previous = Vec3(toWorld * Vec4(positions[0], 1));
    for (size_t i = 1; i < positions.size(); ++i) {
        Vec3 next = Vec3(toWorld * Vec4(positions[i], 1));
        renderer.DrawLine(previous, next, color, width);
        // Carrying the end over transforms each point once: four points make three segments.
        previous = next;
    }
}

void LineRenderer::Describe(TypeBuilder<LineRenderer>& t) {
    t.Field("positions", &LineRenderer::positions).Range(-1e6, 1e6);
    t.Field("width", &LineRenderer::width).Range(0, 1000);
    t.Field("color", &LineRenderer::color);
    t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

}  // namespace haul
