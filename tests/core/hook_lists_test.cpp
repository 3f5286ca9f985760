// The per-hook lists of a scene: which components a type's overrides put on
// them, and that the frame loop, walking only those lists, still calls every
// hook it must, in order, while components come, go, switch off and move.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Collision.h"
#include "engine/core/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

using Lines = std::vector<std::string>;

// Data only: no hook at all.
class Crate : public Component {
    HAUL_COMPONENT(Crate)
  public:
    int weight = 3;
};

class OnlyStart : public Component {
    HAUL_COMPONENT(OnlyStart)
  public:
    void Start() override {}
};

class OnlyPause : public Component {
    HAUL_COMPONENT(OnlyPause)
  public:
    void OnApplicationPause(bool) override {}
};

class OnlyContact : public Component {
    HAUL_COMPONENT(OnlyContact)
  public:
    void OnCollisionEnter(const Collision&) override {}
};

// Its Update comes from an abstract base, where it is protected.
class Spinning : public Component {
  protected:
    void Update() override {}
};
class Wheel final : public Spinning {
    HAUL_COMPONENT(Wheel)
};

// Writes each hook it gets into a shared log, and runs what a test gives it.
class Logger : public Component {
    HAUL_COMPONENT(Logger)
  public:
    // The log is held by reference, so it must outlive the component, including its OnDestroy.
    Logger(Lines& log, std::string label) : log_(log), label_(std::move(label)) {}
    void Start() override {
        Note("Start");
        if (onStart) onStart();
    }
    // The line goes into the log before the callback runs, so whatever the callback causes shows
    // up after it.
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void OnGUI() override { Note("OnGUI"); }
    void OnDestroy() override { Note("OnDestroy"); }

    std::function<void()> onStart;
    std::function<void()> onUpdate;

  private:
    void Note(const char* hook) { log_.push_back(label_ + "." + hook); }
    Lines& log_;
    std::string label_;
};

// Derives from a component type but does not declare itself.
class UndeclaredLogger : public Logger {
  public:
    using Logger::Logger;
};

// Runs the GUI pass of the frame, as the GUI module does.
class GuiPass : public EngineModule {
  public:
    void Gui(Engine& engine) override { engine.CallOnGUI(); }
};

TEST(ComponentKindTest, HooksAreTheOnesTheTypeOverrides) {
    Engine engine{EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(1080, 1920)};
    Lines log;
    GameObject* obj = engine.scene().CreateObject("Probe");
    struct Case {
        Component* component;
        HookMask hooks;
    };
    // Logger also overrides OnDestroy, yet its expected mask holds just Start, Update and OnGUI,
    // so OnDestroy must not add a bit. Wheel gets Update although the override sits in its
    // abstract base.
    const Case cases[] = {
        {&obj->transform(), 0},
        {obj->AddComponent<Crate>(), 0},
        {obj->AddComponent<OnlyStart>(), HookBit(Hook::Start)},
        {obj->AddComponent<OnlyPause>(), HookBit(Hook::OnApplicationPause)},
        {obj->AddComponent<OnlyContact>(), HookBit(Hook::OnCollisionEnter)},
        {obj->AddComponent<Wheel>(), HookBit(Hook::Update)},
        {obj->AddComponent<Logger>(log, "L"),
         HookBit(Hook::Start) | HookBit(Hook::Update) | HookBit(Hook::OnGUI)},
    };
    // Comparing the whole mask catches stray bits; asking HasHook about five hooks one by one
    // checks that both ways of asking agree.
    for (const Case& c : cases) {
        EXPECT_EQ(c.component->Kind().hooks, c.hooks) << c.component->TypeName();
        for (Hook h : {Hook::Start, Hook::Update, Hook::OnGUI, Hook::OnApplicationPause,
                       Hook::OnCollisionEnter})
            EXPECT_EQ(c.component->HasHook(h), (c.hooks & HookBit(h)) != 0)
                << c.component->TypeName() << " hook " << static_cast<int>(h);
    }
}

class HookListsTest : public ::testing::Test {
  protected:
    HookListsTest() { engine.AddModule(std::make_unique<GuiPass>()); }

    Logger* Make(const std::string& label) {
        return engine.scene().CreateObject(label)->AddComponent<Logger>(log, label);
    }
    // The counter goes up before the frame runs, so a callback that reads ticks sees the number of
    // the frame it is in, counted from 1.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            log.push_back("tick " + std::to_string(++ticks));
            engine.RunFrame();
        }
    }
    const std::vector<Component*>& Listed(Hook h) { return engine.scene().Listeners(h); }
    // The log lines of one label, with the tick markers kept for context.
    Lines Of(const std::string& label) const {
        Lines out;
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test. The dot after the label keeps "B" from taking the lines of "Brief".
        for (const auto& line : log)
            if (line.rfind("tick ", 0) == 0 || line.rfind(label + ".", 0) == 0) out.push_back(line);
        return out;
    }

    // Members are destroyed in reverse order, so the log, declared before the engine, is still
    // there if a component writes to it while the engine goes.
    Lines log;
    int ticks = 0;
    Engine engine{EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(1080, 1920)};
};

