/*
 * Replays scripted input as touch state and pause changes, one frame at a time. A script with one
 * JSON object per line is parsed into events, SetScript arranges them, and the Queue methods
 * append more. BeginFrame then picks the due events and passes them to Apply, which alone changes
 * the touch state during a replay step. A negative frame marks an event as timed, and a negative
 * line marks it as already applied. While ordered_ holds, a cursor walks the events; otherwise the
 * whole list is scanned each frame.
 */
#include "engine/platform/headless/HeadlessPlatform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/DataError.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace haul {

namespace {
Vec2 ReadPoint(const nlohmann::json& v, const std::string& where) {
    // The type test comes first because get<double> on a non-number would throw the JSON library's
    // own exception instead of the DataError raised below. The magnitude must stay under 1e7.
    auto coordinate = [](const nlohmann::json& c) {
        return c.is_number() && std::isfinite(c.get<double>()) && std::abs(c.get<double>()) < 1e7;
    };
    if (!v.is_array() || v.size() != 2 || !coordinate(v[0]) || !coordinate(v[1]))
        throw DataError(where + ": expected a point [x, y] in pixels");
    return {v[0].get<float>(), v[1].get<float>()};
}
}  // namespace

std::vector<ScriptEvent> ParseInputScript(const std::string& path) {
    std::string text;
    FileReadResult read = ReadRegularFile(path, text, kMaxScriptBytes);
    // ENOTDIR means that a parent in the path is not a directory, so it is reported as a missing
    // file too.
    if (read.error == ENOENT || read.error == ENOTDIR)
        throw DataError(path + ": cannot open the input script: there is no such file");
    if (!read.ok()) throw DataError(path + ": cannot open the input script: it " + read.problem);
    return ParseInputScriptText(text, path);
}

std::vector<ScriptEvent> ParseInputScriptText(const std::string& script, const std::string& path) {
    std::vector<ScriptEvent> events;
    std::istringstream in(script);
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        // Counted before blank lines are skipped, so that reported numbers match the file.
        ++lineNo;
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string where = path + ":" + std::to_string(lineNo);
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            // "[json.exception.parse_error.101] parse error at ..." without its tag.
            std::string why = e.what();
            if (size_t tag = why.find("] "); tag != std::string::npos) why = why.substr(tag + 2);
            throw DataError(where + ": malformed JSON (" + why + ")");
        }
        if (!j.is_object()) throw DataError(where + ": expected an object per line");
        static const char* const kKeys[] = {"frame", "time", "down", "move", "up", "tap", "pause"};
        // Unknown keys are refused, so a misspelt one gives an error instead of being silently
        // ignored.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys))
                throw DataError(where + ": unknown key '" + it.key() + "'");
        if (j.contains("frame") && j.contains("time"))
            throw DataError(where + ": each event needs a \"frame\" or a \"time\", not both");
        ScriptEvent e;
        // Starts at 1, so a parsed event cannot look already applied.
        e.line = lineNo;
        if (j.contains("frame")) {
            // An unsigned value beyond the signed 64-bit range turns negative in the conversion,
            // 18446744073709551615 becoming -1, and fails the sign test.
            const nlohmann::json& f = j["frame"];
            // Checked as a wide integer first: get<int> would wrap a large one.
            if (!f.is_number_integer() || f.get<long long>() < 0 || f.get<long long>() > INT_MAX)
                throw DataError(where + ": \"frame\" must be a non-negative integer");
            e.frame = f.get<int>();
        } else if (j.contains("time")) {
            if (!j["time"].is_number() || !(j["time"].get<double>() >= 0))
                throw DataError(where + ": \"time\" must be a non-negative number");
            e.time = j["time"].get<double>();
        } else {
            throw DataError(where + ": each event needs a \"frame\" or a \"time\"");
        }
        // Each action found below overwrites e.kind, so the count is what catches a mix: a line
        // with both "down" and "up" reaches 2 and is refused, and one with neither action nor
        // pause stays at 0.
        int actions = 0;
        if (j.contains("down")) {
            e.kind = ScriptEvent::Kind::Down;
            e.position = ReadPoint(j["down"], where + " \"down\"");
            ++actions;
        }
        if (j.contains("move")) {
            e.kind = ScriptEvent::Kind::Move;
            e.position = ReadPoint(j["move"], where + " \"move\"");
            ++actions;
        }
        if (j.contains("up")) {
            if (j["up"] != true) throw DataError(where + ": \"up\" must be true");
            e.kind = ScriptEvent::Kind::Up;
            ++actions;
        }
        if (j.contains("tap")) {
            if (!j["tap"].is_string() || j["tap"].get<std::string>().empty())
                throw DataError(where + ": \"tap\" must name a UI object");
            e.kind = ScriptEvent::Kind::Tap;
            e.target = j["tap"].get<std::string>();
            ++actions;
        }
        if (j.contains("pause")) {
            if (!j["pause"].is_boolean())
                throw DataError(where + ": \"pause\" must be true or false");
            e.kind = ScriptEvent::Kind::Pause;
            e.paused = j["pause"].get<bool>();
            ++actions;
        }
        if (actions != 1)
            throw DataError(where + ": each event needs exactly one of down, move, up, tap, pause");
        events.push_back(std::move(e));
    }
    return events;
}

