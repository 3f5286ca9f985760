// Scripted input files: one JSON event per line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

// A script file in a temp folder, removed with the object.
class ScriptFile {
  public:
    explicit ScriptFile(const std::string& text) : path_(dir_.Write("input.jsonl", text)) {}
    const std::string& path() const { return path_; }

  private:
    // Must stay declared before path_: members are built in declaration order, and path_ is filled
    // by dir_.Write, which needs the folder to exist already.
    testrun::TempDir dir_{"haul-script"};
    std::string path_;
};

using Kind = ScriptEvent::Kind;

// Blank lines, one empty and one of spaces and a tab, give no event but still count as lines. The
// \r\n ending and the missing last newline must not change what is read.
TEST(InputScript, ReadsEveryKindOfLine) {
    ScriptFile file(
        "{\"frame\": 10, \"down\": [540, 1500]}\n"
        "\n"
        "{\"frame\":11,\"move\":[600.5,1400]}\r\n"
        "   \t\n"
        "{\"frame\": 12, \"up\": true}\n"
        "{\"frame\": 20, \"tap\": \"Panel/StartDriveButton#2\"}\n"
        "{\"time\": 1.5, \"pause\": true}\n"
        "{\"frame\": 0, \"pause\": false}");  // no newline at the end
    std::vector<ScriptEvent> events = ParseInputScript(file.path());

    struct Expected {
        int line, frame;
        double time;
        Kind kind;
        Vec2 position;
        const char* target;
        bool paused;
    };
    const Expected expected[] = {
        {1, 10, -1, Kind::Down, {540, 1500}, "", false},
        {3, 11, -1, Kind::Move, {600.5f, 1400}, "", false},
        {5, 12, -1, Kind::Up, {0, 0}, "", false},
        {6, 20, -1, Kind::Tap, {0, 0}, "Panel/StartDriveButton#2", false},
        {7, -1, 1.5, Kind::Pause, {0, 0}, "", true},
        {8, 0, -1, Kind::Pause, {0, 0}, "", false},
    };
    // ASSERT rather than EXPECT: the loop runs to events.size() and indexes expected with it, so
    // extra events would read past the array.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        const ScriptEvent& e = events[i];
        const Expected& x = expected[i];
        SCOPED_TRACE("line " + std::to_string(x.line));
        EXPECT_EQ(e.line, x.line);
        EXPECT_EQ(e.frame, x.frame);
        EXPECT_DOUBLE_EQ(e.time, x.time);
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_EQ(e.position, x.position);
        EXPECT_EQ(e.target, x.target);
        EXPECT_EQ(e.paused, x.paused);
    }
}

struct BadLine {
    const char* name;
    const char* text;
    // A fragment the error message must contain, not the whole message.
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadLine.
// Failures then show the row's name.
void PrintTo(const BadLine& c, std::ostream* os) {
    *os << c.name;
}

// Names become part of the test names, so they must be unique and use only letters, digits and
// underscores. FramePast32Bits uses 4294967296, which is 2 to the power 32: cut to 32 bits it
// would become 0, a valid frame.
const BadLine kBadLines[] = {
    {"NotJson", "frame 3 down", "malformed JSON"},
    {"NotAnObject", "[3, \"down\"]", "object"},
    {"NeitherFrameNorTime", R"({"down": [1, 2]})", "\"frame\" or a \"time\""},
    {"FrameAndTime", R"({"frame": 1, "time": 0.5, "up": true})", "\"frame\" or a \"time\""},
    {"NegativeFrame", R"({"frame": -1, "up": true})", "\"frame\""},
    {"FractionalFrame", R"({"frame": 1.5, "up": true})", "\"frame\""},
    {"FramePast32Bits", R"({"frame": 4294967296, "up": true})", "\"frame\""},
    {"NegativeTime", R"({"time": -0.5, "up": true})", "\"time\""},
    {"TextTime", R"({"time": "1", "up": true})", "\"time\""},
    {"NoAction", R"({"frame": 1})", "exactly one of"},
    {"TwoActions", R"({"frame": 1, "down": [1, 2], "up": true})", "exactly one of"},
    {"OneNumberPoint", R"({"frame": 1, "down": [1]})", "\"down\""},
    {"TextPoint", R"({"frame": 1, "move": "here"})", "\"move\""},
    {"UpFalse", R"({"frame": 1, "up": false})", "\"up\""},
    {"EmptyTap", R"({"frame": 1, "tap": ""})", "\"tap\""},
    {"NumberTap", R"({"frame": 1, "tap": 3})", "\"tap\""},
    {"NumberPause", R"({"frame": 1, "pause": 1})", "\"pause\""},
    {"UnknownKey", R"({"frame": 1, "up": true, "button": 2})", "unknown key 'button'"},
};

class BadLineTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadLineTest, NamesTheFileAndLine) {
    // A good line and a blank one first: the bad line is line 3.
    ScriptFile file(std::string("{\"frame\": 0, \"up\": true}\n\n") + GetParam().text + "\n");
    try {
        ParseInputScript(file.path());
        // FAIL records the failure and returns without throwing, so the catch below doesn't see
        // it. An exception of another type leaves the test body and fails it too.
        FAIL() << "accepted: " << GetParam().text;
    } catch (const DataError& e) {
        std::string message = e.what();
        // rfind with position 0 can match only at the start, so this is a "starts with" check on
        // the path followed by the line number.
        EXPECT_EQ(message.rfind(file.path() + ":3", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().why), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadLineTest, ::testing::ValuesIn(kBadLines),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(InputScript, MissingFileIsNamed) {
    // Nothing here creates this file; the test relies on the name being absent from the temp
    // folder.
    const std::string path = (fs::temp_directory_path() / "haul-no-such-script.jsonl").string();
    try {
        ParseInputScript(path);
        FAIL() << "a missing file parsed";
    } catch (const DataError& e) {
        // No line was read, so only the path is expected at the front of the message.
        EXPECT_EQ(std::string(e.what()).rfind(path, 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace haul
