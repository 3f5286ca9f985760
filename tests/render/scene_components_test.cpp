// The render components on a headless engine: cameras convert through the
// platform's screen size, lines keep their points, particle systems burst on
// waking and on being shown, and scene files fill the fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/data/Assets.h"
#include "engine/data/Registry.h"
#include "engine/data/SceneDump.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/DetachBelow.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshParts.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModule.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

// Compares axis by axis with a tolerance of 0.001, because positions that pass through parent
// transforms and rotations pick up float rounding that an exact comparison would trip over.
void ExpectNearVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// Gives each test its own engine, so no object or camera is left over from another test. Frames
// step by 0.1 s and the screen is 1080 x 1920, the two numbers the expected values below are
// worked out from.
class RenderComponentsTest : public ::testing::Test {
  protected:
    RenderComponentsTest()
        : engine(EngineOptions{.fixedDeltaTime = 0.1f},
                 std::make_unique<HeadlessPlatform>(1080, 1920)) {
        RenderModule::Install(engine);
    }
    GameObject* Make(const char* name) { return engine.scene().CreateObject(name); }
    // The tag goes on before the component is added, so the camera never exists on an object still
    // waiting for its tag. A null tag leaves the object's own tag alone.
    Camera* MakeCamera(const char* name, const char* tag = nullptr) {
        GameObject* o = Make(name);
        if (tag) o->SetTag(tag);
        return o->AddComponent<Camera>();
    }
    Engine engine;
};

TEST_F(RenderComponentsTest, MainCameraPrefersTheTaggedOneAndSkipsInactiveOnes) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* plain = MakeCamera("Plain");
    EXPECT_EQ(Camera::main(), plain);
    Camera* tagged = MakeCamera("Tagged", "MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    // Switching off the whole object is one way out of the running; disabling just the component,
    // as done to the plain camera next, is the other.
    tagged->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), plain);
    plain->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // With the plain camera still disabled, the tagged one is the sole candidate again. A null
    // result after the destroy can therefore only come from the destroy.
    tagged->gameObject().SetActive(true);
    engine.Destroy(&tagged->gameObject());
    engine.RunFrame();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderComponentsTest, CameraConvertsThroughTheHeadlessScreen) {
    Camera* cam = MakeCamera("Main", "MainCamera");
    cam->transform().SetPosition({0, 10, -10});
    cam->transform().SetEulerAngles({45, 0, 0});
    // The origin is straight ahead, 10 * sqrt(2) away.
    Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    // Half of 1080 and half of 1920: a point straight ahead lands in the middle. The z that comes
    // back is the distance in world units, not a depth squeezed into 0 to 1.
    EXPECT_NEAR(s.x, 540, 0.05f);
    EXPECT_NEAR(s.y, 960, 0.05f);
    EXPECT_NEAR(s.z, 14.1421f, 1e-3f);
    Ray ray = cam->ScreenPointToRay({540, 960});
    // Solves origin.y + t * direction.y = 0 for the ground plane. From a height of 10 with a unit
    // direction whose y is about -0.7071, t is about 14.14, which leads back to the origin.
    Vec3 hit = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
    EXPECT_NEAR(glm::length(hit), 0.0f, 1e-3f);
    // A point to the camera's right lands right of centre.
    EXPECT_GT(cam->WorldToScreenPoint({3, 0, 0}).x, 600);
}