// A monotonic reading in seconds from an arbitrary start, so only differences mean anything.
// BeginFrame takes its time from clock_ instead.
double HeadlessPlatform::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void HeadlessPlatform::SetScript(std::vector<ScriptEvent> events) {
    // Events due in the same frame apply in list order, so time-stamped ones
    // are put in time order among their own slots; frame-stamped ones keep
    // their file order. (Frame and time stamps have no common order to sort by.)
    std::vector<size_t> slots;
    std::vector<ScriptEvent> timed;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].frame >= 0) continue;
        slots.push_back(i);
        timed.push_back(std::move(events[i]));
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    // For time 5, frame 3, time 2 the slots are 0 and 2, and the result is time 2, frame 3, time
    // 5. Moving the elements out leaves the size of timed unchanged, so the emptiness test below
    // still tells whether there were timed events.
    for (size_t k = 0; k < slots.size(); ++k) events[slots[k]] = std::move(timed[k]);
    // With frame stamps only (a recording, most scripts), the events are put
    // in frame order, keeping the file's order within a frame: each applies
    // on its own frame as before, and a frame looks only at its own events,
    // so a long recording replays in time linear in its length.
    ordered_ = timed.empty();
    if (ordered_)
        std::stable_sort(
            events.begin(), events.end(),
            [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    events_ = std::move(events);
    next_ = 0;
}

void HeadlessPlatform::Queue(int frame, ScriptEvent::Kind kind, Vec2 position, std::string target,
                             bool paused) {
    ScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    e.position = position;
    e.target = std::move(target);
    e.paused = paused;
    // An equal or later frame keeps the cursor usable: after frame 10, queuing 12 is fine, but
    // queuing 7 switches BeginFrame to the full scan.
    if (!events_.empty() && frame < events_.back().frame) ordered_ = false;
    events_.push_back(std::move(e));
}

void HeadlessPlatform::QueueDown(int frame, Vec2 p) {
    Queue(frame, ScriptEvent::Kind::Down, p);
}
void HeadlessPlatform::QueueMove(int frame, Vec2 p) {
    Queue(frame, ScriptEvent::Kind::Move, p);
}
void HeadlessPlatform::QueueUp(int frame) {
    Queue(frame, ScriptEvent::Kind::Up);
}
void HeadlessPlatform::QueueTap(int frame, std::string target) {
    Queue(frame, ScriptEvent::Kind::Tap, {}, std::move(target));
}
void HeadlessPlatform::QueuePause(int frame, bool paused) {
    Queue(frame, ScriptEvent::Kind::Pause, {}, {}, paused);
}

void HeadlessPlatform::BeginFrame(int frame, TouchState& touch, PlatformEvents& events) {
    // Press and release flags last a single frame, while held and position carry over from the
    // previous one.
    touch.pressedThisFrame = false;
    touch.releasedThisFrame = false;
    double now = clock_ ? clock_() : 0.0;

    // The release half of a tap lands one frame after its press.
    for (auto& up : deferredUps_) Apply(up, frame, touch, events);
    // Must be emptied before this frame's events run, since a tap among them adds a release meant
    // for the next frame.
    deferredUps_.clear();

    if (ordered_) {
        // The comparison is "at or before", so events on skipped frames are caught up. The walk
        // stops at the first later event, which is sound only because the list is sorted.
        for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
            Apply(events_[next_], frame, touch, events);
            // The cursor does not need this mark, but the full scan does: if Queue clears ordered_
            // midway through a replay, it keeps these events from being applied twice.
            events_[next_].line = -1;
        }
    } else {
        ApplyDueInListOrder(frame, now, touch, events);
    }

    if (liveInput_) {
        // Live events are applied after the scripted ones, so their position wins when both set it
        // in the same frame.
        liveEvents_.clear();
        liveInput_(frame, liveEvents_);
        for (const ScriptEvent& e : liveEvents_) Apply(e, frame, touch, events);
    }

    // The last entry reached stays in force: with 0.016 from frame 0 and 0.033 from frame 5, frame
    // 4 uses 0.016 and frame 5 onward 0.033. Entries must be in frame order, as one with a later
    // frame holds back those behind it.
    while (nextDelta_ < deltas_.size() && deltas_[nextDelta_].first <= frame)
        delta_ = deltas_[nextDelta_++].second;
}

