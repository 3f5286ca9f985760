#include "loading/MoveWithMouse.h"

#include "engine/data/Registry.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "loading/ItemData.h"
#include "loading/TransportManager.h"

namespace {
constexpr float kLandingSearchDistance = 10.0f;
const haul::Vec3 kMarkerLift{0, 0.25f, 0};
const haul::Vec3 kMarkerParking{20, 20, 20};
// How far the landing outline stands out from the item's footprint on each
// side, and above the surface it lies on (clear of its faces).
constexpr float kOutlineMargin = 0.15f;
constexpr float kOutlineLift = 0.03f;
// A closed rectangle: the first corner again at the end.
constexpr int kOutlinePoints = 5;
}  // namespace

void MoveWithMouse::Moving() {
    if (!Damga) {
        hideObjects();
        return;
    }
    rayForTarget();

    uint32_t dragMask = haul::LayerMask::GetMask("MouseControl");
    // Refs, so that a missing camera or body fails as the usual exception.
    haul::Ref<haul::Camera> camera = haul::Camera::main();
    haul::Ray ray = camera->ScreenPointToRay(haul::Input::TouchPosition());

    if (haul::Input::TouchHeld()) {
        haul::RaycastHit surface;
        // On a miss MousePosFollow keeps its last point, so the next hit moves the item by the
        // whole gap.
        if (!haul::Physics::Raycast(ray.origin, ray.direction, surface,
                                    std::numeric_limits<float>::infinity(), dragMask))
            return;  // the start point or the move waits for a frame whose ray hits
        if (!FirstTouch) {
            // The first hit just records where the finger is, so the item does not jump to it: a
            // touch at x 3 that slides to 3.5 moves the item by 0.5.
            MousePos = MousePosFollow = surface.point;
            FirstTouch = true;
        } else {
            MousePos = surface.point;
            Damga->SetPosition(Damga->position() + (MousePos - MousePosFollow));
            MousePosFollow = MousePos;
        }
    } else if (haul::Input::TouchReleased()) {
        // Reset even when the drop is refused below, so the next touch starts from its own point
        // instead of the old one.
        FirstTouch = false;
        if (!droppable) return;  // stays held where it is
        haul::GameObject& item = Damga->gameObject();
        haul::Ref<haul::Rigidbody>(item.GetComponent<haul::Rigidbody>())->SetKinematic(false);
        item.SetLayer(0);
        haul::Ref<TransportManager> manager = GetComponent<TransportManager>();
        manager->SetCanvasAnim(false);
        ItemData* data = item.GetComponent<ItemData>();
        if (!data)
            throw haul::NullReferenceError("the held item '" + item.name() + "' has no ItemData");
        manager->changeFillBarAmount(data->Id, false);
        Damga = nullptr;
    }
}

void MoveWithMouse::rayForTarget() {
    haul::Vec3 from = Damga->position();
    if (!haul::Physics::Raycast(from, haul::Vec3(0, -1, 0), Hit, kLandingSearchDistance,
                                lineRendererMask.value)) {
        droppable = false;
        hideObjects();
        haul::Log::Info("no rayHit");
        return;
    }
    _lineRenderer->SetPosition(0, from);
    _lineRenderer->SetPosition(1, Hit.point);
    targetSphere->SetPosition(Hit.point + kMarkerLift);
    outlineLanding();
    haul::Log::Info(Hit.gameObject->name());
    droppable = true;
}

void MoveWithMouse::outlineLanding() {
    if (!landingOutline) return;
    // The item's drawn box, as the world's axes hold it, set down where the
    // ray lands; an item without a mesh of its own is outlined as a point.
    const haul::MeshRenderer* mesh = Damga->gameObject().GetComponent<haul::MeshRenderer>();
    haul::Vec3 half(0);
    if (mesh) {
        const haul::Aabb box =
            haul::TransformAabb(haul::MeshBounds(mesh->mesh), Damga->localToWorldMatrix());
        half = (box.max - box.min) * 0.5f;
    }
    const float x = half.x + kOutlineMargin, z = half.z + kOutlineMargin;
    const haul::Vec3 at = Hit.point + haul::Vec3(0, kOutlineLift, 0);
    const haul::Vec3 corners[kOutlinePoints] = {
        at + haul::Vec3(-x, 0, -z), at + haul::Vec3(x, 0, -z), at + haul::Vec3(x, 0, z),
        at + haul::Vec3(-x, 0, z), at + haul::Vec3(-x, 0, -z)};
    // Its points are made once, on the first item held.
    if (landingOutline->positionCount() != kOutlinePoints)
        landingOutline->positions.assign(kOutlinePoints, haul::Vec3(0));
    for (int i = 0; i < kOutlinePoints; ++i) landingOutline->SetPosition(i, corners[i]);
}

void MoveWithMouse::hideObjects() {
    _lineRenderer->SetPosition(0, haul::Vec3(0));
    _lineRenderer->SetPosition(1, haul::Vec3(0));
    targetSphere->SetPosition(kMarkerParking);
    // Points all at one place draw nothing.
    if (landingOutline)
        for (int i = 0; i < landingOutline->positionCount(); ++i)
            landingOutline->SetPosition(i, haul::Vec3(0));
}

void MoveWithMouse::Describe(haul::TypeBuilder<MoveWithMouse>& t) {
    t.State("Damga", &MoveWithMouse::Damga)
        .Field("lineRendererMask", &MoveWithMouse::lineRendererMask)
        .Field("targetSphere", &MoveWithMouse::targetSphere)
        .Required()
        .Field("_lineRenderer", &MoveWithMouse::_lineRenderer)
        .Required()
        .Field("landingOutline", &MoveWithMouse::landingOutline)
        .State("FirstTouch", &MoveWithMouse::FirstTouch)
        .State("droppable", &MoveWithMouse::droppable);
}
