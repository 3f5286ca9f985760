/*
 * Drives the UI once per frame: it finds the canvases, sorts them, walks their trees, and uses
 * that one walk both to draw and to find the button under a touch. Sharing the walk keeps what is
 * hit in agreement with what is seen, since the last thing drawn is the top one. A press is
 * remembered from the frame the touch goes down until it ends, and becomes a click only if it ends
 * on the same button. Separate helpers walk the whole hierarchy to locate objects by name, and add
 * screen rects to scene dumps.
 */
#include "engine/ui/UiModule.h"

#include <charconv>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/data/Registry.h"
#include "engine/data/SceneDump.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPainter.h"

namespace haul {

namespace {

// A destroyed object hides its whole subtree, but inactive objects are still visited, so callers
// filter those themselves.
template <class F>
void VisitHierarchy(GameObject& object, F& f) {
    if (object.destroyed()) return;
    f(object);
    for (Transform* child : object.transform().children()) VisitHierarchy(child->gameObject(), f);
}

// Every live object, persistent ones first, each scene's roots in order.
template <class F>
void ForEachInHierarchy(Engine& engine, F&& f) {
    for (Scene* scene : {&engine.persistentScene(), &engine.scene()})
        for (const auto& o : scene->objects())
            if (!o->transform().parent()) VisitHierarchy(*o, f);
}

void WriteRectMember(const GameObject& object, std::string& members) {
    if (!object.GetComponent<RectTransform>() && !object.GetComponent<Canvas>()) return;
    Rect r = FrameOf(object).ScreenRect();
    members += "\"rect\": [";
    float values[] = {r.x, r.y, r.w, r.h};
    for (int i = 0; i < 4; ++i) {
        if (i) members += ", ";
        FieldCodec<float>::Write(values[i], members);
    }
    // The trailing comma means another member has to follow this one in the dump.
    members += "], ";
}

// True when the names of `object` and its ancestors end with "A/B/C".
bool PathEndsWith(const GameObject& object, std::string_view path) {
    // Compares from the last name upwards: for "Menu/Play" the object must be named "Play" and its
    // parent "Menu", whatever lies above. Running out of ancestors before names is a mismatch.
    const GameObject* current = &object;
    while (true) {
        size_t slash = path.rfind('/');
        std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!current || current->name() != name) return false;
        if (slash == std::string_view::npos) return true;
        path = path.substr(0, slash);
        const Transform* parent = current->transform().parent();
        current = parent ? &parent->gameObject() : nullptr;
    }
}

}  // namespace

UiModule::UiModule() {
    canvases_.reserve(16);
    found_.reserve(16);
    // The dump hook is process-wide, so a second module must not add it again, or each rect would
    // be written twice.
    static bool dumpExtraAdded = false;
    if (!dumpExtraAdded) {
        AddDumpExtra(WriteRectMember);
        dumpExtraAdded = true;
    }
}

void UiModule::CollectFrom(GameObject& object) {
    if (object.destroyed() || !object.activeInHierarchy()) return;
    // A disabled canvas is left out, yet its children are still searched, so an enabled canvas
    // nested in it is found.
    if (Canvas* c = object.GetComponent<Canvas>(); c && c->enabled()) found_.push_back(c);
    for (Transform* child : object.transform().children()) CollectFrom(child->gameObject());
}

