#include "game/Autoplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefs.h"
#include "engine/data/Registry.h"
#include "engine/platform/ProcessMemory.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

namespace haul {

namespace {

// Patience, in seconds of game time.
constexpr double kItemAppears = 1.5;  // after a tap on an item button
constexpr double kDragLimit = 4.0;    // one drag before trying again
constexpr double kSettle = 1.2;       // a dropped item falling onto the bed
constexpr double kButtonGoes = 1.0;   // a pressed button hiding itself
constexpr double kRunLimit = 300.0;   // a whole run
constexpr float kDragStep = 48.0f;    // finger travel per frame, pixels
constexpr float kOnTarget = 4.0f;     // pixels from the target to let go

// --- What the bot can see --------------------------------------------------

template <class F>
void VisitActive(GameObject& object, F& f) {
    if (object.destroyed() || !object.activeInHierarchy()) return;
    f(object);
    for (Transform* child : object.transform().children()) VisitActive(child->gameObject(), f);
}

// Every object shown, in hierarchy order: persistent ones first, then the scene's.
template <class F>
void ForEachShown(Engine& engine, F&& f) {
    for (Scene* scene : {&engine.persistentScene(), &engine.scene()})
        for (const auto& o : scene->objects())
            if (!o->transform().parent()) VisitActive(*o, f);
}

GameObject* FindShown(Engine& engine, std::string_view name) {
    GameObject* found = nullptr;
    ForEachShown(engine, [&](GameObject& o) {
        if (!found && o.name() == name) found = &o;
    });
    return found;
}

std::string TextOf(GameObject* object) {
    if (!object) return {};
    const Text* text = object->GetComponentInChildren<Text>();
    return text ? text->text : std::string();
}

// The first whole number in a text: "$250" -> 250, "250/500" -> 250.
std::optional<int> NumberIn(std::string_view text, size_t from = 0) {
    size_t start = text.find_first_of("-0123456789", from);
    if (start == std::string_view::npos) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (ec != std::errc()) return std::nullopt;
    return value;
}

std::optional<Vec2> OnScreen(Engine& engine, const Vec3& world) {
    Camera* camera = Camera::main();
    if (!camera) return std::nullopt;
    Vec3 s = camera->WorldToScreenPoint(world);
    if (s.z <= 0) return std::nullopt;
    float w = static_cast<float>(engine.platform().ScreenWidth());
    float h = static_cast<float>(engine.platform().ScreenHeight());
    if (s.x < 0 || s.y < 0 || s.x >= w || s.y >= h) return std::nullopt;
    return Vec2(s.x, s.y);
}

// The centre of a shown UI object, when a tap there lands on its own button
// (nothing covers it).
std::optional<Vec2> Tappable(Engine& engine, const std::string& path, GameObject* object) {
    std::optional<Vec2> at = FindUiCenter(engine, path);
    if (!at) return std::nullopt;
    UiModule* ui = engine.FindModule<UiModule>();
    if (!ui) return std::nullopt;
    Button* button = ui->ButtonAt(engine, *at);
    if (!button || !button->CanClick()) return std::nullopt;
    if (object && &button->gameObject() != object) return std::nullopt;
    return at;
}

struct ItemButtonView {
    GameObject* object = nullptr;
    std::string path;  // for FindUiCenter: "UIholder/ItemButton#k"
    int price = 0;
};

std::vector<ItemButtonView> ItemButtons(Engine& engine) {
    std::vector<ItemButtonView> buttons;
    int k = 0;
    ForEachShown(engine, [&](GameObject& o) {
        const Transform* parent = o.transform().parent();
        if (o.name() != "ItemButton" || !parent || parent->gameObject().name() != "UIholder")
            return;
        ItemButtonView v;
        v.object = &o;
        v.path = "UIholder/ItemButton#" + std::to_string(k++);
        Transform* priceChild = nullptr;
        for (Transform* c : o.transform().children())
            if (c->gameObject().name() == "Price") priceChild = c;
        v.price = NumberIn(TextOf(priceChild ? &priceChild->gameObject() : nullptr)).value_or(0);
        buttons.push_back(v);
    });
    return buttons;
}

// The newest object on the held-item layer: the item that just appeared.
GameObject* HeldItem(Engine& engine) {
    int layer = LayerMask::NameToLayer("HeldItem");
    if (layer < 0) return nullptr;
    const auto& objects = engine.scene().objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        GameObject& o = **it;
        if (!o.destroyed() && o.activeInHierarchy() && o.layer() == layer &&
            !o.transform().parent())
            return &o;
    }
    return nullptr;
}

// Where on the bed the n-th item goes, in the bed floor's own units (the
// floor's scale maps them onto its size).
Vec3 BedSlot(int n) {
    static const Vec3 kSlots[] = {{0, 0, 0.22f}, {0, 0, -0.22f},  {0.2f, 0, 0},
                                  {-0.2f, 0, 0}, {0.2f, 0, 0.3f}, {-0.2f, 0, -0.3f}};
    return kSlots[n % (sizeof kSlots / sizeof kSlots[0])];
}

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

Autoplay::Autoplay(int runs) : runs_(std::max(1, runs)) {
    results_.reserve(static_cast<size_t>(runs_));
}

// --- Touches ---------------------------------------------------------------

void Autoplay::Press(Vec2 p) {
    ScriptEvent e;
    e.frame = frame_;
    e.kind = ScriptEvent::Kind::Down;
    e.position = p;
    out_->push_back(e);
    fingerDown_ = true;
    finger_ = p;
}

void Autoplay::MoveTo(Vec2 p) {
    if (p == finger_) return;
    ScriptEvent e;
    e.frame = frame_;
    e.kind = ScriptEvent::Kind::Move;
    e.position = p;
    out_->push_back(e);
    finger_ = p;
}

void Autoplay::Release() {
    if (!fingerDown_) return;
    ScriptEvent e;
    e.frame = frame_;
    e.kind = ScriptEvent::Kind::Up;
    out_->push_back(e);
    fingerDown_ = false;
}

void Autoplay::Tap(Vec2 p) {
    Press(p);
    releaseNext_ = true;
}

// --- The frame ---------------------------------------------------------------

void Autoplay::Feed(int frame, std::vector<ScriptEvent>& events) {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || phase_ == Phase::Done) return;
    out_ = &events;
    frame_ = frame;
    now_ = engine->time();
    if (releaseNext_) {
        // A tap's finger lifts on the frame after it went down.
        releaseNext_ = false;
        Release();
    } else {
        Look(*engine);
        if (phase_ != Phase::Done) Step(*engine);
    }
    out_ = nullptr;
}

