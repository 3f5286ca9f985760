// The real `haul` program: its command line, summary line, scene dump and
// exit status. Every run gets its own temp folder for preferences and logs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/data/Sprite.h"
#include "game/CommandLine.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using testrun::Outcome;
using testrun::ReadFile;

// Shares its name with the helper it derives from and fixes the folder prefix, so tests in this
// namespace write plain TempDir. Tests that loop over several runs decide where they declare it:
// declared inside the loop, each pass gets a new folder, while outside it the passes share one.
class TempDir : public testrun::TempDir {
  public:
    TempDir() : testrun::TempDir("haul-program") {}
};

// Runs the program with its output in files of `dir`, and the user's data
// folder pointed into `dir` too, so no run touches real preferences.
// `unset` names environment variables the program must not see.
Outcome RunHaul(const std::vector<std::string>& args, const TempDir& dir,
                const std::vector<std::string>& unset = {}) {
    testrun::RunOptions opts;
    // The slash binds tighter than the plus, so the folder path is built first and then joined to
    // the variable name. Without this setting, a test that passes no --prefs would leave the
    // program to pick its data folder from the caller's environment.
    opts.setEnv = {"XDG_DATA_HOME=" + dir / "data"};
    opts.unsetEnv = unset;
    return testrun::RunHaul(args, dir, opts);
}

