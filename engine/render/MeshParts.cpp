/*
 * Reads and writes mesh parts as data objects and keeps the grid in step with a component's list.
 * A list passes through Make, which works out the matrices, then Set, which swaps it in and
 * registers the parts afresh if the component is awake.
 */
#include "engine/render/MeshParts.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/data/Registry.h"
#include "engine/render/MeshGrid.h"

namespace haul {

namespace {

// Must name the same members as Read and Write below: a key that is not here is refused.
constexpr std::array<std::string_view, 7> kPartKeys{"name",     "mesh",     "color", "castShadows",
                                                    "position", "rotation", "scale"};

template <class T>
void ReadMember(const DataValue& v, std::string_view key, T& out, LoadContext& ctx) {
    // A missing member keeps the value already in out, which Read has set to the default.
    if (!v.Has(key)) return;
    ctx.EnterField(key);
    FieldCodec<T>::Read(v.Get(key), out, ctx);
    ctx.LeaveField();
}

template <class T>
void WriteMember(const char* key, const T& value, bool first, std::string& out) {
    if (!first) out += ", ";
    out += '"';
    out += key;
    out += "\": ";
    FieldCodec<T>::Write(value, out);
}

}  // namespace

// Scale applies first, then rotation, then the move: with scale 2, no rotation and position (1, 0,
// 0), the point (0.5, 0, 0) lands on (2, 0, 0).
Mat4 MeshPart::LocalMatrix() const {
    // Normalised as a transform keeps its rotation, so a part lands on the
    // very pixels a child object at its pose would.
    return glm::translate(Mat4(1), position) *
           glm::mat4_cast(glm::normalize(QuatFromEuler(rotation))) * glm::scale(Mat4(1), scale);
}

void FieldCodec<MeshPart>::Read(const DataValue& v, MeshPart& out, LoadContext& ctx) {
    if (!v.IsObject()) ctx.Fail("expected a mesh part {\"mesh\": ..., ...}, found " + v.Describe());
    for (const std::string& key : v.Keys())
        if (std::find(kPartKeys.begin(), kPartKeys.end(), key) == kPartKeys.end())
            ctx.Fail("unknown member \"" + key +
                     "\" of a mesh part (name, mesh, color, castShadows, position, rotation, "
                     "scale)");
    out = MeshPart{};
    ReadMember(v, "name", out.name, ctx);
    ReadMember(v, "mesh", out.mesh, ctx);
    ReadMember(v, "color", out.color, ctx);
    ReadMember(v, "castShadows", out.castShadows, ctx);
    ReadMember(v, "position", out.position, ctx);
    ReadMember(v, "rotation", out.rotation, ctx);
    ReadMember(v, "scale", out.scale, ctx);
}

// The local matrix is left out, as Make derives it from the pose on reading.
void FieldCodec<MeshPart>::Write(const MeshPart& v, std::string& out) {
    out += '{';
    WriteMember("name", v.name, true, out);
    WriteMember("mesh", v.mesh, false, out);
    WriteMember("color", v.color, false, out);
    WriteMember("castShadows", v.castShadows, false, out);
    WriteMember("position", v.position, false, out);
    WriteMember("rotation", v.rotation, false, out);
    WriteMember("scale", v.scale, false, out);
    out += '}';
}

const std::vector<MeshPart>& MeshPartList::Empty() {
    static const std::vector<MeshPart> none;
    return none;
}

MeshPartList::Items MeshPartList::Make(std::vector<MeshPart> items) {
    // Done before the list becomes const and shared; Place multiplies by this matrix without
    // working it out.
    for (MeshPart& part : items) part.local = part.LocalMatrix();
    return std::make_shared<const std::vector<MeshPart>>(std::move(items));
}

void MeshPartList::Set(Items items) {
    items_ = std::move(items);
    // Placed again only once awake: a file's values are set before that.
    if (owner_.inGrid_) {
        // Entries hold an index into the list, so a new length needs new entries. Remove goes by
        // the stored slots, not the list, and so works though items_ has already changed. The
        // parts then count as newly added and draw after those already there.
        MeshGrid::Get().Remove(owner_);
        MeshGrid::Get().Add(owner_);
    }
}

MeshParts::~MeshParts() {
    // Does nothing if OnDestroy has already run, as inGrid_ is then false.
    MeshGrid::Get().Remove(*this);
}

void MeshParts::Awake() {
    MeshGrid::Get().Add(*this);
}
void MeshParts::OnDestroy() {
    MeshGrid::Get().Remove(*this);
}

void MeshParts::Describe(TypeBuilder<MeshParts>& t) {
    t.Field("parts", &MeshParts::parts);
}

}  // namespace haul
