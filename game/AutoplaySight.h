#pragma once
// What the bot can see, shared by its steps: the objects shown, their texts
// and the numbers in them, and where a tap lands on its own button.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

namespace haul::autoplay {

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

inline GameObject* FindShown(Engine& engine, std::string_view name) {
    GameObject* found = nullptr;
    ForEachShown(engine, [&](GameObject& o) {
        if (!found && o.name() == name) found = &o;
    });
    return found;
}

inline std::string TextOf(GameObject* object) {
    if (!object) return {};
    const Text* text = object->GetComponentInChildren<Text>();
    return text ? text->text : std::string();
}

// The first whole number in a text: "$250" -> 250, "250/500" -> 250.
inline std::optional<int> NumberIn(std::string_view text, size_t from = 0) {
    size_t start = text.find_first_of("-0123456789", from);
    if (start == std::string_view::npos) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// The centre of a shown UI object, when a tap there lands on its own button
// (nothing covers it).
inline std::optional<Vec2> Tappable(Engine& engine, const std::string& path, GameObject* object) {
    std::optional<Vec2> at = FindUiCenter(engine, path);
    if (!at) return std::nullopt;
    UiModule* ui = engine.FindModule<UiModule>();
    if (!ui) return std::nullopt;
    Button* button = ui->ButtonAt(engine, *at);
    if (!button || !button->CanClick()) return std::nullopt;
    if (object && &button->gameObject() != object) return std::nullopt;
    return at;
}

}  // namespace haul::autoplay
