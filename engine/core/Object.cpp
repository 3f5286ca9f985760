/*
 * Hands each object a slot in a shared table and turns (slot, generation) pairs back into
 * pointers. Freed slots are reused, last freed first, and the generation tells the old occupant
 * from the new. The table has no lock.
 */
#include "engine/core/Object.h"

namespace haul {

namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is the null handle
    std::vector<uint32_t> freeSlots;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}
}  // namespace

Object::Object() {
    SlotTable& t = Table();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[slot_];
    s.object = this;
    generation_ = s.generation;
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& s = t.slots[slot_];
    s.object = nullptr;
    // A handle (5, 1) stops matching once slot 5 moves to generation 2, even after a new object
    // moves in.
    ++s.generation;
    t.freeSlots.push_back(slot_);
}

size_t Object::LiveCount() {
    const SlotTable& t = Table();
    // Leaves out slot 0, which no object occupies.
    return t.slots.size() - 1 - t.freeSlots.size();
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    SlotTable& t = Table();
    if (slot == 0 || slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

}  // namespace haul
