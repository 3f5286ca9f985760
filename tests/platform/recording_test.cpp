// Recording a run's input and playing it back: the recorder reports each
// frame's input as script events that a headless platform turns back into the
// same touch state; the recording file keeps events, deltas and digests exact.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/headless/InputRecording.h"
#include "engine/platform/headless/RecordingPlatform.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;
using K = ScriptEvent::Kind;

// One frame as a test sees it: a copy of the touch state after BeginFrame and the pause changes of
// that frame. Equality is exact, floats included and with no tolerance, so a playback that rounds
// a position even slightly counts as different.
struct Frame {
    TouchState touch;
    std::vector<bool> pauses;
    friend bool operator==(const Frame& a, const Frame& b) {
        return a.touch.held == b.touch.held &&
               a.touch.pressedThisFrame == b.touch.pressedThisFrame &&
               a.touch.releasedThisFrame == b.touch.releasedThisFrame &&
               a.touch.position == b.touch.position && a.pauses == b.pauses;
    }
};

// gtest finds this through the namespace of Frame and uses it to print both sides of a failed
// comparison. Pauses are shown by their number alone, not by their values.
std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << "{held " << f.touch.held << ", pressed " << f.touch.pressedThisFrame
              << ", released " << f.touch.releasedThisFrame << ", at " << f.touch.position.x << ","
              << f.touch.position.y << ", pauses " << f.pauses.size() << "}";
}

// Frames are numbered from 0, so index n of the result is frame n. One touch object is passed to
// every BeginFrame, which lets a held finger carry over, while the pause list is emptied before
// each call so that a Frame holds just the changes of its own call.
std::vector<Frame> RunFrames(Platform& platform, int count) {
    TouchState touch;
    PlatformEvents events;
    std::vector<Frame> frames;
    for (int frame = 0; frame < count; ++frame) {
        events.pauseChanges.clear();
        platform.BeginFrame(frame, touch, events);
        frames.push_back({touch, events.pauseChanges});
    }
    return frames;
}

ScriptEvent At(int frame, K kind, Vec2 position = {0, 0}, bool paused = false) {
    ScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    e.position = position;
    e.paused = paused;
    e.line = frame + 1;
    return e;
}

struct Case {
    const char* name;
    std::vector<ScriptEvent> input;
};

