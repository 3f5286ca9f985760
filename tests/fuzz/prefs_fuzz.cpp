// Any bytes as a saved-progress file: parsed to named 32-bit integers (and
// the values kept as they were) or refused with a reason, never a crash; an
// accepted file writes back and reads again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/data/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    auto content = haul::ParsePrefsText(text, problem);
    if (!content) {
        if (problem.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    std::string again;
    auto reread =
        haul::ParsePrefsText(haul::FormatPrefsText(content->values, content->unreadable), again);
    if (!reread || reread->values != content->values) std::abort();
    if (reread->unreadable != content->unreadable) std::abort();
    return 0;
}
