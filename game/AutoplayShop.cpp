#include "game/Autoplay.h"

#include "game/AutoplaySight.h"

namespace haul {

using namespace autoplay;

// --- Shop --------------------------------------------------------------------

void Autoplay::StepShop(Engine& engine) {
    if (now_ - shopActed_ < 0.4) return;
    std::string priceText = TextOf(FindShown(engine, "UpgradePriceText"));
    std::optional<int> money = NumberIn(TextOf(FindShown(engine, "MoneyText")));
    std::optional<int> price = priceText == "MAX" ? std::nullopt : NumberIn(priceText);
    if (!priceSeen_.empty() && priceText != priceSeen_) ++run_.bought;
    priceSeen_ = priceText;
    std::optional<Vec2> buy = Tappable(engine, "UpgradeButton", FindShown(engine, "UpgradeButton"));
    if (money && price && *money > *price && buy && attempts_ < 3) {
        // A press that changes nothing (the shop said no) is tried a few times only.
        Tap(*buy);
        shopActed_ = now_;
        ++attempts_;
        return;
    }
    attempts_ = 0;
    Moment("shop");
    Enter(Phase::Leave);
}

void Autoplay::StepLeave(Engine& engine) {
    std::optional<Vec2> next =
        Tappable(engine, "NextGameButton", FindShown(engine, "NextGameButton"));
    if (!next) {
        if (Elapsed() > 3.0) EndRun(engine, "stuck");
        return;
    }
    Tap(*next);
    // The run ends as its scene goes: counted when the next one is seen.
    Enter(Phase::WaitScene);
    shopDone_ = true;
}

}  // namespace haul
