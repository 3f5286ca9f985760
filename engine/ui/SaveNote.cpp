#include "engine/ui/SaveNote.h"

#include "engine/core/Runtime.h"
#include "engine/data/Prefs.h"
#include "engine/data/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace haul {

bool SaveNoteModule::shown() const {
    const GameObject* note = note_.Get();
    return note && note->activeSelf();
}

void SaveNoteModule::Refresh() {
    const PrefsStore* store = Prefs::Current();
    const bool wanted = store && !store->saving();
    if (GameObject* note = note_.Get()) {
        if (note->activeSelf() != wanted) note->SetActive(wanted);
        return;
    }
    if (!wanted) return;
    // Made once, the first time it is needed, and kept across scene loads.
    GameObject* root = CreateGameObject(kObjectName);
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = 1000;  // over every scene's own UI
    // A red pill in the strip along the top edge, above the scenes' own
    // panels (they start 60 reference pixels down).
    GameObject* label = CreateGameObject("Label");
    label->transform().SetParent(&root->transform(), false);
    auto* rect = label->AddComponent<RectTransform>();
    rect->anchorMin = {0.5f, 0};
    rect->anchorMax = {0.5f, 0};
    rect->pivot = {0.5f, 0};
    rect->anchoredPosition = {0, 4};
    rect->sizeDelta = {420, 50};
    auto* pill = label->AddComponent<Image>();
    pill->sprite = BuiltinSprite("builtin:rounded");
    pill->color = {0.55f, 0.05f, 0.05f, 0.85f};
    auto* text = label->AddComponent<Text>();
    text->SetText(kText);
    text->fontSize = 30;
    text->bold = true;
    text->color = {1, 1, 1, 1};
    DontDestroyOnLoad(root);
    note_ = Ref<GameObject>(root);
}

}  // namespace haul
