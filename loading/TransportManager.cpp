/*
 * Runs the loading phase, from pricing the items to handing over to the drive. A button press
 * spawns an item and gives it to MoveWithMouse; its release reports the price back here for the
 * fill bar. The item's index is its id throughout, shared by the templates, pictures, prices and
 * buttons. Starting the drive closes the selection and glides the camera over before the drive
 * manager is told.
 */
#include "loading/TransportManager.h"

#include "engine/data/Registry.h"

#include <string>

#include "driving/DriveManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "loading/FillBarController.h"
#include "loading/ItemData.h"
#include "loading/ItemsUI.h"
#include "loading/MoveWithMouse.h"
#include "motion/TovikLibrary.h"

haul::Ref<TransportManager> TransportManager::handle;

namespace {
// The total that brings up the start button: prices of 200 and 290 fall short at 490, and another
// 100 passes it.
constexpr int kLoadTarget = 500;
constexpr float kSpawnScale = 0.6f;
// Worn only while the item is held; MoveWithMouse puts it back on layer 0 at release.
constexpr int kHeldItemLayer = 7;
constexpr float kCameraGlideSeconds = 1.0f;
}  // namespace

void TransportManager::Awake() {
    handle = this;
    // The count is static and outlives the scene, so it has to be cleared for a new load.
    ItemData::lostCount = 0;
    _moveWithMouse = GetComponent<MoveWithMouse>();
    _fillBarController = GetComponent<FillBarController>();
    _fillBarController->SetFillBarStart(kLoadTarget);
}

void TransportManager::Start() {
    // Prices come before buttons because GiveID copies the price into its label; the other way
    // round, the buttons would show the old prices while the meter counted the new ones.
    setRandomMoney();
    SetUIelements();
}

// Overwrites the prices set in the data, of which only the number of entries matters. Integer
// division drops the last digit: 437 becomes 430.
void TransportManager::setRandomMoney() {
    // A multiple of 10 from 100 to 690, each equally likely.
    for (int& price : transportableItemsMoney) price = haul::Random::Range(100, 700) / 10 * 10;
}

void TransportManager::SetUIelements() {
    for (size_t i = 0; i < transportableItems.size(); ++i) {
        haul::GameObject* button = haul::Instantiate(transportableItemsUI, &*UIholder);
        ItemsUI* ui = button->GetComponent<ItemsUI>();
        if (!ui) throw haul::NullReferenceError("the item button template has no ItemsUI");
        ui->GiveID(static_cast<int>(i));
        // Appended in id order, so a button's place in this list equals its id; ItemDropped relies
        // on that.
        allItemsUis.emplace_back(ui);
    }
}

void TransportManager::ButtonPressed(int _id, ItemsUI* _itemsUI) {
    if (_moveWithMouse->Damga) return;  // one held item at a time
    if (!_itemsUI) throw haul::NullReferenceError("ButtonPressed without its button");
    const haul::TemplatePtr& templ = transportableItems.at(static_cast<size_t>(_id));
    haul::GameObject* item = haul::Instantiate(templ, objSpawnPos->position());
    haul::Transform& t = item->transform();
    t.SetLocalScale(t.localScale() * kSpawnScale);
    auto* rb = item->GetComponent<haul::Rigidbody>();
    if (!rb)
        throw haul::NullReferenceError("item template '" + templ->path() + "' has no Rigidbody");
    // Keeps physics from pulling the item down while it is dragged; the release turns this off
    // again.
    rb->SetKinematic(true);
    auto* data = item->GetComponent<ItemData>();
    if (!data)
        throw haul::NullReferenceError("item template '" + templ->path() + "' has no ItemData");
    // The release reads this id back to find the price to add.
    data->Id = _id;
    item->SetLayer(kHeldItemLayer);
    allSpawnedObjectList.emplace_back(&t);
    // Stock is taken at pickup, not at the drop, so the last item's button goes as soon as it is
    // held.
    _itemsUI->SetAmount(_itemsUI->Amount() - 1);
    // From here on further presses are ignored, until MoveWithMouse clears the reference at
    // release.
    _moveWithMouse->Damga = &t;
    SetCanvasAnim(true);
    CheckForUIamount();
}

void TransportManager::SetCanvasAnim(bool down) {
    CanvasAnim->SetTrigger(down ? "Down" : "Up");
}

