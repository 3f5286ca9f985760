// The shop's registration and the scene data of scene 1: the fields in their
// order, the elements on the truck, the labels, the buttons' bindings, the
// burst template and the pop-in curves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ShopTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/data/Registry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace haul::shoptest {
namespace {

// One field of a registered component type, reduced to what these tests compare. Lists of these
// are compared element by element, so a field that moves, changes its name or changes its flag
// fails the test.
struct ExpectedField {
    std::string name;
    bool designerSet;
};

// Reads the registry's field list for a type in its stored order. An unknown type gives an empty
// list, so the caller's comparison fails with a readable difference instead of dereferencing null.
std::vector<ExpectedField> RegisteredFields(const char* type) {
    RegisterAllComponents();
    const ComponentType* t = ComponentRegistry::Instance().Find(type);
    if (!t) return {};
    std::vector<ExpectedField> fields;
    for (const FieldInfo& f : t->fields) fields.push_back({f.name, f.designerSet});
    return fields;
}

// Comparing the vectors in EXPECT_EQ needs this. It sits in the same namespace as the struct so
// that argument-dependent lookup finds it from inside the standard library.
bool operator==(const ExpectedField& a, const ExpectedField& b) {
    return a.name == b.name && a.designerSet == b.designerSet;
}
// GoogleTest finds this by the same lookup and uses it to print a mismatch; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const ExpectedField& f, std::ostream* os) {
    *os << f.name << (f.designerSet ? " (designer)" : " (state)");
}

TEST(ShopRegistration, FieldsInTheirOrderWithWorkingStateApart) {
    EXPECT_EQ(RegisteredFields("UpgradeSceneController"),
              (std::vector<ExpectedField>{{"Items", true},
                                          {"Prices", true},
                                          {"currentUpgrade", false},
                                          {"currentMoney", false},
                                          {"moneyText", true},
                                          {"upgradePriceText", true},
                                          {"particles", true}}));
    EXPECT_EQ(RegisteredFields("EnableUpgradeElements"),
              (std::vector<ExpectedField>{{"localPos", false},
                                          {"currentPos", false},
                                          {"_animationCurve", true},
                                          {"timer", false}}));
    // This lookup relies on the registration done by the RegisteredFields calls above.
    const ComponentType* shop = ComponentRegistry::Instance().Find("UpgradeSceneController");
    ASSERT_NE(shop, nullptr);
    EXPECT_NE(shop->FindMethod("UpgradeButtonClicked"), nullptr);
    EXPECT_NE(shop->FindMethod("NextGameButtonClicked"), nullptr);
    EXPECT_EQ(shop->FindMethod("EnableActiveElements"), nullptr) << "private: no button calls it";
}

class ShopSceneData : public ::testing::Test {
  protected:
    // Builds the scene without running a frame, so the tests see the data as loaded, before any
    // component has started. GoogleTest makes a new fixture for each test, so changes to the scene
    // don't carry over.
    void SetUp() override { scene.Build(); }
    UpgradeSceneController& shop() { return scene.shop(); }
    // Throws instead of returning null, so a missing object fails the test by name and callers can
    // use the reference directly.
    GameObject& Named(const std::string& name) {
        GameObject* o = scene.engine->scene().Find(name);
        if (!o) throw std::runtime_error("scene 1 has no " + name);
        return *o;
    }
    ShopScene scene;
};

