// The render module drawing a scene of components into an offscreen context.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/data/LiveEdit.h"
#include "engine/data/Registry.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshGrid.h"
#include "engine/render/MeshParts.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Screenshot.h"
#include "tests/support/OffscreenTestPlatform.h"

namespace haul {
namespace {

// Builds small scenes, draws them one frame at a time and checks two things against each other:
// the pixels read back and the renderer's counts of what it drew. The fixture supplies the engine,
// a camera and a sun; the scene tests add objects, draw, change something and draw again. The
// counts describe the latest frame, so they are read after the draw they belong to. World points
// become pixel positions through the fixture's camera, which ties a spot in the scene to a colour
// in the picture. The last test uses the same renderer to load a picture file.
constexpr int kW = 270, kH = 480;

// The engine owns the scene and its components, so the raw pointers here stay good as long as it
// does. They start null and remain so when SetUp skips.
class RenderModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        std::unique_ptr<Platform> platform =
            TryOffscreenPlatform(OffscreenTestOptions(kW, kH), whyNot);
        // The skip returns from SetUp at once, leaving the engine and module null; GoogleTest then
        // does not run the test's body.
        if (!platform) GTEST_SKIP() << whyNot;
        engine =
            std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(platform));
        module = &RenderModule::Install(*engine);

        GameObject* cam = engine->scene().CreateObject("Cam");
        cam->SetTag("MainCamera");
        // From a height of 3 and tilted 20 degrees down, the middle of the view meets the ground 3
        // / tan(20) = 8.2 units ahead, near z = 2.2. Objects around the origin are therefore in
        // view.
        cam->transform().SetPosition({0, 3, -6});
        cam->transform().SetEulerAngles({20, 0, 0});
        camera = cam->AddComponent<Camera>();
        sun = engine->scene().CreateObject("Sun")->AddComponent<Light>();
        sun->transform().SetEulerAngles({50, -30, 0});
    }

    // Leaves the mesh kind, rotation and scale at their defaults, so a test gets a unit box unless
    // it changes them. The scene owns the object; the pointer is for further setting up.
    MeshRenderer* AddMesh(const char* name, Vec3 at, Color color) {
        GameObject* o = engine->scene().CreateObject(name);
        o->transform().SetPosition(at);
        auto* m = o->AddComponent<MeshRenderer>();
        m->color = color;
        return m;
    }

    // Draws one frame through the module's hooks and reads it back.
    std::vector<unsigned char> DrawFrame() {
        // The hooks are called directly instead of through RunFrame, so no engine step passes
        // between two pictures: what differs between them is what the test changed.
        module->Render(*engine);
        module->Gui(*engine);
        return engine->platform().ReadPixels();
    }

    std::unique_ptr<Engine> engine;
    RenderModule* module = nullptr;
    Camera* camera = nullptr;
    Light* sun = nullptr;
};