// With `fail` the price is taken off again: a total of 600 less an item of 250 gives 350.
void TransportManager::changeFillBarAmount(int _id, bool fail) {
    int price = transportableItemsMoney.at(static_cast<size_t>(_id));
    _fillBarController->changeCurrentAmount(fail ? -price : price);
}

void TransportManager::ItemDropped(int id) {
    // Checked by hand because the indexing below does no check of its own; a negative id would
    // turn into a huge index.
    if (id < 0 || static_cast<size_t>(id) >= allItemsUis.size())
        throw haul::ArgumentOutOfRangeError("ItemDropped: no item button " + std::to_string(id));
    ItemsUI& ui = *allItemsUis[static_cast<size_t>(id)];
    ui.SetAmount(ui.Amount() + 1);
    CheckForUIamount();
}

void TransportManager::CheckForUIamount() {
    // Works both ways: a button at 0 is hidden, and one whose stock ItemDropped raises back to 1
    // shows again.
    for (auto& ui : allItemsUis) ui->gameObject().SetActive(ui->Amount() != 0);
}

void TransportManager::StartDrivingGame() {
    for (auto& item : allSpawnedObjectList) item->SetParent(&*araba, true);
    _fillBarController->startDriveButton->SetActive(false);
    // The fill bar reads this flag, so a later price change can't bring back the button hidden
    // just above.
    driveReady = true;
    selectionUI->SetActive(false);
    upperUI->SetActive(false);
    // The action runs a second later: it holds references, not pointers, so
    // a camera or a drive manager gone by then fails as a null reference.
    haul::Ref<TransportManager> self(this);
    TovikLibraryClasses::TovikLibrary::TovikMoveAndRotate(
        &*mainCam, &*camDrivePos, kCameraGlideSeconds, [self] {
            // The camera is attached once its glide has ended and before the drive starts, so it
            // already hangs from its drive position when StartDrive runs.
            self->mainCam->SetParent(&*self->camDrivePos, true);
            self->_driveManager->StartDrive();
        });
}

void TransportManager::Describe(haul::TypeBuilder<TransportManager>& t) {
    t.Field("transportableItems", &TransportManager::transportableItems)
        .Required()
        .Field("transportableItemsImage", &TransportManager::transportableItemsImage)
        .Required()
        .Field("transportableItemsMoney", &TransportManager::transportableItemsMoney)
        .Required()
        .Range(0, 1000000)
        .Field("transportableItemsUI", &TransportManager::transportableItemsUI)
        .Required()
        .Field("UIholder", &TransportManager::UIholder)
        .Required()
        .State("allItemsUis", &TransportManager::allItemsUis)
        .Field("objSpawnPos", &TransportManager::objSpawnPos)
        .Required()
        .Field("CanvasAnim", &TransportManager::CanvasAnim)
        .Required()
        .Field("mainCam", &TransportManager::mainCam)
        .Required()
        .Field("camDrivePos", &TransportManager::camDrivePos)
        .Required()
        .Field("_driveManager", &TransportManager::_driveManager)
        .Required()
        .Field("selectionUI", &TransportManager::selectionUI)
        .Required()
        .Field("upperUI", &TransportManager::upperUI)
        .Required()
        .State("driveReady", &TransportManager::driveReady)
        .State("allSpawnedObjectList", &TransportManager::allSpawnedObjectList)
        .Field("araba", &TransportManager::araba)
        .Required()
        .Method("StartDrivingGame", &TransportManager::StartDrivingGame)
        // Item i is its template, its picture and its price: the lists pair up.
        .Check([](const TransportManager& m) -> std::string {
            // Catches lists of unequal length by name: 5 templates with 4 pictures report
            // "transportableItemsImage has 4 entries for 5 transportableItems". Otherwise the gap
            // would surface only when GiveID reached the last id.
            const size_t n = m.transportableItems.size();
            for (const auto& [name, size] :
                 {std::pair{"transportableItemsImage", m.transportableItemsImage.size()},
                  std::pair{"transportableItemsMoney", m.transportableItemsMoney.size()}})
                if (size != n)
                    return std::string(name) + " has " + std::to_string(size) + " entries for " +
                           std::to_string(n) + " transportableItems";
            return "";
        });
}
