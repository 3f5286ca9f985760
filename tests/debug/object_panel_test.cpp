// The inspector of --debug: a press on the world or the UI selects the object
// under it, a press on the GUI selects nothing, the panel's + changes a number
// of the running object, typed values go through the field's codec and range,
// and the copied JSON is scene data that builds the same object.
#include "debug/ObjectPanel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Template.h"
#include "engine/gui/GuiModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiModule.h"
#include "game/App.h"
#include "support/AppFixture.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

class ObjectPanelTest : public testrun::AppFixture {
  protected:
    ObjectPanelTest() : AppFixture("haul-inspector") {}
    void Start(int scene) {
        Launch({"--headless", "--debug", "--dt", "0.02", "--scene", std::to_string(scene),
                "--prefs", dir_ / "prefs.json"});
        if (HasFatalFailure()) return;
        Frames(3);
    }
    Engine& engine() { return *app_->engine(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(app_->Frame());
    }
    ObjectPanel& inspector() {
        for (auto& o : engine().scene().objects())
            if (auto* i = o->GetComponent<ObjectPanel>()) return *i;
        throw std::runtime_error("no inspector in the scene");
    }
    // A finger's press and release at a screen point, as a player taps.
    void Tap(Vec2 p) {
        auto* input = dynamic_cast<HeadlessPlatform*>(&engine().platform());
        ASSERT_NE(input, nullptr);
        input->QueueDown(engine().frameCount(), p);
        input->QueueUp(engine().frameCount() + 1);
        Frames(4);
    }
    GameObject& Find(const std::string& path) {
        for (auto& o : engine().scene().objects())
            if (o->Path() == path) return *o;
        throw std::runtime_error("no object " + path);
    }
    Vec2 OnScreen(const std::string& path) {
        Vec3 s = Camera::main()->WorldToScreenPoint(Find(path).transform().position());
        return {s.x, s.y};
    }
    std::string Selected() {
        GameObject* o = inspector().selected.Get();
        return o ? o->Path() : "";
    }
};

TEST_F(ObjectPanelTest, APressSelectsTheObjectUnderItInTheWorldOrOnTheUi) {
    Start(0);
    EXPECT_EQ(Selected(), "");
    // The world: the ray through the truck's cab; the UI: the sound switch.
    Tap(OnScreen("Truck/Cab"));
    EXPECT_EQ(Selected().rfind("Truck/", 0), 0u) << Selected();
    Tap(*FindUiCenter(engine(), "SoundButton"));
    EXPECT_NE(Selected().find("SoundButton"), std::string::npos) << Selected();
    // A press on the inspector's own panel is the panel's.
    const std::string before = Selected();
    Vec4 panel = ObjectPanel::PanelRect(engine().platform().ScreenWidth(),
                                        engine().platform().ScreenHeight(), true);
    Tap({panel.x + panel.z / 2, panel.y + panel.w - 20});
    EXPECT_EQ(Selected(), before);
}

TEST_F(ObjectPanelTest, EditsChangeTheRunningObjectThroughTheFieldsCodecAndRange) {
    Start(0);
    GameObject& cameraObject = Find("Main Camera");
    Camera& camera = *cameraObject.GetComponent<Camera>();
    inspector().Select(&cameraObject);
    Frames(2);
    int cameraIndex = -1;
    for (size_t i = 0; i < cameraObject.components().size(); ++i)
        if (cameraObject.components()[i].get() == &camera) cameraIndex = static_cast<int>(i);
    ASSERT_GE(cameraIndex, 0);
    const float fov = camera.fieldOfView;
    // The panel's first "+" is the camera's first number, its field of view.
    auto* gui = engine().FindModule<GuiModule>();
    std::optional<GuiRect> plus;
    for (const auto& w : gui->widgets())
        if (w.kind == GuiWidgetRecord::Kind::Button && w.text == "+" && !plus) plus = w.screenRect;
    ASSERT_TRUE(plus);
    Tap({plus->x + plus->width / 2, plus->y + plus->height / 2});
    EXPECT_FLOAT_EQ(camera.fieldOfView, fov * 1.1f);
    EXPECT_EQ(Selected(), "Main Camera");  // the press was the panel's

    struct Case {
        const char* field;
        const char* text;
        bool takes;
    };
    for (const Case& c : {Case{"fieldOfView", "70", true}, Case{"fieldOfView", "500", false},
                          Case{"fieldOfView", "\"wide\"", false},
                          Case{"skyTop", "\"#ff0000\"", true}, Case{"nope", "1", false}}) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        const float was = camera.fieldOfView;
        EXPECT_EQ(inspector().Edit(cameraIndex, c.field, c.text), c.takes)
            << inspector().lastError();
        if (!c.takes) {
            EXPECT_FALSE(inspector().lastError().empty());
            EXPECT_EQ(camera.fieldOfView, was);
        }
    }
    EXPECT_EQ(camera.fieldOfView, 70);
    EXPECT_EQ(camera.skyTop, (Color{1, 0, 0, 1}));
}

TEST_F(ObjectPanelTest, CopiedJsonIsSceneDataThatBuildsTheSameObject) {
    Start(1);
    GameObject& cameraObject = Camera::main()->gameObject();
    inspector().Select(&cameraObject);
    int index = 0;
    while (cameraObject.components()[static_cast<size_t>(index)].get() != Camera::main()) ++index;
    ASSERT_TRUE(inspector().Edit(index, "fieldOfView", "48"));
    Log::Capture log;
    const std::string json = inspector().CopyJson();
    EXPECT_TRUE(log.Contains("as scene data"));
    auto parsed = nlohmann::json::parse(json);
    EXPECT_EQ(parsed["name"], cameraObject.name());
    // Pasted as a template, it reads and builds like any file.
    AssetDatabase& assets = *AssetDatabase::Current();
    assets.ProvideTemplateText("pasted/camera.json", "{\"object\": " + json + "}");
    Scene scratch(-1, "pasted");
    GameObject* copy = CopyUnwoken(assets.LoadTemplate("pasted/camera.json"), scratch);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetComponent<Camera>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Camera>()->fieldOfView, 48);
    EXPECT_EQ(copy->transform().localPosition(), cameraObject.transform().localPosition());
}

}  // namespace
}  // namespace haul