TEST(Program, WithoutADisplayTheWindowIsRefusedWithTheWayOut) {
    TempDir dir;
    // There is no --headless here, so the run needs a window. SDL_VIDEODRIVER goes as well as the
    // two display variables, because a value inherited from the caller could name a driver that
    // works without either of them.
    Outcome run = RunHaul({"--assets", HAUL_TEST_ASSETS, "--frames", "3"}, dir,
                          {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    // Comes before any look at the status: for a run that did not exit by itself the status holds
    // a negated signal number, as the messages of later tests print it.
    ASSERT_TRUE(run.exited) << run.err;
    // Status 0 means a window did open, so there is no refusal to look at. Any status other than 0
    // and 1 still fails on the next line.
    if (run.status == 0) GTEST_SKIP() << "this machine has a display driver without X or Wayland";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
}

// The frames are drawn offscreen with no display and written where asked.
TEST(Program, HeadlessScreenshotsShowTheLoadingScene) {
    TempDir dir;
    // Frames are numbered from 0, so 12 frames run from 0 to 11 and the second picture is of the
    // very last one. The fixed step and seed keep the scene the same from run to run, which the
    // pixel checks below lean on.
    Outcome run = RunHaul(
        {"--headless", "--assets", HAUL_TEST_ASSETS, "--frames", "12", "--dt", "0.02", "--seed",
         "5", "--size", "270", "480", "--screenshot", dir / "shots", "--screenshot-at", "3,11"},
        dir);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    // Frame 4 lies between the two that were asked for, so a file for it would mean that pictures
    // are written for frames not on the list.
    EXPECT_FALSE(fs::exists(dir / "shots/frame-000004.png"));
    for (const char* name : {"frame-000003.png", "frame-000011.png"}) {
        std::string path = (dir.path() / "shots" / name).string();
        ASSERT_TRUE(fs::exists(path)) << name << "\n" << run.err;
        SpritePtr shot = LoadSprite(path, path);
        ASSERT_EQ(shot->width, 270);
        ASSERT_EQ(shot->height, 480);
        // Four bytes per pixel, row after row from the top: x 20, y 200 starts at byte (200 * 270
        // + 20) * 4 = 216080. The returned pointer points into the sprite and must not outlive it.
        // There is no bounds check, which is why the size is asserted first.
        auto pixel = [&](int x, int y) {
            return &shot->rgba[static_cast<size_t>((y * 270 + x) * 4)];
        };
        // Counts the near-white pixels of a rectangle whose right and bottom edges are left out,
        // so 60, 25, 210, 60 covers 150 by 35 pixels. The limit of 230 on each channel lets
        // slightly shaded or blended white still count.
        auto whiteIn = [&](int x0, int y0, int x1, int y1) {
            int white = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const unsigned char* p = pixel(x, y);
                    if (p[0] > 230 && p[1] > 230 && p[2] > 230) ++white;
                }
            return white;
        };
        // The meter's label is white text on the dark panel near the top.
        EXPECT_GT(whiteIn(60, 25, 210, 60), 20) << name << ": the meter text";
        // The item buttons are white cards along the bottom: most of that strip.
        EXPECT_GT(whiteIn(0, 420, 270, 478), 270 * 58 / 3) << name << ": the item buttons";
        // And the sky-free top-down view is grass and road, not a blank frame.
        const unsigned char* ground = pixel(20, 200);
        // Comparing two channels holds up under changes of light better than a fixed colour would.
        // A black, white or grey picture has green equal to blue and fails.
        EXPECT_GT(ground[1], ground[2]) << name << ": green grass at the left";
    }
}

TEST(Program, HeadlessRunPrintsOneSummaryLine) {
    TempDir dir;
    // Neither number is zero, so the summary can only match if the file given with --prefs was
    // really read.
    std::string prefs = dir.Write("prefs.json", R"({"Money": 120, "Upg": 1})");
    Outcome run = RunHaul({"--headless", "--assets", HAUL_TEST_ASSETS, "--frames", "100", "--dt",
                           "0.02", "--summary", "--prefs", prefs},
                          dir);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    // Guards the next check. With empty output, size() - 1 wraps round to the same value that find
    // returns for no match, and the two would compare equal.
    ASSERT_FALSE(run.out.empty());
    // The first newline must also be the last character, which proves both that there is a single
    // line and that it is ended.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "more than one line: " << run.out;
    Json summary = Json::parse(run.out);
    EXPECT_EQ(summary.at("scene"), 0);
    EXPECT_EQ(summary.at("frames"), 100);
    EXPECT_EQ(summary.at("money"), 120);
    EXPECT_EQ(summary.at("upg"), 1);
    EXPECT_EQ(summary.at("errors"), 0) << run.err;
}

// "A/B" paths of every object of a scene file.
// The name and children of a scene object; an instance takes its template's
// (templates may themselves be instances), its own name if it has one, and
// the children it adds after the template's.
std::pair<std::string, Json> NameAndChildren(const Json& o) {
    // An object without a template ends the recursion. Its name is required, and at() throws if it
    // is missing, while missing children count as an empty list.
    if (!o.contains("template"))
        return {o.at("name").get<std::string>(), o.value("children", Json::array())};
    // Template paths are relative to the assets folder. The file is read again for each instance,
    // and a chain of templates has to end in a plain object for the recursion to stop.
    Json t =
        Json::parse(ReadFile(fs::path(HAUL_TEST_ASSETS) / o.at("template").get<std::string>()));
    // Resolves the template first, so a template that is itself an instance arrives here with its
    // own additions already in place. The children are a copy, and adding to them leaves the
    // parsed template unchanged.
    auto [name, children] = NameAndChildren(t.at("object"));
    for (const Json& added : o.value("children", Json::array())) children.push_back(added);
    return {o.value("name", name), children};
}

// Walks the tree depth first and adds one path per object, expanding templates on the way. Truck
// with a child Wheel3 that has a child Hub gives Truck, Truck/Wheel3 and Truck/Wheel3/Hub. Being a
// set, the result keeps siblings of the same name as one entry.
void CollectPaths(const Json& objects, const std::string& parent, std::set<std::string>& out) {
    for (const Json& o : objects) {
        auto [name, children] = NameAndChildren(o);
        // Root objects are passed an empty parent and get no leading slash, which matches the form
        // the dump uses.
        std::string path = parent.empty() ? name : parent + "/" + name;
        out.insert(path);
        CollectPaths(children, path, out);
    }
}

TEST(Program, DumpAtAFrameListsEveryObjectOfTheScene) {
    TempDir dir;
    const std::string dumpPath = dir / "dump.json";
    // The dump is taken at frame 5 of 0 to 9, so the frame number checked below cannot be mistaken
    // for the first or the last frame.
    Outcome run =
        RunHaul({"--headless", "--assets", HAUL_TEST_ASSETS, "--frames", "10", "--dt", "0.02",
                 "--dump", dumpPath, "--dump-at", "5", "--prefs", dir / "prefs.json"},
                dir);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;

    Json build = Json::parse(ReadFile(fs::path(HAUL_TEST_ASSETS) / "scenes/build.json"));
    // Scene 0 is the first entry of the build's list. Going through that list keeps the test free
    // of a scene file name and in step with the default start scene.
    Json scene =
        Json::parse(ReadFile(fs::path(HAUL_TEST_ASSETS) / build["scenes"][0].get<std::string>()));
    std::set<std::string> expected;
    CollectPaths(scene.at("objects"), "", expected);
    // An empty set would let the path comparison below pass without comparing anything.
    ASSERT_FALSE(expected.empty());

    Json dump = Json::parse(ReadFile(dumpPath));
    EXPECT_EQ(dump.at("scene"), 0);
    EXPECT_EQ(dump.at("frame"), 5);
    std::set<std::string> dumped;
    for (const Json& o : dump.at("objects")) {
        for (const char* key : {"path", "activeSelf", "active", "tag", "layer", "components"})
            EXPECT_TRUE(o.contains(key)) << key << " missing in " << o.dump();
        EXPECT_EQ(o.at("position").size(), 3u);
        dumped.insert(o.at("path").get<std::string>());
    }
    // The check goes one way only: each path from the files must be in the dump, but further paths
    // in the dump, such as objects made while running, are accepted.
    for (const std::string& path : expected) EXPECT_TRUE(dumped.count(path)) << path;
    // Scene 0 places its truck, trees, road pieces and warehouse as template instances.
    for (const char* path :
         {"Truck/Wheel3/Hub", "Truck/CamDrivePos", "Tree4/CrownTop", "Level/Straight6/Slab",
          "Level/Bend11/Joint", "Level/Finish/FinishArch", "Warehouse/Stripe"})
        EXPECT_TRUE(expected.count(path)) << path;
    // Tests the expected set itself rather than the dump. If the expansion of templates broke, the
    // set would shrink to little more than the roots, and the comparison above would still pass.
    EXPECT_GE(expected.size(), 180u);  // each object of each instance
}

// One refused command line. The name becomes part of the test's name, so it must be unique in the
// table and made of letters and digits. The arguments are added to a valid base, and the message
// need only be a part of what stderr holds.
struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    bool usage;  // the usage text follows the message
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as the struct.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const BadArguments& c, std::ostream* os) {
    *os << c.name;
}

