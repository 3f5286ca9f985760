#include "engine/platform/headless/InputRecording.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/DataError.h"
#include "engine/core/FileRead.h"

namespace haul {

namespace {

using Json = nlohmann::json;

std::string FrameRangeText() {
    return "0.." + std::to_string(kMaxRecordingFrames);
}

int ReadFrame(const Json& j, const std::string& where) {
    if (!j.contains("frame"))
        throw DataError(where + ": each line after the first needs a \"frame\"");
    const Json& f = j["frame"];
    // Checked wide first: get<int> would wrap a large one.
    if (!f.is_number_integer() || f.get<long long>() < 0 ||
        f.get<long long>() > kMaxRecordingFrames)
        throw DataError(where + ": \"frame\" must be a frame number " + FrameRangeText());
    return f.get<int>();
}

Vec2 ReadPoint(const Json& v, const std::string& where) {
    auto coordinate = [](const Json& c) {
        return c.is_number() && std::isfinite(c.get<double>()) && std::abs(c.get<double>()) < 1e7;
    };
    if (!v.is_array() || v.size() != 2 || !coordinate(v[0]) || !coordinate(v[1]))
        throw DataError(where + ": expected a point [x, y] in pixels");
    return {v[0].get<float>(), v[1].get<float>()};
}

void OnlyKeys(const Json& j, std::initializer_list<const char*> keys, const std::string& where) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }) ==
            keys.end())
            throw DataError(where + ": unknown key '" + it.key() + "'");
}

void ReadHeader(const Json& j, const std::string& where, InputRecording& r) {
    if (!j.is_object() || !j.contains("recording"))
        throw DataError(where + ": not a recording (the first line has no \"recording\")");
    if (j["recording"] != 1) throw DataError(where + ": a recording of an unknown version");
    OnlyKeys(j, {"recording", "seed", "scene", "size", "data", "start"}, where);
    if (!j.contains("seed") || !j["seed"].is_number_unsigned() ||
        j["seed"].get<unsigned long long>() > UINT32_MAX)
        throw DataError(where + ": \"seed\" must be a 32-bit unsigned integer");
    r.seed = j["seed"].get<uint32_t>();
    if (!j.contains("scene") || !j["scene"].is_number_unsigned() ||
        j["scene"].get<unsigned long long>() > kMaxRecordingScene)
        throw DataError(where + ": \"scene\" must be a scene index 0.." +
                        std::to_string(kMaxRecordingScene));
    r.scene = j["scene"].get<int>();
    const Json* size = j.contains("size") ? &j["size"] : nullptr;
    auto side = [](const Json& v) {
        return v.is_number_unsigned() && v.get<unsigned long long>() >= kMinRecordingSide &&
               v.get<unsigned long long>() <= kMaxRecordingSide;
    };
    if (!size || !size->is_array() || size->size() != 2 || !side((*size)[0]) || !side((*size)[1]))
        throw DataError(where + ": \"size\" must be [width, height] in pixels, each " +
                        std::to_string(kMinRecordingSide) + ".." +
                        std::to_string(kMaxRecordingSide));
    r.width = (*size)[0].get<int>();
    r.height = (*size)[1].get<int>();
    if (j.contains("data")) {
        if (!j["data"].is_object()) throw DataError(where + ": \"data\" must map files to digests");
        for (auto it = j["data"].begin(); it != j["data"].end(); ++it) {
            if (!it->is_string()) throw DataError(where + ": \"data\" must map files to digests");
            r.data[it.key()] = it->get<std::string>();
        }
    }
    if (j.contains("start")) {
        const Json& start = j["start"];
        if (!start.is_object()) throw DataError(where + ": \"start\" must map names to integers");
        for (auto it = start.begin(); it != start.end(); ++it) {
            if (!it->is_number_integer() || it->get<long long>() < INT_MIN ||
                it->get<long long>() > INT_MAX)
                throw DataError(where + ": \"start\" must map names to integers");
            r.start[it.key()] = it->get<int>();
        }
    }
}

}  // namespace

