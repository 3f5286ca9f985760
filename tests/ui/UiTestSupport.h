#pragma once
// Shared set-up for the UI tests: a headless engine with the UI module, and
// small builders for canvases and rects.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/Registry.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"

namespace haul::uitest {

inline void RegisterUiTypes() {
    RegisterAllComponents();
}

// A headless engine at a fixed 0.02 s step with the UI module and scripted taps.
struct UiEngine {
    explicit UiEngine(int width = 1080, int height = 1920) {
        auto p = std::make_unique<HeadlessPlatform>(width, height);
        platform = p.get();
        EngineOptions options;
        options.fixedDeltaTime = 0.02f;
        engine = std::make_unique<Engine>(options, std::move(p));
        auto m = std::make_unique<UiModule>();
        ui = m.get();
        engine->AddModule(std::move(m));
        Engine* e = engine.get();
        platform->SetTapResolver([e](const std::string& t) { return FindUiCenter(*e, t); });
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    int frame() const { return engine->frameCount(); }

    GameObject* MakeCanvas(const std::string& name, int sortOrder = 0) {
        GameObject* o = engine->scene().CreateObject(name);
        o->AddComponent<Canvas>()->sortOrder = sortOrder;
        return o;
    }

    // A rect anchored and pivoted at its parent's top-left corner.
    RectTransform* MakeRect(const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size) {
        GameObject* o = engine->scene().CreateObject(name, &parent->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = topLeft;
        rt->sizeDelta = size;
        return rt;
    }

    std::unique_ptr<Engine> engine;
    HeadlessPlatform* platform = nullptr;
    UiModule* ui = nullptr;
};

}  // namespace haul::uitest