// To add a case, add a row. Rows differ in whether the usage text follows: a malformed line gets
// it, while a scene index that is well formed but absent from the build does not. In the row past
// the last frame, --frames 10 makes 9 the last one, so 20 is out of range.
const BadArguments kBadArguments[] = {
    {"UnknownFlag", {"--bogus"}, "unknown argument '--bogus'", true},
    {"ZeroFrames", {"--frames", "0"}, "--frames", true},
    {"FramesNotANumber", {"--frames", "x"}, "--frames", true},
    {"FramesWithoutValue", {"--frames"}, "--frames", true},
    {"NegativeDt", {"--dt", "-1"}, "--dt", true},
    {"DtWithTrailingText", {"--dt", "0.02s"}, "--dt", true},
    {"SizeWithOneNumber", {"--size", "10"}, "--size", true},
    {"DumpAtWithoutDump", {"--dump-at", "5"}, "--dump-at needs --dump", true},
    {"DumpAtPastTheLastFrame",
     {"--frames", "10", "--dump", "d.json", "--dump-at", "20"},
     "--dump-at",
     true},
    {"QualityNotATier", {"--quality", "ultra"}, "--quality needs low or high", true},
    {"QualityWithoutValue", {"--quality"}, "--quality", true},
    {"MsaaNegative", {"--msaa", "-1"}, "--msaa", true},
    {"MsaaTooMany", {"--msaa", "64"}, "--msaa", true},
    {"SceneNotInTheBuild", {"--scene", "99"}, "--scene 99", false},
};

class BadArgumentsTest : public ::testing::TestWithParam<BadArguments> {};

TEST_P(BadArgumentsTest, ExitsWithStatus2AndSaysWhy) {
    TempDir dir;
    std::vector<std::string> args = {"--headless", "--assets", HAUL_TEST_ASSETS, "--prefs",
                                     dir / "prefs.json"};
    // The case goes last on purpose. A row such as a lone --frames must end the command line, or
    // the flag would be followed by another argument instead of by nothing.
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    Outcome run = RunHaul(args, dir);
    ASSERT_TRUE(run.exited) << "killed by signal " << -run.status;
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Compares two truth values, so it fails both when the usage is missing where it is due and
    // when it appears where it is not.
    EXPECT_EQ(run.err.find("usage:") != std::string::npos, GetParam().usage) << run.err;
    EXPECT_EQ(run.out, "");
}

// The last argument names each case after its row, giving for example
// Table/BadArgumentsTest.ExitsWithStatus2AndSaysWhy/ZeroFrames, which can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, BadArgumentsTest, ::testing::ValuesIn(kBadArguments),
                         [](const auto& p) { return std::string(p.param.name); });

