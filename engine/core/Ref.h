#pragma once
#include <cstddef>
#include <string>
#include <typeinfo>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"

namespace haul {

// A generation-checked, non-owning handle to a scene object or component.
// It reads as null once its target is destroyed; using a null Ref throws
// NullReferenceError.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            slot_ = target->SlotIndex();
            generation_ = target->Generation();
        }
    }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return static_cast<T*>(Object::Resolve(slot_, generation_)); }

    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }
    explicit operator bool() const { return Get() != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

  private:
    T* Checked() const {
        T* p = Get();
        if (!p)
            throw NullReferenceError(std::string("reference to ") + T::StaticTypeName() +
                                     (slot_ ? " whose object was destroyed" : " is none"));
        return p;
    }

    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace haul
