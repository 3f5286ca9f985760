#include "engine/ui/RectTransform.h"

#include "engine/data/Registry.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"

namespace haul {

namespace {
Vec2 ScreenSize() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return {Canvas::kReferenceWidth, Canvas::kReferenceHeight};
    return {static_cast<float>(engine->platform().ScreenWidth()),
            static_cast<float>(engine->platform().ScreenHeight())};
}

// The frame that children of `object` are laid out in, and the object's own.
UiFrame ParentFrameOf(const GameObject& object) {
    if (const Transform* parent = object.transform().parent()) return FrameOf(parent->gameObject());
    Vec2 screen = ScreenSize();
    return CanvasFrame(screen.x, screen.y, Canvas::kDefaultMatch);
}

void TellParentsLayout(const Transform& t) {
    if (const Transform* parent = t.parent())
        if (auto* group = parent->gameObject().GetComponent<HorizontalLayoutGroup>())
            group->ChildrenChanged();
}
}  // namespace

void RectTransform::Awake() {
    TellParentsLayout(transform());
}

void RectTransform::OnDestroy() {
    TellParentsLayout(transform());
}

Rect UiFrame::ScreenRect() const {
    Vec2 a = ToScreen({local.x, local.y});
    Vec2 b = ToScreen({local.x + local.w, local.y + local.h});
    // A negative scale mirrors the rect; the screen rect stays upright.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

UiFrame CanvasFrame(float screenWidth, float screenHeight, float match) {
    float s = Canvas::ScaleFor(screenWidth, screenHeight, match);
    UiFrame f;
    // Dividing by the scale gives the screen's size in reference pixels: 2160x3840 has a scale of
    // 2 and becomes 1080x1920.
    f.local = {0, 0, screenWidth / s, screenHeight / s};
    f.scale = {s, s};
    return f;
}

UiFrame FrameOf(const GameObject& object) {
    // A Canvas ends the climb, so neither its ancestors nor its own RectTransform affect the
    // result.
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
        Vec2 screen = ScreenSize();
        return CanvasFrame(screen.x, screen.y, canvas->matchWidthOrHeight);
    }
    UiFrame parent = ParentFrameOf(object);
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->LayoutIn(parent);
    return parent;
}

namespace {
// The object's Transform local position moves its rect, in reference pixels
// (y down), so that code moving a UI object's transform moves what is drawn.
Vec2 TransformOffset(const RectTransform& rt) {
    Vec3 p = rt.transform().localPosition();
    return {p.x, p.y};
}
}  // namespace

UiFrame RectTransform::LayoutIn(const UiFrame& parent) const {
    Vec2 origin{parent.local.x, parent.local.y};
    Vec2 extent{parent.local.w, parent.local.h};
    Vec2 a0 = origin + anchorMin * extent;
    Vec2 a1 = origin + anchorMax * extent;
    // sizeDelta adds to the span between the anchors: anchors 0 and 1 in a parent 1080 wide with a
    // sizeDelta of -40 give 1040. When the anchors coincide it is the whole size.
    Vec2 size = (a1 - a0) + sizeDelta;
    Vec2 pivotPoint = a0 + (a1 - a0) * pivot + anchoredPosition + TransformOffset(*this);
    Vec2 corner = pivotPoint - pivot * size;

    // Own scale about the pivot point, composed with the parent's map.
    Vec3 ls = transform().localScale();
    Vec2 s{ls.x, ls.y};
    UiFrame f;
    f.local = {corner.x, corner.y, size.x, size.y};
    f.scale = parent.scale * s;
    // Chosen so that the pivot point stays where the parent's map puts it. With parent scale 2,
    // parent offset 0, own scale 0.5 and the pivot at 100, the scale is 1 and the offset 100, so
    // the pivot still lands at 200.
    f.offset = parent.offset + parent.scale * pivotPoint * (Vec2(1, 1) - s);
    f.alpha = parent.alpha * alpha;
    return f;
}

Rect RectTransform::ScreenRect() const {
    return FrameOf(gameObject()).ScreenRect();
}

namespace {
Vec2 AnchorPoint(const RectTransform& rt, const UiFrame& parent) {
    Vec2 origin{parent.local.x, parent.local.y};
    Vec2 extent{parent.local.w, parent.local.h};
    Vec2 a0 = origin + rt.anchorMin * extent;
    Vec2 a1 = origin + rt.anchorMax * extent;
    return a0 + (a1 - a0) * rt.pivot;
}
}  // namespace

Vec2 RectTransform::position() const {
    UiFrame parent = ParentFrameOf(gameObject());
    // This is the pivot point on screen; the object's own scale plays no part, as scaling leaves
    // that point in place.
    return parent.ToScreen(AnchorPoint(*this, parent) + anchoredPosition + TransformOffset(*this));
}

void RectTransform::SetPosition(Vec3 screenPx) {
    UiFrame parent = ParentFrameOf(gameObject());
    // A parent scaled to zero has no inverse map, so that axis falls back to local 0 instead of
    // dividing by zero.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    Vec2 local{safeDiv(screenPx.x - parent.offset.x, parent.scale.x),
               safeDiv(screenPx.y - parent.offset.y, parent.scale.y)};
    // Undoes the sum in position() by changing anchoredPosition alone; the Transform's local
    // position is subtracted because layout adds it again. The z of the argument is ignored.
    anchoredPosition = local - AnchorPoint(*this, parent) - TransformOffset(*this);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    // Anchors and the pivot are fractions of the parent's rect and the own;
    // offsets and sizes are reference pixels, a hundred screens at most.
    t.Field("anchorMin", &RectTransform::anchorMin).Range(0, 1);
    t.Field("anchorMax", &RectTransform::anchorMax).Range(0, 1);
    t.Field("pivot", &RectTransform::pivot).Range(0, 1);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition).Range(-100000, 100000);
    t.Field("sizeDelta", &RectTransform::sizeDelta).Range(-100000, 100000);
    t.Field("alpha", &RectTransform::alpha).Range(0, 1);
}

}  // namespace haul