void Autoplay::Enter(Phase phase) {
    phase_ = phase;
    phaseStart_ = now_;
}

double Autoplay::Elapsed() const {
    return now_ - phaseStart_;
}

void Autoplay::Look(Engine& engine) {
    bool sameScene = sceneMark_ && sceneIndex_ == engine.scene().buildIndex();
    if (sameScene) return;
    auto roots = engine.scene().RootObjects();
    sceneMark_ = roots.empty() ? nullptr : roots.front();
    int index = engine.scene().buildIndex();
    bool reload = sceneIndex_ == 0 && index == 0;
    sceneIndex_ = index;
    if (fingerDown_) Release();
    if (index == 1) {
        if (running_ && (phase_ == Phase::Drive || phase_ == Phase::Arrive)) {
            run_.earned = Prefs::GetInt("Money", 0) - moneyAtStart_;
            Enter(Phase::Shop);
            shopActed_ = now_;
            priceSeen_.clear();
        } else if (!running_) {
            // Started in the shop: the run is its visit.
            BeginRun(engine);
            Enter(Phase::Shop);
        } else {
            EndRun(engine, "stuck");
        }
        return;
    }
    if (running_ && reload) EndRun(engine, "fell");
    if (phase_ == Phase::Done) return;
    BeginRun(engine);
    Enter(Phase::PickItem);
}

void Autoplay::BeginRun(Engine&) {
    running_ = true;
    run_ = RunResult{};
    runMoments_.clear();
    moneyAtStart_ = Prefs::GetInt("Money", 0);
    runStart_ = now_;
    held_ = nullptr;
    placed_ = 0;
    attempts_ = 0;
    meterSeen_ = -1;
    bestDistance_ = 1e9f;
    reversing_ = false;
    leverWanted_ = false;
    stuckTries_ = 0;
}

void Autoplay::EndRun(Engine& engine, std::string outcome) {
    if (!running_) return;
    if (outcome != "shop") {
        static const char* const kPhases[] = {"start",   "loading",     "loading", "loading",
                                              "loading", "start drive", "driving", "finish",
                                              "shop",    "shop",        "done"};
        run_.where = kPhases[static_cast<int>(phase_)];
    }
    run_.outcome = std::move(outcome);
    run_.objects = engine.scene().objectCount() + engine.persistentScene().objectCount();
    run_.routines = engine.routineCount();
    run_.residentKb = static_cast<long long>(ResidentMemoryBytes() / 1024);
    results_.push_back(run_);
    running_ = false;
    Log::Info("autoplay: run " + std::to_string(results_.size()) + " " + run_.outcome +
              (run_.where.empty() ? "" : " (" + run_.where + ")"));
    bool more = static_cast<int>(results_.size()) < runs_;
    // A run stuck before the shop leaves no way on to the next one.
    if (!more || results_.back().outcome == "stuck") {
        if (fingerDown_) Release();
        Enter(Phase::Done);
        engine.Quit();
    } else {
        Enter(Phase::WaitScene);
    }
}

