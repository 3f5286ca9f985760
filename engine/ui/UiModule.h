#pragma once
// The screen-space UI in the frame loop: after input it presses and clicks
// buttons from the primary touch; in the render pass it draws every canvas.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace haul {

class Renderer;

class UiModule : public EngineModule {
  public:
    // Also adds "rect": [x, y, w, h] in screen pixels to the scene dump of
    // every object with a RectTransform or a Canvas (once per process).
    UiModule();

    // Where the render pass finds the renderer (it exists only once a GL
    // context does); without one, or without graphics, the UI is not drawn.
    using RendererSource = std::function<Renderer*()>;
    void SetRendererSource(RendererSource source) { rendererSource_ = std::move(source); }

    void AfterInput(Engine& engine) override;
    void Render(Engine& engine) override;
    void BeforeSceneUnload(Engine& engine, Scene& scene) override;

    // The top-most active, enabled button whose rect holds this screen point.
    // Later in hierarchy order is on top, and a higher canvas sortOrder above
    // that. A non-interactable button still covers the ones under it.
    Button* ButtonAt(Engine& engine, Vec2 screenPx);
    // The button the held touch went down on, if any.
    Button* pressedButton() const { return pressed_.Get(); }

    // Calls visit(GameObject&, const UiFrame&, bool ownRect) for every active
    // object under an active canvas, in drawing order: canvases by sortOrder,
    // then each canvas's tree depth-first. The frame is the object's own when
    // ownRect is set (it has a RectTransform or is the canvas), else the one
    // it sits in. Allocates nothing once warmed up.
    template <class Visit>
    void ForEachUiObject(Engine& engine, Visit&& visit);

  private:
    template <class Visit>
    void VisitTree(GameObject& object, const UiFrame& frame, bool ownRect, Visit& visit);
    void CollectCanvases(Engine& engine);
    void CollectFrom(GameObject& object);

    Ref<Button> pressed_;
    RendererSource rendererSource_;
    std::vector<Canvas*> canvases_;
    // The canvases in hierarchy order as last found, and the scene and
    // Scene::StructureVersion they were found at: the tree is walked again
    // only when something in it came, went, moved or was switched.
    std::vector<Canvas*> found_;
    const Scene* foundIn_ = nullptr;
    uint64_t foundAt_ = ~uint64_t{0};
};

// The screen-pixel centre of a UI object (one with a RectTransform) for a
// scripted tap: "Name", or a path "Parent/Child" (matched against the end of
// the object's path), optionally with "#k" for the k-th match counting from 0.
// Only objects active in the hierarchy count, in hierarchy order (persistent
// objects first, then the scene's). None when there is no such object.
std::optional<Vec2> FindUiCenter(Engine& engine, const std::string& nameOrPath);

template <class Visit>
void UiModule::ForEachUiObject(Engine& engine, Visit&& visit) {
    CollectCanvases(engine);
    float w = static_cast<float>(engine.platform().ScreenWidth());
    float h = static_cast<float>(engine.platform().ScreenHeight());
    for (Canvas* canvas : canvases_)
        VisitTree(canvas->gameObject(), CanvasFrame(w, h, canvas->matchWidthOrHeight), true, visit);
}

template <class Visit>
void UiModule::VisitTree(GameObject& object, const UiFrame& frame, bool ownRect, Visit& visit) {
    visit(object, frame, ownRect);
    for (Transform* child : object.transform().children()) {
        GameObject& c = child->gameObject();
        // A nested canvas draws on its own, in its sortOrder.
        if (c.destroyed() || !c.activeInHierarchy() || c.GetComponent<Canvas>()) continue;
        if (const RectTransform* rt = c.GetComponent<RectTransform>())
            VisitTree(c, rt->LayoutIn(frame), true, visit);
        else
            VisitTree(c, frame, false, visit);
    }
}

class ComponentRegistry;
// Registers the UI widgets for scene data.
void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace haul