TEST_F(ShopSceneData, AtLeastSevenDifferentPartsOnTheTruckHiddenUntilBought) {
    const auto& items = shop().Items;
    ASSERT_GE(items.size(), 7u);
    EXPECT_EQ(shop().Prices.size(), items.size() + 1) << "one price more than the elements";
    const Transform& truck = Named("Truck").transform();
    // The two sets catch different mistakes: the pointers show one object listed twice, the names
    // show separate objects that share a name.
    std::set<const GameObject*> distinct;
    std::set<std::string> names;
    for (const auto& ref : items) {
        ASSERT_TRUE(ref);
        GameObject& item = *ref;
        distinct.insert(&item);
        names.insert(item.name());
        EXPECT_FALSE(item.activeSelf()) << item.Path() << " shows before it is bought";
        EXPECT_TRUE(item.transform().IsChildOf(&truck)) << item.Path() << " is not on the truck";
        auto* pop = item.GetComponent<EnableUpgradeElements>();
        ASSERT_NE(pop, nullptr) << item.Path();
        EXPECT_FALSE(pop->enabled()) << item.Path() << ": only a purchase starts the pop-in";
        int meshes = 0;
        for (GameObject* o : Scene::Subtree(item))
            meshes += o->GetComponent<MeshRenderer>() ? 1 : 0;
        EXPECT_GE(meshes, 2) << item.Path() << " is not a visible part";
    }
    EXPECT_EQ(distinct.size(), items.size());
    EXPECT_EQ(names.size(), items.size());
}

TEST_F(ShopSceneData, EveryPopInOvershootsAndEndsAtOneFromOneSecondOn) {
    for (const auto& ref : shop().Items) {
        const AnimationCurve& curve = ref->GetComponent<EnableUpgradeElements>()->_animationCurve;
        float largest = 0;
        // Samples 101 points, 0.01 s apart, with both ends included.
        for (int i = 0; i <= 100; ++i) largest = std::max(largest, curve.Evaluate(i / 100.0f));
        EXPECT_GT(largest, 1.05f) << ref->Path() << " has no overshoot";
        // 0.02 s is the fixed step of these scenes, so this is the value the first pop-in frame
        // applies: less than 0.3 of the designed size.
        EXPECT_LT(curve.Evaluate(0.02f), 0.3f) << ref->Path() << " does not start small";
        // The pop-in stops on the first frame whose timer reaches 1 s and leaves that frame's
        // scale in place. With 0.3 s frames that is the value at 1.2 s, so the curve has to hold 1
        // past its end or the part would keep a wrong size.
        for (float t : {1.0f, 1.01f, 1.5f, 10.0f})
            EXPECT_FLOAT_EQ(curve.Evaluate(t), 1.0f) << ref->Path() << " at " << t;
    }
}

TEST_F(ShopSceneData, LabelsAreTheNamedTextObjects) {
    // Compares addresses, so a label bound to some other text object fails.
    EXPECT_EQ(&shop().moneyText->gameObject(), &Named("MoneyText"));
    EXPECT_EQ(&shop().upgradePriceText->gameObject(), &Named("UpgradePriceText"));
    EXPECT_NE(Named("MoneyText").GetComponent<RectTransform>(), nullptr);
}

TEST_F(ShopSceneData, ButtonsCallTheShop) {
    for (const auto& [button, method] : std::vector<std::pair<std::string, std::string>>{
             {"UpgradeButton", "UpgradeButtonClicked"},
             {"NextGameButton", "NextGameButtonClicked"}}) {
        auto* b = Named(button).GetComponent<Button>();
        ASSERT_NE(b, nullptr) << button;
        // Exactly one binding, so that a click makes one call; the assertion also guards the [0]
        // below.
        ASSERT_EQ(b->onClick.size(), 1u) << button;
        const Binding& binding = b->onClick[0];
        EXPECT_EQ(binding.target.Get(), &shop()) << button;
        ASSERT_NE(binding.method, nullptr);
        EXPECT_EQ(binding.method->name, method) << button;
        EXPECT_TRUE(Named(button).activeInHierarchy()) << button;
    }
}

TEST_F(ShopSceneData, BurstTemplateIsAParticleBurstThatPlaysWhenMade) {
    ASSERT_TRUE(shop().particles);
    // Lets the shop's start run before the template is used.
    scene.Frames(1);
    GameObject* burst = Instantiate(shop().particles, Vec3(0, 5, 0));
    auto* particles = burst->GetComponent<ParticleSystem>();
    ASSERT_NE(particles, nullptr);
    // No frame has run since the burst was made, so it must already be playing when Instantiate
    // returns.
    EXPECT_TRUE(particles->isPlaying());
    EXPECT_GT(particles->lifetime, 0.0f);
}

}  // namespace
}  // namespace haul::shoptest
