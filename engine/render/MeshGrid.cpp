/*
 * Files every registered mesh and part under a square of ground 16 units wide, so whole squares
 * can be skipped at once when drawing. Add and Remove hand out and take back slots in one entry
 * array. Refresh reads the poses of what moved or was added, and Place sorts each into its square,
 * so a mesh added since the last Refresh is in no square yet. Components keep slot numbers, since
 * references into the arrays last only until those grow.
 */
#include "engine/render/MeshGrid.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TransformChanges.h"
#include "engine/render/Renderer.h"

namespace haul {

namespace {

// Packs the x cell into the high half and the z cell into the low half; height plays no part. The
// mask stops a negative z from spilling its sign into x: x 20, z -5 gives cells 1 and -1, so the
// key 0x1ffffffff.
int64_t CellKey(const Vec3& p) {
    auto cell = [](float v) {
        float c = std::floor(v / MeshGrid::kCellSize);
        // Far-flung values share the outermost cells rather than overflow.
        return static_cast<int64_t>(std::clamp(c, -1.0e9f, 1.0e9f));
    };
    return (cell(p.x) << 32) ^ (cell(p.z) & 0xffffffff);
}

}  // namespace

MeshGrid& MeshGrid::Get() {
    // Never destroyed: meshes may go after the statics at exit.
    static auto* grid = new MeshGrid;
    return *grid;
}

MeshGrid::MeshGrid() {
    entries_.reserve(1024);
    free_.reserve(256);
    cells_.reserve(256);
    pending_.reserve(256);
    changed_.reserve(1024);
    near_.reserve(1024);
}

int MeshGrid::TakeSlot(Component& owner) {
    int slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<int>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[static_cast<size_t>(slot)];
    e = Entry{};
    e.owner = &owner;
    // Slots are reused but the order number is not, so a mesh in an old slot still sorts by when
    // it was added.
    e.order = nextOrder_++;
    ++counts_.meshes;
    // Placed at the next Refresh: its pose and kind are often set just after it wakes.
    if (placedAll_) pending_.push_back(slot);
    return slot;
}

void MeshGrid::FreeSlot(int slot) {
    // Leave needs the entry's cell and index, so it runs before the entry is wiped. The slot may
    // still be listed in pending_, which is why Refresh checks for an owner.
    Leave(slot);
    entries_[static_cast<size_t>(slot)] = Entry{};
    free_.push_back(slot);
    --counts_.meshes;
}

void MeshGrid::Add(MeshRenderer& mesh) {
    if (mesh.gridSlot_ >= 0) return;
    mesh.gridSlot_ = TakeSlot(mesh);
    entries_[static_cast<size_t>(mesh.gridSlot_)].mesh = &mesh;
}

void MeshGrid::Remove(MeshRenderer& mesh) {
    if (mesh.gridSlot_ < 0) return;
    FreeSlot(mesh.gridSlot_);
    mesh.gridSlot_ = -1;
}

void MeshGrid::Add(MeshParts& parts) {
    if (parts.inGrid_) return;
    // Set even for an empty list, so that a list given later is registered by MeshPartList::Set.
    parts.inGrid_ = true;
    parts.gridSlots_.clear();
    parts.gridSlots_.reserve(parts.parts.size());
    for (size_t i = 0; i < parts.parts.size(); ++i) {
        const int slot = TakeSlot(parts);
        Entry& e = entries_[static_cast<size_t>(slot)];
        e.parts = &parts;
        e.part = static_cast<int>(i);
        parts.gridSlots_.push_back(slot);
    }
}

void MeshGrid::Remove(MeshParts& parts) {
    if (!parts.inGrid_) return;
    for (int slot : parts.gridSlots_) FreeSlot(slot);
    parts.gridSlots_.clear();
    parts.inGrid_ = false;
}

void MeshGrid::Refresh() {
    counts_.meshesRefreshed = 0;
    // Raised before any Place, so an entry whose placedAt equals it was read in this very pass.
    ++refreshes_;
    if (!placedAll_) {
        // Changes are listed from here on; what stands now is read once.
        TransformChanges::Track();
        placedAll_ = true;
        pending_.clear();
        for (size_t slot = 0; slot < entries_.size(); ++slot)
            if (entries_[slot].owner) Place(static_cast<int>(slot));
    }
    TransformChanges::Take(changed_);
    for (Transform* t : changed_) PlaceBelow(*t);
    for (int slot : pending_)
        if (entries_[static_cast<size_t>(slot)].owner) Place(slot);
    pending_.clear();
}

// Goes down through the children because their world matrices hang on this one. Meshes that have
// no slot are passed over.
void MeshGrid::PlaceBelow(Transform& t) {
    for (const auto& c : t.gameObject().components()) {
        if (auto* mesh = dynamic_cast<MeshRenderer*>(c.get()); mesh && mesh->gridSlot_ >= 0)
            Place(mesh->gridSlot_);
        else if (auto* parts = dynamic_cast<MeshParts*>(c.get()))
            for (int slot : parts->gridSlots_) Place(slot);
    }
    for (Transform* child : t.children()) PlaceBelow(*child);
}

void MeshGrid::Place(int slot) {
    Entry& e = entries_[static_cast<size_t>(slot)];
    ++counts_.meshesRefreshed;
    e.placedAt = refreshes_;
    e.world = e.owner->transform().localToWorldMatrix();
    MeshKind kind;
    if (e.mesh) {
        kind = e.mesh->mesh;
    } else {
        const MeshPart& part = e.parts->parts[static_cast<size_t>(e.part)];
        e.world *= part.local;
        kind = part.mesh;
    }
    e.kind = static_cast<int>(kind);
    e.box = TransformAabb(MeshBounds(kind), e.world);
    // Only the centre picks the cell: a mesh reaching from x -12 to 28 is filed under cell 0, and
    // the cell's box stretches to cover the rest.
    const int64_t key = CellKey(e.box.centre());
    if (e.cell >= 0 && cells_[static_cast<size_t>(e.cell)].key == key) {
        // Still in its cell: the cell's box grows to hold it where it is now.
        Cell& cell = cells_[static_cast<size_t>(e.cell)];
        if (!cell.stale) cell.box.Add(e.box);
        return;
    }
    Leave(slot);
    auto [it, made] = cellByKey_.try_emplace(key, static_cast<int>(cells_.size()));
    if (made) {
        Cell& fresh = cells_.emplace_back();
        fresh.key = key;
        fresh.box = Aabb::Empty();
        fresh.members.reserve(64);
    }
    // Looked up after emplace_back, which may have moved the cells. Cells are not erased, so the
    // index in cellByKey_ stays good.
    Cell& cell = cells_[static_cast<size_t>(it->second)];
    if (cell.members.empty()) {
        cell.box = e.box;
        cell.stale = false;
    } else if (!cell.stale) {
        cell.box.Add(e.box);
    }
    e.cell = it->second;
    e.indexInCell = static_cast<int>(cell.members.size());
    cell.members.push_back(slot);
}

void MeshGrid::Leave(int slot) {
    Entry& e = entries_[static_cast<size_t>(slot)];
    if (e.cell < 0) return;
    Cell& cell = cells_[static_cast<size_t>(e.cell)];
    // Fills the gap with the last member, so leaving costs the same in a full cell. When the slot
    // is itself the last, it is written over itself and popped; its index is cleared only
    // afterwards.
    const int last = cell.members.back();
    cell.members[static_cast<size_t>(e.indexInCell)] = last;
    entries_[static_cast<size_t>(last)].indexInCell = e.indexInCell;
    cell.members.pop_back();
    cell.stale = true;
    e.cell = -1;
    e.indexInCell = -1;
}

bool MeshGrid::CellMeets(Cell& cell, const Renderer& renderer) {
    // Made again here rather than in Leave, so many departures cost one pass over the members.
    if (cell.stale) {
        cell.box = Aabb::Empty();
        for (int slot : cell.members) cell.box.Add(entries_[static_cast<size_t>(slot)].box);
        cell.stale = false;
    }
    return renderer.InView(cell.box) || renderer.InShadowBox(cell.box);
}

}  // namespace haul
