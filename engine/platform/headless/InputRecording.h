#pragma once
// A recorded run: what is needed to play it again (the seed, the start scene,
// the screen size, every input event with its frame, the frame deltas) and
// what to check the replay against (digests of the data files it ran on, the
// state digest at checkpoints and at the end). One JSON object per line:
//
//     {"recording": 1, "seed": 7, "scene": 0, "size": [1080, 1920],
//      "data": {"scenes/shop.json": "9c1e..."}}
//     {"frame": 0, "dt": 0.02}
//     {"frame": 31, "down": [540.0, 1500.0]}
//     {"frame": 60, "hash": "4f0a..."}
//     {"frame": 1204, "end": true, "hash": "77b2..."}
//
// The event lines are those of an input script. Numbers are written so that
// they read back to the same float.
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {

struct InputRecording {
    uint32_t seed = 0;
    int scene = 0;
    int width = 0, height = 0;
    std::map<std::string, std::string> data;  // file (relative path) -> digest
    // Whatever else the program started from (the game's level): "start": {"level": 4}.
    std::map<std::string, int> start;
    std::vector<ScriptEvent> events;            // frame-stamped, in order
    std::vector<std::pair<int, float>> deltas;  // the delta from that frame on
    std::map<int, std::string> checkpoints;     // frames run -> state digest
    int frames = 0;  // frames run, from the end line; without one, up to the last line's frame
    std::string finalHash;  // empty when the end line is missing
    // When the end line claimed more frames than its lines can have been
    // written in, what it claimed (`frames` is then where the lines stop).
    int claimedFrames = 0;
};

// What a recording may hold. Bigger files, frame numbers, scene indices and
// screens are refused unread or at their line.
constexpr size_t kMaxRecordingBytes = size_t{64} << 20;
constexpr int kMaxRecordingFrames = 100000000;
constexpr int kMaxRecordingScene = 1000;
constexpr int kMinRecordingSide = 64;
constexpr int kMaxRecordingSide = 8192;

// Reads a regular file of at most kMaxRecordingBytes. Throws DataError naming
// the file and line on anything it cannot read, and on a recording of no
// frames (a header alone). With `checkpointEvery` (the writer's checkpoint
// interval), an end line more than that past the last line is capped there.
InputRecording ReadInputRecording(const std::string& path, int checkpointEvery = 0);
// The same for a recording's text; `path` only names it in messages.
InputRecording ParseInputRecordingText(const std::string& text, const std::string& path,
                                       int checkpointEvery = 0);

// Writes a recording line by line as the run goes.
class InputRecordingWriter {
  public:
    // Throws DataError when the file cannot be written.
    InputRecordingWriter(const std::string& path, uint32_t seed, int scene, int width, int height,
                         const std::map<std::string, std::string>& data,
                         const std::map<std::string, int>& start = {});

    void Event(const ScriptEvent& e);
    // Writes the delta only when it differs from the last one written.
    void Delta(int frame, float dt);
    void Checkpoint(int frames, const std::string& hash);
    void End(int frames, const std::string& hash);

  private:
    void Line(const std::string& text);

    std::string path_;
    std::ofstream out_;
    std::optional<float> lastDelta_;
    std::string line_;
};

}  // namespace haul