TEST_F(RenderComponentsTest, LightShinesAlongItsObjectsForwardAxis) {
    Light* light = Make("Sun")->AddComponent<Light>();
    light->transform().SetEulerAngles({90, 0, 0});  // pointing straight down
    light->intensity = 0.4f;
    ASSERT_EQ(Light::active(), light);
    // Taken after the rotation and the intensity were changed, so the settings have to reflect the
    // light's present state and not the one it was added with.
    DirectionalLight d = light->Settings();
    EXPECT_NEAR(d.direction.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(d.intensity, 0.4f);
}

// A camera on a mount behind a vehicle rides along while the mount stays
// above the height; once it drops below, the camera stays where it was and
// turns to keep the vehicle in the middle of its view.
TEST_F(RenderComponentsTest, DetachBelowLetsGoOfAFallingMountAndWatchesTheVehicle) {
    GameObject* vehicle = Make("Vehicle");
    GameObject* mount = Make("Mount");
    // The mount's local offset is set right after this, but the camera below gets none. It is
    // expected to sit exactly on the mount.
    mount->transform().SetParent(&vehicle->transform(), false);
    mount->transform().SetLocalPosition({0, 7, -10});
    GameObject* camera = Make("Camera");
    camera->transform().SetParent(&mount->transform(), false);
    camera->AddComponent<DetachBelow>()->height = 5;

    vehicle->transform().SetPosition({3, 0, 20});
    engine.RunFrame();
    EXPECT_EQ(camera->transform().parent(), &mount->transform()) << "a mount at 7 is above 5";
    // The vehicle's (3, 0, 20) plus the mount's offset (0, 7, -10).
    ExpectNearVec(camera->transform().position(), {3, 7, 10});

    // Pitched over a bump, nose up, the mount swings down to about 4.2 while
    // the vehicle falls nowhere: the camera rides on.
    vehicle->transform().SetRotation(glm::angleAxis(glm::radians(-15.0f), Vec3(1, 0, 0)));
    // Guards the next check: 7 * cos 15 - 10 * sin 15 is about 4.17, under the limit of 5. If the
    // tilt did not take the mount below it, staying attached would prove nothing.
    ASSERT_LT(mount->transform().position().y, 5.0f);
    engine.RunFrame();
    EXPECT_EQ(camera->transform().parent(), &mount->transform()) << "a tilt is not a fall";
    // Level again before the drop, so the next frame tests a fall without any tilt mixed in.
    vehicle->transform().SetRotation(Quat{1, 0, 0, 0});

    vehicle->transform().SetPosition({3, -3, 22});  // the mount drops to 4
    engine.RunFrame();
    EXPECT_EQ(camera->transform().parent(), nullptr);
    const Vec3 letGo = camera->transform().position();
    // The camera lets go at the place the mount has reached in the frame that finds it too low,
    // with y = 7 - 3 and z = 22 - 10. It does not go back to its last place above the limit.
    ExpectNearVec(letGo, {3, 4, 12});

    // Two heights in turn show that the aim is renewed as the vehicle falls, while the position
    // stays fixed.
    for (float y : {-8.0f, -15.0f}) {
        vehicle->transform().SetPosition({3, y, 24});
        engine.RunFrame();
        SCOPED_TRACE("vehicle at y " + std::to_string(y));
        ExpectNearVec(camera->transform().position(), letGo);
        // For y = -8 the offset is (0, -12, 12), so the camera must look 45 degrees down along +z.
        const Vec3 toVehicle = glm::normalize(vehicle->transform().position() - letGo);
        ExpectNearVec(camera->transform().forward(), toVehicle);
    }

    // Once the vehicle is gone the camera stays put, with no error.
    engine.Destroy(vehicle);
    // Two frames rather than one, so an update that comes after the destroy call's own frame is
    // covered too.
    engine.RunFrame();
    engine.RunFrame();
    ExpectNearVec(camera->transform().position(), letGo);
}

TEST_F(RenderComponentsTest, LinePointsAreSetAndCheckedByIndex) {
    auto* line = Make("Aim")->AddComponent<LineRenderer>();
    // A new line starts with two points, which makes 0 and 1 the valid indices for the rest of the
    // test.
    ASSERT_EQ(line->positionCount(), 2);
    line->SetPosition(0, {1, 2, 3});
    line->SetPosition(1, {4, 5, 6});
    EXPECT_EQ(line->GetPosition(0), Vec3(1, 2, 3));
    EXPECT_EQ(line->GetPosition(1), Vec3(4, 5, 6));
    // The index equal to the count is the first one past the end. The index is signed, so a
    // negative one has to be refused as well, and reading is checked just like writing.
    EXPECT_THROW(line->SetPosition(2, {0, 0, 0}), ArgumentOutOfRangeError);
    EXPECT_THROW(line->SetPosition(-1, {0, 0, 0}), ArgumentOutOfRangeError);
    EXPECT_THROW(line->GetPosition(5), ArgumentOutOfRangeError);
}

TEST_F(RenderComponentsTest, ParticlesBurstOnWakingRunOutAndBurstAgainWhenShown) {
    GameObject* o = Make("Confetti");
    o->transform().SetPosition({0, 3, 0});
    // The burst goes off inside AddComponent, before the caller can change a field. It therefore
    // uses the default count of 40, and the object must be in position beforehand.
    auto* ps = o->AddComponent<ParticleSystem>();  // playOnAwake
    ASSERT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->burst().particles().size(), 40u);
    // No frame has run yet, so the particle is still exactly where it was emitted and can be
    // compared without a tolerance.
    EXPECT_EQ(ps->burst().particles()[0].position, Vec3(0, 3, 0));
    // Set up and played again at once: the new settings count.
    ps->count = 30;
    // Playing again replaces the running burst instead of adding to it: 30 particles are expected,
    // not 70.
    ps->Play();
    EXPECT_EQ(ps->burst().particles().size(), 30u);
    // The limit of 25 frames keeps the loop from running forever if the burst never ends.
    for (int i = 0; i < 25 && ps->isPlaying(); ++i) engine.RunFrame();  // 2.5 s at 0.1 s
    EXPECT_FALSE(ps->isPlaying());
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RenderComponentsTest, ParticlesWaitForPlayWhenNotPlayingOnAwake) {
    GameObject* o = Make("Held");
    // The object is switched off first so that adding the component does not wake it. On an active
    // object the burst would go off before playOnAwake could be cleared.
    o->SetActive(false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->count = 12;
    o->SetActive(true);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    EXPECT_EQ(ps->burst().particles().size(), 12u);
}

// A scene file with every render component, written to a temp folder.
class RenderSceneFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Scene files name their components by type, so the types have to be registered before a
        // test loads one.
        RegisterRenderComponents(ComponentRegistry::Instance());
        Write("project.json", R"({"layers": {"0": "Default"}})");
        // Scene 0 is scenes/s.json, the file each test writes before it loads.
        Write("scenes/build.json", R"({"scenes": ["scenes/s.json"]})");
    }
    void Write(const std::string& name, const std::string& text) { dir.Write(name, text); }
    // What stopped scene 0's load, or "" when it loaded.
    std::string LoadFailure() {
        // Every call builds a fresh engine, so a load that stopped halfway leaves nothing behind
        // for the next one. Only DataError is turned into text; another kind of exception escapes
        // and fails the test.
        Engine engine(EngineOptions{.fixedDeltaTime = 0.02f},
                      std::make_unique<HeadlessPlatform>(540, 960));
        AssetDatabase assets(dir.path().string());
        assets.Attach(engine);
        try {
            engine.LoadSceneNow(0);
        } catch (const DataError& e) {
            return e.what();
        }
        return "";
    }
    testrun::TempDir dir{"haul-render"};
};