// One set of broken data. The arguments come from a function because some rows need the temp
// folder, which exists only once the test runs. It is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct BadData {
    const char* name;
    std::vector<std::string> (*args)(const TempDir& dir);  // what points at the bad file
    std::vector<std::string> message;                      // every part must appear on stderr
};

void PrintTo(const BadData& c, std::ostream* os) {
    *os << c.name;
}

// The messages are split into parts where only some of the wording matters, and the parts may
// appear in any order. The fixture macro must expand to a string literal, since the folder name is
// joined to it at compile time.
const BadData kBadData[] = {
    {"SceneWithAShortPosition",
     [](const TempDir&) -> std::vector<std::string> {
         return {"--assets", HAUL_DATA_FIXTURES "/broken"};
     },
     {"scenes/broken.json: Truck/Wheel: position: "}},
    {"SceneWithABadOverride",
     [](const TempDir&) -> std::vector<std::string> {
         return {"--assets", HAUL_DATA_FIXTURES "/broken_instance"};
     },
     {"scenes/broken.json: Lamp2/Bulb: MeshRenderer.color: ", "colour"}},
    {"NoAssetsFolder",
     [](const TempDir& dir) -> std::vector<std::string> {
         return {"--assets", dir / "nowhere"};
     },
     {"scenes/build.json", "cannot open"}},
    {"ScriptWithABadLine",
     [](const TempDir& dir) -> std::vector<std::string> {
         return {"--assets", HAUL_TEST_ASSETS, "--script",
                 dir.Write("bad.jsonl",
                           "{\"frame\": 1, \"up\": true}\n{\"frame\": 2, \"down\": [1]}\n")};
     },
     {"bad.jsonl:2", "down"}},
};

// Both tests below run over the whole table, once without graphics and once with a renderer, so a
// new row is covered in both ways of starting.
class BadDataTest : public ::testing::TestWithParam<BadData> {};

TEST_P(BadDataTest, ExitsWithStatus2NamingTheFileAndField) {
    TempDir dir;
    // The frame limit and --summary are there so that a start which wrongly succeeds would end by
    // itself and leave a line on stdout for the last check to catch.
    std::vector<std::string> args = {"--headless", "--frames",  "5",       "--dt",
                                     "0.02",       "--summary", "--prefs", dir / "prefs.json"};
    // The list is returned by value and lives until the loop ends, so its strings can be moved
    // out.
    for (std::string& a : GetParam().args(dir)) args.push_back(std::move(a));
    Outcome run = RunHaul(args, dir);
    ASSERT_TRUE(run.exited) << "killed by signal " << -run.status << "\n" << run.err;
    EXPECT_EQ(run.status, 2);
    for (const std::string& part : GetParam().message)
        EXPECT_NE(run.err.find(part), std::string::npos) << part << " not in: " << run.err;
    EXPECT_EQ(run.out, "") << "no summary after a failed start";
}

