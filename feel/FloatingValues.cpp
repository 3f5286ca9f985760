#include "feel/FloatingValues.h"

#include "engine/data/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "feel/FeelClock.h"

haul::Ref<FloatingValues> FloatingValues::handle;

namespace {
// The share of the lifetime spent popping up to full size, and the share
// after which the label fades out.
constexpr float kPopShare = 0.14f;
constexpr float kFadeFrom = 0.55f;
}  // namespace

void FloatingValues::Awake() {
    handle = this;
    labels_.reserve(static_cast<size_t>(std::max(poolSize, 1)));
    for (int i = 0; i < std::max(poolSize, 1); ++i) {
        haul::GameObject* object = haul::Instantiate(entry, &transform());
        Label label;
        label.text = object->GetComponent<haul::Text>();
        label.rect = object->GetComponent<haul::RectTransform>();
        if (!label.text || !label.rect)
            throw haul::NullReferenceError("FloatingValues.entry needs a Text and a RectTransform");
        label.text->text.clear();
        label.text->text.reserve(24);  // the longest value, so showing one allocates nothing
        label.rect->alpha = 0;
        labels_.push_back(label);
    }
}

void FloatingValues::Show(int amount, haul::Vec3 world) {
    if (labels_.empty()) return;
    auto idle =
        std::find_if(labels_.begin(), labels_.end(), [](const Label& l) { return !l.live; });
    Label& label = idle != labels_.end() ? *idle : labels_[next_];
    if (idle == labels_.end()) next_ = (next_ + 1) % labels_.size();
    label.world = world;
    label.age = 0;
    label.live = true;
    label.amount = amount;
    char buffer[24];
    // U+2212, the minus sign: a hyphen reads too thin at this size.
    int n = std::snprintf(buffer, sizeof buffer, "%s$%d", amount > 0 ? "+" : "\u2212",
                          std::abs(amount));
    haul::Text& text = *label.text;
    text.text.assign(buffer, static_cast<size_t>(std::clamp(n, 0, 23)));
    text.color = amount > 0 ? gainColor : lossColor;
    Place(label);
}

int FloatingValues::liveCount() const {
    return static_cast<int>(
        std::count_if(labels_.begin(), labels_.end(), [](const Label& l) { return l.live; }));
}

void FloatingValues::Update() {
    const float dt = FeelDeltaTime();
    for (Label& label : labels_) {
        if (!label.live) continue;
        label.age += dt;
        if (label.age >= lifetime) {
            label.live = false;
            label.text->text.clear();
            label.rect->alpha = 0;
            continue;
        }
        Place(label);
    }
}

void FloatingValues::Place(Label& label) const {
    haul::Camera* camera = haul::Camera::main();
    const haul::Vec3 screen = camera ? camera->WorldToScreenPoint(label.world) : haul::Vec3(0);
    const float t = lifetime > 0 ? std::clamp(label.age / lifetime, 0.0f, 1.0f) : 1.0f;
    // Fast at first, settling: the value jumps out of the spot and hangs.
    const float risen = rise * (1 - (1 - t) * (1 - t));
    const haul::Canvas* canvas = GetComponent<haul::Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    label.rect->SetPosition({screen.x, screen.y - risen * scale, 0});
    // A pop from small with a little overshoot, then the full size.
    const float pop = t < kPopShare ? t / kPopShare : 1.0f;
    const float size = pop < 1 ? 0.55f + 0.6f * std::sin(pop * 2.2f) : 1.0f;
    label.text->transform().SetLocalScale({size, size, 1});
    const float fade = t < kFadeFrom ? 1.0f : 1 - (t - kFadeFrom) / (1 - kFadeFrom);
    // Behind the camera there is no spot to rise from.
    label.rect->alpha = screen.z > 0 ? std::clamp(fade, 0.0f, 1.0f) : 0.0f;
}

void FloatingValues::Describe(haul::TypeBuilder<FloatingValues>& t) {
    t.Field("entry", &FloatingValues::entry)
        .Field("poolSize", &FloatingValues::poolSize)
        .Range(1, 64)
        .Field("lifetime", &FloatingValues::lifetime)
        .Above(0, 60)
        .Field("rise", &FloatingValues::rise)
        .Range(-4000, 4000)
        .Field("gainColor", &FloatingValues::gainColor)
        .Field("lossColor", &FloatingValues::lossColor);
}