void Autoplay::Step(Engine& engine) {
    if (running_ && now_ - runStart_ > kRunLimit) {
        EndRun(engine, "stuck");
        return;
    }
    switch (phase_) {
        case Phase::WaitScene:
            break;
        case Phase::PickItem:
            StepPickItem(engine);
            break;
        case Phase::WaitItem:
            StepWaitItem(engine);
            break;
        case Phase::Drag:
            StepDrag(engine);
            break;
        case Phase::Settle:
            StepSettle(engine);
            break;
        case Phase::StartDrive:
            StepStartDrive(engine);
            break;
        case Phase::Drive:
        case Phase::Arrive:
            StepDrive(engine);
            break;
        case Phase::Shop:
            StepShop(engine);
            break;
        case Phase::Leave:
            StepLeave(engine);
            break;
        case Phase::Done:
            break;
    }
}

// --- Loading -----------------------------------------------------------------

void Autoplay::StepPickItem(Engine& engine) {
    if (GameObject* held = HeldItem(engine)) {
        // Something is already in hand: put it down first.
        held_ = held;
        Enter(Phase::Drag);
        return;
    }
    if (Tappable(engine, "StartDriveButton", FindShown(engine, "StartDriveButton"))) {
        Moment("loaded");
        Enter(Phase::StartDrive);
        return;
    }
    std::vector<ItemButtonView> buttons = ItemButtons(engine);
    if (!buttons.empty()) Moment("loading");
    // The dearest first: fewer items to carry for the same load.
    std::stable_sort(
        buttons.begin(), buttons.end(),
        [](const ItemButtonView& a, const ItemButtonView& b) { return a.price > b.price; });
    for (const ItemButtonView& b : buttons) {
        std::optional<Vec2> at = Tappable(engine, b.path, b.object);
        if (!at) continue;
        // The tray slides while an item is held: tap only a button at rest.
        if (!lastButton_ || Length(*lastButton_ - *at) > 0.5f) {
            lastButton_ = at;
            return;
        }
        lastButton_.reset();
        Tap(*at);
        Enter(Phase::WaitItem);
        return;
    }
    if (buttons.empty() && Elapsed() > 3.0) EndRun(engine, "stuck");
}

void Autoplay::StepWaitItem(Engine& engine) {
    if (GameObject* held = HeldItem(engine)) {
        held_ = held;
        attempts_ = 0;
        Enter(Phase::Drag);
        return;
    }
    if (Elapsed() > kItemAppears) {
        if (++attempts_ > 5) {
            EndRun(engine, "stuck");
            return;
        }
        Enter(Phase::PickItem);
    }
}

void Autoplay::StepDrag(Engine& engine) {
    GameObject* item = held_.Get();
    GameObject* bed = FindShown(engine, "BedFloor");
    if (!item || !bed) {
        if (fingerDown_) Release();
        Enter(Phase::PickItem);
        return;
    }
    Vec3 itemPos = item->transform().position();
    Vec3 slot = bed->transform().TransformPoint(BedSlot(placed_ + attempts_));
    std::optional<Vec2> itemScreen = OnScreen(engine, itemPos);
    std::optional<Vec2> target = OnScreen(engine, Vec3(slot.x, itemPos.y, slot.z));
    if (!itemScreen || !target) {
        if (fingerDown_) Release();
        if (Elapsed() > kDragLimit) EndRun(engine, "stuck");
        return;
    }
    if (!fingerDown_) {
        // Any touch drags the held item; start where it is seen.
        Press(*itemScreen);
        return;
    }
    Vec2 error = *target - *itemScreen;
    float distance = Length(error);
    if (distance < 80) Moment("drag");
    if (distance > kOnTarget && Elapsed() < kDragLimit) {
        float step = std::min(distance, kDragStep);
        MoveTo(finger_ + error * (step / distance));
        return;
    }
    // Over the slot: let go when the landing marker sits on the truck.
    GameObject* marker = FindShown(engine, "TargetSphere");
    Vec3 m = marker ? marker->transform().position() : Vec3(20, 20, 20);
    Vec3 bedPos = bed->transform().position();
    float dx = m.x - bedPos.x, dz = m.z - bedPos.z;
    bool onTruck = m.y > bedPos.y - 0.5f && m.y < bedPos.y + 3.0f && dx * dx + dz * dz < 6.0f;
    Release();
    if (onTruck) {
        Enter(Phase::Settle);
    } else {
        // Not over the bed after all: the item stays in hand; try another slot.
        ++attempts_;
        Enter(Phase::Drag);
    }
}

