// The library's stateless operations: joystick moves and facing, planar
// distances, scene switching, and UI copies placed over world points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Assets.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/Game.h"
#include "motion/CreateUIelement.h"
#include "motion/TovikLibrary.h"

namespace TovikLibraryClasses {
namespace {

using haul::Engine;
using haul::GameObject;
using haul::NullReferenceError;
using haul::Transform;
using haul::Vec3;

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float eps = 1e-5f) {
    // The comparison is an absolute distance, so it also works for expected zero vectors. A NaN in
    // either vector makes it false and fails the check.
    if (glm::length(actual - expected) < eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << haul::FormatVector(actual) << " is not " << haul::FormatVector(expected);
}

// Shared base for the stateless operations and, further down, the UI tests. The capture is
// declared before the engine and so outlives it.
class SurfaceTest : public ::testing::Test {
  protected:
    // The engine is released before its successor is built, so two never exist together. A test
    // may call this again to get an empty scene or another screen size.
    void Init(int width = 1080, int height = 1920) {
        engine.reset();
        engine = std::make_unique<Engine>(haul::EngineOptions{.fixedDeltaTime = 0.02f},
                                          std::make_unique<haul::HeadlessPlatform>(width, height));
        // The joystick moves scale by the frame time, which the first frame sets.
        engine->RunFrame();
    }
    void SetUp() override { Init(); }
    // A transform at a world position, under an offset parent so local and
    // world differ.
    Transform* At(const char* name, Vec3 world) {
        // With the parent at (5, -1, 2), a world position of (1, 2, 3) is (-4, 3, 1) locally, so
        // code that used local coordinates for world ones would show up.
        Transform& parent = engine->scene().CreateObject(std::string(name) + "Parent")->transform();
        parent.SetPosition({5, -1, 2});
        Transform* t = &engine->scene().CreateObject(name, &parent)->transform();
        t->SetPosition(world);
        return t;
    }
    // Objects already marked as destroyed may still be in the scene's list, so they are left out
    // of the count.
    int Count(const char* name) const {
        int n = 0;
        for (auto& o : engine->scene().objects())
            if (!o->destroyed() && o->name() == name) ++n;
        return n;
    }

    haul::Log::Capture log;
    std::unique_ptr<Engine> engine;
};

// The step is stick * speed * frame time, with the vertical stick axis going to z and y left
// alone. At 0.02 seconds, a stick of 1 and speed 5 give 0.1, and a stick of 3 at speed 1 gives
// 0.06.
TEST_F(SurfaceTest, JoystickMoveStepsInTheGroundPlaneByFrameTimeAndSpeed) {
    struct Case {
        float hor, ver, speed;
        Vec3 step;
    };
    const Case cases[] = {
        {1, 0, 5, {0.1f, 0, 0}},        {0, 1, 5, {0, 0, 0.1f}}, {-1, 0.5f, 2, {-0.04f, 0, 0.02f}},
        {3, -2, 1, {0.06f, 0, -0.04f}},  // nothing clamps the stick
        {0, 0, 9, {0, 0, 0}},
    };
    // Rows add further objects with the same name to one scene. That is harmless because each row
    // works on the pointer At returned and does not look the object up by name.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hor) + ", " + std::to_string(c.ver));
        Transform* player = At("Player", {1, 2, 3});
        TovikLibrary::JoystickMove(c.hor, c.ver, player, c.speed);
        EXPECT_TRUE(Near(player->position(), Vec3(1, 2, 3) + c.step));
    }
    EXPECT_THROW(TovikLibrary::JoystickMove(1, 0, nullptr, 5), NullReferenceError);
}

// The direction from player to camera is flattened to the ground and normalised, then its x scales
// the horizontal stick and its z the vertical one. With the camera at (0, 7, -10) the direction is
// (0, 0, -1), so pushing forward moves by -0.1 in z and pushing right moves nothing. A camera
// straight above has no ground direction and gives no step, not NaN.
TEST_F(SurfaceTest, JoystickMoveTowardsTheCameraScalesEachAxisByTheDirection) {
    struct Case {
        const char* name;
        Vec3 camera;
        float hor, ver;
        Vec3 step;
    };
    // On the diagonal each component of the unit direction is sqrt(0.5), so the plain step of 5 *
    // 0.02 = 0.1 shrinks to about 0.0707 per axis.
    const float k = 0.1f * std::sqrt(0.5f);
    const Case cases[] = {
        {"camera straight above", {0, 20, 0}, 1, 1, {0, 0, 0}},
        {"camera behind, stick right", {0, 7, -10}, 1, 0, {0, 0, 0}},
        {"camera behind, stick forward", {0, 7, -10}, 0, 1, {0, 0, -0.1f}},
        {"camera behind, stick back", {0, -3, -10}, 0, -1, {0, 0, 0.1f}},
        {"camera to the right", {4, 0, 0}, 1, 1, {0.1f, 0, 0}},
        {"camera on the diagonal", {10, 1, 10}, 1, 1, {k, 0, k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* player = At("Player", {0, 0, 0});
        Transform* camera = At("Camera", c.camera);
        TovikLibrary::JoystickMove(c.hor, c.ver, player, 5, camera);
        EXPECT_TRUE(Near(player->position(), c.step));
    }
    Transform* player = At("Player", {0, 0, 0});
    EXPECT_THROW(TovikLibrary::JoystickMove(1, 0, player, 5, nullptr), NullReferenceError);
    EXPECT_THROW(TovikLibrary::JoystickMove(1, 0, nullptr, 5, player), NullReferenceError);
}

// The expected yaws fit atan2(ver, -hor) in degrees minus 90. A stick of (1, 1) gives 135 - 90 =
// 45, and a stick at rest gives 180 - 90 = 90, so a released stick turns the player to 90 instead
// of keeping its facing.
TEST_F(SurfaceTest, JoystickRotateFacesTheStickWithNoPitchOrRoll) {
    struct Case {
        float hor, ver, yaw;
    };
    const Case cases[] = {
        {1, 0, 90}, {0, 1, 0},    {-1, 0, -90},   {0, -1, -180},
        {1, 1, 45}, {-1, 1, -45}, {-1, -1, -135}, {0, 0, 90},  // at rest: atan2(+0, -0) is pi
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hor) + ", " + std::to_string(c.ver));
        Transform* player = At("Player", {0, 0, 0});
        // Starting with pitch and roll shows that the call replaces the whole rotation and does
        // not just change the yaw.
        player->SetEulerAngles({30, 10, 20});
        TovikLibrary::JoystickRotate(c.hor, c.ver, player);
        haul::Quat expected = haul::QuatFromEuler({0, c.yaw, 0});
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // ignored. This matters for yaws such as -180, which may come back as 180.
        EXPECT_GT(std::abs(glm::dot(player->rotation(), expected)), 1 - 1e-6f)
            << haul::FormatVector(player->eulerAngles());
        EXPECT_NEAR(player->up().y, 1, 1e-6f);
        // The row at rest has no stick direction, and normalising its zero vector would not give a
        // usable one.
        if (c.hor != 0 || c.ver != 0) {
            EXPECT_TRUE(Near(player->forward(), glm::normalize(Vec3(c.hor, 0, c.ver))));
        }
    }
    EXPECT_THROW(TovikLibrary::JoystickRotate(1, 0, nullptr), NullReferenceError);
}

// Despite its name, XYdistance measures over x and z, the ground plane; YZdistance measures over y
// and z. From (0, 5, 0) to (3, -2, 4) the differences are 3, 7 and 4, which gives sqrt(9 + 16) = 5
// and sqrt(49 + 16).
TEST_F(SurfaceTest, DistancesInTheGroundAndSidePlanes) {
    struct Case {
        Vec3 a, b;
        float xz, yz;
    };
    const Case cases[] = {
        {{0, 5, 0}, {3, -2, 4}, 5, std::sqrt(49.0f + 16)},
        {{7, 0, 0}, {-1, 3, 4}, std::sqrt(64.0f + 16), 5},
        {{1, 1, 1}, {1, 1, 1}, 0, 0},
        {{0, 0, 0}, {0, 9, 0}, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(haul::FormatVector(c.a) + " " + haul::FormatVector(c.b));
        Transform* a = At("A", c.a);
        Transform* b = At("B", c.b);
        EXPECT_FLOAT_EQ(TovikLibrary::XYdistance(a, b), c.xz);
        EXPECT_FLOAT_EQ(TovikLibrary::YZdistance(a, b), c.yz);
        // Swapping the two ends must not change the distance.
        EXPECT_FLOAT_EQ(TovikLibrary::XYdistance(b, a), c.xz);
    }
    Transform* a = At("A", {});
    EXPECT_THROW(TovikLibrary::XYdistance(a, nullptr), NullReferenceError);
    EXPECT_THROW(TovikLibrary::YZdistance(nullptr, a), NullReferenceError);
}

// The next index is the current one plus 1, wrapping to 0 after the last, so a game with a single
// scene loads that same scene again. Both calls only request a load, which happens in the course
// of the next frame.
TEST_F(SurfaceTest, NextSceneWrapsAndRestartReloadsTheCurrentOne) {
    struct Case {
        int scenes, from, next;
    };
    const Case cases[] = {{2, 0, 1}, {2, 1, 0}, {3, 2, 0}, {3, 1, 2}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " of " + std::to_string(c.scenes));
        Init();
        int builds = 0;
        // The builder keeps a reference to this row's counter, so the engine must not load a scene
        // after the row ends; the next row starts by replacing the engine.
        engine->SetSceneBuilder([&builds](Engine&, haul::Scene&, int) { ++builds; }, c.scenes);
        // Unlike the library's calls, this load happens at once, so the scene index is already in
        // place when NextScene reads it.
        engine->LoadSceneNow(c.from);
        TovikLibrary::NextScene();
        EXPECT_EQ(engine->scene().buildIndex(), c.from);  // after the frame, not at once
        engine->RunFrame();
        EXPECT_EQ(engine->scene().buildIndex(), c.next);

        engine->scene().CreateObject("Marker");
        TovikLibrary::RestartScene();
        engine->RunFrame();
        EXPECT_EQ(engine->scene().buildIndex(), c.next);
        EXPECT_EQ(engine->scene().Find("Marker"), nullptr);  // a fresh copy of the scene
        // One build each comes from LoadSceneNow, NextScene and RestartScene; a higher number
        // would mean that a request was carried out twice.
        EXPECT_EQ(builds, 3);
    }
}

// ---- UI copies over world points -------------------------------------------

class ScreenSpaceUiTest : public SurfaceTest {
  protected:
    // Component types are registered before any template is loaded. Init replaces the engine that
    // SetUp made, which leaves the old camera and canvas pointers stale until they are set again
    // below.
    void Build(int width, int height) {
        haul::RegisterAllComponents();
        Init(width, height);
        assets.reset();  // one database at a time: the current one is the newest
        assets = std::make_unique<haul::AssetDatabase>(HAUL_TEST_FIXTURES);
        GameObject* cam = engine->scene().CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        // The camera keeps its default rotation and looks along +z, so points at x 0 and y 2 in
        // front of it land in the middle of the screen.
        cam->transform().SetPosition({0, 2, -10});
        camera = cam->AddComponent<haul::Camera>();
        GameObject* c = engine->scene().CreateObject("Canvas");
        c->AddComponent<haul::Canvas>();
        canvas = &c->transform();
        marker = assets->LoadTemplate("templates/marker.json");
    }
    // Only direct children of the canvas are looked at, in child order, which is what lets a test
    // tell the copies apart by index.
    std::vector<GameObject*> Copies(const char* name) const {
        std::vector<GameObject*> out;
        for (Transform* t : canvas->children())
            if (t->gameObject().name() == name) out.push_back(&t->gameObject());
        return out;
    }
    // The object must carry a RectTransform, as the result of the lookup is used without a check.
    static haul::Vec2 PivotOf(GameObject* o) {
        return o->GetComponent<haul::RectTransform>()->position();
    }

