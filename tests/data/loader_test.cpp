// The scene data loader, seen through a test-only component with a field of
// every kind the loader reads. A good folder on disk (fixtures/yard) shows
// what a file builds; a table of small bad folders, written to a temp dir,
// shows that each fault is reported where it is and builds nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/data/Registry.h"
#include "engine/data/SceneDump.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

// Counts its instances and its Awake calls, so that a test can tell whether a failed load left
// anything built or woken. Files can set only what Describe lists as a Field; the counters are
// read straight from the object.
struct Probe : Component {
    HAUL_COMPONENT(Probe)
    Probe() { ++live; }
    ~Probe() override { --live; }

    // Runs once the object is active. It notes whether `other` was set at that moment, because the
    // loader must resolve references before it wakes anything.
    void Awake() override {
        ++awakes;
        ++awakesEver;
        sawOther = other.Get() != nullptr;
    }
    // What the onClick bindings call. A file names it as a string, which is looked up among the
    // methods listed in Describe.
    void Ping() { ++pings; }

    // The three kinds of entry differ in what a file may do with them. A Field can be set, a State
    // such as pings is refused as working state, and a Method can be the target of a binding.
    // "Pong" is refused in the table below because only Ping is listed.
    static void Describe(TypeBuilder<Probe>& t) {
        t.Field("count", &Probe::count)
            .Field("speed", &Probe::speed)
            .Field("flag", &Probe::flag)
            .Field("label", &Probe::label)
            .Field("offset", &Probe::offset)
            .Field("tint", &Probe::tint)
            .Field("other", &Probe::other)
            .Field("where", &Probe::where)
            .Field("peer", &Probe::peer)
            .Field("list", &Probe::list)
            .Field("prefab", &Probe::prefab)
            .Field("mask", &Probe::mask)
            .Field("onClick", &Probe::onClick)
            .State("pings", &Probe::pings)
            .Method("Ping", &Probe::Ping);
    }

    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{0};
    Color tint;
    // The three targets a reference can have: an object, its transform, or a component on it. In
    // the files the first two are written as a plain path or id, while the last adds the type, as
    // in "@Root/Child:Probe".
    Ref<GameObject> other;
    Ref<Transform> where;
    Ref<Probe> peer;
    std::vector<int> list;
    TemplatePtr prefab;
    LayerMask mask;
    BindingList onClick;

    // Counted for this instance alone, so exactly 1 means woken and not woken again.
    int awakes = 0;
    bool sawOther = false;  // `other` was already set when Awake ran
    int pings = 0;

    // Both totals run on through all tests of the process, so a test compares them with a value it
    // took earlier, not with zero.
    static inline int live = 0;  // instances in existence, template checks included
    // Never goes down, so it still shows a Probe that was woken and then destroyed.
    static inline int awakesEver = 0;
};

// Several suites and a single test call this, in an order that depends on which tests are run. The
// static's initialiser runs on the first call only, so the type is added once.
void RegisterProbe() {
    static bool done = [] {
        ComponentRegistry::Instance().Add<Probe>();
        return true;
    }();
    (void)done;
}

std::unique_ptr<Engine> MakeEngine() {
    EngineOptions options;
    options.fixedDeltaTime = 0.02f;
    return std::make_unique<Engine>(options, std::make_unique<HeadlessPlatform>(1080, 1920));
}

// For poses that went through rotation and scale, where rounding would upset an exact comparison.
// Values taken straight from a file are mostly compared exactly.
void ExpectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class YardTest : public ::testing::Test {
  protected:
    // Runs before the first fixture object is made, so the type is known before the engine asks
    // for a scene that uses it.
    static void SetUpTestSuite() { RegisterProbe(); }
    void SetUp() override {
        // Attached first, because the engine gets the scene for an index from the attached assets.
        assets.Attach(*engine);
        engine->LoadSceneNow(0);
    }

    // Records a failure and returns null when the path leads nowhere, so the log names the missing
    // object.
    GameObject* Find(const char* path) {
        GameObject* obj = engine->scene().Find(path);
        if (!obj) ADD_FAILURE() << "no object " << path;
        return obj;
    }
    // Throws where Find returns null, so that tests can use the result without a check. GoogleTest
    // reports the exception as a failure of that test and goes on with the next.
    Probe* ProbeOn(const char* path) {
        GameObject* obj = Find(path);
        Probe* p = obj ? obj->GetComponent<Probe>() : nullptr;
        if (!p) throw std::runtime_error(std::string("no Probe on ") + path);
        return p;
    }

    // Declared before the engine and so destroyed after it: the engine never outlives the assets
    // attached to it.
    AssetDatabase assets{HAUL_DATA_FIXTURES "/yard"};
    std::unique_ptr<Engine> engine = MakeEngine();
};

