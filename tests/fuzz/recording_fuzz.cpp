// Any bytes as a recording to replay (--replay): read into events, deltas and
// checkpoints or refused with a reason, never a crash; what is accepted holds
// what a replay relies on (frames in range and in order, the header's values
// within their limits, at least one frame to play).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/DataError.h"
#include "engine/platform/headless/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    haul::InputRecording r;
    try {
        r = haul::ParseInputRecordingText(text, "fuzz.jsonl", 60);
    } catch (const haul::DataError& e) {
        if (std::string(e.what()).rfind("fuzz.jsonl", 0) != 0) std::abort();  // names the file
        return 0;
    }
    if (r.frames <= 0 || r.frames > haul::kMaxRecordingFrames + 60) std::abort();
    if (r.scene < 0 || r.scene > haul::kMaxRecordingScene) std::abort();
    if (r.width < haul::kMinRecordingSide || r.width > haul::kMaxRecordingSide) std::abort();
    if (r.height < haul::kMinRecordingSide || r.height > haul::kMaxRecordingSide) std::abort();
    int last = 0;
    for (const haul::ScriptEvent& e : r.events) {
        if (e.frame < last || e.frame > haul::kMaxRecordingFrames) std::abort();
        last = e.frame;
    }
    for (size_t i = 1; i < r.deltas.size(); ++i)
        if (r.deltas[i].first <= r.deltas[i - 1].first) std::abort();
    for (const auto& [frame, dt] : r.deltas)
        if (!(dt > 0) || dt > 1) std::abort();
    return 0;
}