// Whatever the input did, its recording played back gives the same frames.
TEST(RecordingPlatform, PlaybackGivesTheSameTouchStateFrameForFrame) {
    // The last event of any case is on frame 5, so the 8 frames run below also cover quiet frames
    // after it. The fractions used, such as 15.25 and 0.125, are exact in binary.
    const std::vector<Case> cases = {
        {"a drag",
         {At(1, K::Down, {10, 20}), At(2, K::Move, {15.25f, 21}), At(3, K::Move, {1079.5f, 0.125f}),
          At(5, K::Up)}},
        {"press and release in one frame", {At(2, K::Down, {5, 5}), At(2, K::Up)}},
        {"a move on the release frame",
         {At(1, K::Down, {1, 1}), At(3, K::Move, {9, 9}), At(3, K::Up)}},
        {"hovering with no finger down", {At(1, K::Move, {300, 400}), At(4, K::Move, {301, 400})}},
        {"pauses among touches",
         {At(1, K::Pause, {}, true), At(1, K::Down, {7, 8}), At(2, K::Pause, {}, false),
          At(2, K::Pause, {}, true), At(3, K::Up)}},
        {"a second press while held",
         {At(1, K::Down, {1, 2}), At(2, K::Down, {3, 4}), At(4, K::Up)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script has to be set first, because the recorder then takes ownership of the source
        // and the test keeps no pointer to it.
        auto source = std::make_unique<HeadlessPlatform>(1080, 1920);
        source->SetScript(c.input);
        std::vector<ScriptEvent> recorded;
        // The callback appends by reference, so the list is declared before the recorder and
        // outlives it. The frame passed beside the event must agree with the frame stamped in it,
        // as playback goes by the stamp.
        RecordingPlatform recorder(std::move(source), [&](int frame, const ScriptEvent& e) {
            EXPECT_EQ(e.frame, frame);
            recorded.push_back(e);
        });
        // These frames are what the recorder hands on to its caller, and running them is also what
        // fills the recorded list.
        std::vector<Frame> original = RunFrames(recorder, 8);

        // A fresh platform is given the recorded events, not the case's input. Frames are compared
        // rather than event lists, so the recorder may describe the same input with different
        // events as long as the resulting states match.
        HeadlessPlatform playback(1080, 1920);
        playback.SetScript(recorded);
        EXPECT_EQ(RunFrames(playback, 8), original);
    }
}

TEST(RecordingPlatform, QuietFramesReportNothing) {
    auto source = std::make_unique<HeadlessPlatform>(100, 100);
    // One press and no release: frame 0 is idle, frame 1 reports the press, and frames 2 to 9 hold
    // the finger in place, giving one report in ten frames.
    source->SetScript({At(1, K::Down, {3, 3})});
    int reports = 0;
    RecordingPlatform recorder(std::move(source), [&](int, const ScriptEvent&) { ++reports; });
    RunFrames(recorder, 10);  // held still from frame 1 on
    EXPECT_EQ(reports, 1);
}

// gtest builds a new fixture object for each test, so each has its own dir_. Path only joins a
// name to the folder and creates nothing, which also serves for files meant to be missing; Write
// puts the text in a file and returns its path.
class RecordingFile : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Write(const std::string& name, const std::string& text) const {
        return dir_.Write(name, text);
    }
    testrun::TempDir dir_{"haul-recording"};
};

TEST_F(RecordingFile, ReadsBackWhatWasWrittenBitForBit) {
    std::string path = Path("run.jsonl");
    // Positions and deltas travel through text here. A float can need up to nine significant
    // decimal digits to come back as the same bits, so a writer that printed fewer would fail on
    // this value.
    const float odd = 0.1f / 3.0f;  // no short decimal form
    {
        // The block ends the writer's life before the file is read. The seed 4000000000 is above
        // 2147483647, so it comes back intact only if it is handled as unsigned or in a wider
        // type.
        InputRecordingWriter w(path, 4000000000u, 1, 540, 960,
                               {{"scenes/shop.json", "00ff"}, {"project.json", "abcd"}});
        w.Delta(0, 0.02f);
        w.Delta(1, 0.02f);  // unchanged: not written again
        w.Event(At(3, K::Down, {odd, 1919.75f}));
        // Second event on frame 3: the move has to be read back after the press, and its tiny
        // coordinate must not be rounded to zero.
        w.Event(At(3, K::Move, {1e-7f, 2}));
        w.Event(At(4, K::Up));
        w.Event(At(6, K::Pause, {}, true));
        w.Delta(7, odd);
        w.Checkpoint(60, "1234");
        w.End(75, "beef");
    }
    InputRecording r = ReadInputRecording(path);
    EXPECT_EQ(r.seed, 4000000000u);
    EXPECT_EQ(r.scene, 1);
    EXPECT_EQ(r.width, 540);
    EXPECT_EQ(r.height, 960);
    EXPECT_EQ(r.data.at("scenes/shop.json"), "00ff");
    EXPECT_EQ(r.data.at("project.json"), "abcd");
    // Three Delta calls leave two entries, since frame 1 repeated the value of frame 0. Each entry
    // stands for its frame and those after it until the next entry, so 0.02 covers frames 0 to 6.
    ASSERT_EQ(r.deltas.size(), 2u);
    EXPECT_EQ(r.deltas[0], std::make_pair(0, 0.02f));
    EXPECT_EQ(r.deltas[1], std::make_pair(7, odd));
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[0].kind, K::Down);
    EXPECT_EQ(r.events[0].position, Vec2(odd, 1919.75f));
    EXPECT_EQ(r.events[1].position, Vec2(1e-7f, 2));
    EXPECT_EQ(r.events[2].kind, K::Up);
    EXPECT_EQ(r.events[3].kind, K::Pause);
    EXPECT_TRUE(r.events[3].paused);
    EXPECT_EQ(r.checkpoints.at(60), "1234");
    EXPECT_EQ(r.frames, 75);
    EXPECT_EQ(r.finalHash, "beef");
}

