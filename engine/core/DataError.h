#pragma once
#include <stdexcept>
#include <string>

namespace haul {

// A data file (scene, template, project settings, input script) that cannot
// be used. The message names the file, the object path and the field; the
// program reports it and exits with status 2.
class DataError : public std::runtime_error {
  public:
    explicit DataError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace haul
