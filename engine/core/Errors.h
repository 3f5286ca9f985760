#pragma once
#include <stdexcept>
#include <string>

namespace haul {

// The engine's usual failure: a reference that is none, or whose target has
// been destroyed, was used.
class NullReferenceError : public std::runtime_error {
  public:
    explicit NullReferenceError(const std::string& what) : std::runtime_error(what) {}
};

// An index or enumeration value outside its range.
class ArgumentOutOfRangeError : public std::out_of_range {
  public:
    explicit ArgumentOutOfRangeError(const std::string& what) : std::out_of_range(what) {}
};

}  // namespace haul
