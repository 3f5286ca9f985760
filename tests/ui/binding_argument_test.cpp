// Bindings that pass one number from scene data to the method they name.
#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "engine/core/DataError.h"
#include "engine/data/Assets.h"
#include "engine/data/Registry.h"
#include "engine/data/SceneDump.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

// Checks how a button binding in scene JSON hands its one number to the method it names. Tally is
// the target, and its methods leave a sum and a product that a test can read back. BoundButton
// writes a small project around the binding text and attaches it to a headless engine. The tests
// load the scene themselves, so a refused binding throws inside the test and not in the set-up.
class Tally : public Component {
    HAUL_COMPONENT(Tally)
  public:
    int total = 0;
    float scale = 1;
    void Add(int n) { total += n; }
    void Scale(float f) { scale *= f; }
    void Reset() { total = 0; }
    static void Describe(TypeBuilder<Tally>& t) {
        t.State("total", &Tally::total)
            .State("scale", &Tally::scale)
            .Method("Add", &Tally::Add)
            .Method("Scale", &Tally::Scale)
            .Method("Reset", &Tally::Reset);
    }
};

// One button whose click runs `bindings` (JSON list entries) on a Tally.
struct BoundButton {
    // The text is pasted as it is between the brackets of onClick, so it must be JSON objects
    // separated by commas.
    explicit BoundButton(const std::string& bindings) {
        uitest::RegisterUiTypes();
        ComponentRegistry::Instance().Add<Tally>();
        dir.Write("project.json", R"({"layers": {"0": "Default", "5": "UI"}})");
        dir.Write("scenes/build.json", R"({"scenes": ["scenes/s.json"]})");
        dir.Write("scenes/s.json", R"({"objects": [
  {"name": "Tally", "components": [{"type": "Tally"}]},
  {"name": "Canvas", "layer": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Go", "layer": "UI", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image"},
      {"type": "Button", "onClick": [)" +
                                       bindings + R"(]}]}]}]})");
        assets = std::make_unique<AssetDatabase>(dir.path().string());
        assets->Attach(*ui.engine);
    }
    // Members are built in this order before the constructor body runs and destroyed in reverse:
    // the asset database goes before the engine it was attached to, and the directory goes last.
    testrun::TempDir dir{"haul-binding"};
    uitest::UiEngine ui;
    std::unique_ptr<AssetDatabase> assets;
};

TEST(BindingArgument, AClickPassesEachBindingsNumberToItsMethod) {
    BoundButton b(R"({"target": "@Tally", "component": "Tally", "method": "Add", "argument": 3},
                    {"target": "@Tally", "component": "Tally", "method": "Add", "argument": -10},
                    {"target": "@Tally", "component": "Tally", "method": "Scale", "argument": 2.5})");
    b.ui.engine->LoadSceneNow(0);
    b.ui.platform->QueueTap(1, "Go");
    b.ui.Frames(4);
    Tally* t = b.ui.engine->scene().Find("Tally")->GetComponent<Tally>();
    // 0 + 3 - 10 = -7. Both Add bindings name the same method, so one number shared between them
    // would give 6 or -20.
    EXPECT_EQ(t->total, -7);
    EXPECT_FLOAT_EQ(t->scale, 2.5f);
    // The dump writes the binding as the scene file has it.
    const std::string dump = DumpSceneJson(*b.ui.engine);
    // Keys come out in alphabetical order without spaces, and 3 stays an integer, not 3.0.
    EXPECT_NE(dump.find(R"({"argument":3,"component":"Tally","method":"Add","target":"@Tally"})"),
              std::string::npos)
        << dump;
}

TEST(BindingArgument, ABindingWhoseNumberDoesNotFitItsMethodIsRefused) {
    struct Case {
        const char* binding;
        const char* message;
    };
    // 3e12 is a whole number but beyond a 32-bit int, so it gets the range message and not the
    // integer one; true is not taken as 1.
    const Case cases[] = {
        {R"({"target": "@Tally", "component": "Tally", "method": "Add"})",
         "'Tally.Add' takes an \"argument\": an integer"},
        {R"({"target": "@Tally", "component": "Tally", "method": "Add", "argument": 1.5})",
         "\"argument\" of 'Tally.Add' must be an integer"},
        {R"({"target": "@Tally", "component": "Tally", "method": "Add", "argument": "3"})",
         "\"argument\" of 'Tally.Add' must be an integer"},
        {R"({"target": "@Tally", "component": "Tally", "method": "Add", "argument": 3e12})",
         "\"argument\" of 'Tally.Add' is out of range"},
        {R"({"target": "@Tally", "component": "Tally", "method": "Scale", "argument": true})",
         "\"argument\" of 'Tally.Scale' must be a number"},
        {R"({"target": "@Tally", "component": "Tally", "method": "Reset", "argument": 1})",
         "'Tally.Reset' takes no \"argument\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        BoundButton b(c.binding);
        try {
            b.ui.engine->LoadSceneNow(0);
            // Reached only when the load did not throw. It is non-fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Canvas/Go: Button.onClick[0]"), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace haul
