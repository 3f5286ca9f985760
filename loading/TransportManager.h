/*
 * Declares the component that joins the item catalogue, its buttons, the drag and the meter. The
 * templates, prices and buttons are parallel lists, and the ids passed to its methods index them.
 * Awake finds the sibling components and Start builds the buttons, so the other calls need both to
 * have run.
 */
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Template.h"
#include "engine/ui/Animator.h"

class ItemsUI;
class MoveWithMouse;
class FillBarController;
class DriveManager;

// Runs the loading phase: the item catalogue and its buttons, spawning the
// held item, the cargo list, and the meter's changes; and the hand-over to
// the drive.
class TransportManager : public haul::Component {
    HAUL_COMPONENT(TransportManager)
  public:
    static haul::Ref<TransportManager> handle;

    std::vector<haul::TemplatePtr> transportableItems;
    std::vector<haul::SpritePtr> transportableItemsImage;
    // Needs an entry for each catalogue item, because changeFillBarAmount looks the price up by id
    // and throws past the end.
    std::vector<int> transportableItemsMoney;
    haul::TemplatePtr transportableItemsUI;
    haul::Ref<haul::Transform> UIholder;
    std::vector<haul::Ref<ItemsUI>> allItemsUis;
    haul::Ref<haul::Transform> objSpawnPos;
    haul::Ref<haul::Animator> CanvasAnim;
    haul::Ref<haul::Transform> mainCam;
    haul::Ref<haul::Transform> camDrivePos;
    haul::Ref<DriveManager> _driveManager;
    haul::Ref<haul::GameObject> selectionUI;
    haul::Ref<haul::GameObject> upperUI;
    bool driveReady = false;
    // Items join at the spawn, not at the drop, so one still held is already listed.
    std::vector<haul::Ref<haul::Transform>> allSpawnedObjectList;
    haul::Ref<haul::Transform> araba;

    void Awake() override;
    void Start() override;

    // Does nothing while an item is held; otherwise a null button throws before anything is
    // spawned.
    void ButtonPressed(int _id, ItemsUI* _itemsUI);
    void SetCanvasAnim(bool down);
    void changeFillBarAmount(int _id, bool fail);
    void ItemDropped(int id);
    void StartDrivingGame();

    static void Describe(haul::TypeBuilder<TransportManager>& t);

  private:
    void CheckForUIamount();
    void setRandomMoney();
    void SetUIelements();

    haul::Ref<MoveWithMouse> _moveWithMouse;
    haul::Ref<FillBarController> _fillBarController;
};
