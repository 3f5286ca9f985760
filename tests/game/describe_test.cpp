// `haul --describe` lists every registered component from the registry, and
// docs/DESIGNERS.md carries that list as it is.
#include "engine/data/Describe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/data/Registry.h"
#include "game/Game.h"

namespace haul {
namespace {

// Checks the JSON by its number of components and the markdown by its headings and field rows,
// both against the live registry, so a new component needs no change here.
TEST(Describe, ListsEveryRegisteredComponentWithItsFields) {
    RegisterAllComponents();
    const std::string md = DescribeComponentsMarkdown();
    auto json = nlohmann::json::parse(DescribeComponentsJson());
    const auto& types = ComponentRegistry::Instance().types();
    ASSERT_EQ(json["components"].size(), types.size());
    for (const auto& type : types) {
        // The newline closes the heading, so a type whose name merely begins with this one doesn't
        // count as a match.
        EXPECT_NE(md.find("### " + type->name + "\n"), std::string::npos) << type->name;
        for (const FieldInfo& f : type->fields)
            EXPECT_NE(md.find("| `" + f.name + "` | " + f.typeName), std::string::npos)
                << type->name << "." << f.name;
    }
    // Kinds, ranges and defaults, as a few fields the designers rely on have them.
    struct Row {
        const char* type;
        const char* line;
    };
    // Each line is the start of a table row and may stop early where the rest is not pinned: the
    // mesh row checks the kind alone, the mass row goes on to the range and the default.
    for (const Row& row : {
             Row{"Rigidbody", "| `mass` | number | designer | above 0, at most 1e+09 | `1` |"},
             Row{"ParticleSystem", "| `count` | integer | designer | 0..10000 |"},
             Row{"TransportManager", "| `driveReady` | boolean | game (working state) |"},
             Row{"Button", "| `normalColor` | colour | designer |  | `[1, 1, 1, 1]` |"},
             Row{"MeshRenderer", "| `mesh` | mesh name"},
         }) {
        size_t section = md.find(std::string("### ") + row.type + "\n");
        ASSERT_NE(section, std::string::npos) << row.type;
        // Searches from 4 past the heading's start to step over its own "### ". For the last
        // component nothing is found, and the huge length that results makes substr take the rest
        // of the page.
        size_t next = md.find("### ", section + 4);
        std::string body = md.substr(section, next - section);
        EXPECT_NE(body.find(row.line), std::string::npos) << row.type << ":\n" << body;
    }
    for (const auto& c : json["components"]) {
        if (c["type"] != "TransportManager") continue;
        EXPECT_NE(std::find(c["methods"].begin(), c["methods"].end(), "StartDrivingGame"),
                  c["methods"].end());
    }
}

TEST(Describe, DesignersPageHoldsTheGeneratedList) {
    RegisterAllComponents();
    std::ifstream f(std::string(HAUL_TEST_ASSETS) + "/../docs/DESIGNERS.md");
    ASSERT_TRUE(f) << "docs/DESIGNERS.md is missing";
    std::stringstream page;
    page << f.rdbuf();
    const std::string text = page.str();
    // This marker includes its newline and the end marker has none before it, so the block runs
    // from the first generated line through the newline ahead of the end marker.
    const std::string begin = "<!-- begin: haul --describe markdown -->\n";
    const std::string end = "<!-- end: haul --describe markdown -->";
    size_t b = text.find(begin), e = text.find(end);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(e, std::string::npos);
    // With a marker absent or the two swapped, the unsigned length below would wrap, so these
    // checks must stop the test first.
    ASSERT_LT(b, e);
    const std::string block = text.substr(b + begin.size(), e - b - begin.size());
    // An exact comparison: a hand edit between the markers, even of a space, fails it.
    EXPECT_EQ(block, DescribeComponentsMarkdown())
        << "docs/DESIGNERS.md's component list is stale: run scripts/update-designers-doc";
}

}  // namespace
}  // namespace haul