void UiModule::CollectCanvases(Engine& engine) {
    // A long level is a thousand objects and more, and hardly any frame
    // changes which canvases there are.
    if (foundAt_ != Scene::StructureVersion() || foundIn_ != &engine.scene()) {
        found_.clear();
        for (Scene* scene : {&engine.persistentScene(), &engine.scene()})
            for (const auto& o : scene->objects())
                if (!o->transform().parent()) CollectFrom(*o);
        foundAt_ = Scene::StructureVersion();
        foundIn_ = &engine.scene();
    }
    // Copied and sorted on every call because sortOrder is a plain field that can change without a
    // new structure version. found_ itself stays in hierarchy order, which is what decides ties.
    canvases_.assign(found_.begin(), found_.end());
    // Stable insertion sort by sortOrder: few canvases, and no allocation.
    for (size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        size_t j = i;
        // The strict comparison keeps equals in place: orders 5, 0, 5 become 0, 5, 5 with the
        // first 5 still ahead of the second.
        for (; j > 0 && canvases_[j - 1]->sortOrder > c->sortOrder; --j)
            canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
}

Button* UiModule::ButtonAt(Engine& engine, Vec2 screenPx) {
    Button* top = nullptr;
    ForEachUiObject(engine, [&](GameObject& object, const UiFrame& frame, bool ownRect) {
        if (!ownRect) return;
        Button* b = object.GetComponent<Button>();
        // Later visits are drawn on top, so the last match wins. A disabled button is passed over
        // and does not block the one beneath.
        if (b && b->enabled() && frame.ScreenRect().Contains(screenPx)) top = b;
    });
    return top;
}

void UiModule::AfterInput(Engine& engine) {
    const TouchState& touch = engine.touch();
    if (touch.pressedThisFrame) {
        if (Button* previous = pressed_.Get()) previous->SetHeld(false);
        Button* b = ButtonAt(engine, touch.position);
        // A covering button that cannot be clicked leaves nothing pressed, rather than passing the
        // touch to a button below.
        pressed_ = b && b->CanClick() ? b : nullptr;
        if (Button* held = pressed_.Get()) held->SetHeld(true);
    }
    // Not an else branch: a touch that goes down and up within one frame falls through here and
    // can click at once.
    if (touch.held) return;
    Button* b = pressed_.Get();
    // Cleared before Click, so code run by the click already sees no pressed button.
    pressed_ = nullptr;
    if (!b) return;
    b->SetHeld(false);
    // Checked afresh at release: the button may have become unclickable or moved during the hold,
    // and sliding off it cancels the click.
    if (touch.releasedThisFrame && b->CanClick() && b->GetComponent<RectTransform>() &&
        b->GetComponent<RectTransform>()->ScreenRect().Contains(touch.position))
        b->Click();
}

void UiModule::BeforeSceneUnload(Engine&, Scene&) {
    // Without this, a finger held across a scene change could still click a persistent button on
    // release.
    pressed_ = nullptr;
}

void UiModule::Render(Engine& engine) {
    if (!engine.platform().HasGraphics() || !rendererSource_) return;
    Renderer* renderer = rendererSource_();
    if (!renderer) return;
    ForEachUiObject(engine, [&](GameObject& object, const UiFrame& frame, bool ownRect) {
        if (!ownRect) return;
        // Components paint in list order, so a Text after an Image on the same object lands over
        // it.
        for (const auto& c : object.components()) {
            if (!c->enabled()) continue;
            if (auto* image = dynamic_cast<const Image*>(c.get())) {
                const Button* button = object.GetComponent<Button>();
                Color tint = button && button->enabled() ? button->tint() : Color{};
                PaintImage(*renderer, *image, frame, tint);
            } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
                PaintText(*renderer, *text, frame);
            }
        }
    });
}

std::optional<Vec2> FindUiCenter(Engine& engine, const std::string& nameOrPath) {
    std::string_view body = nameOrPath;
    int wanted = 0;
    if (size_t hash = body.rfind('#'); hash != std::string_view::npos) {
        std::string_view digits = body.substr(hash + 1);
        int k = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
        // The suffix counts only if everything after '#' is a number: "Row/Item#2" looks for the
        // third "Row/Item", while "Item#b" stays a plain name.
        if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) {
            wanted = k;
            body = body.substr(0, hash);
        }
    }
    if (body.empty()) return std::nullopt;
    std::optional<Vec2> found;
    int seen = 0;
    ForEachInHierarchy(engine, [&](GameObject& object) {
        // The walk cannot stop early, so once a match is found the remaining visits return here.
        if (found || !object.activeInHierarchy() || !object.GetComponent<RectTransform>()) return;
        if (!PathEndsWith(object, body)) return;
        if (seen++ == wanted) found = FrameOf(object).ScreenRect().center();
    });
    return found;
}

void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Add<Canvas>();
    registry.Add<RectTransform>();
    registry.Add<Image>();
    registry.Add<Text>();
    registry.Add<Button>();
    registry.Add<Animator>();
    registry.Add<HorizontalLayoutGroup>();
}

}  // namespace haul
