#pragma once
// Shared set-up for the shop tests: the real shop scene (scene 1) on a
// headless engine with the UI module, at a fixed 0.02 s step, on a
// preference file of its own in a fresh temporary folder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "shop/EnableUpgradeElements.h"
#include "shop/UpgradeSceneController.h"
#include "support/HaulRun.h"

namespace haul::shoptest {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int kShopScene = 1;

// A fresh folder of its own, under `base`, removed when the test is done.
class TempDir : public testrun::TempDir {
  public:
    explicit TempDir(const fs::path& base = fs::temp_directory_path())
        : testrun::TempDir("haul-shop", base) {}
};

inline std::string ReadText(const std::string& path) {
    return testrun::ReadFile(path);
}
// The preference file exactly as it is on disk; null when there is none.
inline Json PrefsOnDisk(const std::string& path) {
    if (!fs::exists(path)) return nullptr;
    return Json::parse(ReadText(path));
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// "$" and the digits, as the shop writes money.
inline std::string Dollars(int amount) {
    return "$" + std::to_string(amount);
}

class ShopScene {
  public:
    ShopScene() : assets_(RegisteredAssets()) {
        Log::SetStderr(false);
        auto p = std::make_unique<HeadlessPlatform>(1080, 1920);
        platform = p.get();
        engine = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(p));
        engine->AddModule(std::make_unique<UiModule>());
        Engine* e = engine.get();
        platform->SetTapResolver([e](const std::string& t) { return FindUiCenter(*e, t); });
        assets_.Attach(*engine);
    }

    std::string prefsPath() const { return dir / "prefs.json"; }

    // Stores the saved progress as a file, as an earlier run left it; an
    // empty object stores nothing.
    void StorePrefs(const Json& values) { WriteText(prefsPath(), values.dump()); }

    // Opens the preference file and builds the shop scene, with other prices
    // if given; nothing has started yet.
    void Build(std::optional<std::vector<int>> prices = std::nullopt) {
        Prefs::Open(prefsPath());
        engine->LoadSceneNow(kShopScene);
        if (prices) shop().Prices = *prices;
    }
    // Builds the scene and runs its first frame (the shop's start).
    void Open(std::optional<std::vector<int>> prices = std::nullopt) {
        Build(std::move(prices));
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    // A scripted tap (press, release a frame later) on a UI object.
    void Tap(const std::string& target) {
        platform->QueueTap(engine->frameCount(), target);
        Frames(2);
    }
    void TapUpgrade() { Tap("UpgradeButton"); }

    UpgradeSceneController& shop() const {
        UpgradeSceneController* s = UpgradeSceneController::FindIn(engine->scene());
        if (!s) throw std::runtime_error("the shop scene has no UpgradeSceneController");
        return *s;
    }
    const std::string& moneyText() const { return shop().moneyText->text; }
    const std::string& priceText() const { return shop().upgradePriceText->text; }
    GameObject& item(size_t i) const { return *shop().Items.at(i); }
    EnableUpgradeElements& popIn(size_t i) const {
        return *item(i).GetComponent<EnableUpgradeElements>();
    }
    // Which of Items are shown, in order.
    std::vector<bool> shownItems() const {
        std::vector<bool> shown;
        for (const auto& i : shop().Items) shown.push_back(i->activeSelf());
        return shown;
    }
    static std::vector<bool> FirstShown(size_t count, size_t shown) {
        std::vector<bool> v(count, false);
        for (size_t i = 0; i < shown && i < count; ++i) v[i] = true;
        return v;
    }
    // Root objects of this name (the bursts the purchases spawned).
    std::vector<GameObject*> Roots(const std::string& name) const {
        std::vector<GameObject*> found;
        for (GameObject* o : engine->scene().RootObjects())
            if (o->name() == name) found.push_back(o);
        return found;
    }
    AssetDatabase& assets() { return assets_; }

  private:
    static std::string RegisteredAssets() {
        RegisterAllComponents();
        return HAUL_TEST_ASSETS;
    }
    AssetDatabase assets_;

  public:
    TempDir dir;
    Log::Capture log;
    std::unique_ptr<Engine> engine;
    HeadlessPlatform* platform = nullptr;
};

}  // namespace haul::shoptest
