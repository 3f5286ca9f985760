// Aiming as the eye aims: on a phone's screen a finger presses on the held
// item where it is drawn, drags it to a point where the truck's bed is drawn
// and lets go; the item lands aboard. The points cover the drawn bed floor,
// rims included, on three phone screens.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

#include "LoadingTestSupport.h"
#include "engine/core/Scene.h"
#include "loading/ItemData.h"

namespace haul::loadingtest {
namespace {

struct Phone {
    const char* name;
    int width, height;  // drawing-buffer pixels
};
void PrintTo(const Phone& phone, std::ostream* out) {
    *out << phone.name;
}

// 320x568 at 2 pixels per CSS pixel, 360x640 and 390x844 at 3.
constexpr std::array<Phone, 3> kPhones{
    {{"320x568", 640, 1136}, {"360x640", 1080, 1920}, {"390x844", 1170, 2532}}};

// The bed floor's top between the rails, the tailgate and the front wall,
// read from the truck in the scene (it stands at the origin, unturned).
struct BedInside {
    float top, minX, maxX, minZ, maxZ;
};

BedInside BedOf(const Scene& scene) {
    auto part = [&](const char* path) -> const Transform& {
        GameObject* o = scene.Find(path);
        if (!o) throw std::runtime_error(std::string("no ") + path + " in the scene");
        return o->transform();
    };
    auto face = [](const Transform& t, int axis, float side) {
        return t.position()[axis] + side * 0.5f * t.lossyScale()[axis];
    };
    const Transform& floor = part("Truck/BedFloor");
    return {face(floor, 1, +1), face(part("Truck/RailRight"), 0, +1),
            face(part("Truck/RailLeft"), 0, -1), face(part("Truck/Tailgate"), 2, +1),
            face(part("Truck/BedFront"), 2, -1)};
}

// A point of the drawn bed floor: (u, v) from 0 to 1 across the screen
// quad its corners are drawn at, u from the right rail to the left one, v
// from the tailgate to the front wall.
Vec2 DrawnBedPoint(const BedInside& bed, float u, float v) {
    auto at = [&](float x, float z) { return LoadingScene::ScreenOf({x, bed.top, z}); };
    const Vec2 back = glm::mix(at(bed.minX, bed.minZ), at(bed.maxX, bed.minZ), u);
    const Vec2 front = glm::mix(at(bed.minX, bed.maxZ), at(bed.maxX, bed.maxZ), u);
    return glm::mix(back, front, v);
}

// A tenth of the drawn bed in from each rim; the middle between.
constexpr std::array<float, 3> kAcross{0.1f, 0.5f, 0.9f};

// The kinds that try a rim hardest: the crate (square, 1.4 m), the fridge
// (tall) and the television (1.9 m wide, the bed is 2.0 m inside).
constexpr std::array<int, 3> kKinds{0, 4, 5};

// On a fresh scene: spawns an item of `kind`, drags it from where it is drawn
// to the drawn bed point (u, v), lets go, and checks where it comes to rest.
void AimAndDrop(const Phone& phone, int kind, float u, float v) {
    LoadingScene s(7, phone.width, phone.height);
    const BedInside bed = BedOf(s.engine->scene());
    ItemData::lostCount = 0;
    s.TapButton(kind);
    ASSERT_NE(s.held(), nullptr);
    GameObject& item = s.held()->gameObject();
    const int price = s.manager().transportableItemsMoney[static_cast<size_t>(kind)];

    // The finger presses on the item as drawn and slides to the bed point.
    const Vec2 from = LoadingScene::ScreenOf(item.transform().position());
    const Vec2 to = DrawnBedPoint(bed, u, v);
    s.platform->QueueDown(s.frame(), from);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        s.platform->QueueMove(s.frame() + i, glm::mix(from, to, static_cast<float>(i) / kSteps));
    s.Frames(kSteps + 2);
    // The item is drawn under the finger all the way.
    const Vec3 held = item.transform().position();
    EXPECT_LT(glm::distance(LoadingScene::ScreenOf(held), to),
              0.01f * static_cast<float>(phone.height));
    s.Release();

    ASSERT_EQ(s.held(), nullptr) << "no landing place under the item at " << held.x << ", "
                                 << held.z;
    EXPECT_EQ(s.meter().currentAmount, price);
    s.Frames(150);
    const Vec3 p = item.transform().position();
    EXPECT_EQ(ItemData::lostCount, 0) << "it fell off, let go at " << held.x << ", " << held.z;
    EXPECT_GT(p.y, bed.top);
    EXPECT_LT(std::abs(p.x), bed.maxX + 0.1f);
    EXPECT_GT(p.z, bed.minZ - 0.1f);
    EXPECT_LT(p.z, bed.maxZ + 0.1f);
    EXPECT_EQ(s.manager().allSpawnedObjectList.size(), 1u);
}

class AimTest : public ::testing::TestWithParam<Phone> {};

TEST_P(AimTest, AFingerThatEndsWhereTheBedIsDrawnLandsTheItemAboard) {
    const Phone& phone = GetParam();
    for (int kind : kKinds)
        for (float u : kAcross)
            for (float v : kAcross) {
                SCOPED_TRACE(std::string(phone.name) + ", kind " + std::to_string(kind) +
                             ", bed point u " + std::to_string(u) + " v " + std::to_string(v));
                AimAndDrop(phone, kind, u, v);
            }
}

INSTANTIATE_TEST_SUITE_P(Phones, AimTest, ::testing::ValuesIn(kPhones),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace haul::loadingtest
