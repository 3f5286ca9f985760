/*
 * Runs a button's click handlers and picks its tint. Click goes through the data bindings first
 * and the code listeners second, each inside Guarded, which turns an exception into a logged error
 * naming the object and the handler. Click itself does not look at interactable, so a caller that
 * cares must ask CanClick first.
 */
#include "engine/ui/Button.h"

#include "engine/data/Registry.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace haul {

namespace {
template <class F>
void Guarded(const Button& button, const std::string& what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("Button.onClick on '" + button.gameObject().Path() + "': " + what +
                   " failed: " + e.what());
    } catch (...) {
        Log::Error("Button.onClick on '" + button.gameObject().Path() + "': " + what +
                   " failed: unknown exception");
    }
}

std::string BindingName(const Binding& b) {
    Component* target = b.target.Get();
    // The target may have been destroyed since the binding was made; the name is built before the
    // call, so it must cope with that.
    std::string s = target ? std::string(target->TypeName()) : std::string("(destroyed target)");
    return s + "." + (b.method ? b.method->name : std::string("?"));
}
}  // namespace

void Button::AddListener(std::function<void()> listener) {
    listeners_.push_back(std::move(listener));
}

void Button::Click() {
    // Copies: a binding may add listeners or rewrite onClick while it runs.
    BindingList bindings = onClick;
    for (const Binding& b : bindings) Guarded(*this, BindingName(b), [&b] { b.Invoke(); });
    // Copied after the bindings have run, so a listener added by a binding is called in this same
    // click, while one added by a listener waits for the next.
    auto listeners = listeners_;
    for (auto& listener : listeners) Guarded(*this, "a listener", [&listener] { listener(); });
}

Color Button::tint() const {
    if (!interactable) return disabledColor;
    return held_ ? pressedColor : normalColor;
}

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("onClick", &Button::onClick);
    t.Field("interactable", &Button::interactable);
    t.Field("normalColor", &Button::normalColor);
    t.Field("pressedColor", &Button::pressedColor);
    t.Field("disabledColor", &Button::disabledColor);
}

}  // namespace haul
