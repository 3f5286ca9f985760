#pragma once
// Draws one of the built-in shapes at its object's transform, in a flat
// colour. The render module finds it through the MeshGrid, which reads the
// kind and the pose when the mesh wakes or its transforms change.
#include "engine/core/Component.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Meshes.h"

namespace haul {

// Mesh kinds read and write as their names ("Box", "Sphere", ...).
template <>
struct FieldCodec<MeshKind> {
    static const char* TypeName() { return "mesh name (Box, Sphere, Cylinder, Capsule, Plane)"; }
    static void Read(const DataValue& v, MeshKind& out, LoadContext& ctx);
    static void Write(const MeshKind& v, std::string& out);
};

class MeshGrid;

class MeshRenderer final : public Component {
    HAUL_COMPONENT(MeshRenderer)
  public:
    ~MeshRenderer() override;

    MeshKind mesh = MeshKind::Box;
    Color color{1, 1, 1, 1};
    bool castShadows = true;

    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<MeshRenderer>& t);

  private:
    friend class MeshGrid;
    int gridSlot_ = -1;  // its entry in the grid while registered
};

}  // namespace haul
