#pragma once
// Draws one of the built-in shapes at its object's transform, in a flat colour.
#include "engine/core/Component.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Meshes.h"
#include "engine/render/SceneDrawable.h"

namespace haul {

// Mesh kinds read and write as their names ("Box", "Sphere", ...).
template <>
struct FieldCodec<MeshKind> {
    static const char* TypeName() { return "mesh name (Box, Sphere, Cylinder, Capsule, Plane)"; }
    static void Read(const DataValue& v, MeshKind& out, LoadContext& ctx);
    static void Write(const MeshKind& v, std::string& out);
};

class MeshRenderer final : public Component, public SceneDrawable {
    HAUL_COMPONENT(MeshRenderer)
  public:
    ~MeshRenderer() override;

    MeshKind mesh = MeshKind::Box;
    Color color{1, 1, 1, 1};
    bool castShadows = true;

    const Component& component() const override { return *this; }
    void Submit(Renderer& renderer) const override;
    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace haul