void HeadlessPlatform::ApplyDueInListOrder(int frame, double now, TouchState& touch,
                                           PlatformEvents& events) {
    // Queued ones may be unsorted and timed ones wait for the clock: scan all.
    for (size_t i = 0; i < events_.size(); ++i) {
        ScriptEvent& e = events_[i];
        if (e.line < 0) continue;  // already applied
        // Timed events never come due without a clock. The small slack absorbs rounding: ten
        // additions of 0.1 fall just short of 1.0, yet an event at 1.0 still fires.
        bool due = e.frame >= 0 ? e.frame <= frame : (clock_ && now + 1e-9 >= e.time);
        if (!due) continue;
        Apply(e, frame, touch, events);
        e.line = -1;
    }
}

void HeadlessPlatform::SetFrameDeltas(std::vector<std::pair<int, float>> deltas) {
    deltas_ = std::move(deltas);
    nextDelta_ = 0;
    // No scripted delta is in force until BeginFrame reaches the first entry.
    delta_.reset();
}

void HeadlessPlatform::Apply(const ScriptEvent& e, int frame, TouchState& touch,
                             PlatformEvents& events) {
    switch (e.kind) {
        case ScriptEvent::Kind::Down:
            touch.held = true;
            touch.pressedThisFrame = true;
            touch.position = e.position;
            break;
        case ScriptEvent::Kind::Move:
            touch.position = e.position;
            break;
        case ScriptEvent::Kind::Up:
            // An up with no touch held reports no release.
            if (touch.held) touch.releasedThisFrame = true;
            touch.held = false;
            break;
        case ScriptEvent::Kind::Tap: {
            // A missing resolver counts as a target not found: the tap is logged and dropped, and
            // the replay goes on.
            std::optional<Vec2> at = tapResolver_ ? tapResolver_(e.target) : std::nullopt;
            if (!at) {
                Log::Error("scripted tap at frame " + std::to_string(frame) +
                           ": no active UI object '" + e.target + "'");
                break;
            }
            touch.held = true;
            touch.pressedThisFrame = true;
            touch.position = *at;
            // The release waits for the next BeginFrame, so a tap at frame 10 is held through that
            // frame and released at 11. It goes straight to Apply, so it needs no frame of its
            // own.
            ScriptEvent up;
            up.kind = ScriptEvent::Kind::Up;
            deferredUps_.push_back(up);
            break;
        }
        case ScriptEvent::Kind::Pause:
            // Appended rather than overwritten, so several changes in one frame all arrive, in
            // order.
            events.pauseChanges.push_back(e.paused);
            break;
    }
}

}  // namespace haul
