// Transforms under parents, Euler angles, and the engine's vector text.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

// For vectors this is a distance. For rotations it bounds how far |dot| may fall below 1; as |dot|
// is the cosine of half the angle between them, 1e-4 allows about 1.6 degrees.
constexpr float kEps = 1e-4f;

// Each argument is evaluated once, into a local, and do/while(0) makes the whole a single
// statement. Commas in an argument must sit inside parentheses, as in Vec3(1, 2, 3); the
// preprocessor would split a bare brace list.
#define EXPECT_VEC3_NEAR(actual, expected)                                                       \
    do {                                                                                         \
        const Vec3 a_ = (actual), e_ = (expected);                                               \
        EXPECT_LT(glm::length(a_ - e_), kEps) << FormatVector(a_) << " vs " << FormatVector(e_); \
    } while (0)

// Same rotation (q and -q are one rotation).
#define EXPECT_QUAT_NEAR(actual, expected)               \
    do {                                                 \
        const Quat a_ = (actual), e_ = (expected);       \
        EXPECT_GT(std::abs(glm::dot(a_, e_)), 1 - kEps); \
    } while (0)

Quat Yaw(float degrees) {
    return QuatFromEuler({0, degrees, 0});
}

class TransformTest : public ::testing::Test {
  protected:
    // The scene owns the object; the reference is good for as long as that object lives. A null
    // parent puts it at the root.
    Transform& Make(const std::string& name, Transform* parent = nullptr) {
        return engine.scene().CreateObject(name, parent)->transform();
    }
    Engine engine{EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(1080, 1920)};
};

TEST_F(TransformTest, WorldPoseComposesThroughTheParentChain) {
    // The truck at (10, 0, 0), turned a quarter right, twice the size.
    Transform& truck = Make("Truck");
    truck.SetLocalPosition({10, 0, 0});
    truck.SetLocalRotation(Yaw(90));
    truck.SetLocalScale(Vec3(2));
    Transform& bed = Make("Bed", &truck);
    bed.SetLocalPosition({0, 1, 0});
    Transform& crate = Make("Crate", &bed);
    crate.SetLocalPosition({1, 0, 0});
    crate.SetLocalRotation(Yaw(30));
    crate.SetLocalScale({1, 0.5f, 1});

    // The truck doubles the bed's offset to (0, 2, 0), the yaw leaves y alone, and the truck's own
    // x of 10 is added.
    EXPECT_VEC3_NEAR(bed.position(), Vec3(10, 2, 0));
    // Yaw 90 turns +x into -z; the scale doubles the offset.
    EXPECT_VEC3_NEAR(crate.position(), Vec3(10, 2, -2));
    // Both turns are about y and the bed adds none, so the angles add up: 90 + 30.
    EXPECT_QUAT_NEAR(crate.rotation(), Yaw(120));
    EXPECT_VEC3_NEAR(crate.lossyScale(), Vec3(2, 1, 2));
    EXPECT_VEC3_NEAR(crate.localPosition(), Vec3(1, 0, 0));
    // The w of 1 makes the matrix apply its translation, as a point needs.
    EXPECT_VEC3_NEAR(crate.TransformPoint({1, 0, 0}),
                     Vec3(crate.localToWorldMatrix() * Vec4(1, 0, 0, 1)));
    EXPECT_VEC3_NEAR(crate.InverseTransformPoint(crate.TransformPoint({3, -1, 2})), Vec3(3, -1, 2));

    // World setters convert into the parent's space.
    crate.SetPosition({10, 2, -4});
    // From the bed at (10, 2, 0) the target lies at (0, 0, -4). Undoing the yaw turns -z back into
    // +x, and undoing the scale halves 4 to 2.
    EXPECT_VEC3_NEAR(crate.localPosition(), Vec3(2, 0, 0));
    crate.SetRotation(Yaw(90));
    EXPECT_QUAT_NEAR(crate.localRotation(), Yaw(0));
    EXPECT_QUAT_NEAR(crate.rotation(), Yaw(90));

    // Moving the parent carries the child along.
    truck.SetPosition({0, 0, 0});
    // The crate's local (2, 0, 0) is kept: doubled and turned it is (0, 0, -4), added to the bed's
    // new place (0, 2, 0).
    EXPECT_VEC3_NEAR(crate.position(), Vec3(0, 2, -4));
}

struct ReparentCase {
    const char* name;
    bool toParent;  // under the truck, or back out to the root
    bool keepWorldPose;
    friend void PrintTo(const ReparentCase& c, std::ostream* os) { *os << c.name; }
};

class ReparentTest : public TransformTest, public ::testing::WithParamInterface<ReparentCase> {};