TEST_F(YardTest, ReadsEveryValueKind) {
    Probe* p = ProbeOn("Root");
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "hi");
    EXPECT_EQ(p->offset, Vec3(1, 2, 3));
    EXPECT_EQ(p->tint.r, 1.0f);
    EXPECT_EQ(p->tint.g, 0.0f);
    // An alpha byte is divided by 255, so 128 gives about 0.502.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(ProbeOn("Root/Child")->tint, (Color{0, 1, 0, 1}));
    EXPECT_EQ(p->list, (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(p->prefab);
    EXPECT_EQ(p->prefab->path(), "templates/crate.json");
    // One bit for each layer: 64 for layer 6 and 256 for layer 8, together 320.
    EXPECT_EQ(p->mask.value, (1u << 6) | (1u << 8));

    ASSERT_EQ(p->onClick.size(), 1u);
    // Called by hand, as a click would. The count must go up on the child that the binding names
    // and stay 0 on the component that holds the binding.
    p->onClick[0].Invoke();
    EXPECT_EQ(ProbeOn("Root/Child")->pings, 1);
    EXPECT_EQ(p->pings, 0);
}

TEST_F(YardTest, ReferencesResolveByIdPathAndComponent) {
    Probe* p = ProbeOn("Root");
    EXPECT_EQ(p->other.Get(), Find("Gate"));                      // "@gate", an id
    EXPECT_EQ(p->where.Get(), &Find("Root/Child")->transform());  // "@Root/Child"
    EXPECT_EQ(p->peer.Get(), ProbeOn("Root/Child"));              // "@Root/Child:Probe"
    // References are resolved on inactive objects too, although their Awake has not run.
    EXPECT_EQ(ProbeOn("Hidden/Inner")->other.Get(), Find("Root"));
}

TEST_F(YardTest, LayersAndTagsComeFromTheFileAndProjectSettings) {
    EXPECT_EQ(Find("Root")->layer(), 6);  // "Truck"
    EXPECT_EQ(Find("Root")->tag(), "Player");
    EXPECT_EQ(Find("Gate")->layer(), 8);  // by number
    EXPECT_EQ(Find("Root/Child")->layer(), 0);
    EXPECT_EQ(Find("Root/Child")->tag(), "Untagged");
    const ProjectSettings& project = assets.project();
    EXPECT_EQ(project.LayerIndex("MouseControl"), 8);
    // An ignored pair is cleared in both rows, bit 8 of row 6 and bit 6 of row 8, so the answer
    // does not depend on which layer is asked first. The last line of the test shows that a pair
    // not listed still collides.
    EXPECT_EQ(project.collides[6] & (1u << 8), 0u);
    EXPECT_EQ(project.collides[8] & (1u << 6), 0u);
    EXPECT_NE(project.collides[6] & (1u << 0), 0u);
}

TEST_F(YardTest, InactiveObjectHidesItsChildrenUntilActivated) {
    GameObject* hidden = Find("Hidden");
    GameObject* inner = Find("Hidden/Inner");
    EXPECT_FALSE(hidden->activeSelf());
    // The object's own switch is on; it is the parent's that hides it. activeInHierarchy needs
    // both.
    EXPECT_TRUE(inner->activeSelf());
    EXPECT_FALSE(inner->activeInHierarchy());
    EXPECT_EQ(ProbeOn("Hidden/Inner")->awakes, 0);

    // Awake runs inside this call: no frame is run between here and the checks.
    hidden->SetActive(true);
    EXPECT_TRUE(inner->activeInHierarchy());
    EXPECT_EQ(ProbeOn("Hidden/Inner")->awakes, 1);
    EXPECT_TRUE(ProbeOn("Hidden/Inner")->sawOther);
}

TEST_F(YardTest, AwakeRunsOnceWithEveryReferenceSet) {
    // The load has already woken the scene. The two frames are there to show that running it does
    // not wake anything again.
    engine->RunFrame();
    engine->RunFrame();
    for (const char* path : {"Root", "Root/Child"}) {
        EXPECT_EQ(ProbeOn(path)->awakes, 1) << path;
    }
    EXPECT_TRUE(ProbeOn("Root")->sawOther);
}

TEST_F(YardTest, TemplateCopiesKeepTheirPoseAndReferToThemselves) {
    // Both copies come from this one template, so whatever they wrongly shared would show up as a
    // reference to the other's lid.
    TemplatePtr crate = ProbeOn("Root")->prefab;
    Transform& shelf = Find("Shelf")->transform();
    GameObject* a = Instantiate(crate, &shelf);
    GameObject* b = Instantiate(crate, &shelf);
    ASSERT_NE(a, b);
    for (GameObject* copy : {a, b}) {
        EXPECT_EQ(copy->transform().parent(), &shelf);
        // The pose from the template is kept as the local pose under the new parent: (0, 1, 0) on
        // the shelf comes out at (10, 1, 0) in the world.
        EXPECT_EQ(copy->transform().localPosition(), Vec3(0, 1, 0));
        ExpectNear(copy->transform().localEulerAngles(), Vec3(0, 90, 0));
        ExpectNear(copy->transform().position(), Vec3(10, 1, 0));
        ASSERT_EQ(copy->transform().childCount(), 1);
        GameObject* lid = &copy->transform().GetChild(0)->gameObject();
        Probe* p = copy->GetComponent<Probe>();
        // The references must lead to the lid of this copy, not to the other copy's or to anything
        // in the template. That is why the loop looks up the lid again each time.
        EXPECT_EQ(p->other.Get(), lid);
        EXPECT_EQ(p->peer.Get(), lid->GetComponent<Probe>());
        EXPECT_EQ(p->where.Get(), &copy->transform());
        // Already 1 with no frame run, so the copy is awake by the time Instantiate returns, and
        // its references were set before that.
        EXPECT_EQ(p->awakes, 1);
        EXPECT_TRUE(p->sawOther);
        EXPECT_EQ(lid->GetComponent<Probe>()->awakes, 1);
    }
}

TEST_F(YardTest, InstantiateAtAPositionKeepsTheTemplateRotation) {
    // Only the position is replaced. The template's own (0, 1, 0) is gone, while its quarter turn
    // and its scale of 2 stay.
    GameObject* copy = Instantiate(ProbeOn("Root")->prefab, Vec3(5, 0, 5));
    EXPECT_EQ(copy->transform().parent(), nullptr);
    ExpectNear(copy->transform().position(), Vec3(5, 0, 5));
    ExpectNear(copy->transform().eulerAngles(), Vec3(0, 90, 0));
    ExpectNear(copy->transform().lossyScale(), Vec3(2, 2, 2));
    // The lid sits 0.5 up in the crate's space, scaled by 2.
    ExpectNear(copy->transform().GetChild(0)->position(), Vec3(5, 1, 5));
}

TEST_F(YardTest, DumpShowsEveryObjectAndField) {
    // The byte ff cannot occur in UTF-8, so the dump has to replace it to remain JSON that parses.
    // It comes back as the replacement character, the bytes ef bf bd in the path expected below.
    Find("Shelf")->SetName("Shelf\xff");  // a name made at run time need not be UTF-8
    nlohmann::json dump = nlohmann::json::parse(DumpSceneJson(*engine));
    std::map<std::string, nlohmann::json> byPath;
    // Looked up by path, so the test does not depend on the order in which objects are dumped.
    for (const nlohmann::json& o : dump.at("objects")) byPath[o.at("path")] = o;
    std::set<std::string> paths;
    for (const auto& entry : byPath) paths.insert(entry.first);
    EXPECT_EQ(paths, (std::set<std::string>{"Root", "Root/Child", "Gate", "Hidden", "Hidden/Inner",
                                            "Shelf\xef\xbf\xbd"}));

    const nlohmann::json& root = byPath["Root"];
    EXPECT_EQ(root.at("layer"), 6);
    EXPECT_EQ(root.at("tag"), "Player");
    EXPECT_EQ(root.at("position"), nlohmann::json::array({1.0, 0.0, 0.0}));
    const nlohmann::json& probe = root.at("components").at(0);
    EXPECT_EQ(probe.at("type"), "Probe");
    EXPECT_EQ(probe.at("count"), 7);
    EXPECT_EQ(probe.at("label"), "hi");
    // The file wrote this reference as the id "@gate"; the dump writes the object's path instead.
    EXPECT_EQ(probe.at("other"), "@Gate");
    EXPECT_EQ(probe.at("where"), "@Root/Child");
    EXPECT_EQ(probe.at("peer"), "@Root/Child:Probe");
    EXPECT_EQ(probe.at("prefab"), "templates/crate.json");
    EXPECT_EQ(probe.at("mask"), (1 << 6) | (1 << 8));
    EXPECT_EQ(probe.at("onClick").at(0).at("method"), "Ping");
    // "active" takes the parents into account and "activeSelf" does not, so a visible child of a
    // hidden object shows false and true.
    EXPECT_EQ(byPath["Hidden/Inner"].at("active"), false);
    EXPECT_EQ(byPath["Hidden/Inner"].at("activeSelf"), true);
}

// ------------------------------------------------------ template instances

// Scene 1 of the yard places two fences, each a template holding two post
// instances (the right one's cap overridden inside the fence), with
// overrides from the scene on top and references into the instances.
class FencesTest : public YardTest {
  protected:
    // Takes the place of YardTest's SetUp and does not call it, so scene 1 is the only one loaded.
    void SetUp() override {
        assets.Attach(*engine);
        engine->LoadSceneNow(1);
    }
};

TEST_F(FencesTest, InstancesAreNamedPlacedAndNested) {
    for (const char* path :
         {"NorthFence", "NorthFence/Left", "NorthFence/Left/Cap", "NorthFence/Right",
          "NorthFence/Right/Cap", "SouthFence", "SouthFence/Left/Cap", "SouthFence/Right/Cap"})
        EXPECT_NE(engine->scene().Find(path), nullptr) << path;
    // The name given to an instance replaces that of the template's root, so no object is left
    // under the template's own name.
    EXPECT_EQ(engine->scene().Find("Fence"), nullptr);
    EXPECT_EQ(ProbeOn("NorthFence")->label, "fence");
    EXPECT_EQ(ProbeOn("NorthFence/Left")->label, "post");
    // The instance's pose replaces the template root's; the children keep theirs.
    ExpectNear(Find("SouthFence/Left/Cap")->transform().position(), Vec3(-1, 1, -20));
    ExpectNear(Find("NorthFence")->transform().eulerAngles(), Vec3(0, 90, 0));
    // The quarter turn carries the left post's offset from -x to +z: the same cap lies at x = -1
    // in SouthFence and at z = 21 here.
    ExpectNear(Find("NorthFence/Left/Cap")->transform().position(), Vec3(0, 1, 21));
    ExpectNear(Find("Gate")->transform().localScale(), Vec3(2, 2, 2));  // "scale": 2
    EXPECT_FALSE(Find("SouthFence")->activeSelf());
    // The post itself is not switched off; it is hidden because the instance above it is inactive.
    EXPECT_FALSE(Find("SouthFence/Left")->activeInHierarchy());
}

TEST_F(FencesTest, OverridesLayerOverTheTemplatesValues) {
    // The fence template's override of its right post.
    EXPECT_EQ(ProbeOn("SouthFence/Right/Cap")->label, "right cap");
    // The fence template switches this cap off. The scene switches the north one on again, below,
    // and leaves this one as the template has it.
    EXPECT_FALSE(Find("SouthFence/Right/Cap")->activeSelf());
    EXPECT_EQ(ProbeOn("SouthFence/Left/Cap")->label, "cap");
    // The scene's overrides of one fence, on top of it.
    EXPECT_EQ(ProbeOn("NorthFence/Right/Cap")->label, "right cap");
    // Three layers meet here: the post's own values, the fence's override (label and inactive),
    // and the scene's (active and tag). The label from the middle layer survives because the scene
    // does not touch it.
    EXPECT_TRUE(Find("NorthFence/Right/Cap")->activeSelf());
    EXPECT_EQ(Find("NorthFence/Right/Cap")->tag(), "Player");
    EXPECT_EQ(Find("SouthFence/Right/Cap")->tag(), "Untagged");
    Probe* northCap = ProbeOn("NorthFence/Left/Cap");
    EXPECT_EQ(northCap->count, 5);
    EXPECT_EQ(northCap->label, "cap");  // fields not overridden keep the template's
    // An override written in the scene is resolved in the scene, so it can name Gate, which lies
    // outside the template. The south cap keeps the template's reference to its own post.
    EXPECT_EQ(northCap->other.Get(), Find("Gate"));
    EXPECT_EQ(ProbeOn("SouthFence/Left/Cap")->count, 0);
    EXPECT_EQ(ProbeOn("SouthFence/Left/Cap")->other.Get(), Find("SouthFence/Left"));
    // The enabled switch of a component can be overridden as well, again for one instance only.
    EXPECT_FALSE(ProbeOn("NorthFence")->enabled());
    EXPECT_TRUE(ProbeOn("SouthFence")->enabled());
}

TEST_F(FencesTest, ReferencesStayInsideTheirOwnCopy) {
    for (const char* fence : {"NorthFence", "SouthFence"}) {
        std::string f = fence;
        Probe* root = ProbeOn(fence);
        EXPECT_EQ(root->peer.Get(), ProbeOn((f + "/Right/Cap").c_str())) << fence;
        ASSERT_EQ(root->onClick.size(), 1u);
        // Each fence's binding must reach its own left cap. Had the two shared a target, one of
        // the caps would still show 0 in its turn of the loop.
        root->onClick[0].Invoke();
        EXPECT_EQ(ProbeOn((f + "/Left/Cap").c_str())->pings, 1) << fence;
        EXPECT_EQ(ProbeOn((f + "/Right/Cap").c_str())->other.Get(), Find((f + "/Right").c_str()));
    }
}

TEST_F(FencesTest, TheSceneRefersIntoInstancesByPathAndId) {
    Probe* watcher = ProbeOn("Watcher");
    EXPECT_EQ(watcher->other.Get(), Find("NorthFence"));  // "@north", the instance's id
    // From the scene, a path starts with the instance's name and goes on with the names inside the
    // template.
    EXPECT_EQ(watcher->where.Get(), &Find("SouthFence/Left/Cap")->transform());
    EXPECT_EQ(watcher->peer.Get(), ProbeOn("NorthFence/Right/Cap"));
}

// ------------------------------------------------------------ bad files

class TempDir : public testrun::TempDir {
  public:
    TempDir() : testrun::TempDir("haul-loader") {}
};

std::string Objects(const std::string& list) {
    return "{\"objects\": " + list + "}";
}
// One object "A" with a Probe holding these fields.
std::string ProbeOnA(const std::string& fields) {
    // The fields are pasted in as raw JSON, so a case can hold values of the wrong type, such as
    // "flag": 1.
    return Objects(R"([{"name": "A", "components": [{"type": "Probe", )" + fields + "}]}]");
}
std::string CrateTemplate(const std::string& probeFields) {
    return R"({"object": {"name": "Crate", "children": [{"name": "Lid",
              "components": [{"type": "Probe", )" +
           probeFields + "}]}]}}";
}

// One fault and the message it must give. The files are laid over kBaseFolder: a path that is
// already there is replaced, a new one is added.
struct BadCase {
    const char* name;
    std::map<std::string, std::string> files;  // over the base folder
    const char* where;                         // how the message starts
    const char* why;                           // and a part of the rest
};

// GoogleTest finds this by the argument's type and uses it to show the parameter; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Scene 0 is good and stays loaded; scene 1 is the bad one.
const std::map<std::string, std::string> kBaseFolder = {
    {"scenes/build.json", R"({"scenes": ["scenes/keeper.json", "scenes/bad.json"]})"},
    {"project.json", R"({"layers": {"0": "Default", "6": "Truck"}})"},
    {"scenes/keeper.json", Objects(R"([{"name": "Keeper", "components": [{"type": "Probe"}]}])")},
};

// An instance "A" of templates/crate.json (whose root has no component and
// whose child Lid has a Probe) with these overrides.
std::string CrateInstance(const std::string& overrides) {
    // The keys of the overrides choose the target: "Lid" stands for the child object, "Lid:Probe"
    // for a component on it, and ":Probe" for a component on the instance's root.
    return Objects(R"([{"template": "templates/crate.json", "name": "A", "overrides": )" +
                   overrides + "}]");
}
// Has the element type of BadCase::files, so a case can list it beside its own files.
const std::pair<const std::string, std::string> kCrate = {"templates/crate.json",
                                                          CrateTemplate(R"("label": "lid")")};

const BadCase kBadCases[] = {
    {"MalformedJson",
     {{"scenes/bad.json", "{\"objects\": [\n  {\"name\": \"A\",}]}"}},
     "scenes/bad.json: malformed JSON at line 2, column 16: ",
     "syntax error while parsing object key"},
    {"UnknownComponentType",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "components": [{"type": "Nope"}]}])")}},
     "scenes/bad.json: A: components[0]: ",
     "unknown component type 'Nope'"},
    {"UnknownField",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "children": [{"name": "B",
        "components": [{"type": "Probe", "cuont": 1}]}]}])")}},
     "scenes/bad.json: A/B: Probe.cuont: ",
     "unknown field of Probe"},
    {"StringForInt",
     {{"scenes/bad.json", ProbeOnA(R"("count": "7")")}},
     "scenes/bad.json: A: Probe.count: ",
     "expected an integer"},
    {"FloatForInt",
     {{"scenes/bad.json", ProbeOnA(R"("count": 2.5)")}},
     "scenes/bad.json: A: Probe.count: ",
     "expected an integer"},
    {"IntPast32Bits",
     {{"scenes/bad.json", ProbeOnA(R"("count": 4294967296)")}},
     "scenes/bad.json: A: Probe.count: ",
     "32-bit"},
    {"IntPast64Bits",
     {{"scenes/bad.json", ProbeOnA(R"("count": 18446744073709551615)")}},
     "scenes/bad.json: A: Probe.count: ",
     "integer"},
    {"HugeFloatForInt",
     {{"scenes/bad.json", ProbeOnA(R"("count": 1e30)")}},
     "scenes/bad.json: A: Probe.count: ",
     "integer"},
    {"FloatPastFloatRange",
     {{"scenes/bad.json", ProbeOnA(R"("speed": 1e300)")}},
     "scenes/bad.json: A: Probe.speed: ",
     "number"},
    {"TwoNumbersForVec3",
     {{"scenes/bad.json", ProbeOnA(R"("offset": [1, 2])")}},
     "scenes/bad.json: A: Probe.offset: ",
     "[x, y, z]"},
    {"ShortPosition",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "position": [1, 2]}])")}},
     "scenes/bad.json: A: position: ",
     "[x, y, z]"},
    {"BadListElement",
     {{"scenes/bad.json", ProbeOnA(R"("list": [1, "x"])")}},
     "scenes/bad.json: A: Probe.list[1]: ",
     "expected an integer"},
    {"WorkingStateInData",
     {{"scenes/bad.json", ProbeOnA(R"("pings": 3)")}},
     "scenes/bad.json: A: Probe.pings: ",
     "working state of Probe"},
    {"NumberForBool",
     {{"scenes/bad.json", ProbeOnA(R"("flag": 1)")}},
     "scenes/bad.json: A: Probe.flag: ",
     "true or false"},
    {"BadColour",
     {{"scenes/bad.json", ProbeOnA(R"("tint": "#12345")")}},
     "scenes/bad.json: A: Probe.tint: ",
     "colour"},
    {"DanglingReference",
     {{"scenes/bad.json", ProbeOnA(R"("other": "@Nobody")")}},
     "scenes/bad.json: A: Probe.other: ",
     "dangling reference '@Nobody'"},
    {"ReferenceToAMissingComponent",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "children": [{"name": "B"}],
        "components": [{"type": "Probe", "peer": "@A/B:Probe"}]}])")}},
     "scenes/bad.json: A: Probe.peer: ",
     "'A/B' has no Probe"},
    {"NotAReference",
     {{"scenes/bad.json", ProbeOnA(R"("other": "Keeper")")}},
     "scenes/bad.json: A: Probe.other: ",
     "starts with '@'"},
    {"AmbiguousPath",
     {{"scenes/bad.json", Objects(R"([{"name": "Twin"}, {"name": "Twin"},
        {"name": "A", "components": [{"type": "Probe", "other": "@Twin"}]}])")}},
     "scenes/bad.json: A: Probe.other: ",
     "ambiguous"},
    {"DuplicateId",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "id": "x"}, {"name": "B", "id": "x"}])")}},
     "scenes/bad.json: B: id: ",
     "duplicate id 'x'"},
    {"UnknownLayerName",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "layer": "Lava"}])")}},
     "scenes/bad.json: A: layer: ",
     "unknown layer 'Lava'"},
    {"UnknownLayerInMask",
     {{"scenes/bad.json", ProbeOnA(R"("mask": ["Truck", "Lava"])")}},
     "scenes/bad.json: A: Probe.mask: ",
     "unknown layer 'Lava'"},
    {"UnknownObjectKey",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "positon": [0, 0, 0]}])")}},
     "scenes/bad.json: A: positon: ",
     "unknown object key"},
    {"MissingName",
     {{"scenes/bad.json", Objects(R"([{"name": "A", "children": [{"position": [0, 0, 0]}]}])")}},
     "scenes/bad.json: A/children[0]: name: ",
     "needs a \"name\""},
    {"UnknownSceneKey",
     {{"scenes/bad.json", R"({"objects": [], "lights": []})"}},
     "scenes/bad.json: ",
     "unknown key 'lights'"},
    {"MissingTemplate",
     {{"scenes/bad.json", ProbeOnA(R"("prefab": "templates/none.json")")}},
     "scenes/bad.json: A: Probe.prefab: ",
     "templates/none.json: cannot open"},
    {"TemplateWithUnknownField",
     {{"scenes/bad.json", ProbeOnA(R"("prefab": "templates/crate.json")")},
      {"templates/crate.json", CrateTemplate(R"("nope": 1)")}},
     "scenes/bad.json: A: Probe.prefab: ",
     "templates/crate.json: Crate/Lid: Probe.nope: "},
    {"TemplateReachingOutside",
     {{"scenes/bad.json", ProbeOnA(R"("prefab": "templates/crate.json")")},
      {"templates/crate.json", CrateTemplate(R"("other": "@A")")}},
     "scenes/bad.json: A: Probe.prefab: ",
     "templates/crate.json: Crate/Lid: Probe.other: dangling reference '@A'"},
    {"BadBindingMethod",
     {{"scenes/bad.json",
       ProbeOnA(R"("onClick": [{"target": "@A", "component": "Probe", "method": "Pong"}])")}},
     "scenes/bad.json: A: Probe.onClick[0]: ",
     "no bindable method 'Pong'"},
    {"InstanceOfAMissingTemplate",
     {{"scenes/bad.json", Objects(R"([{"template": "templates/none.json", "name": "A"}])")}},
     "scenes/bad.json: A: template: ",
     "templates/none.json: cannot open"},
    {"InstanceTemplateNotAPath",
     {{"scenes/bad.json", Objects(R"([{"template": 3, "name": "A"}])")}},
     "scenes/bad.json: A: template: ",
     "expected a template path"},
    {"InstanceUnknownKey",
     {{"scenes/bad.json",
       Objects(R"([{"template": "templates/crate.json", "name": "A", "colour": "#ff0000"}])")},
      kCrate},
     "scenes/bad.json: A: colour: ",
     "unknown key 'colour' of a template instance"},
    {"InstanceAddsAComponentOfUnknownType",
     {{"scenes/bad.json", CrateInstance(R"({"Lid": {"components": [{"type": "Nope"}]}})")}, kCrate},
     "scenes/bad.json: A/Lid: components[0]: ",
     "unknown component type 'Nope'"},
    {"InstanceAddsChildrenNotAList",
     {{"scenes/bad.json",
       Objects(R"([{"template": "templates/crate.json", "name": "A", "children": {}}])")},
      kCrate},
     "scenes/bad.json: A: children: ",
     "expected an array"},
    {"InstanceOfItself",
     {{"scenes/bad.json", Objects(R"([{"template": "templates/loop.json", "name": "A"}])")},
      {"templates/loop.json",
       R"({"object": {"name": "Loop", "children": [{"template": "templates/loop.json"}]}})"}},
     "scenes/bad.json: A: template: templates/loop.json: Loop/children[0]: template: ",
     "instance of itself"},
    {"OverridePathNotInTemplate",
     {{"scenes/bad.json", CrateInstance(R"({"Lod:Probe": {"count": 1}})")}, kCrate},
     "scenes/bad.json: A: overrides[\"Lod:Probe\"]: ",
     "no object 'Lod' in templates/crate.json"},
    {"OverrideUnknownField",
     {{"scenes/bad.json", CrateInstance(R"({"Lid:Probe": {"cuont": 1}})")}, kCrate},
     "scenes/bad.json: A/Lid: Probe.cuont: ",
     "unknown field of Probe"},
    {"OverrideWrongType",
     {{"scenes/bad.json", CrateInstance(R"({"Lid:Probe": {"count": "many"}})")}, kCrate},
     "scenes/bad.json: A/Lid: Probe.count: ",
     "expected an integer"},
    {"OverrideComponentTheTargetLacks",
     {{"scenes/bad.json", CrateInstance(R"({":Probe": {"count": 1}})")}, kCrate},
     "scenes/bad.json: A: overrides[\":Probe\"]: ",
     "'A' has no Probe to override"},
    {"OverrideWorkingState",
     {{"scenes/bad.json", CrateInstance(R"({"Lid:Probe": {"pings": 2}})")}, kCrate},
     "scenes/bad.json: A/Lid: Probe.pings: ",
     "working state of Probe"},
    {"OverrideUnknownObjectKey",
     {{"scenes/bad.json", CrateInstance(R"({"Lid": {"visible": false}})")}, kCrate},
     "scenes/bad.json: A/Lid: visible: ",
     "unknown override key 'visible'"},
    {"OverrideDanglingReference",
     {{"scenes/bad.json", CrateInstance(R"({"Lid:Probe": {"other": "@Nobody"}})")}, kCrate},
     "scenes/bad.json: A/Lid: Probe.other: ",
     "dangling reference '@Nobody'"},
    {"OverridesNotAnObject",
     {{"scenes/bad.json", CrateInstance(R"([1])")}, kCrate},
     "scenes/bad.json: A: overrides: ",
     "expected {"},
    {"ReferenceIntoAnInstanceMissesAChild",
     {{"scenes/bad.json", Objects(R"([{"template": "templates/crate.json", "name": "A"},
        {"name": "B", "components": [{"type": "Probe", "other": "@A/Lod"}]}])")},
      kCrate},
     "scenes/bad.json: B: Probe.other: ",
     "dangling reference '@A/Lod'"},
    {"MissingSceneFile",
     {{"scenes/build.json", R"({"scenes": ["scenes/keeper.json", "scenes/gone.json"]})"}},
     "scenes/gone.json: ",
     "cannot open"},
    {"BuildWithoutScenes",
     {{"scenes/build.json", R"({"scenes": []})"}},
     "scenes/build.json: ",
     "at least one scene"},
    {"BuildEntryNotAPath",
     {{"scenes/build.json", R"({"scenes": ["scenes/keeper.json", 3]})"}},
     "scenes/build.json: scenes: ",
     "file path"},
    {"BuildUnknownKey",
     {{"scenes/build.json", R"({"scenes": ["scenes/keeper.json"], "scene": 1})"}},
     "scenes/build.json: ",
     "unknown key 'scene'"},
    {"BuildMalformed",
     {{"scenes/build.json", R"({"scenes": [)"}},
     "scenes/build.json: malformed JSON at line 1, column ",
     "syntax error"},
    {"ProjectLayerPast31",
     {{"project.json", R"({"layers": {"40": "Lava"}})"}},
     "project.json: layers: ",
     "\"40\""},
    {"ProjectLayerIndexNotANumber",
     {{"project.json", R"({"layers": {"1x": "Lava"}})"}},
     "project.json: layers: ",
     "\"1x\""},
    {"ProjectIgnoresUnknownLayer",
     {{"project.json", R"({"layers": {"6": "Truck"}, "ignoreCollisions": [["Truck", "Lava"]]})"}},
     "project.json: ignoreCollisions: ",
     "unknown layer"},
    {"ProjectUnknownKey",
     {{"project.json", R"({"layer": {"6": "Truck"}})"}},
     "project.json: ",
     "unknown key 'layer'"},
    {"ProjectMalformed",
     {{"project.json", R"({"layers": )"}},
     "project.json: malformed JSON at line 1, column ",
     "syntax error"},
};

class BadFileTest : public ::testing::TestWithParam<BadCase> {
  protected:
    static void SetUpTestSuite() { RegisterProbe(); }
};

// The error can come by two ways. A bad scene throws from LoadSceneNow(1) and is caught inside, so
// that the scene still running can be examined. A bad settings file throws while the folder is
// being opened, before there is a scene, and goes to the outer catch. Both leave their text in
// `message`, which is checked once at the end.
TEST_P(BadFileTest, ReportsWhereAndBuildsNothing) {
    const BadCase& c = GetParam();
    TempDir dir;
    std::map<std::string, std::string> files = kBaseFolder;
    // Assigning by path lets a case replace a base file, as those with their own project.json do.
    for (const auto& [path, text] : c.files) files[path] = text;
    for (const auto& [path, text] : files) dir.Write(path, text);

    // Taken before this case builds anything, for the last check, when everything should be gone
    // again.
    const int liveBefore = Probe::live;
    std::string message;
    try {
        AssetDatabase assets(dir.path().string());
        std::unique_ptr<Engine> engine = MakeEngine();
        assets.Attach(*engine);
        engine->LoadSceneNow(0);
        GameObject* keeper = engine->scene().Find("Keeper");
        // Taken with Keeper loaded, so its own Probe and its Awake are already counted; a
        // difference later can come only from the bad scene.
        const int live = Probe::live;
        const int awakes = Probe::awakesEver;
        try {
            engine->LoadSceneNow(1);
            // Without this, a load that wrongly succeeded would be seen only through its effects.
            ADD_FAILURE() << "the bad scene loaded";
        } catch (const DataError& e) {
            message = e.what();
        }
        // The good scene runs on, and no part of the bad one is left or woke.
        EXPECT_EQ(engine->scene().buildIndex(), 0);
        EXPECT_EQ(engine->scene().objectCount(), 1);
        // The same pointer, so the object was kept and not built a second time.
        EXPECT_EQ(engine->scene().Find("Keeper"), keeper);
        EXPECT_EQ(Probe::live, live);
        // Catches a Probe that was woken and then destroyed, which the count of live ones would
        // miss.
        EXPECT_EQ(Probe::awakesEver, awakes);

        // Built straight into an empty scene, the bad file leaves it empty.
        Scene scratch(1, "scratch");
        // Goes round the engine, so it is BuildScene itself that must leave nothing behind in the
        // scene it was given, not the engine that throws a half-built scene away.
        EXPECT_THROW(assets.BuildScene(1, scratch), DataError);
        EXPECT_EQ(scratch.objectCount(), 0);
    } catch (const DataError& e) {
        message = e.what();  // the settings files fail as the folder opens
    }
    // By now the engine and the assets have been destroyed at the end of the try block, whether or
    // not an error left it early.
    EXPECT_EQ(AssetDatabase::Current(), nullptr);  // a folder that failed to open is not current
    // Searching back from position 0 can match only there, so 0 means that the message starts with
    // `where`. `why` may stand anywhere, so the rest of the wording is free to change.
    EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
    // Keeper is gone with its engine, so one Probe too many here was left behind by the failed
    // load.
    EXPECT_EQ(Probe::live, liveBefore);
}

TEST(TemplateCopies, AreMadeFromWhatWasReadOnceNotFromTheFiles) {
    RegisterProbe();
    TempDir dir;
    // A copy of the fixture folder, because the test deletes files from it.
    fs::copy(HAUL_DATA_FIXTURES "/yard", dir.path(), fs::copy_options::recursive);
    AssetDatabase assets(dir.path().string());
    std::unique_ptr<Engine> engine = MakeEngine();
    assets.Attach(*engine);
    engine->LoadSceneNow(1);
    // From here on, reading a template again would fail, and that includes the post template
    // nested in the fence. The copies below must come from memory.
    fs::remove_all(dir.path() / "templates");

    TemplatePtr fence = engine->scene().Find("Watcher")->GetComponent<Probe>()->prefab;
    // The template is taken from a field in the scene, not from one of its placed fences, so the
    // copy gets the fence template's overrides but none of the scene's.
    GameObject* copy = Instantiate(fence, Vec3(3, 0, 0));
    EXPECT_EQ(copy->name(), "Fence");
    ASSERT_EQ(copy->transform().childCount(), 2);
    GameObject* right = &copy->transform().GetChild(1)->gameObject();
    EXPECT_EQ(right->name(), "Right");
    ASSERT_EQ(right->transform().childCount(), 1);
    GameObject* rightCap = &right->transform().GetChild(0)->gameObject();
    EXPECT_EQ(rightCap->GetComponent<Probe>()->label, "right cap");
    // Still off, as the fence template has it; the scene switched on only the cap of its own
    // NorthFence.
    EXPECT_FALSE(rightCap->activeSelf());
    Probe* root = copy->GetComponent<Probe>();
    EXPECT_EQ(root->peer.Get(), rightCap->GetComponent<Probe>());
    EXPECT_TRUE(root->enabled());  // the scene's override was its instance's own
    EXPECT_EQ(root->awakes, 1);
    // The copy stands at x = 3, its right post 1 further along x and the cap 1 up, which gives (4,
    // 1, 0).
    ExpectNear(rightCap->transform().position(), Vec3(4, 1, 0));
    // A second copy is its own.
    GameObject* again = Instantiate(fence, Vec3(-3, 0, 0));
    EXPECT_NE(again->GetComponent<Probe>()->peer.Get(), root->peer.Get());
}

// The name of a case becomes part of the test's name, so it must be unique in the table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, BadFileTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace haul
