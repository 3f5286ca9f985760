#include "game/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "game/AutoplaySight.h"

namespace haul {

using namespace autoplay;

namespace {

// Patience, in seconds of game time.
constexpr double kItemAppears = 1.5;  // after a tap on an item button
constexpr double kDragLimit = 4.0;    // one drag before trying again
constexpr double kSettle = 1.2;       // a dropped item falling onto the bed
constexpr double kButtonGoes = 1.0;   // a pressed button hiding itself
constexpr float kDragStep = 48.0f;    // finger travel per frame, pixels
constexpr float kOnTarget = 4.0f;     // pixels from the target to let go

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

// --- Loading -----------------------------------------------------------------

void Autoplay::StepPickItem(Engine& engine) {
    NoteLevel(engine);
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
    // The cheapest first, as a player fills the bed: several items make up
    // the load, and a knock that throws one off costs part of it.
    std::stable_sort(
        buttons.begin(), buttons.end(),
        [](const ItemButtonView& a, const ItemButtonView& b) { return a.price < b.price; });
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
    // A release over a landing place drops the item wherever the marker was
    // (on the bed, or on cargo already there); one with none below keeps it
    // in hand, which the settling sees and sends back to the drag. Not over
    // the bed: the next try aims at another slot.
    if (!onTruck) ++attempts_;
    Enter(Phase::Settle);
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
    if (GameObject* item = held_.Get()) cargo_.push_back(item);
    held_ = nullptr;
    run_.loaded = meterSeen_;
    Enter(Phase::PickItem);
}

void Autoplay::StepStartDrive(Engine& engine) {
    GameObject* button = FindShown(engine, "StartDriveButton");
    if (!button) {
        Enter(Phase::Drive);
        route_.clear();
        TakeCargo(engine);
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

}  // namespace haul
