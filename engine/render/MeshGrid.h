#pragma once
// Where the meshes are, for drawing only what is seen. Each mesh keeps its
// world matrix and box, made again only when its transform or one above it
// changed (TransformChanges), and sits in a cell of a grid over the ground
// by its box's centre; a cell's box holds its meshes'. A frame visits the
// cells that meet the camera's view or the shadow map's box and the meshes
// in those only, so what is off screen costs a cell test, not a mesh each.
// A MeshParts has an entry for each of its parts, placed as a child at the
// part's pose would be.
// One grid for the process, like the lists of live components; a caller
// keeps to its own engine's objects.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

namespace haul {

class Component;
class MeshParts;
class MeshRenderer;
class Renderer;
class Transform;

class MeshGrid {
  public:
    static MeshGrid& Get();

    // Meshes register as they wake and leave as they go.
    void Add(MeshRenderer& mesh);
    void Remove(MeshRenderer& mesh);
    void Add(MeshParts& parts);
    void Remove(MeshParts& parts);

    // Brings the boxes of what moved since the last call up to date: meshes
    // added since, and those at or below a changed transform. The first call
    // starts the tracking of changes and places every mesh.
    void Refresh();

    // What one entry draws, read afresh each frame from its component.
    struct Shape {
        const Component& owner;
        MeshKind kind;
        const Color& color;
        bool castShadows;
    };

    // Calls visit(shape, world, standsStill) for each mesh in a cell that
    // meets the view or the shadow map's box of the renderer's open frame, in
    // the order the meshes woke (the order draws were always submitted in,
    // which see-through meshes and equal depths depend on). `standsStill`:
    // the last Refresh did not have to read its pose again.
    template <class F>
    void ForEachNear(const Renderer& renderer, F&& visit);

    struct Counts {
        int meshes = 0;           // registered
        int cells = 0;            // with meshes in them
        int cellsVisited = 0;     // of those, meeting the view or the shadow box
        int meshesVisited = 0;    // in the cells visited
        int meshesRefreshed = 0;  // boxes made again by the last Refresh
    };
    const Counts& counts() const { return counts_; }

    // The side of a cell in world units.
    static constexpr float kCellSize = 16;

  private:
    struct Entry {
        Component* owner = nullptr;    // null in a free slot
        MeshRenderer* mesh = nullptr;  // the owner as one mesh, or
        MeshParts* parts = nullptr;    // the owner of part `part`
        int part = -1;
        uint64_t order = 0;     // when it woke
        uint64_t placedAt = 0;  // the Refresh that last read its pose
        Mat4 world{1};
        Aabb box;
        int kind = 0;  // the mesh kind the box was made for
        int cell = -1;
        int indexInCell = -1;
    };
    struct Cell {
        int64_t key = 0;
        Aabb box;
        bool stale = false;  // a mesh left: its box is made again before use
        std::vector<int> members;
    };

    // Reads the mesh's pose and moves it to the cell its box's centre is in.
    void Place(int slot);
    int TakeSlot(Component& owner);
    void FreeSlot(int slot);
    // Places every mesh at or below a changed transform.
    void PlaceBelow(Transform& t);
    void Leave(int slot);
    bool CellMeets(Cell& cell, const Renderer& renderer);
    // The mesh's kind changed since its box was made: placed next Refresh.
    void NoteKindChanged(int slot) { pending_.push_back(slot); }

    std::vector<Entry> entries_;
    std::vector<int> free_;
    std::vector<Cell> cells_;
    std::unordered_map<int64_t, int> cellByKey_;
    std::vector<int> pending_;
    std::vector<Transform*> changed_;
    std::vector<std::pair<uint64_t, int>> near_;
    uint64_t nextOrder_ = 0;
    uint64_t refreshes_ = 0;
    bool placedAll_ = false;
    Counts counts_;

    MeshGrid();
};

}  // namespace haul

#include "engine/render/MeshParts.h"
#include "engine/render/MeshRenderer.h"

namespace haul {

template <class F>
void MeshGrid::ForEachNear(const Renderer& renderer, F&& visit) {
    near_.clear();
    counts_.cellsVisited = 0;
    counts_.cells = 0;
    for (Cell& cell : cells_) {
        if (cell.members.empty()) continue;
        ++counts_.cells;
        if (!CellMeets(cell, renderer)) continue;
        ++counts_.cellsVisited;
        for (int slot : cell.members) near_.emplace_back(entries_[slot].order, slot);
    }
    std::sort(near_.begin(), near_.end());
    counts_.meshesVisited = static_cast<int>(near_.size());
    for (const auto& [order, slot] : near_) {
        Entry& e = entries_[slot];
        const bool standsStill = e.placedAt != refreshes_;
        if (e.mesh) {
            const MeshRenderer& m = *e.mesh;
            if (static_cast<int>(m.mesh) != e.kind) NoteKindChanged(slot);
            visit(Shape{m, m.mesh, m.color, m.castShadows}, e.world, standsStill);
        } else {
            // A part's list is set whole, which makes its entries again.
            const MeshPart& p = e.parts->parts[static_cast<size_t>(e.part)];
            visit(Shape{*e.parts, p.mesh, p.color, p.castShadows}, e.world, standsStill);
        }
    }
}

}  // namespace haul
