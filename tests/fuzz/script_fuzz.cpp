// Any bytes as a scripted-input file (JSON lines): parsed to events or
// refused with a DataError naming the line, never a crash; every accepted
// event has a frame or a non-negative time and a finite position.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/DataError.h"
#include "engine/platform/headless/HeadlessPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const haul::ScriptEvent& e : haul::ParseInputScriptText(text, "fuzz.jsonl")) {
            if (e.frame < 0 && !(e.time >= 0)) std::abort();
            if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) std::abort();
        }
    } catch (const haul::DataError&) {
    }
    return 0;
}
