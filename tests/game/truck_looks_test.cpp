// The truck's looks are one template: the driving truck of scene 0 and the
// shop's truck of scene 1 are both made from it, so a restyle reaches both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/Game.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

constexpr int kDrive = 0;
constexpr int kShop = 1;

// The game's assets with the looks template's chassis and cab in colours of a test's own.
struct RestyledAssets {
    RestyledAssets() {
        RegisterAllComponents();
        fs::copy(HAUL_TEST_ASSETS, dir.path() / "assets", fs::copy_options::recursive);
        const std::string looks = (dir.path() / "assets/templates/truck/truck_looks.json").string();
        std::string text = testrun::ReadFile(looks);
        for (auto [from, to] : {std::pair{"#374151", "#102030"}, std::pair{"#ef4444", "#00ff00"}}) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, 7, to);
        }
        dir.Write("assets/templates/truck/truck_looks.json", text);
    }
    std::string path() const { return (dir.path() / "assets").string(); }
    testrun::TempDir dir{"haul-truck-looks"};
};

Color ColourOf(const Scene& scene, const std::string& path) {
    GameObject* o = scene.Find(path);
    EXPECT_TRUE(o) << path;
    MeshRenderer* mesh = o ? o->GetComponent<MeshRenderer>() : nullptr;
    EXPECT_TRUE(mesh) << path;
    return mesh ? mesh->color : Color{};
}

TEST(TruckLooks, ARestyleOfTheLooksReachesTheDrivingTruckAndTheShopsTruck) {
    RestyledAssets restyled;
    AssetDatabase assets(restyled.path());
    const Color chassis{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1};
    const Color cab{0, 1, 0, 1};
    for (int index : {kDrive, kShop}) {
        Scene scene(index, "scene");
        assets.BuildScene(index, scene);
        EXPECT_EQ(ColourOf(scene, "Truck/Chassis"), chassis) << "scene " << index;
        EXPECT_EQ(ColourOf(scene, "Truck/Cab/Shell"), cab) << "scene " << index;
    }
}

// The driving parts are the drive's own: its body and colliders, on the
// pieces they always sat on; the shop's truck has none of them.
TEST(TruckLooks, OnlyTheDrivingTruckHasItsBodyAndColliders) {
    RegisterAllComponents();
    AssetDatabase assets(HAUL_TEST_ASSETS);
    Scene drive(kDrive, "drive");
    assets.BuildScene(kDrive, drive);
    Scene shop(kShop, "shop");
    assets.BuildScene(kShop, shop);
    EXPECT_TRUE(drive.Find("Truck")->GetComponent<Rigidbody>());
    EXPECT_FALSE(shop.Find("Truck")->GetComponent<Rigidbody>());
    for (const char* piece : {"Truck/Chassis", "Truck/Cabin", "Truck/Rack"}) {
        EXPECT_TRUE(drive.Find(piece)->GetComponent<BoxCollider>()) << piece;
        EXPECT_FALSE(shop.Find(piece)->GetComponent<BoxCollider>()) << piece;
    }
    EXPECT_TRUE(drive.Find("Truck/Wheel3")->GetComponent<CylinderCollider>());
    EXPECT_FALSE(shop.Find("Truck/Wheel3")->GetComponent<CylinderCollider>());
    EXPECT_TRUE(drive.Find("Truck/CamDrivePos"));
    EXPECT_FALSE(shop.Find("Truck/CamDrivePos"));
    EXPECT_TRUE(shop.Find("Truck/Stripes")) << "the shop adds its upgrade pieces";
}

}  // namespace
}  // namespace haul