// With graphics the build is checked beside the renderer's making: its
// problems still stop the start, with the same message and status, and no
// frame is drawn.
TEST_P(BadDataTest, OffscreenTooTheStartStopsBeforeAFrame) {
    TempDir dir;
    // Asking for screenshots is what brings a renderer into a headless run. The pictures are small
    // because none should be drawn.
    std::vector<std::string> args = {
        "--headless",       "--frames",     "5",           "--dt",   "0.02", "--summary", "--prefs",
        dir / "prefs.json", "--screenshot", dir / "shots", "--size", "90",   "160"};
    for (std::string& a : GetParam().args(dir)) args.push_back(std::move(a));
    Outcome run = RunHaul(args, dir);
    ASSERT_TRUE(run.exited) << "killed by signal " << -run.status << "\n" << run.err;
    // A machine that cannot make a GL context ends with status 1, and bad data with status 2. The
    // skip asks for both status 1 and the letters GL, so another failure with status 1 still fails
    // the test.
    if (run.status == 1 && run.err.find("GL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL context here: " << run.err;
    EXPECT_EQ(run.status, 2);
    for (const std::string& part : GetParam().message)
        EXPECT_NE(run.err.find(part), std::string::npos) << part << " not in: " << run.err;
    EXPECT_EQ(run.out, "") << "no summary after a failed start";
    // Frames count from 0, so this would be the first picture to appear.
    EXPECT_FALSE(fs::exists(dir / "shots/frame-000000.png"));
}

INSTANTIATE_TEST_SUITE_P(Table, BadDataTest, ::testing::ValuesIn(kBadData),
                         [](const auto& p) { return std::string(p.param.name); });

// A start scene past the build is said before the build's own problems,
// whether the build was checked on this thread (headless) or beside the
// renderer's making (offscreen).
TEST(BadDataOrder, TheStartSceneIsSaidBeforeTheBuildsProblems) {
    // Headless comes first, so a skip for want of a GL context, which leaves the whole test,
    // happens only after the headless pass has been checked.
    for (bool offscreen : {false, true}) {
        SCOPED_TRACE(offscreen ? "offscreen" : "headless");
        TempDir dir;
        // Two things are wrong at once: the fixture's scene is broken, and index 9 is past its
        // build. Only then does the order of the checks show.
        std::vector<std::string> args = {"--headless",
                                         "--frames",
                                         "5",
                                         "--prefs",
                                         dir / "prefs.json",
                                         "--assets",
                                         HAUL_DATA_FIXTURES "/broken",
                                         "--scene",
                                         "9"};
        if (offscreen)
            args.insert(args.end(), {"--screenshot", dir / "shots", "--size", "90", "160"});
        Outcome run = RunHaul(args, dir);
        ASSERT_TRUE(run.exited) << run.err;
        if (offscreen && run.status == 1 && run.err.find("GL") != std::string::npos)
            GTEST_SKIP() << "no offscreen GL context here: " << run.err;
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("--scene 9"), std::string::npos) << run.err;
        // The scene's own problem must not appear at all, so being printed after the start scene's
        // message is not enough either.
        EXPECT_EQ(run.err.find("Truck/Wheel"), std::string::npos) << run.err;
    }
}

TEST(CommandLineParse, ReadsEveryFlag) {
    CommandLineError error;
    // The seed is 2^32 - 1, the largest that fits 32 unsigned bits, and would be lost in a signed
    // int. Frame 60 is past the 30 frames asked for, yet the line parses: that comparison is not
    // made here, whereas --dump-at past --frames is refused with the usage text.
    std::optional<CommandLine> cl = ParseCommandLine(
        {"--headless", "--frames", "30",        "--dt",         "0.02",   "--seed",
         "4294967295", "--scene",  "1",         "--assets",     "a",      "--prefs",
         "p.json",     "--script", "s.jsonl",   "--screenshot", "shots",  "--screenshot-at",
         "1,60",       "--size",   "720",       "1280",         "--dump", "d.json",
         "--dump-at",  "7",        "--summary", "--quality",    "low",    "--msaa",
         "2"},
        error);
    // Has to be an ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(cl) << error.message;
    EXPECT_TRUE(cl->headless);
    EXPECT_EQ(cl->frames, 30);
    EXPECT_FLOAT_EQ(*cl->dt, 0.02f);
    EXPECT_EQ(cl->seed, 4294967295u);
    EXPECT_EQ(cl->scene, 1);
    EXPECT_EQ(cl->assets, "a");
    EXPECT_EQ(cl->prefs, "p.json");
    EXPECT_EQ(cl->script, "s.jsonl");
    EXPECT_EQ(cl->screenshotDir, "shots");
    EXPECT_EQ(cl->screenshotFrames, (std::vector<int>{1, 60}));
    EXPECT_TRUE(cl->sizeGiven);
    EXPECT_EQ(cl->width, 720);
    EXPECT_EQ(cl->height, 1280);
    EXPECT_EQ(cl->dumpPath, "d.json");
    EXPECT_EQ(cl->dumpAt, 7);
    EXPECT_TRUE(cl->summary);
    EXPECT_EQ(cl->quality, "low");
    EXPECT_EQ(cl->msaa, 2);
    EXPECT_FALSE(cl->help);
}

TEST(CommandLineParse, NoArgumentsGiveTheDefaults) {
    CommandLineError error;
    std::optional<CommandLine> cl = ParseCommandLine({}, error);
    ASSERT_TRUE(cl);
    EXPECT_FALSE(cl->headless);
    EXPECT_FALSE(cl->frames);
    // The step is optional, so this checks that none was given, which differs from a step of zero.
    EXPECT_FALSE(cl->dt);
    EXPECT_EQ(cl->scene, 0);
    EXPECT_TRUE(cl->assets.empty());
    EXPECT_FALSE(cl->sizeGiven);
    EXPECT_FALSE(cl->summary);
    EXPECT_TRUE(cl->quality.empty());  // the device chooses
    EXPECT_FALSE(cl->msaa);
}

// The first line is well formed but lacks the folder, and the error must name the missing flag.
// The other two have the folder and a bad list, where a trailing comma counts as an empty, and so
// invalid, number.
TEST(CommandLineParse, ScreenshotFramesNeedTheFolderAndNumbers) {
    CommandLineError error;
    EXPECT_FALSE(ParseCommandLine({"--screenshot-at", "5"}, error));
    EXPECT_NE(error.message.find("--screenshot"), std::string::npos);
    EXPECT_FALSE(ParseCommandLine({"--screenshot", "d", "--screenshot-at", "5,x"}, error));
    EXPECT_FALSE(ParseCommandLine({"--screenshot", "d", "--screenshot-at", "5,"}, error));
}

TEST(CommandLineParse, ReadsTheOtherFlags) {
    CommandLineError error;
    std::optional<CommandLine> cl = ParseCommandLine(
        {"--headless", "--autoplay", "--runs",  "3",           "--level", "5",      "--record",
         "r.jsonl",    "--map",      "m.png",   "--audio-out", "a.wav",   "--mute", "--no-vibrate",
         "--debug",    "--watch",    "--check", "--describe",  "json",    "-h"},
        error);
    ASSERT_TRUE(cl) << error.message;
    EXPECT_TRUE(cl->autoplay);
    EXPECT_EQ(cl->runs, 3);
    EXPECT_EQ(cl->level, 5);
    EXPECT_EQ(cl->recordPath, "r.jsonl");
    EXPECT_EQ(cl->mapPath, "m.png");
    EXPECT_EQ(cl->audioOut, "a.wav");
    EXPECT_TRUE(cl->mute && cl->noVibrate && cl->debug && cl->watch && cl->check && cl->help);
    EXPECT_EQ(cl->describe, "json");

    // With --describe at the end of the line there is no word after it to take, so the default
    // applies.
    cl = ParseCommandLine({"--replay", "run.jsonl", "--describe"}, error);
    ASSERT_TRUE(cl) << error.message;
    EXPECT_EQ(cl->replayPath, "run.jsonl");
    EXPECT_EQ(cl->describe, "markdown") << "the first of its words without one";
}

// Each refusal names its flag and says what the flag takes.
TEST(CommandLineParse, BadValuesAreRefusedWithTheFlagsOwnMessage) {
    // Many values sit just past a limit: 4294967296 is one over the largest seed, 63 one under the
    // smallest size, 8193 one over the largest and 17 one over the most samples. A path may not be
    // empty or begin with a dash, so --replay does not swallow --headless. A bad value is reported
    // before a missing companion flag: --runs 0 complains of the number, --runs 2 of --autoplay.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--frames", "100000001"}, "--frames needs a positive integer"},
        {{"--frames", "1e3"}, "--frames needs a positive integer"},
        {{"--runs", "0"}, "--runs needs a positive integer"},
        {{"--dt", "0"}, "--dt needs seconds between 0 and 1, for example 0.02"},
        {{"--dt", "1.5"}, "--dt needs seconds between 0 and 1, for example 0.02"},
        {{"--dt", "nan"}, "--dt needs seconds between 0 and 1, for example 0.02"},
        {{"--seed", "-1"}, "--seed needs a non-negative integer"},
        {{"--seed", "4294967296"}, "--seed needs a non-negative integer"},
        {{"--scene", "1001"}, "--scene needs a scene index"},
        {{"--level", "0"}, "--level needs a level number from 1 to 1000000"},
        {{"--dump-at", "-1"}, "--dump-at needs a frame number"},
        {{"--screenshot-at", "1,,2"}, "--screenshot-at needs frame numbers, for example 1,60,120"},
        {{"--screenshot-at", ""}, "--screenshot-at needs frame numbers, for example 1,60,120"},
        {{"--quality", "medium"}, "--quality needs low or high"},
        {{"--msaa", "17"}, "--msaa needs samples per pixel from 0 (none) to 16"},
        {{"--size", "63", "100"}, "--size needs a width and a height in pixels (64..8192)"},
        {{"--size", "100", "8193"}, "--size needs a width and a height in pixels (64..8192)"},
        {{"--assets", "-x"}, "--assets needs a path"},
        {{"--prefs", ""}, "--prefs needs a path"},
        {{"--replay", "--headless"}, "--replay needs a path"},
        {{"--describe", "yaml"}, "--describe prints markdown or json"},
        {{"--runs", "2"}, "--runs needs --autoplay"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a message left by the one before cannot satisfy the
        // comparison.
        CommandLineError error;
        EXPECT_FALSE(ParseCommandLine(c.args, error)) << c.args[0];
        EXPECT_EQ(error.message, c.message) << c.args[0];
    }
}

// The table decides what a flag takes: every flag with a value refuses to go without one.
TEST(CommandLineParse, EveryFlagThatTakesAValueRefusesToGoWithoutOne) {
    for (const Flag& flag : CommandLineFlags()) {
        // These two kinds are valid without a value. The rest are tried alone, so a flag added to
        // the table is covered without a change here.
        if (flag.kind == FlagValueKind::None || flag.kind == FlagValueKind::MaybeChoice) continue;
        CommandLineError error;
        EXPECT_FALSE(ParseCommandLine({flag.name}, error)) << flag.name;
        // rfind from position 0 tests for a prefix. The space after the name matters: without it,
        // a message about --dump-at would pass for one about --dump.
        EXPECT_EQ(error.message.rfind(std::string(flag.name) + " ", 0), 0u)
            << flag.name << ": " << error.message;
    }
}

TEST(Program, HelpListsEveryFlagOnStdoutAndExitsZero) {
    TempDir dir;
    for (const char* help : {"--help", "-h"}) {
        Outcome run = RunHaul({help}, dir);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("usage: haul ", 0), 0u) << run.out;
        // The help texts as written in the table, with the lines they wrap onto joined.
        std::string folded;
        // Turns each run of white space into one space and drops any at the start, so a help text
        // broken over two indented lines reads as it does in the table. Table texts must therefore
        // use single spaces themselves. The cast is needed because isspace is undefined for
        // negative char values.
        for (char c : run.out)
            if (!std::isspace(static_cast<unsigned char>(c)) ||
                (!folded.empty() && folded.back() != ' '))
                folded += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
        for (const Flag& flag : CommandLineFlags()) {
            // The leading newline and two spaces tie the match to the start of a line. A flag with
            // a value must be followed by a space, so --dump is not found in the line for
            // --dump-at. An empty value string marks a flag that takes none, so the pointer must
            // not be null.
            EXPECT_NE(run.out.find("\n  " + std::string(flag.name) + (*flag.value ? " " : "")),
                      std::string::npos)
                << flag.name << " has no line of its own in:\n"
                << run.out;
            EXPECT_NE(folded.find(flag.help), std::string::npos) << flag.name;
            // Flags used on their own have a usage line, indented by seven spaces to line up under
            // the text after "usage: ". The others stand in brackets, and only the opening one is
            // matched because a value may follow the name.
            const std::string usage = flag.alone ? "       haul " + std::string(flag.alone)
                                                 : "[" + std::string(flag.name);
            EXPECT_NE(run.out.find(usage), std::string::npos)
                << flag.name << " is missing from the usage";
        }
    }
}

