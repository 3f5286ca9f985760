#include "loading/ItemsUI.h"

#include "engine/data/Registry.h"

#include <string>

#include "engine/core/Random.h"
#include "loading/TransportManager.h"

void ItemsUI::SetAmount(int value) {
    amount = value;
    amountText->SetText("Amount: " + std::to_string(value));
}

void ItemsUI::GiveID(int _ID) {
    ID = _ID;
    TransportManager& manager = *TransportManager::handle;
    image->sprite = manager.transportableItemsImage.at(static_cast<size_t>(_ID));
    amount = haul::Random::Range(1, 3);
    money = manager.transportableItemsMoney.at(static_cast<size_t>(ID));
    moneyText->SetText("$" + std::to_string(money));
    amountText->SetText("Amount: " + std::to_string(amount));
}

void ItemsUI::buttonPressed() {
    TransportManager::handle->ButtonPressed(ID, this);
}

void ItemsUI::Describe(haul::TypeBuilder<ItemsUI>& t) {
    t.State("ID", &ItemsUI::ID)
        .State("amount", &ItemsUI::amount)
        .State("money", &ItemsUI::money)
        .Field("image", &ItemsUI::image)
        .Required()
        .Field("moneyText", &ItemsUI::moneyText)
        .Required()
        .Field("amountText", &ItemsUI::amountText)
        .Required()
        .Method("buttonPressed", &ItemsUI::buttonPressed);
}
