#pragma once
// Every scene object and component owns one slot of a process-wide table.
// A Ref stores (slot, generation); destroying the target bumps the
// generation, so stale Refs read as null without owning anything.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace haul {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t SlotIndex() const { return slot_; }
    uint32_t Generation() const { return generation_; }

    // Resolves a handle; null when the slot was freed or reused.
    static Object* Resolve(uint32_t slot, uint32_t generation);
    // Objects and components alive in the process (leak checks, soaks).
    static size_t LiveCount();

  private:
    uint32_t slot_;
    uint32_t generation_;
};

}  // namespace haul
