#pragma once
// Several built-in shapes drawn at poses of their own inside one object: the
// fixed decoration of a road piece or a tree (kerb lines, posts, leaves)
// without an object, a transform and a component for each shape. The parts
// move with the object; each is culled, lit and casts its shadow as a
// MeshRenderer child at the same local pose would.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/MeshRenderer.h"

namespace haul {

struct MeshPart {
    std::string name;  // for the person reading the file; not a path
    MeshKind mesh = MeshKind::Box;
    Color color{1, 1, 1, 1};
    bool castShadows = true;
    // The local pose, as a child's transform would hold it.
    Vec3 position{0};
    Vec3 rotation{0};  // Euler degrees
    Vec3 scale{1};
    // LocalMatrix(), worked out once as the list is set (MeshPartList::Make).
    Mat4 local{1};

    Mat4 LocalMatrix() const;
};

class MeshParts;

// The list of parts. It is only ever set whole (read from a file or edited
// in the inspector), and tells its component so, which places the parts
// again when it is awake. The copies of one template share the list read
// from its file: a road of a hundred straights holds one.
class MeshPartList {
  public:
    using Items = std::shared_ptr<const std::vector<MeshPart>>;

    explicit MeshPartList(MeshParts& owner) : owner_(owner) {}
    MeshPartList(const MeshPartList&) = delete;
    MeshPartList& operator=(const MeshPartList&) = delete;

    const std::vector<MeshPart>& items() const { return items_ ? *items_ : Empty(); }
    size_t size() const { return items().size(); }
    const MeshPart& operator[](size_t i) const { return (*items_)[i]; }
    void Set(Items items);
    void Set(std::vector<MeshPart> items) { Set(Make(std::move(items))); }
    // The list as the copies share it, each part's `local` made.
    static Items Make(std::vector<MeshPart> items);

  private:
    static const std::vector<MeshPart>& Empty();
    MeshParts& owner_;
    Items items_;
};

template <>
struct FieldCodec<MeshPart> {
    static const char* TypeName() {
        return "mesh part {name, mesh, color, castShadows, position, rotation, scale}";
    }
    static void Read(const DataValue& v, MeshPart& out, LoadContext& ctx);
    static void Write(const MeshPart& v, std::string& out);
};

template <>
struct FieldCodec<MeshPartList> {
    using Decoded = MeshPartList::Items;
    static const char* TypeName() {
        return "list of mesh parts {name, mesh, color, castShadows, position, rotation, scale}";
    }
    static void Read(const DataValue& v, Decoded& out, LoadContext& ctx) {
        std::vector<MeshPart> parts;
        FieldCodec<std::vector<MeshPart>>::Read(v, parts, ctx);
        out = MeshPartList::Make(std::move(parts));
    }
    static void Apply(const Decoded& decoded, MeshPartList& out, const CopyScope&) {
        out.Set(decoded);
    }
    static void Write(const MeshPartList& v, std::string& out) {
        FieldCodec<std::vector<MeshPart>>::Write(v.items(), out);
    }
};

class MeshParts final : public Component {
    HAUL_COMPONENT(MeshParts)
  public:
    ~MeshParts() override;

    MeshPartList parts{*this};

    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<MeshParts>& t);

  private:
    friend class MeshGrid;
    friend class MeshPartList;
    std::vector<int> gridSlots_;  // one entry in the grid per part while registered
    bool inGrid_ = false;         // awake and registered, whatever its count of parts
};

}  // namespace haul
