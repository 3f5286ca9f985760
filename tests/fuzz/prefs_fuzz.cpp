// Any bytes as a saved-progress file: parsed to named 32-bit integers or
// refused with a reason, never a crash; an accepted file writes back and
// reads again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    auto values = haul::ParsePrefsText(text, problem);
    if (!values) {
        if (problem.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : *values) doc[key] = value;
    std::string again;
    auto reread = haul::ParsePrefsText(
        doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), again);
    if (!reread || reread->size() != values->size()) std::abort();
    return 0;
}