    std::unique_ptr<haul::AssetDatabase> assets;
    haul::Camera* camera = nullptr;
    Transform* canvas = nullptr;
    haul::TemplatePtr marker;
};

// Both forms of the call are covered, with a target transform and with a plain world point. Each
// call adds a new copy even for the same target, and its helper object is gone after one frame.
TEST_F(ScreenSpaceUiTest, EachCallPlacesANewCopyAtTheTargetsScreenPoint) {
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{1080, 1920}, Case{540, 960}, Case{720, 1600}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Build(c.width, c.height);
        Transform* target = At("Target", {1.5f, 3, 4});
        const Vec3 expected = camera->WorldToScreenPoint({1.5f, 3, 4});
        // A positive z means that the target lies in front of the camera, without which the
        // expected screen point would make no sense.
        ASSERT_GT(expected.z, 0);
        TovikLibrary::CreateScreenSpaceUI(marker, target, canvas, camera);
        TovikLibrary::CreateScreenSpaceUI(marker, target, canvas, camera);
        TovikLibrary::CreateScreenSpaceUI(marker, Vec3(0, 2, 0), canvas, camera);
        engine->RunFrame();

        std::vector<GameObject*> copies = Copies("Marker");
        // The checks below index three copies, so the test has to stop here if there are fewer.
        ASSERT_EQ(copies.size(), 3u);
        EXPECT_NE(copies[0], copies[1]);
        for (int i = 0; i < 2; ++i) {
            haul::Vec2 p = PivotOf(copies[i]);
            EXPECT_NEAR(p.x, expected.x, 1e-3f);
            EXPECT_NEAR(p.y, expected.y, 1e-3f);
        }
        // The camera looks straight at (0, 2, 0): the middle of the screen.
        EXPECT_NEAR(PivotOf(copies[2]).x, c.width / 2.0f, 1e-3f);
        // For a 1080 x 1920 screen the middle is (540, 960); the other sizes show that the
        // placement follows the real screen and not a fixed resolution.
        EXPECT_NEAR(PivotOf(copies[2]).y, c.height / 2.0f, 1e-3f);
        EXPECT_EQ(Count("CreateUI"), 0);
    }
    EXPECT_EQ(log.ErrorCount(), 0);
}