TEST_F(RecordingFile, ARecordingCutShortHasNoFinalHash) {
    std::string path = Path("cut.jsonl");
    {
        InputRecordingWriter w(path, 1, 0, 100, 100, {});
        // The writer is destroyed without a call to End, as when a run stops early. The file must
        // still be readable up to its last complete line.
        w.Event(At(2, K::Down, {1, 1}));
    }
    InputRecording r = ReadInputRecording(path);
    EXPECT_EQ(r.events.size(), 1u);
    EXPECT_TRUE(r.finalHash.empty());
    // frames is a count, not an index: an event on frame 2 needs frames 0, 1 and 2, hence 2 + 1 =
    // 3.
    EXPECT_EQ(r.frames, 3);  // played up to its last event's frame
}

TEST_F(RecordingFile, BadFilesAreRefusedNamingTheLine) {
    const std::string header = R"({"recording": 1, "seed": 1, "scene": 0, "size": [100, 100]})";
    // Both where and says are substrings looked for in the error message. Where no single line is
    // to blame, where holds just the file name.
    struct Bad {
        const char* text;
        const char* where;
        const char* says;
    };
    // Whole files, mostly with a bad header. The large numbers catch narrowing: 4294967296 is
    // 2^32, one past the largest seed, and 4294967297 cut to 32 bits would become 1, a scene index
    // that looks valid.
    const std::vector<Bad> cases = {
        {"", "bad.jsonl", "empty"},
        {"{\"frame\": 1, \"down\": [1, 1]}\n", "bad.jsonl:1", "not a recording"},
        {R"({"recording": 2, "seed": 1, "scene": 0, "size": [100, 100]})", ":1", "version"},
        {R"({"recording": 1, "seed": -1, "scene": 0, "size": [100, 100]})", ":1", "seed"},
        {R"({"recording": 1, "seed": 4294967296, "scene": 0, "size": [100, 100]})", ":1",
         "\"seed\" must be a 32-bit unsigned integer"},
        {R"({"recording": 1, "seed": 1, "scene": 0})", ":1", "size"},
        {R"({"recording": 1, "seed": 1, "scene": 0, "size": [0, 0]})", ":1",
         "\"size\" must be [width, height] in pixels, each 64..8192"},
        {R"({"recording": 1, "seed": 1, "scene": 0, "size": [100000, 100]})", ":1", "64..8192"},
        {R"({"recording": 1, "seed": 1, "scene": 4294967297, "size": [100, 100]})", ":1",
         "\"scene\" must be a scene index 0..1000"},
        {R"({"recording": 1, "seed": 1, "scene": 0, "size": [100, 100], "extra": 1})", ":1",
         "unknown key 'extra'"},
        {"{nope", ":1",
         "malformed JSON (parse error at line 1, column 3: syntax error while parsing object key"},
        // What a --record run killed at its start leaves: nothing to play.
        {R"({"recording": 1, "seed": 1, "scene": 0, "size": [100, 100]})", "bad.jsonl",
         "the recording holds no frames"},
    };
    // Lines placed after the good header. 2147483647 is the largest 32-bit int, so a frame count
    // of one more would overflow; 100000001 is one past the limit. 1e300 is valid JSON but does
    // not fit a float. A line carries one action, so with both "up" and "down" present one of them
    // is reported as unknown.
    const std::vector<Bad> bodies = {
        {"{\"down\": [1, 1]}", ":2", "\"frame\""},
        {"{\"frame\": -3, \"up\": true}", ":2", "\"frame\" must be a frame number 0..100000000"},
        {"{\"frame\": 2147483647, \"up\": true}", ":2", "0..100000000"},
        {"{\"frame\": 100000001, \"dt\": 0.02}", ":2", "0..100000000"},
        {"{\"frame\": 0, \"end\": true, \"hash\": \"a\"}", "bad.jsonl", "holds no frames"},
        {"{\"frame\": 5, \"up\": false}", ":2", "\"up\" must be true"},
        {"{\"frame\": 5, \"up\": true, \"down\": [1, 1]}", ":2", "unknown key 'up'"},
        {"{\"frame\": 5, \"down\": [1e300, 1]}", ":2", "point"},
        {"{\"frame\": 9, \"up\": true}\n{\"frame\": 5, \"end\": true, \"hash\": \"a\"}", ":3",
         "the end line's frame comes before"},
        {"{\"frame\": 5, \"up\": true}\n{\"frame\": 4, \"up\": true}", ":3", "order"},
        {"{\"frame\": 5, \"dt\": 0}", ":2", "\"dt\""},
        {"{\"frame\": 5, \"down\": [1]}", ":2", "point"},
        {"{\"frame\": 5, \"tap\": \"X\"}", ":2", "expected down"},
        {"{\"frame\": 5, \"end\": true}", ":2", "final \"hash\""},
        {"{\"frame\": 5, \"end\": true, \"hash\": \"a\"}\n{\"frame\": 6, \"up\": true}", ":3",
         "after the end"},
    };
    // Each call rewrites the same file. The exception is caught by hand instead of with
    // EXPECT_THROW because its message has to be inspected; a read that returns normally reaches
    // ADD_FAILURE, and an exception of another type escapes and fails the test.
    auto check = [&](const std::string& text, const Bad& b) {
        SCOPED_TRACE(text);
        std::string path = Write("bad.jsonl", text);
        try {
            ReadInputRecording(path);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(b.where), std::string::npos) << what;
            EXPECT_NE(what.find(b.says), std::string::npos) << what;
        }
    };
    for (const Bad& b : cases) check(b.text, b);
    for (const Bad& b : bodies) check(header + "\n" + b.text + "\n", b);
    // A file that cannot be opened raises the same type as one with bad content, so callers need a
    // single handler.
    EXPECT_THROW(ReadInputRecording(Path("missing.jsonl")), DataError);
}