InputRecording ReadInputRecording(const std::string& path, int checkpointEvery) {
    std::string text;
    FileReadResult read = ReadRegularFile(path, text, kMaxRecordingBytes);
    if (read.error == ENOENT || read.error == ENOTDIR)
        throw DataError(path + ": cannot open the recording: there is no such file");
    if (!read.ok()) throw DataError(path + ": cannot open the recording: it " + read.problem);
    return ParseInputRecordingText(text, path, checkpointEvery);
}

InputRecording ParseInputRecordingText(const std::string& recording, const std::string& path,
                                       int checkpointEvery) {
    std::istringstream in(recording);
    InputRecording r;
    std::string text;
    int lineNo = 0;
    int lastLineFrame = -1;  // of the lines before the end line
    bool header = false;
    while (std::getline(in, text)) {
        ++lineNo;
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string where = path + ":" + std::to_string(lineNo);
        Json j;
        try {
            j = Json::parse(text);
        } catch (const Json::exception& e) {
            // "[json.exception.parse_error.101] parse error at ..." without its tag.
            std::string why = e.what();
            if (size_t tag = why.find("] "); tag != std::string::npos) why = why.substr(tag + 2);
            throw DataError(where + ": malformed JSON (" + why + ")");
        }
        if (!header) {
            ReadHeader(j, where, r);
            header = true;
            continue;
        }
        if (!j.is_object()) throw DataError(where + ": expected an object per line");
        if (!r.finalHash.empty()) throw DataError(where + ": a line after the end line");
        int frame = ReadFrame(j, where);
        if (j.contains("end")) {
            OnlyKeys(j, {"frame", "end", "hash"}, where);
            if (j["end"] != true) throw DataError(where + ": \"end\" must be true");
            if (!j.contains("hash") || !j["hash"].is_string() ||
                j["hash"].get<std::string>().empty())
                throw DataError(where + ": the end line needs the final \"hash\"");
            if (frame < lastLineFrame)
                throw DataError(where + ": the end line's frame comes before the lines above it");
            r.frames = frame;
            r.finalHash = j["hash"].get<std::string>();
            continue;
        }
        lastLineFrame = std::max(lastLineFrame, frame);
        // A recording cut short (the run died) is played up to what it has.
        r.frames = std::max(r.frames, frame + 1);
        if (j.contains("hash")) {
            OnlyKeys(j, {"frame", "hash"}, where);
            if (!j["hash"].is_string()) throw DataError(where + ": \"hash\" must be a string");
            r.checkpoints[frame] = j["hash"].get<std::string>();
        } else if (j.contains("dt")) {
            OnlyKeys(j, {"frame", "dt"}, where);
            if (!j["dt"].is_number() || !(j["dt"].get<double>() > 0) || j["dt"].get<double>() > 1)
                throw DataError(where + ": \"dt\" must be seconds between 0 and 1");
            if (!r.deltas.empty() && r.deltas.back().first >= frame)
                throw DataError(where + ": frame deltas out of frame order");
            r.deltas.emplace_back(frame, j["dt"].get<float>());
        } else {
            ScriptEvent e;
            e.frame = frame;
            e.line = lineNo;
            if (j.contains("down")) {
                OnlyKeys(j, {"frame", "down"}, where);
                e.kind = ScriptEvent::Kind::Down;
                e.position = ReadPoint(j["down"], where + " \"down\"");
            } else if (j.contains("move")) {
                OnlyKeys(j, {"frame", "move"}, where);
                e.kind = ScriptEvent::Kind::Move;
                e.position = ReadPoint(j["move"], where + " \"move\"");
            } else if (j.contains("up")) {
                OnlyKeys(j, {"frame", "up"}, where);
                if (j["up"] != true) throw DataError(where + ": \"up\" must be true");
                e.kind = ScriptEvent::Kind::Up;
            } else if (j.contains("pause") && j["pause"].is_boolean()) {
                OnlyKeys(j, {"frame", "pause"}, where);
                e.kind = ScriptEvent::Kind::Pause;
                e.paused = j["pause"].get<bool>();
            } else {
                throw DataError(where + ": expected down, move, up, pause, dt, hash or end");
            }
            if (!r.events.empty() && r.events.back().frame > frame)
                throw DataError(where + ": events out of frame order");
            r.events.push_back(std::move(e));
        }
    }
    if (!header) throw DataError(path + ": an empty recording");
    if (r.frames == 0)
        throw DataError(path +
                        ": the recording holds no frames (it ends after its header, as one cut "
                        "short at its start does)");
    // The writer leaves a checkpoint at least every `checkpointEvery` frames,
    // so an end line far past the last of them was not written by a whole
    // run; the replay stops where the lines do.
    if (checkpointEvery > 0 && !r.finalHash.empty() &&
        static_cast<long long>(r.frames) >
            static_cast<long long>(lastLineFrame) + checkpointEvery) {
        r.claimedFrames = r.frames;
        r.frames = std::max(lastLineFrame, 0) + checkpointEvery;
    }
    return r;
}

