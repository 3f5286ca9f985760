#include "shop/UpgradeSceneController.h"

#include <algorithm>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/data/Prefs.h"
#include "engine/data/Registry.h"
#include "shop/EnableUpgradeElements.h"

namespace {
constexpr const char* kUpgradesKey = "Upg";
constexpr const char* kMoneyKey = "Money";
constexpr int kLoadingSceneIndex = 0;
// The burst appears this far above the element it celebrates.
const haul::Vec3 kBurstOffset{0, 1, 0};
}  // namespace

void UpgradeSceneController::Start() {
    const int stored = haul::Prefs::GetInt(kUpgradesKey, 0);
    currentMoney = haul::Prefs::GetInt(kMoneyKey, 0);

    // A hand-edited file, or one written by a build that sold more upgrades,
    // may hold a count this shop cannot index with. The nearest valid count is
    // used instead; the stored value stays until a purchase writes a new one.
    const int last = std::max(static_cast<int>(Prices.size()) - 1, 0);
    currentUpgrade = std::clamp(stored, 0, last);
    if (currentUpgrade != stored) {
        haul::Log::Info("warning: stored \"Upg\" " + std::to_string(stored) + " is outside 0.." +
                        std::to_string(last) + "; the shop counts " +
                        std::to_string(currentUpgrade) + " upgrades bought");
    }

    moneyText->SetText(MoneyText(currentMoney));
    upgradePriceText->SetText(PriceLabel());
    EnableActiveElements();
}

void UpgradeSceneController::EnableActiveElements() {
    const size_t bought = std::min(static_cast<size_t>(currentUpgrade), Items.size());
    for (size_t i = 0; i < bought; ++i) Items[i]->SetActive(true);
}

void UpgradeSceneController::UpgradeButtonClicked() {
    if (!CanBuyMore()) {
        upgradePriceText->SetText("MAX");
        return;
    }
    const int u = currentUpgrade;
    const int price = Prices[static_cast<size_t>(u)];
    if (currentMoney <= price) return;  // the money must exceed the price

    // Found before anything changes, so scene data short of elements fails
    // the press without taking the money.
    haul::GameObject& element = *Items.at(static_cast<size_t>(u));
    auto* popIn = element.GetComponent<EnableUpgradeElements>();
    if (!popIn)
        throw haul::NullReferenceError("upgrade element '" + element.Path() +
                                       "' has no EnableUpgradeElements");

    currentUpgrade = u + 1;
    // Prices are checked at load; a price set any other way still cannot
    // wrap the money round.
    currentMoney = haul::SaturatingSub(currentMoney, price);
    // One commit: no crash can leave the count without the money it cost.
    haul::Prefs::SetInts({{kUpgradesKey, currentUpgrade}, {kMoneyKey, currentMoney}});

    moneyText->SetText(MoneyText(currentMoney));
    // "MAX" as soon as the last upgrade is bought: the final price can never be paid.
    upgradePriceText->SetText(PriceLabel());

    element.SetActive(true);
    popIn->SetEnabled(true);
    haul::Instantiate(particles, element.transform().position() + kBurstOffset);
}

void UpgradeSceneController::NextGameButtonClicked() {
    haul::SceneManager::LoadScene(kLoadingSceneIndex);
}

bool UpgradeSceneController::CanBuyMore() const {
    return currentUpgrade + 1 < static_cast<int>(Prices.size());
}

std::string UpgradeSceneController::PriceLabel() const {
    return CanBuyMore() ? MoneyText(Prices[static_cast<size_t>(currentUpgrade)]) : "MAX";
}

std::string UpgradeSceneController::MoneyText(int amount) {
    return "$" + std::to_string(amount);
}

int UpgradeSceneController::shownCount() const {
    int shown = 0;
    for (const auto& item : Items)
        if (const haul::GameObject* object = item.Get(); object && object->activeSelf()) ++shown;
    return shown;
}

UpgradeSceneController* UpgradeSceneController::FindIn(const haul::Scene& scene) {
    for (haul::Component* c : scene.components())
        if (auto* shop = dynamic_cast<UpgradeSceneController*>(c)) return shop;
    return nullptr;
}

void UpgradeSceneController::Describe(haul::TypeBuilder<UpgradeSceneController>& t) {
    t.Field("Items", &UpgradeSceneController::Items)
        .Required()
        .Field("Prices", &UpgradeSceneController::Prices)
        .Required()
        .Range(0, 1000000)
        .State("currentUpgrade", &UpgradeSceneController::currentUpgrade)
        .State("currentMoney", &UpgradeSceneController::currentMoney)
        .Field("moneyText", &UpgradeSceneController::moneyText)
        .Required()
        .Field("upgradePriceText", &UpgradeSceneController::upgradePriceText)
        .Required()
        .Field("particles", &UpgradeSceneController::particles)
        .Required()
        .Method("UpgradeButtonClicked", &UpgradeSceneController::UpgradeButtonClicked)
        .Method("NextGameButtonClicked", &UpgradeSceneController::NextGameButtonClicked)
        // n prices sell n - 1 upgrades, each shown by its element.
        .Check([](const UpgradeSceneController& shop) -> std::string {
            const size_t sold = shop.Prices.empty() ? 0 : shop.Prices.size() - 1;
            if (shop.Items.size() >= sold) return "";
            return "Items has " + std::to_string(shop.Items.size()) + " entries for " +
                   std::to_string(shop.Prices.size()) + " Prices (" + std::to_string(sold) +
                   " upgrades to show)";
        });
}
