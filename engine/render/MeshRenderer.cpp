/*
 * Turns mesh kinds to and from their quoted names in data, and ties a single mesh's place in the
 * grid to its life.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/data/Registry.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshGrid.h"

namespace haul {

// An unknown name leaves out as it was; the message lists the kinds from the same names that are
// matched.
void FieldCodec<MeshKind>::Read(const DataValue& v, MeshKind& out, LoadContext& ctx) {
    if (v.IsString() && MeshKindFromName(v.AsString(), out)) return;
    std::string kinds;
    for (int i = 0; i < kMeshKindCount; ++i) {
        kinds += i ? ", " : "";
        kinds += MeshKindName(static_cast<MeshKind>(i));
    }
    ctx.Fail("expected a mesh name (" + kinds + "), found " + v.Describe());
}

void FieldCodec<MeshKind>::Write(const MeshKind& v, std::string& out) {
    out += '"';
    out += MeshKindName(v);
    out += '"';
}

MeshRenderer::~MeshRenderer() {
    // Keeps the grid from holding a dead pointer; after OnDestroy it finds no slot and returns.
    MeshGrid::Get().Remove(*this);
}

void MeshRenderer::Awake() {
    MeshGrid::Get().Add(*this);
}
void MeshRenderer::OnDestroy() {
    MeshGrid::Get().Remove(*this);
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh);
    t.Field("color", &MeshRenderer::color);
    t.Field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace haul
