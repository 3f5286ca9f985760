#pragma once
// Process-wide lists of the render components that have woken and not yet
// gone, in the order they woke: the render module and Camera::main read them
// instead of walking every component each frame.
#include <algorithm>
#include <vector>

namespace haul {

template <class T>
class LiveComponents {
  public:
    static void Add(T* c) {
        auto& v = Items();
        if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    }
    static void Remove(T* c) {
        auto& v = Items();
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
    static const std::vector<T*>& All() { return Items(); }

  private:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
};

}  // namespace haul