TEST_F(RenderSceneFileTest, FieldsComeFromTheFile) {
    Write("scenes/s.json", R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [0, 5, -5],
       "components": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 200,
                       "skyTop": [0, 0, 1]}]},
      {"name": "Sun", "components": [{"type": "Light", "intensity": 0.9, "shadows": false}]},
      {"name": "Ball", "components": [{"type": "MeshRenderer", "mesh": "Sphere",
                                       "color": [1, 0, 0], "castShadows": false}]},
      {"name": "Aim", "components": [{"type": "LineRenderer", "width": 0.05,
                                      "positions": [[0, 0, 0], [0, 1, 0]]}]},
      {"name": "Fx", "components": [{"type": "ParticleSystem", "count": 5, "playOnAwake": false,
                                     "colors": [[1, 1, 0], [0, 1, 1]]}]}
    ]})");
    Engine engine(EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(540, 960));
    RenderModule::Install(engine);
    AssetDatabase assets(dir.path().string());
    assets.Attach(engine);
    engine.LoadSceneNow(0);

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 200);
    // The file gives three numbers for the colour, and alpha is filled in as 1.
    EXPECT_EQ(cam->skyTop, (Color{0, 0, 1, 1}));
    ASSERT_NE(Light::active(), nullptr);
    EXPECT_FALSE(Light::active()->shadows);
    auto* ball = engine.scene().Find("Ball")->GetComponent<MeshRenderer>();
    EXPECT_EQ(ball->mesh, MeshKind::Sphere);
    EXPECT_FALSE(ball->castShadows);
    auto* aim = engine.scene().Find("Aim")->GetComponent<LineRenderer>();
    EXPECT_EQ(aim->GetPosition(1), Vec3(0, 1, 0));
    auto* fx = engine.scene().Find("Fx")->GetComponent<ParticleSystem>();
    // The file's false has to be in place before the component wakes; with the default it would
    // already be playing here.
    EXPECT_FALSE(fx->isPlaying());
    ASSERT_EQ(fx->colors.size(), 2u);

    // Dumps carry each object's screen position through the main camera and
    // mesh kinds by name.
    engine.RunFrame();
    std::string dump = DumpSceneJson(engine);
    // The screen is 540 wide and the objects sit at x = 0 in front of an unturned camera, so they
    // fall on the middle column, 270. The search stops there and leaves the other coordinates
    // open.
    EXPECT_NE(dump.find("\"screen\": [270.0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Sphere\""), std::string::npos);
}