void Autoplay::StepSettle(Engine& engine) {
    std::optional<int> meter = NumberIn(TextOf(FindShown(engine, "MeterText")));
    if (meter && *meter != meterSeen_) {
        meterSeen_ = *meter;
        meterChanged_ = now_;
    }
    if (GameObject* item = held_.Get();
        item && item->layer() == LayerMask::NameToLayer("HeldItem")) {
        // Still in hand: the release found no landing place.
        if (Elapsed() > 0.3) {
            ++attempts_;
            Enter(Phase::Drag);
        }
        return;
    }
    if (Elapsed() < kSettle || now_ - meterChanged_ < 0.3) return;
    ++placed_;
    held_ = nullptr;
    run_.loaded = meterSeen_;
    Enter(Phase::PickItem);
}

void Autoplay::StepStartDrive(Engine& engine) {
    GameObject* button = FindShown(engine, "StartDriveButton");
    if (!button) {
        Enter(Phase::Drive);
        bestDistance_ = 1e9f;
        bestTime_ = now_;
        lastMoved_ = now_;
        return;
    }
    if (Elapsed() < kButtonGoes && phaseStart_ != now_) return;
    std::optional<Vec2> at = Tappable(engine, "StartDriveButton", button);
    if (!at) {
        Enter(Phase::PickItem);
        return;
    }
    run_.loaded = NumberIn(TextOf(FindShown(engine, "MeterText"))).value_or(run_.loaded);
    Tap(*at);
    Enter(Phase::StartDrive);
}

// --- Driving -----------------------------------------------------------------

void Autoplay::StepDrive(Engine&) {
    // The drive is watched through the scene loads that end it (the shop,
    // or scene 0 again after a fall); the run limit catches a drive that
    // goes nowhere.
}

// --- Shop --------------------------------------------------------------------

void Autoplay::StepShop(Engine& engine) {
    if (now_ - shopActed_ < 0.4) return;
    std::string priceText = TextOf(FindShown(engine, "UpgradePriceText"));
    std::optional<int> money = NumberIn(TextOf(FindShown(engine, "MoneyText")));
    std::optional<int> price = priceText == "MAX" ? std::nullopt : NumberIn(priceText);
    if (!priceSeen_.empty() && priceText != priceSeen_) ++run_.bought;
    priceSeen_ = priceText;
    std::optional<Vec2> buy = Tappable(engine, "UpgradeButton", FindShown(engine, "UpgradeButton"));
    if (money && price && *money > *price && buy && attempts_ < 3) {
        // A press that changes nothing (the shop said no) is tried a few times only.
        Tap(*buy);
        shopActed_ = now_;
        ++attempts_;
        return;
    }
    attempts_ = 0;
    Moment("shop");
    Enter(Phase::Leave);
}

void Autoplay::StepLeave(Engine& engine) {
    std::optional<Vec2> next =
        Tappable(engine, "NextGameButton", FindShown(engine, "NextGameButton"));
    if (!next) {
        if (Elapsed() > 3.0) EndRun(engine, "stuck");
        return;
    }
    Tap(*next);
    EndRun(engine, "shop");
}

void Autoplay::Moment(const char* name) {
    for (const char* seen : runMoments_)
        if (std::string_view(seen) == name) return;
    runMoments_.push_back(name);
    moment_ = name;
}

std::string Autoplay::TakeMoment() {
    return std::exchange(moment_, std::string());
}

// --- Report ------------------------------------------------------------------

std::string Autoplay::SummaryMembers() const {
    int shop = 0, bought = 0;
    for (const RunResult& r : results_) {
        if (r.outcome == "shop") ++shop;
        if (r.bought > 0) ++bought;
    }
    std::string s = "\"autoplay\": {\"runs\": " + std::to_string(results_.size());
    s += ", \"shop\": " + std::to_string(shop);
    s += ", \"bought\": " + std::to_string(bought);
    s += ", \"results\": [";
    for (size_t i = 0; i < results_.size(); ++i) {
        const RunResult& r = results_[i];
        if (i) s += ", ";
        s += "{\"outcome\": \"" + r.outcome + "\"";
        if (!r.where.empty()) s += ", \"where\": \"" + r.where + "\"";
        s += ", \"loaded\": " + std::to_string(r.loaded);
        s += ", \"earned\": " + std::to_string(r.earned);
        s += ", \"bought\": " + std::to_string(r.bought);
        s += ", \"objects\": " + std::to_string(r.objects);
        s += ", \"routines\": " + std::to_string(r.routines);
        s += ", \"residentKb\": " + std::to_string(r.residentKb) + "}";
    }
    s += "]}";
    return s;
}

}  // namespace haul