// Comparing whole lists checks that the bare objects, the crates and the transforms are absent,
// and also that listeners stand in the order they were added.
TEST_F(HookListsTest, TransformsAndDataOnlyComponentsAreOnNoList) {
    for (int i = 0; i < 50; ++i) engine.scene().CreateObject("Rock" + std::to_string(i));
    for (int i = 0; i < 20; ++i)
        engine.scene().CreateObject("Crate" + std::to_string(i))->AddComponent<Crate>();
    Logger* logger = Make("Logger");
    Component* wheel = logger->gameObject().AddComponent<Wheel>();
    Component* pause = logger->gameObject().AddComponent<OnlyPause>();

    using Components = std::vector<Component*>;
    EXPECT_EQ(Listed(Hook::Start), (Components{logger, wheel}));
    EXPECT_EQ(Listed(Hook::Update), (Components{logger, wheel}));
    EXPECT_EQ(Listed(Hook::OnGUI), (Components{logger}));
    EXPECT_EQ(Listed(Hook::OnApplicationPause), (Components{pause}));
    // Asking for this hook's list is an error, not an empty result, even though a component that
    // overrides the hook has its bit set.
    EXPECT_THROW(engine.scene().Listeners(Hook::OnCollisionEnter), std::logic_error);
    // Once started, a component leaves the list of those still to start.
    Tick();
    EXPECT_TRUE(Listed(Hook::Start).empty());
    EXPECT_EQ(Listed(Hook::Update), (Components{logger, wheel}));
    EXPECT_EQ(Of("Logger"), (Lines{"tick 1", "Logger.Start", "Logger.Update", "Logger.OnGUI"}));
}

// Late joins while the starts of tick 1 are running. It is left out of that start pass and of the
// updates after it, yet the GUI pass of the same frame does reach it, so OnGUI can come before
// Start.
TEST_F(HookListsTest, ComponentAddedDuringStartStartsNextFrame) {
    Logger* a = Make("A");
    a->onStart = [&] { a->gameObject().AddComponent<Logger>(log, "Late"); };
    Tick(2);
    EXPECT_EQ(Of("Late"),
              (Lines{"tick 1", "Late.OnGUI", "tick 2", "Late.Start", "Late.Update", "Late.OnGUI"}));
}

TEST_F(HookListsTest, ComponentDestroyedBeforeItsFirstFrameNeverStartsOrUpdates) {
    Logger* a = Make("A");
    a->onUpdate = [&] {
        // Without this guard each later frame would make and destroy another Brief.
        if (ticks != 1) return;
        Logger* brief = a->gameObject().AddComponent<Logger>(log, "Brief");
        Destroy(brief);
    };
    Tick(3);
    // Gone at the end of the frame it was made in: before the GUI pass.
    EXPECT_EQ(Of("Brief"), (Lines{"tick 1", "Brief.OnDestroy", "tick 2", "tick 3"}));
    using Components = std::vector<Component*>;
    EXPECT_TRUE(Listed(Hook::Start).empty());
    EXPECT_EQ(Listed(Hook::Update), (Components{a}));
    EXPECT_EQ(Listed(Hook::OnGUI), (Components{a}));
}

TEST_F(HookListsTest, ComponentSwitchedOffDuringUpdateIsSkippedUntilSwitchedOn) {
    Logger* a = Make("A");
    Logger* b = Make("B");
    Logger* c = Make("C");
    // A was made first, so in tick 2 it acts before B and C have had their turn, and both miss
    // Update and OnGUI in that very frame. B is switched off as a component and C through its
    // object; the outcome must be the same. Start does not come again after they are switched back
    // on.
    a->onUpdate = [&] {
        if (ticks == 2) {
            b->SetEnabled(false);
            c->gameObject().SetActive(false);
        }
        if (ticks == 3) {
            b->SetEnabled(true);
            c->gameObject().SetActive(true);
        }
    };
    Tick(4);
    for (const char* label : {"B", "C"}) {
        const std::string l = label;
        // Switched on again during tick 3's Update of A, which runs first.
        EXPECT_EQ(Of(l),
                  (Lines{"tick 1", l + ".Start", l + ".Update", l + ".OnGUI", "tick 2", "tick 3",
                         l + ".Update", l + ".OnGUI", "tick 4", l + ".Update", l + ".OnGUI"}))
            << l;
    }
}

TEST_F(HookListsTest, ObjectKeptAcrossALoadTakesItsUnstartedComponentsAlong) {
    engine.SetSceneBuilder([](Engine&, Scene& scene, int) { scene.CreateObject("Ground"); }, 1);
    engine.LoadSceneNow(0);
    Logger* keeper = Make("Keeper");
    DontDestroyOnLoad(&keeper->gameObject());
    // The unstarted Keeper must have moved from the start list of the current scene to that of the
    // persistent one. On neither list, it would never start.
    EXPECT_TRUE(Listed(Hook::Start).empty());
    EXPECT_EQ(engine.persistentScene().Listeners(Hook::Start), (std::vector<Component*>{keeper}));
    // The load is asked for before tick 1 and takes place when that frame is over. Keeper starts
    // in tick 1 and must not start again in tick 2.
    engine.RequestSceneLoad(0);
    Tick(2);
    EXPECT_EQ(Of("Keeper"), (Lines{"tick 1", "Keeper.Start", "Keeper.Update", "Keeper.OnGUI",
                                   "tick 2", "Keeper.Update", "Keeper.OnGUI"}));
}

TEST_F(HookListsTest, ClassDerivedWithoutItsOwnDeclarationIsRefused) {
    GameObject* obj = engine.scene().CreateObject("Odd");
    try {
        obj->AddComponent<UndeclaredLogger>(log, "Odd");
        FAIL() << "expected std::logic_error";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "a class derived from Logger lacks its own HAUL_COMPONENT");
    }
    // The refusal leaves nothing behind: the one component left is the transform, the update list
    // is empty, and the next frame calls nothing on the rejected one.
    EXPECT_EQ(obj->components().size(), 1u);
    EXPECT_TRUE(Listed(Hook::Update).empty());
    Tick();
    EXPECT_EQ(log, (Lines{"tick 1"}));
}

}  // namespace
}  // namespace haul