// Only a regular file of bounded size is read: /dev/zero would be read until
// memory ran out, and a FIFO would wait for a writer for ever.
TEST_F(RecordingFile, OnlyABoundedRegularFileIsRead) {
    const std::string fifo = Path("fifo.jsonl");
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test instead of failing it. The ASSERT stops here if the FIFO could not be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Here says is the rest of the whole message after the path and a colon, compared for equality
    // and not as a substring. Path(".") names the temporary folder itself.
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {"/dev/zero", "cannot open the recording: it is a character device, not a regular file"},
        {fifo, "cannot open the recording: it is a FIFO, not a regular file"},
        {Path("."), "cannot open the recording: it is a folder, not a file"},
        {Path("none.jsonl"), "cannot open the recording: there is no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadInputRecording(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.path + ": " + c.says);
        }
    }
}

// An end line far past the last line it follows was not written by a whole
// run (the writer leaves a checkpoint every interval): the replay stops where
// the lines do, and says what was claimed.
TEST_F(RecordingFile, AnEndLinePastTheLinesIsCappedWhereTheyStop) {
    const std::string header = R"({"recording": 1, "seed": 1, "scene": 0, "size": [100, 100]})";
    const std::string path =
        Write("far.jsonl", header + "\n{\"frame\": 3, \"up\": true}\n" +
                               R"({"frame": 60, "hash": "a"})"
                               "\n" +
                               R"({"frame": 2000000, "end": true, "hash": "b"})"
                               "\n");
    // With an interval of 60 and the last line before the end at frame 60, the replay may run to
    // 60 + 60 = 120. The end line claims 2000000, so frames is capped at 120 and the claim is kept
    // apart.
    const InputRecording capped = ReadInputRecording(path, 60);
    EXPECT_EQ(capped.frames, 120);
    EXPECT_EQ(capped.claimedFrames, 2000000);
    // A whole run's end, within one interval of its last checkpoint, stands.
    const std::string whole = Write("whole.jsonl", header + "\n" +
                                                       R"({"frame": 60, "hash": "a"})"
                                                       "\n" +
                                                       R"({"frame": 119, "end": true, "hash": "b"})"
                                                       "\n");
    EXPECT_EQ(ReadInputRecording(whole, 60).frames, 119);
    // Zero marks a recording whose end was taken as written: 119 is below the limit of 120, so
    // nothing was capped.
    EXPECT_EQ(ReadInputRecording(whole, 60).claimedFrames, 0);
}

