// The whole build checked at once: every problem of every file is collected
// (not just the first), each naming its file, object, component and field;
// what a game needs of the build (a component in a given scene, a file) is
// refused naming what is missing; required fields and component rules are
// checked on every scene copy of the check.
#include "engine/data/BuildCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/data/Registry.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

// A component that cannot work without its target and whose two lists pair up.
struct Needy : Component {
    HAUL_COMPONENT(Needy)
    Ref<Transform> target;
    // One price for each part: the rule in Describe compares the two sizes.
    std::vector<int> prices;
    std::vector<Ref<GameObject>> parts;
    Ref<Transform> optional;

    // Required() applies to the field named just before it, so target and prices must be set while
    // parts and optional may be left out. For a list, empty counts as not set.
    static void Describe(TypeBuilder<Needy>& t) {
        t.Field("target", &Needy::target)
            .Required()
            .Field("prices", &Needy::prices)
            .Required()
            .Field("parts", &Needy::parts)
            .Field("optional", &Needy::optional)
            .Check([](const Needy& n) -> std::string {
                // An empty string means the rule holds; other text becomes the problem, put after
                // the object's path and "Needy: ". With 1 part and 2 prices it reads "parts has 1
                // entries for 2 prices".
                if (n.parts.size() == n.prices.size()) return "";
                return "parts has " + std::to_string(n.parts.size()) + " entries for " +
                       std::to_string(n.prices.size()) + " prices";
            });
    }
};

// Two types without fields, since the requirements ask only which scene holds a component of a
// given type.
struct Marker : Component {
    HAUL_COMPONENT(Marker)
    static void Describe(TypeBuilder<Marker>&) {}
};
struct OtherMarker : Component {
    HAUL_COMPONENT(OtherMarker)
    static void Describe(TypeBuilder<OtherMarker>&) {}
};

class BuildCheckTest : public ::testing::Test {
  protected:
    // Writes a build that passes: scene 0 holds a Marker and scene 1 a bare object. A test then
    // overwrites just the files its fault needs, before the folder is opened.
    void SetUp() override {
        ComponentRegistry::Instance().Add<Needy>();
        ComponentRegistry::Instance().Add<Marker>();
        ComponentRegistry::Instance().Add<OtherMarker>();
        Write("project.json", R"({"layers": {"0": "Default"}})");
        Write("scenes/build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        Write("scenes/a.json",
              R"({"objects": [{"name": "A", "components": [{"type": "Marker"}]}]})");
        Write("scenes/b.json", R"({"objects": [{"name": "B"}]})");
        engine_ = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f},
                                           std::make_unique<HeadlessPlatform>(1080, 1920));
    }
    void TearDown() override { engine_.reset(); }
    void Write(const std::string& name, const std::string& text) { dir_.Write(name, text); }
    // Opens the folder anew on each call, so files written since the last call are seen. The
    // messages keep the order CheckBuild gave them, and the tests compare that order too.
    std::vector<std::string> Messages(const BuildCheckOptions& options = {}) {
        AssetDatabase assets(dir_.path().string());
        std::vector<std::string> out;
        for (const BuildProblem& p : CheckBuild(assets, options)) out.push_back(p.message);
        return out;
    }

    testrun::TempDir dir_{"haul-build-check"};
    std::unique_ptr<Engine> engine_;
};

TEST_F(BuildCheckTest, AGoodBuildHasNoProblems) {
    // A requirement is a scene index, a component type and the words a message uses for it. Scene
    // 0 holds the Marker that SetUp wrote, so this one is met.
    EXPECT_TRUE(Messages({.sceneFiles = {{"scenes/a.json", "a start-up set"}},
                          .requirements = {{0, "Marker", "the marker"}}})
                    .empty());
}

