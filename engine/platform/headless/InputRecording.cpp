#include "engine/platform/headless/InputRecording.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

#include "engine/core/DataError.h"

namespace haul {

namespace {

using Json = nlohmann::json;

int ReadFrame(const Json& j, const std::string& where) {
    if (!j.contains("frame"))
        throw DataError(where + ": each line after the first needs a \"frame\"");
    const Json& f = j["frame"];
    if (!f.is_number_integer() || f.get<long long>() < 0 || f.get<long long>() > INT_MAX)
        throw DataError(where + ": \"frame\" must be a non-negative integer");
    return f.get<int>();
}

Vec2 ReadPoint(const Json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw DataError(where + ": expected a point [x, y] in pixels");
    return {v[0].get<float>(), v[1].get<float>()};
}

void ReadHeader(const Json& j, const std::string& where, InputRecording& r) {
    if (!j.is_object() || !j.contains("recording"))
        throw DataError(where + ": not a recording (the first line has no \"recording\")");
    if (j["recording"] != 1) throw DataError(where + ": a recording of an unknown version");
    if (!j.contains("seed") || !j["seed"].is_number_unsigned() ||
        j["seed"].get<unsigned long long>() > UINT32_MAX)
        throw DataError(where + ": \"seed\" must be a 32-bit unsigned integer");
    r.seed = j["seed"].get<uint32_t>();
    if (!j.contains("scene") || !j["scene"].is_number_unsigned())
        throw DataError(where + ": \"scene\" must be a scene index");
    r.scene = j["scene"].get<int>();
    const Json* size = j.contains("size") ? &j["size"] : nullptr;
    if (!size || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_unsigned() ||
        !(*size)[1].is_number_unsigned())
        throw DataError(where + ": \"size\" must be [width, height] in pixels");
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

InputRecording ReadInputRecording(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw DataError(path + ": cannot open the recording");
    InputRecording r;
    std::string text;
    int lineNo = 0;
    bool header = false;
    while (std::getline(in, text)) {
        ++lineNo;
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string where = path + ":" + std::to_string(lineNo);
        Json j;
        try {
            j = Json::parse(text);
        } catch (const Json::exception& e) {
            throw DataError(where + ": malformed JSON (" + e.what() + ")");
        }
        if (!header) {
            ReadHeader(j, where, r);
            header = true;
            continue;
        }
        if (!j.is_object()) throw DataError(where + ": expected an object per line");
        if (!r.finalHash.empty()) throw DataError(where + ": a line after the end line");
        int frame = ReadFrame(j, where);
        // A recording cut short (the run died) is played up to what it has.
        r.frames = std::max(r.frames, frame + 1);
        if (j.contains("end")) {
            if (!j.contains("hash") || !j["hash"].is_string() ||
                j["hash"].get<std::string>().empty())
                throw DataError(where + ": the end line needs the final \"hash\"");
            r.frames = frame;
            r.finalHash = j["hash"].get<std::string>();
        } else if (j.contains("hash")) {
            if (!j["hash"].is_string()) throw DataError(where + ": \"hash\" must be a string");
            r.checkpoints[frame] = j["hash"].get<std::string>();
        } else if (j.contains("dt")) {
            if (!j["dt"].is_number() || j["dt"].get<double>() <= 0 || j["dt"].get<double>() > 1)
                throw DataError(where + ": \"dt\" must be seconds between 0 and 1");
            if (!r.deltas.empty() && r.deltas.back().first >= frame)
                throw DataError(where + ": frame deltas out of frame order");
            r.deltas.emplace_back(frame, j["dt"].get<float>());
        } else {
            ScriptEvent e;
            e.frame = frame;
            e.line = lineNo;
            if (j.contains("down")) {
                e.kind = ScriptEvent::Kind::Down;
                e.position = ReadPoint(j["down"], where + " \"down\"");
            } else if (j.contains("move")) {
                e.kind = ScriptEvent::Kind::Move;
                e.position = ReadPoint(j["move"], where + " \"move\"");
            } else if (j.contains("up")) {
                e.kind = ScriptEvent::Kind::Up;
            } else if (j.contains("pause") && j["pause"].is_boolean()) {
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
        case ScriptEvent::Kind::Tap:
            throw DataError(path_ + ": a tap is recorded as its press and release");
    }
    Line(j.dump());
}

void InputRecordingWriter::Delta(int frame, float dt) {
    if (lastDelta_ && *lastDelta_ == dt) return;
    lastDelta_ = dt;
    Line(Json({{"frame", frame}, {"dt", dt}}).dump());
}

void InputRecordingWriter::Checkpoint(int frames, const std::string& hash) {
    Line(Json({{"frame", frames}, {"hash", hash}}).dump());
}

void InputRecordingWriter::End(int frames, const std::string& hash) {
    Line(Json({{"frame", frames}, {"end", true}, {"hash", hash}}).dump());
}

}  // namespace haul