// Frame-stamped events, however listed and whenever queued, land on their
// frames and keep their listed order within a frame.
TEST(ScriptOrder, EventsLandOnTheirFramesWhateverTheOrderTheyCameIn) {
    HeadlessPlatform platform(100, 100);
    // The press and release of frame 5 are listed with another frame's event between them and
    // ahead of earlier frames. Ordering by frame must therefore be stable: were the two swapped,
    // the release would come before its press and the finger would stay down.
    platform.SetScript(
        {At(5, K::Down, {5, 5}), At(1, K::Move, {1, 1}), At(5, K::Up), At(2, K::Move, {2, 2})});
    // Queued events join the script already set and do not replace it, as the checks on frames 1,
    // 2 and 5 show.
    platform.QueueMove(7, {7, 7});
    platform.QueueMove(3, {3, 3});  // before the last one queued
    platform.QueueDown(3, {4, 4});
    std::vector<Frame> f = RunFrames(platform, 8);
    EXPECT_EQ(f[1].touch.position, Vec2(1, 1));
    EXPECT_EQ(f[2].touch.position, Vec2(2, 2));
    EXPECT_TRUE(f[3].touch.pressedThisFrame);
    EXPECT_EQ(f[3].touch.position, Vec2(4, 4));  // the move, then the press
    EXPECT_TRUE(f[5].touch.pressedThisFrame);
    EXPECT_TRUE(f[5].touch.releasedThisFrame);  // the press, then the release
    EXPECT_FALSE(f[5].touch.held);
    EXPECT_EQ(f[7].touch.position, Vec2(7, 7));
}

// The engine takes the deltas a replaying platform dictates, over --dt too.
TEST(DictatedDeltas, TheEngineRunsOnTheRecordedDeltas) {
    Log::SetStderr(false);
    auto platform = std::make_unique<HeadlessPlatform>(100, 100);
    // The list is sparse: frames 1 and 4 have no entry and keep the delta before them, 0.02 and
    // 0.0125.
    platform->SetFrameDeltas({{0, 0.02f}, {2, 0.05f}, {3, 0.0125f}});
    EngineOptions options;
    // Deliberately unlike any recorded delta, so if the option won over the recording, 0.5 would
    // appear in the results.
    options.fixedDeltaTime = 0.5f;
    Engine engine(options, std::move(platform));
    std::vector<float> deltas;
    for (int i = 0; i < 5; ++i) {
        engine.RunFrame();
        deltas.push_back(engine.deltaTime());
    }
    EXPECT_EQ(deltas, (std::vector<float>{0.02f, 0.02f, 0.05f, 0.0125f, 0.0125f}));
    Log::SetStderr(true);
}

// The bot's path: events asked for as the frames run apply in their frame.
TEST(LiveInput, EventsAskedForAFrameApplyInIt) {
    HeadlessPlatform platform(100, 100);
    std::vector<int> asked;
    // The callback runs once for each BeginFrame, even on frames where it adds nothing, which the
    // list of asked frames confirms. Events are stamped with the frame being asked for.
    platform.SetLiveInput([&](int frame, std::vector<ScriptEvent>& events) {
        asked.push_back(frame);
        EXPECT_TRUE(events.empty());  // a fresh list each frame
        if (frame == 1) events.push_back(At(frame, K::Down, {4, 5}));
        if (frame == 3) events.push_back(At(frame, K::Up));
    });
    std::vector<Frame> frames = RunFrames(platform, 4);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(frames[0].touch.held);
    EXPECT_TRUE(frames[1].touch.pressedThisFrame);
    EXPECT_EQ(frames[1].touch.position, Vec2(4, 5));
    // Nothing was added on frame 2; the finger is held because the press of frame 1 lasts until a
    // release.
    EXPECT_TRUE(frames[2].touch.held);
    EXPECT_TRUE(frames[3].touch.releasedThisFrame);
}

}  // namespace
}  // namespace haul