TEST_P(ReparentTest, KeepsTheWorldPoseOrTheLocalValues) {
    const ReparentCase& c = GetParam();
    Transform& truck = Make("Truck");
    truck.SetPosition({10, 0, 0});
    truck.SetRotation(Yaw(90));
    // Kept uniform on purpose: under an uneven scale a turned child would be sheared, and no local
    // scale could restore its world scale exactly.
    truck.SetLocalScale(Vec3(2));
    // Starts on the side it is about to leave.
    Transform& crate = Make("Crate", c.toParent ? nullptr : &truck);
    crate.SetLocalPosition({1, 2, 3});
    crate.SetLocalRotation(Yaw(45));
    crate.SetLocalScale(Vec3(3));
    // Copies taken before the move, since SetParent changes one set or the other.
    const Vec3 worldPos = crate.position(), localPos = crate.localPosition();
    const Quat worldRot = crate.rotation(), localRot = crate.localRotation();
    const Vec3 worldScale = crate.lossyScale();

    crate.SetParent(c.toParent ? &truck : nullptr, c.keepWorldPose);

    EXPECT_EQ(crate.parent(), c.toParent ? &truck : nullptr);
    // Both ends of the link must agree: the child's parent and the parent's count.
    EXPECT_EQ(truck.childCount(), c.toParent ? 1 : 0);
    if (c.keepWorldPose) {
        EXPECT_VEC3_NEAR(crate.position(), worldPos);
        EXPECT_QUAT_NEAR(crate.rotation(), worldRot);
        // The local scale has to change for this: going in, 3 becomes 1.5 under the truck's 2;
        // coming out, it becomes 6.
        EXPECT_VEC3_NEAR(crate.lossyScale(), worldScale);
    } else {
        EXPECT_VEC3_NEAR(crate.localPosition(), localPos);
        EXPECT_QUAT_NEAR(crate.localRotation(), localRot);
        EXPECT_VEC3_NEAR(crate.localScale(), Vec3(3));
        // With the local values kept, the world position follows from the new parent; at the root
        // the two are the same.
        EXPECT_VEC3_NEAR(crate.position(), c.toParent ? truck.TransformPoint(localPos) : localPos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReparentTest,
                         ::testing::Values(ReparentCase{"InKeepWorld", true, true},
                                           ReparentCase{"InKeepLocal", true, false},
                                           ReparentCase{"OutKeepWorld", false, true},
                                           ReparentCase{"OutKeepLocal", false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TransformTest, SetParentRefusesACycle) {
    Transform& top = Make("Top");
    Transform& child = Make("Child", &top);
    // The refused call throws nothing and leaves both links as they were.
    top.SetParent(&child);
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_EQ(child.parent(), &top);
}

struct EulerCase {
    Vec3 in;
    Vec3 out;
    friend void PrintTo(const EulerCase& c, std::ostream* os) { *os << FormatVector(c.in); }
};

class EulerTest : public TransformTest, public ::testing::WithParamInterface<EulerCase> {};

TEST_P(EulerTest, ReadsBackInZeroTo360) {
    const EulerCase& c = GetParam();
    EXPECT_VEC3_NEAR(EulerFromQuat(QuatFromEuler(c.in)), c.out);
    Transform& parent = Make("Parent");
    // The parent's yaw of 20 makes the world angles differ from the local ones, so the second
    // check goes through the conversion both ways.
    parent.SetEulerAngles({0, 20, 0});
    Transform& t = Make("T", &parent);
    t.SetEulerAngles(c.in);
    EXPECT_VEC3_NEAR(t.eulerAngles(), c.out);
}

// Angles wrap by whole turns: -30 reads as 330, 725 as 5, and 360 as 0 rather than 360. The
// pitches stay within 90 degrees of level, because a steeper one has a second set of angles for
// the same rotation and could read back as that.
INSTANTIATE_TEST_SUITE_P(Table, EulerTest,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}},
                                           EulerCase{{30, 45, 60}, {30, 45, 60}},
                                           EulerCase{{-30, -45, -60}, {330, 315, 300}},
                                           EulerCase{{10, 370, 725}, {10, 10, 5}},
                                           EulerCase{{0, 360, 0}, {0, 0, 0}},
                                           EulerCase{{80, 200, 350}, {80, 200, 350}}));

// Each pair of turns is chosen so that another order gives another answer. In the first, pitch
// before roll would leave +x alone and then send it to +y, not +z.
TEST(EulerOrderTest, RollThenPitchThenYawAboutFixedAxes) {
    // z first: roll 90 sends +x to +y; then pitch 90 sends +y to +z.
    EXPECT_VEC3_NEAR(QuatFromEuler({90, 0, 90}) * Vec3(1, 0, 0), Vec3(0, 0, 1));
    // x before y: pitch 90 sends +y to +z; then yaw 90 sends +z to +x.
    EXPECT_VEC3_NEAR(QuatFromEuler({90, 90, 0}) * Vec3(0, 1, 0), Vec3(1, 0, 0));
    // Yaw is a left-handed turn about +y as seen from above: +z goes to +x.
    EXPECT_VEC3_NEAR(QuatFromEuler({0, 90, 0}) * Vec3(0, 0, 1), Vec3(1, 0, 0));
}

TEST(FormatVectorTest, OneDecimalPerComponent) {
    EXPECT_EQ(FormatVector(Vec3(2.94f, 0.04f, -1.44f)), "(2.9, 0.0, -1.4)");
    // -0.04 rounds to zero and must lose its sign; plain one-decimal formatting would print -0.0.
    EXPECT_EQ(FormatVector(Vec3(-0.04f, 100, -7.96f)), "(0.0, 100.0, -8.0)");
    EXPECT_EQ(FormatVector(Vec2(540, -12.5f)), "(540.0, -12.5)");
}

}  // namespace
}  // namespace haul