TEST_F(RenderModuleTest, DrawsActiveComponentsThroughTheMainCamera) {
    MeshRenderer* red = AddMesh("Red", {-1, 0.5f, 0}, {0.9f, 0.2f, 0.2f, 1});
    MeshRenderer* hidden = AddMesh("Hidden", {1, 0.5f, 0}, {0.2f, 0.9f, 0.2f, 1});
    hidden->SetEnabled(false);
    MeshRenderer* ground = AddMesh("Ground", {0, 0, 0}, {0.9f, 0.9f, 0.9f, 1});
    ground->mesh = MeshKind::Plane;
    auto* line = engine->scene().CreateObject("Aim")->AddComponent<LineRenderer>();
    // The two positions are the ends of one line, which is why the count below is 1.
    line->SetPosition(0, {0, 0.1f, 0});
    line->SetPosition(1, {0, 2, 0});
    GameObject* fx = engine->scene().CreateObject("Fx");
    auto* burst = fx->AddComponent<ParticleSystem>();
    burst->count = 7;
    burst->Play();

    std::vector<unsigned char> rgba = DrawFrame();
    // 270 x 480 pixels of 4 bytes make 518400 bytes.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(kW * kH * 4));
    const RenderStats& stats = module->renderer()->stats();
    EXPECT_EQ(stats.meshInstances, 2);  // red box and ground
    EXPECT_EQ(stats.lines, 1);
    EXPECT_EQ(stats.particles, 7);

    // Finds the colour at a world point. Screen y is used as the row without a flip, so both count
    // rows from the same edge. The index is not checked: the point must project onto the screen.
    auto pixel = [&](Vec3 world) {
        Vec3 s = camera->WorldToScreenPoint(world);
        size_t i = (static_cast<size_t>(s.y) * kW + static_cast<size_t>(s.x)) * 4;
        return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    // The box is 1 wide about its centre, so half a unit towards the camera is the middle of its
    // front face, here (-1, 0.5, -0.5).
    auto r = pixel(red->transform().position() + Vec3(0, 0, -0.5f));
    EXPECT_GT(r[0], r[1] + 60);
    // Where the disabled green box would be, there is ground, not green.
    auto g = pixel(hidden->transform().position() + Vec3(0, 0, -0.5f));
    // The ground's red and green are equal at 0.9, while the box's are 0.2 and 0.9, so a small
    // difference rules the box out.
    EXPECT_LT(std::abs(g[0] - g[1]), 40);

    // Inactive objects drop out the next frame.
    red->gameObject().SetActive(false);
    // The picture is dropped; the draw is needed to bring the counts up to date.
    DrawFrame();
    EXPECT_EQ(module->renderer()->stats().meshInstances, 1);
}

// Only what the camera sees is drawn: a mesh out of view is left out (and
// one in a grid cell out of view is not even visited), one that moves into
// view, or whose parent carries it there, is drawn the next frame.
TEST_F(RenderModuleTest, MeshesOutOfViewAreNotDrawnUntilTheyMoveIntoIt) {
    AddMesh("Seen", {0, 0.5f, 0}, {0.9f, 0.2f, 0.2f, 1});
    MeshRenderer* behind = AddMesh("Behind", {0, 0.5f, -12}, {0.2f, 0.9f, 0.2f, 1});
    MeshRenderer* far = AddMesh("Far", {400, 0.5f, 0}, {0.2f, 0.2f, 0.9f, 1});
    GameObject* carrier = engine->scene().CreateObject("Carrier");
    carrier->transform().SetPosition({-300, 0, 0});
    MeshRenderer* carried = AddMesh("Carried", {0, 0, 0}, {0.9f, 0.9f, 0.2f, 1});
    // With false the child keeps its local pose instead of its world one, and the next line sets
    // that pose: the mesh ends up at (-300, 0.5, 0).
    carried->transform().SetParent(&carrier->transform(), false);
    carried->transform().SetLocalPosition({0, 0.5f, 0});
    // A caster out of view can still matter for the shadow it throws into it. With shadows off,
    // the view alone decides about these three.
    for (MeshRenderer* m : {behind, far, carried}) m->castShadows = false;

    DrawFrame();
    const RenderStats& stats = module->renderer()->stats();
    EXPECT_EQ(stats.meshInstances, 1);
    const MeshGrid::Counts& grid = MeshGrid::Get().counts();
    // Four meshes are in the scene. Fewer visited than held means whole cells were passed over,
    // not that each mesh was tested and rejected.
    EXPECT_LT(grid.meshesVisited, grid.meshes) << "the far cells are not visited";
    EXPECT_LT(grid.cellsVisited, grid.cells);

    const Vec3 at = far->transform().position();
    far->transform().SetPosition({1.5f, 0.5f, 1});
    DrawFrame();
    EXPECT_EQ(module->renderer()->stats().meshInstances, 2) << "moved into view";
    // Only the parent is moved; the mesh's own local position stays as it was. Its place in the
    // grid has to follow the parent's move to (-1.5, 0.5, 1).
    carrier->transform().SetPosition({-1.5f, 0, 1});
    DrawFrame();
    EXPECT_EQ(module->renderer()->stats().meshInstances, 3) << "carried into view";
    far->transform().SetPosition(at);
    DrawFrame();
    EXPECT_EQ(module->renderer()->stats().meshInstances, 2) << "moved out again";
}

// Parts draw exactly as child objects with a MeshRenderer each at the same
// local poses: placed, carried when their object moves, and made again when
// the inspector sets the list.
TEST_F(RenderModuleTest, PartsDrawAsChildMeshesAtTheirPosesWould) {
    // The registry must know the component types before the lookup of MeshParts by name further
    // down.
    RegisterRenderComponents(ComponentRegistry::Instance());
    AddMesh("Ground", {0, 0, 0}, {0.9f, 0.9f, 0.9f, 1})->mesh = MeshKind::Plane;
    std::vector<MeshPart> shapes(2);
    shapes[0].mesh = MeshKind::Box;
    shapes[0].color = {0.9f, 0.2f, 0.2f, 1};
    shapes[0].position = {1, 0.6f, 0};
    shapes[0].rotation = {0, 30, 10};
    shapes[0].scale = {1, 1.2f, 0.6f};
    shapes[1].mesh = MeshKind::Sphere;
    shapes[1].color = {0.2f, 0.3f, 0.9f, 1};
    shapes[1].position = {-1, 0.5f, 0.5f};
    shapes[1].scale = Vec3(0.8f);
    // One part casts a shadow and the other does not, so the comparison of pictures covers the
    // flag of each part too.
    shapes[1].castShadows = false;

    // Both roots go through the same two functions, so the parts and the child objects are
    // compared at equal world poses. The carry changes the position and keeps the turn of -20
    // degrees.
    auto place = [](GameObject& root) {
        root.transform().SetPosition({0.3f, 0, 0.5f});
        root.transform().SetEulerAngles({0, -20, 0});
    };
    auto carry = [](GameObject& root) { root.transform().SetPosition({-0.8f, 0.2f, 1.5f}); };

    GameObject* whole = engine->scene().CreateObject("Whole");
    place(*whole);
    auto* parts = whole->AddComponent<MeshParts>();
    parts->parts.Set(shapes);
    const auto wholePlaced = DrawFrame();
    // The ground and two parts: a part counts as a mesh instance of its own.
    EXPECT_EQ(module->renderer()->stats().meshInstances, 3);
    carry(*whole);
    const auto wholeCarried = DrawFrame();
    whole->SetActive(false);

    GameObject* split = engine->scene().CreateObject("Split");
    place(*split);
    for (const MeshPart& p : shapes) {
        GameObject* child = engine->scene().CreateObject("Child");
        // The local pose is kept and then set from the part, so the child stands to its root as
        // the part stands to its object.
        child->transform().SetParent(&split->transform(), false);
        child->transform().SetLocalPosition(p.position);
        child->transform().SetLocalEulerAngles(p.rotation);
        child->transform().SetLocalScale(p.scale);
        auto* m = child->AddComponent<MeshRenderer>();
        m->mesh = p.mesh;
        m->color = p.color;
        m->castShadows = p.castShadows;
    }
    const auto splitPlaced = DrawFrame();
    carry(*split);
    const auto splitCarried = DrawFrame();
    // The pictures must match byte for byte, with no tolerance. Whole was made inactive before
    // Split was built, so neither picture holds both.
    EXPECT_TRUE(wholePlaced == splitPlaced) << "placed";
    EXPECT_TRUE(wholeCarried == splitCarried) << "carried";
    // Without this, a carry that had no effect would let the two comparisons above pass.
    EXPECT_FALSE(wholePlaced == wholeCarried) << "the move shows";

    // The inspector sets the list whole: one part, recoloured, is what is drawn.
    split->SetActive(false);
    whole->SetActive(true);
    const ComponentType* type = ComponentRegistry::Instance().Find("MeshParts");
    ASSERT_NE(type, nullptr);
    std::string error;
    ASSERT_TRUE(EditField(*parts, *type->FindField("parts"),
                          R"([{"mesh": "Sphere", "color": "#00ff00", "position": [0, 0.5, 0]}])",
                          error))
        << error;
    // Read after the edit and with Whole active again, so the drop of one at the end is measured
    // from the edited list.
    const int before = MeshGrid::Get().counts().meshes;
    const auto edited = DrawFrame();
    // The ground and the one new part. Had the edit added to the list instead of replacing it,
    // this would be 4.
    EXPECT_EQ(module->renderer()->stats().meshInstances, 2);
    // Whole still stands at (-0.8, 0.2, 1.5), so the sphere's centre is at (-0.8, 0.7, 1.5); the
    // turn about y does not shift it. A step of 0.45 towards the camera stays inside the radius of
    // 0.5.
    Vec3 s = camera->WorldToScreenPoint(whole->transform().position() + Vec3(0, 0.5f, -0.45f));
    const size_t i = (static_cast<size_t>(s.y) * kW + static_cast<size_t>(s.x)) * 4;
    EXPECT_GT(edited[i + 1], edited[i] + 60) << "green where the new part is";
    engine->Destroy(whole);
    engine->RunFrame();
    EXPECT_EQ(MeshGrid::Get().counts().meshes, before - 1) << "its entry left with it";
}

// A box the fog covers whole, below the horizon, would be drawn in the
// horizon colour over the horizon colour: it is left out, in either tier. One
// within the fog's reach, or reaching above the camera (against the sky),
// is drawn.
class FogCullTest : public RenderModuleTest, public ::testing::WithParamInterface<RenderQuality> {
  protected:
    void SetUp() override {
        RenderModuleTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this line still runs and
        // has to allow for a null module.
        if (module) module->SetQuality(GetParam());
    }
};

TEST_P(FogCullTest, MeshesTheFogHidesWholeBelowTheHorizonAreNotDrawn) {
    const SkyStyle sky;
    // The box's top is at y = 1, below the camera's height of 3, so it cannot stand against the
    // sky. Tall, at the same distance, is 10 high about y = 0 and reaches y = 5.
    MeshRenderer* hidden = AddMesh("Hidden", {0, 0.5f, sky.fogEnd * 1.5f}, {0.9f, 0.2f, 0.2f, 1});
    AddMesh("Near", {0, 0.5f, sky.fogEnd * 0.6f}, {0.9f, 0.2f, 0.2f, 1});
    MeshRenderer* tall = AddMesh("Tall", {0, 0, sky.fogEnd * 1.5f}, {0.9f, 0.2f, 0.2f, 1});
    tall->transform().SetLocalScale({1, 10, 1});
    std::vector<unsigned char> rgba = DrawFrame();
    // The tier was set before the first draw; this makes sure the frame was drawn in it, or both
    // runs could test the same tier.
    ASSERT_EQ(module->renderer()->quality(), GetParam());
    const Aabb box =
        TransformAabb(MeshBounds(MeshKind::Box), hidden->transform().localToWorldMatrix());
    // Being in view, the box can only have been left out for the fog, not for lying outside the
    // picture.
    ASSERT_TRUE(module->renderer()->InView(box)) << "the hidden box is in the view";
    EXPECT_EQ(module->renderer()->stats().meshInstances, 2) << "the near and the tall box";
    EXPECT_EQ(module->renderer()->stats().culledMeshes, 1);
    // Where it stands, the horizon colour, as it would have been drawn.
    Vec3 s = camera->WorldToScreenPoint(hidden->transform().position());
    size_t i = (static_cast<size_t>(s.y) * kW + static_cast<size_t>(s.x)) * 4;
    const Color horizon = module->renderer()->sky().horizon;
    // Tall spans this point as well, from y = -5 to 5, so its fogged side must also come out in
    // the horizon colour here. The box's own red would be 0.9.
    EXPECT_NEAR(rgba[i], horizon.r * 255, 1);
    EXPECT_NEAR(rgba[i + 2], horizon.b * 255, 1);
    // Carried within the fog's reach, it is drawn again.
    hidden->transform().SetPosition({2, 0.5f, sky.fogEnd * 0.7f});
    DrawFrame();
    EXPECT_EQ(module->renderer()->stats().meshInstances, 3);
}
INSTANTIATE_TEST_SUITE_P(Tiers, FogCullTest,
                         ::testing::Values(RenderQuality::Low, RenderQuality::High));

// A caster out of the camera's view still throws its shadow into it.
TEST_F(RenderModuleTest, ACasterOutOfViewStillCastsItsShadow) {
    MeshRenderer* ground = AddMesh("Ground", {0, 0, 0}, {0.9f, 0.9f, 0.9f, 1});
    ground->mesh = MeshKind::Plane;
    // The plane is 10 units wide, so it becomes 40 and reaches 20 units from the origin each way.
    ground->transform().SetLocalScale(Vec3(4));
    const Vec3 spot{0, 0, 3};
    // Taken before the caster exists, as the measure for the same pixel in the second picture.
    std::vector<unsigned char> lit = DrawFrame();

    // High up towards the sun from the spot: above the top of the view.
    const Vec3 towardsSun = -(sun->transform().rotation() * Vec3(0, 0, 1));
    // The light shines along its own +z, so going against it from the spot puts the caster between
    // the spot and the sun. At 50 degrees, 14 units along rise 14 * sin(50) = 10.7.
    MeshRenderer* caster = AddMesh("Caster", spot + towardsSun * 14.0f, {1, 1, 1, 1});
    caster->transform().SetLocalScale(Vec3(2));
    std::vector<unsigned char> shaded = DrawFrame();
    const Aabb box =
        TransformAabb(MeshBounds(MeshKind::Box), caster->transform().localToWorldMatrix());
    ASSERT_FALSE(module->renderer()->InView(box)) << "the caster must be out of view";
    EXPECT_EQ(module->renderer()->stats().meshInstances, 1);
    // The ground and the caster: the shadow count includes a mesh that the instance count above
    // leaves out.
    EXPECT_EQ(module->renderer()->stats().shadowCasters, 2);

    Vec3 s = camera->WorldToScreenPoint(spot);
    size_t i = (static_cast<size_t>(s.y) * kW + static_cast<size_t>(s.x)) * 4;
    EXPECT_LT(shaded[i] + 40, lit[i]) << "the spot lies in the caster's shadow";
}

TEST_F(RenderModuleTest, PicturesLoadFromPngFilesAndBadFilesAreDataErrors) {
    DrawFrame();
    Renderer* renderer = module->renderer();
    ASSERT_NE(renderer, nullptr);
    // 3 x 2 pixels of 4 bytes, 24 in all. Unequal sides let the size check notice width and height
    // changed round.
    std::vector<unsigned char> pixels(3 * 2 * 4, 200);
    // The process id keeps test processes running at the same time from writing one another's
    // file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("haul_texture_" + std::to_string(::getpid()) + ".png"))
                           .string();
    ASSERT_TRUE(WritePng(path, 3, 2, pixels));
    TextureId id = renderer->LoadTexture(path);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(renderer->TextureSize(id), Vec2(3, 2));
    renderer->DestroyTexture(id);
    // A destroyed id can still be asked about and reports a size of zero.
    EXPECT_EQ(renderer->TextureSize(id), Vec2(0, 0));
    std::filesystem::remove(path);
    // The file has just been removed, so the bad file tried here is a missing one, at a path that
    // loaded a moment ago.
    EXPECT_THROW(renderer->LoadTexture(path), DataError);
}

}  // namespace
}  // namespace haul