// Each of the five files has one reported fault. The Marker requirement adds no sixth message
// although scene 0 yields no Marker: that scene could not be read, which is already reported.
TEST_F(BuildCheckTest, EveryFileIsReadAndEachProblemNamedNotJustTheFirst) {
    Write("scenes/a.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    Write("scenes/b.json", R"({"objects": [{"template": "templates/t.json"}]})");
    // The empty parts do not match the single price either, but only the unknown field is
    // reported: the component rules need a component that could be read.
    Write("templates/t.json", R"({"object": {"name": "T", "components": [{"type": "Needy",
        "target": "@T", "prices": [1], "parts": [], "bogus": 1}]}})");
    Write("templates/code.json", "{");
    const std::vector<std::string> got = Messages(
        {.sceneFiles = {{"scenes/startup.json", "the start-up objects file"}},
         .templateFiles = {{"templates/code.json", "a panel"}, {"templates/gone.json", "a level"}},
         .requirements = {{0, "Marker", "the marker"}}});
    // The order is fixed: the build's scenes first, then sceneFiles, then templateFiles, each in
    // the order listed.
    const std::vector<std::string> want = {
        "scenes/a.json: A: components[0]: unknown component type 'Nope'",
        "scenes/b.json: objects[0]: template: templates/t.json: T: Needy.bogus: unknown field of "
        "Needy",
        "scenes/startup.json: missing: the build needs it as the start-up objects file",
        "templates/code.json: malformed JSON at line 1, column 2: syntax error while parsing "
        "object key - unexpected end of input; expected string literal",
        "templates/gone.json: missing: the build needs it as a level",
    };
    EXPECT_EQ(got, want);
}

TEST_F(BuildCheckTest, RequiredFieldsAndComponentRulesAreCheckedOnEveryCopy) {
    // Shop lacks its target and has 1 part for 2 prices, so it gives two messages. Other has a
    // null target and an empty price list, which gives two more, but its rule holds because 0
    // parts match 0 prices. Fine sets everything, 1 part for 1 price, and is not mentioned; nor is
    // the unset optional field.
    Write("scenes/b.json", R"({"objects": [
      {"name": "Root", "children": [
        {"name": "Shop", "components": [{"type": "Needy", "prices": [1, 2], "parts": ["@Root"]}]}]},
      {"name": "Other", "components": [{"type": "Needy", "target": null, "prices": []}]},
      {"name": "Fine", "components": [{"type": "Needy", "target": "@Fine", "prices": [3],
                                       "parts": ["@Fine"]}]}]})");
    const std::vector<std::string> want = {
        "scenes/b.json: Root/Shop: Needy.target: must be set: the component cannot work without it",
        "scenes/b.json: Root/Shop: Needy: parts has 1 entries for 2 prices",
        "scenes/b.json: Other: Needy.target: must be set: the component cannot work without it",
        "scenes/b.json: Other: Needy.prices: must be set: the component cannot work without it",
    };
    EXPECT_EQ(Messages(), want);
}

TEST_F(BuildCheckTest, AMissingOrMisplacedComponentTheGameNeedsIsNamed) {
    struct Case {
        const char* name;
        const char* build;
        std::vector<std::string> want;
    };
    // The hint about swapped scenes comes only when another scene holds the component. In "one
    // without" both entries are scenes/a.json, so OtherMarker is found nowhere and the hint is
    // left out. In "scene missing" index 1 lies past the end of a list of one, so there is no
    // scene file to name.
    const Case cases[] = {
        {"scene missing",
         R"({"scenes": ["scenes/a.json"]})",
         {"scenes/build.json: the build has no scene 1, which must hold the second (component "
          "OtherMarker)"}},
        {"swapped",
         R"({"scenes": ["scenes/b.json", "scenes/a.json"]})",
         {"scenes/build.json: scene 0, scenes/b.json, must hold the marker (component Marker) "
          "(scene 1 "
          "holds one: are the scenes swapped?)",
          "scenes/build.json: scene 1, scenes/a.json, must hold the second (component OtherMarker) "
          "(scene 0 holds one: are the scenes swapped?)"}},
        {"one without",
         R"({"scenes": ["scenes/a.json", "scenes/a.json"]})",
         {"scenes/build.json: scene 1, scenes/a.json, must hold the second (component "
          "OtherMarker)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenes/build.json", c.build);
        // Scene b now holds the OtherMarker, so listing the two files in reverse puts each
        // component where the other is needed.
        Write("scenes/b.json",
              R"({"objects": [{"name": "B", "components": [{"type": "OtherMarker"}]}]})");
        EXPECT_EQ(Messages({.requirements = {{0, "Marker", "the marker"},
                                             {1, "OtherMarker", "the second"}}}),
                  c.want);
    }
}

TEST_F(BuildCheckTest, WhatTheCheckReadIsNotReadAgainForTheBuild) {
    // Kept for the whole test, unlike the one in Messages, because what it remembers is what is
    // tested.
    AssetDatabase assets(dir_.path().string());
    ASSERT_TRUE(CheckBuild(assets, {}).empty());
    fs::remove(dir_ / "scenes/a.json");  // already read and checked
    // With the file gone, the one object can come only from what the check left in assets.
    Scene scene(0, "a");
    assets.BuildScene(0, scene);
    EXPECT_EQ(scene.objectCount(), 1u);
}

}  // namespace
}  // namespace haul
