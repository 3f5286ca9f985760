// `haul --check`: the shipped assets are clean; five faults planted in three
// files are all listed, each once, with its file, line, object and field,
// then the count, and the status is 2; no window is opened for it.
#include "game/Check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;
using testrun::TempDir;

// Changes the first occurrence only, so `from` must be specific enough to hit the intended object.
// A failed ASSERT leaves just this helper, before anything is written: the file stays as it was
// and the calling test runs on, marked as failed. A file that can't be opened reads as empty text
// and fails the same way.
void Plant(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file) << text;
}

TEST(Check, TheShippedAssetsAreClean) {
    TempDir dir("haul-check");
    testrun::Outcome run = testrun::RunHaul({"--check", "--assets", HAUL_TEST_ASSETS}, dir);
    EXPECT_TRUE(run.Succeeded()) << run.out << run.err;
    EXPECT_NE(run.out.find("no problems"), std::string::npos) << run.out;
}

TEST(Check, FivePlantedFaultsInThreeFilesAreAllListedOnceWithTheirLines) {
    TempDir dir("haul-check");
    const fs::path assets = dir.path() / "assets";
    // The faults go into a copy, so the shipped assets that other tests read stay untouched.
    fs::copy(HAUL_TEST_ASSETS, assets, fs::copy_options::recursive);
    struct Fault {
        const char* file;
        const char* from;
        const char* to;
        const char* line;  // what the listing says of it
    };
    // The expected line numbers are tied to the shipped files: adding or removing a line above one
    // of these objects means updating them here. No replacement holds a line break, so the first
    // fault in a file doesn't shift the line of the second.
    const Fault faults[] = {
        {"scenes/loading_and_driving.json", R"("mesh": "Box", "color": "#5a9e3f")",
         R"("mesh": "plane", "color": "#5a9e3f")",
         "scenes/loading_and_driving.json:12: Ground: MeshRenderer.mesh: expected a mesh name"},
        {"scenes/loading_and_driving.json", R"("mesh": "Box", "color": "#e9d8a6")",
         R"("mesh": "Box", "colr": "#e9d8a6")",
         "scenes/loading_and_driving.json:15: Shore: MeshRenderer.colr: unknown field"},
        {"templates/scenery/tree.json", R"("color": "#3aa655")", R"("color": "#zzzzzz")",
         "templates/scenery/tree.json:7: Tree/Crown: MeshRenderer.color: expected a colour"},
        {"templates/scenery/tree.json",
         R"({"type": "MeshRenderer", "mesh": "Sphere", "color": "#46b964"})",
         R"({"type": "MeshRendrer", "mesh": "Sphere", "color": "#46b964"})",
         "templates/scenery/tree.json:9: Tree/CrownTop: components[0]: unknown component type "
         "'MeshRendrer'"},
        {"scenes/shop.json", R"("moneyText": "@MoneyText")", R"("moneyText": "@MoneyTxt")",
         "scenes/shop.json:590: Shop: UpgradeSceneController.moneyText: dangling reference "
         "'@MoneyTxt'"},
    };
    for (const Fault& f : faults) Plant(assets / f.file, f.from, f.to);
    testrun::Outcome run = testrun::RunHaul({"--check", "--assets", assets.string()}, dir);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 2);
    for (const Fault& f : faults) EXPECT_NE(run.out.find(f.line), std::string::npos) << f.line;
    // Nothing else: the levels and scenes that place the broken tree do not repeat it.
    std::istringstream lines(run.out);
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    // Five problems, one to a line, and the line with the count.
    EXPECT_EQ(count, 6) << run.out;
    // The leading line break makes sure that the count starts a line of its own.
    EXPECT_NE(run.out.find("\n5 problems in 3 files\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("window"), std::string::npos) << run.err;
}

TEST(Check, TheLineOfAProblemIsToldWhereTheTextShowsIt) {
    const std::string text =
        "{\"objects\": [\n"
        "  {\"name\": \"A\", \"components\": [\n"
        "    {\"type\": \"Camera\",\n"
        "     \"fieldOfView\": 500}]},\n"
        "  {\"name\": \"B\"}, {\"name\": \"B\"}\n"
        "]}\n";
    // A line of 0 stands for a problem that can't be placed in the text.
    struct Case {
        const char* message;
        int line;
    };
    for (const Case& c : {
             Case{"A: Camera.fieldOfView: must be more than 0", 4},
             Case{"A: components[0]: unknown component type 'X'", 2},
             Case{"malformed JSON at line 3, column 2: syntax error", 3},
             Case{"B: tag: expected a text", 0},  // two objects are called B
             Case{"objects[7]: an object must be a JSON object", 0},
         }) {
        EXPECT_EQ(LineOfProblem(text, c.message), c.line) << c.message;
    }
}

}  // namespace
}  // namespace haul