// The README's flag table is written for players and designers, at more
// length than --help; it names the same flags, each as the usage writes it
// ("`--frames N`"), so a flag added, renamed or dropped in the program's table
// shows here until the README follows.
TEST(Program, TheReadmesFlagTableNamesEveryFlagAsTheUsageDoes) {
    const std::string readme = ReadFile(fs::path(HAUL_TEST_ASSETS) / ".." / "README.md");
    // Matched to the letter, newlines included, so a change to the heading row of the README's
    // table has to be repeated here.
    const std::string header = "\n| flag | meaning |\n|---|---|\n";
    const size_t table = readme.find(header);
    ASSERT_NE(table, std::string::npos) << "README.md has no flag table";
    // Every code span of the first column of each row, a `\|` read as `|`.
    std::multiset<std::string> written;
    // Starts at the first row after the header and stops at the first line that does not begin
    // with a bar, which ends the table.
    for (size_t row = table + header.size(); row < readme.size() && readme[row] == '|';) {
        const size_t end = readme.find('\n', row);
        std::string cell;
        // Reads from after the row's opening bar to the next bar that is not escaped, which is the
        // whole first column.
        for (size_t i = row + 1; i < end && readme[i] != '|'; ++i) {
            if (readme[i] == '\\' && readme[i + 1] == '|') ++i;
            cell += readme[i];
        }
        // A cell may hold several code spans, for instance a flag and its short form. In a cell
        // that starts with a space and then `--help`, the backticks are at 1 and 8, so six
        // characters are taken from position 2. The search goes on after the closing one.
        for (size_t open = cell.find('`'); open != std::string::npos;) {
            const size_t close = cell.find('`', open + 1);
            ASSERT_NE(close, std::string::npos) << cell;
            written.insert(cell.substr(open + 1, close - open - 1));
            open = cell.find('`', close + 1);
        }
        // The last line of the file may lack a newline, in which case the loop is ended by moving
        // to the end of the text.
        row = end == std::string::npos ? readme.size() : end + 1;
    }
    std::multiset<std::string> flags;
    for (const Flag& flag : CommandLineFlags()) {
        // Built by the program's own function, so the README is held to the form the program
        // gives, value included. The alias is a separate entry and is null for flags that have
        // none.
        flags.insert(FlagWithValue(flag));
        if (flag.alias) flags.insert(flag.alias);
    }
    // Finds flags the README leaves out or names twice. The loop after it goes the other way and
    // finds entries the program does not know. Multisets are used because a plain set would hide
    // the doubles.
    for (const std::string& form : flags)
        EXPECT_EQ(written.count(form), 1u)
            << "README.md's flag table should name `" << form << "` once";
    for (const std::string& form : written)
        EXPECT_EQ(flags.count(form), 1u)
            << "README.md's flag table names `" << form << "`, which the program's table has not";
}