// The copy counts show the order of work. The helper comes first, then the target is read, so a
// none target leaves no copy. A root without an image and a none camera fail only after the copy
// was made, which then stays under the canvas unplaced. A none template yields no copy at all.
TEST_F(ScreenSpaceUiTest, AFailedPlacementLeavesItsHelperObjectBehind) {
    struct Case {
        const char* name;
        const char* templ;  // nullptr: none
        bool noneTarget, noneCamera;
        int copies;  // made under the canvas, unplaced
    };
    const Case cases[] = {
        {"none target", "templates/marker.json", true, false, 0},
        {"no image on the copy's root", "templates/label_only.json", false, false, 1},
        {"none camera", "templates/marker.json", false, true, 1},
        {"none template", nullptr, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(1080, 1920);
        haul::TemplatePtr templ = c.templ ? assets->LoadTemplate(c.templ) : nullptr;
        Transform* target = c.noneTarget ? nullptr : At("Target", {0, 0, 0});
        haul::Camera* cam = c.noneCamera ? nullptr : camera;
        EXPECT_THROW(TovikLibrary::CreateScreenSpaceUI(templ, target, canvas, cam),
                     NullReferenceError);
        engine->RunFrame();
        // The second frame shows that the helper really stays, and is not just removed one frame
        // late.
        engine->RunFrame();
        EXPECT_EQ(Count("CreateUI"), 1);
        EXPECT_EQ(canvas->childCount(), c.copies);
    }
}

}  // namespace
}  // namespace TovikLibraryClasses