TEST_F(RenderSceneFileTest, AnUnknownMeshNameStopsTheLoadNamingTheField) {
    Write("scenes/s.json", R"({"objects": [
      {"name": "Pot", "components": [{"type": "MeshRenderer", "mesh": "Teapot"}]}]})");
    const std::string what = LoadFailure();
    ASSERT_FALSE(what.empty()) << "loaded a mesh called Teapot";
    EXPECT_NE(what.find("Pot"), std::string::npos) << what;
    EXPECT_NE(what.find("mesh"), std::string::npos) << what;
    EXPECT_NE(what.find("Teapot"), std::string::npos) << what;
}

// A part is read as a small object of its own; a wrong member stops the
// load naming the object, the part's index and the member.
TEST_F(RenderSceneFileTest, MeshPartsComeFromTheFileAndABadPartNamesItsPlace) {
    Write("scenes/s.json", R"({"objects": [
      {"name": "Kerb", "components": [{"type": "MeshParts", "parts": [
        {"name": "Line", "mesh": "Box", "color": "#ff0000", "position": [1, 0, 0],
         "scale": [0.2, 0.01, 4], "castShadows": false},
        {"mesh": "Cylinder", "rotation": [0, 90, 0]}]}]}]})");
    {
        // This engine lives in a block of its own, so it is gone before the cases below overwrite
        // the same scene file.
        Engine engine(EngineOptions{.fixedDeltaTime = 0.02f},
                      std::make_unique<HeadlessPlatform>(540, 960));
        AssetDatabase assets(dir.path().string());
        assets.Attach(engine);
        engine.LoadSceneNow(0);
        auto* kerb = engine.scene().Find("Kerb")->GetComponent<MeshParts>();
        ASSERT_NE(kerb, nullptr);
        ASSERT_EQ(kerb->parts.size(), 2u);
        EXPECT_EQ(kerb->parts[0].name, "Line");
        // A hex string is accepted as well as a number list, and six digits give an alpha of 1.
        EXPECT_EQ(kerb->parts[0].color, (Color{1, 0, 0, 1}));
        EXPECT_FALSE(kerb->parts[0].castShadows);
        EXPECT_EQ(kerb->parts[0].scale, Vec3(0.2f, 0.01f, 4));
        EXPECT_EQ(kerb->parts[1].mesh, MeshKind::Cylinder);
        EXPECT_TRUE(kerb->parts[1].castShadows);  // the defaults of a MeshRenderer
        // A part without a scale gets 1 on each axis, not 0.
        EXPECT_EQ(kerb->parts[1].scale, Vec3(1));
        EXPECT_EQ(kerb->parts[1].rotation, Vec3(0, 90, 0));
    }

    const struct {
        // The JSON text put in as the second part. The other two fields are pieces the error must
        // contain: the place, then the reason.
        const char* part;
        const char* where;
        const char* why;
    } bad[] = {
        {R"({"mesh": "Teapot"})", "parts[1].mesh", "Teapot"},
        {R"({"mesh": "Box", "colour": "#ffffff"})", "parts[1]", "unknown member \"colour\""},
        {R"("Box")", "parts[1]", "expected a mesh part"},
        {R"({"scale": [1, 2]})", "parts[1].scale", "[x, y, z]"},
    };
    for (const auto& c : bad) {
        // A good Box goes in front of the bad part, so the message must give index 1. An error
        // that reported index 0 regardless would be caught.
        Write("scenes/s.json", std::string(R"({"objects": [{"name": "Kerb", "components": [
          {"type": "MeshParts", "parts": [{"mesh": "Box"}, )") +
                                   c.part + "]}]}]}");
        const std::string what = LoadFailure();
        if (what.empty()) {
            ADD_FAILURE() << "loaded " << c.part;
            // Records the failure and moves on, so the remaining cases still run and the searches
            // below do not add noise about an empty message.
            continue;
        }
        EXPECT_NE(what.find("Kerb"), std::string::npos) << what;
        EXPECT_NE(what.find(c.where), std::string::npos) << what;
        EXPECT_NE(what.find(c.why), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace haul