InputRecordingWriter::InputRecordingWriter(const std::string& path, uint32_t seed, int scene,
                                           int width, int height,
                                           const std::map<std::string, std::string>& data,
                                           const std::map<std::string, int>& start)
    : path_(path), out_(path, std::ios::trunc) {
    if (!out_) throw DataError(path + ": cannot write the recording");
    Json header = {{"recording", 1}, {"seed", seed}, {"scene", scene}, {"size", {width, height}}};
    header["data"] = Json::object();
    for (const auto& [file, digest] : data) header["data"][file] = digest;
    if (!start.empty()) header["start"] = start;
    Line(header.dump());
    line_.reserve(128);
}

void InputRecordingWriter::Line(const std::string& text) {
    out_ << text << '\n';
    // Flushed as it goes, so a run that dies still leaves what it recorded.
    out_.flush();
    // Tested after the flush, so that a failure to write out buffered text shows at this line and
    // not at a later one.
    if (!out_) throw DataError(path_ + ": cannot write the recording");
}

void InputRecordingWriter::Event(const ScriptEvent& e) {
    Json j = {{"frame", e.frame}};
    switch (e.kind) {
        case ScriptEvent::Kind::Down:
            j["down"] = {e.position.x, e.position.y};
            break;
        case ScriptEvent::Kind::Move:
            j["move"] = {e.position.x, e.position.y};
            break;
        case ScriptEvent::Kind::Up:
            j["up"] = true;
            break;
        case ScriptEvent::Kind::Pause:
            j["pause"] = e.paused;
            break;
        // A tap names a UI object, not a point, and the reader has no key for it.
        case ScriptEvent::Kind::Tap:
            throw DataError(path_ + ": a tap is recorded as its press and release");
    }
    Line(j.dump());
}

void InputRecordingWriter::Delta(int frame, float dt) {
    // The comparison is exact, and the first delta is written because lastDelta_ starts empty.
    // Deltas of 0.02, 0.02 and 0.03 at frames 0, 1 and 2 give lines for frames 0 and 2 only.
    if (lastDelta_ && *lastDelta_ == dt) return;
    lastDelta_ = dt;
    Line(Json({{"frame", frame}, {"dt", dt}}).dump());
}

void InputRecordingWriter::Checkpoint(int frames, const std::string& hash) {
    Line(Json({{"frame", frames}, {"hash", hash}}).dump());
}

// The hash must not be empty, or ReadInputRecording refuses the line.
void InputRecordingWriter::End(int frames, const std::string& hash) {
    Line(Json({{"frame", frames}, {"end", true}, {"hash", hash}}).dump());
}

}  // namespace haul