// Without --frames a replay runs as long as its recording, and a picture
// past that is refused in the recording's words, not in those of a flag never given.
TEST(Program, AScreenshotPastTheRecordingsLastFrameIsRefusedNamingTheRecording) {
    TempDir dir;
    // The first line describes the recording and the second holds an event at frame 3, the last
    // one, so the recording is 4 frames long, 0 to 3. Of the pictures asked for below, 1 is inside
    // it and 30 is not.
    const std::string recording =
        dir.Write("r.jsonl",
                  "{\"recording\": 1, \"seed\": 1, \"scene\": 0, \"size\": [1080, 1920]}\n"
                  "{\"frame\": 3, \"up\": true}\n");
    Outcome run =
        RunHaul({"--headless", "--assets", HAUL_TEST_ASSETS, "--prefs", dir / "prefs.json",
                 "--replay", recording, "--screenshot", dir / "shots", "--screenshot-at", "1,30"},
                dir);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("haul: --screenshot-at 30 comes after the last frame (the recording "
                           "has 4 frames, numbered from 0)"),
              std::string::npos)
        << run.err;
}

// A broken shop scene is found at the start, with the drive's scene fine:
// one frame is asked for and none runs, nothing is saved, and every problem
// of the build is listed, one line each.
TEST(Program, ABrokenShopStopsTheStartBeforeTheFirstFrameListingEveryProblem) {
    TempDir dir;
    const fs::path assets = dir.path() / "assets";
    // The test damages files, so it works on a full copy and leaves the shared assets as they are
    // for the other tests.
    fs::copy(HAUL_TEST_ASSETS, assets, fs::copy_options::recursive);
    std::string shop = ReadFile((assets / "scenes/shop.json").string());
    const size_t text = shop.find(R"("moneyText": "@MoneyText")");
    ASSERT_NE(text, std::string::npos);
    // 25 is the length of the text searched for, quotes included: 11 for the key, 2 for the colon
    // and space, 12 for the value. Change the search text and this number must change with it.
    shop.replace(text, 25, R"("moneyText": "@NoSuchLabel")");
    dir.Write("assets/scenes/shop.json", shop);
    // A second fault in another file, a list where a template is expected. Finding both in the
    // output shows that the check goes on after the first problem.
    dir.Write("assets/templates/debug_panel.json", "[]");
    dir.Write("prefs.json", R"({"Money": 120})");

    Outcome run = RunHaul({"--headless", "--frames", "1", "--dt", "0.02", "--summary", "--debug",
                           "--assets", assets.string(), "--prefs", dir / "prefs.json"},
                          dir);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "no frame, no summary";
    EXPECT_NE(run.err.find("haul: scenes/shop.json: Shop: UpgradeSceneController.moneyText: "
                           "dangling reference '@NoSuchLabel'"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("haul: templates/debug_panel.json: a template file is"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "events.jsonl")) << "not even the start-up set ran";
    // Compares the text itself, so even saving the same values again with other spacing would
    // fail.
    EXPECT_EQ(ReadFile(dir / "prefs.json"), R"({"Money": 120})");
}

}  // namespace
}  // namespace haul
