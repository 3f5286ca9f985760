/*
 * Runs the drive as a state machine stepped once per Update. StartDrive enters Driving,
 * StartHitBack switches to a timed knock-back that falls back to Driving, and reaching the end
 * point leads through one Finish step to Idle. The truck moves by writing its transform from the
 * speed factor and steering that IncreaseOrDecreaseGearSpeed sets, while the cargo is pushed with
 * physics impulses. Awake publishes the object in the static handle, so the handle is of use only
 * after that.
 */
#include "driving/DriveManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Prefs.h"
#include "engine/data/Registry.h"
#include "loading/FillBarController.h"
#include "loading/TransportManager.h"
#include "motion/TovikLibrary.h"

haul::Ref<DriveManager> DriveManager::handle;

namespace {
constexpr int kLoadingScene = 0;
constexpr int kShopScene = 1;

// Money only ever grows by a finish; a sum past the int range stays at its end
// instead of wrapping round to a debt.
int SaturatedSum(int a, int b) {
    // Added in 64 bits because int overflow is undefined: 2147483647 + 5 becomes 2147483652 and is
    // clamped back to 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(
        std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

void DriveManager::Awake() {
    handle = this;
    // Lets StartHitBack rebuild its log line in place, without new heap memory while it fits in 96
    // characters.
    forceLine_.reserve(96);
}

void DriveManager::IncreaseOrDecreaseGearSpeed(bool increasing, float rotateSpeed) {
    const float dt = haul::Time::deltaTime();
    // The step that crosses a limit is kept for one frame; the next call snaps back.
    if (increasing) {
        if (forceMultiply < kForwardLimit)
            forceMultiply += kRamp * dt;
        else
            forceMultiply = kForwardLimit;
    } else {
        if (forceMultiply > kReverseLimit)
            forceMultiply -= kRamp * dt;
        else
            forceMultiply = kReverseLimit;
    }
    rotSpeed = rotateSpeed;
}

void DriveManager::StartDrive() {
    destroyingPlane->SetActive(false);
    _driveEvents = DriveEvents::Driving;
    driveCanvas->SetActive(true);
    rb->SetKinematic(false);
    if (level) level->DriveStarted();
}

// Points from camPlace to the truck. The height is dropped after normalising, so the result is
// shorter than 1 when the two differ in height: an offset of (0, -3, 4) gives (0, 0, 0.8), and the
// truck covers 0.8 of its speed factor.
haul::Vec3 DriveManager::TravelDirection() const {
    haul::Vec3 d = haul::SafeNormalize(rb->position() - camPlace->position());
    d.y = 0;
    return d;
}

void DriveManager::Update() {
    // The state step still runs on the frame that asks for the reload; the
    // load itself happens after the frame.
    if (rb->transform().position().y < kFallHeight) {
        if (level) level->Failed();
        haul::SceneManager::LoadScene(kLoadingScene);
    }
    switch (_driveEvents) {
        case DriveEvents::Idle:
            break;
        case DriveEvents::Driving:
            driving();
            break;
        case DriveEvents::HitBack:
            HitBackStep();
            break;
        case DriveEvents::Finish:
            FinishStep();
            break;
        default:
            throw haul::ArgumentOutOfRangeError("DriveManager: no drive state " +
                                                std::to_string(static_cast<int>(_driveEvents)));
    }
}

void DriveManager::driving() {
    const float dt = haul::Time::deltaTime();
    haul::Transform& body = rb->transform();
    body.SetPosition(body.position() + TravelDirection() * (forceMultiply * dt));
    realCar->SetLocalEulerAngles({rotSpeed * forceMultiply / kTiltDivisor, 0, 0});
    haul::Vec3 e = body.localEulerAngles();
    // The turn scales with the speed factor, so a standing truck does not turn and a reversing one
    // turns the other way.
    e.y += rotSpeed * forceMultiply * dt;
    body.SetLocalEulerAngles(e);
    if (glm::distance(rb->position(), endPoint->position()) < kFinishDistance)
        _driveEvents = DriveEvents::Finish;
}

void DriveManager::StartHitBack() {
    // From the first knock-back step until the refill the timer is below its full value, so
    // further contacts in that time are ignored.
    if (hitBackTimer < kHitBackSeconds) return;
    _driveEvents = DriveEvents::HitBack;
    for (const haul::Ref<haul::Transform>& item : TransportManager::handle->allSpawnedObjectList) {
        // The cargo is thrown the way the truck was going, while the truck itself is moved the
        // opposite way.
        const haul::Vec3 push = TravelDirection() * forceMultiply;
        forceLine_ = "ForceApplied+";
        haul::AppendVector(forceLine_, push);
        haul::Log::Info(forceLine_);
        auto* body = item->gameObject().GetComponent<haul::Rigidbody>();
        if (!body)
            throw haul::NullReferenceError("cargo item '" + item->gameObject().Path() +
                                           "' has no Rigidbody");
        body->AddForce(push * kCargoImpulse, haul::ForceMode::Impulse);
    }
}

void DriveManager::HitBackStep() {
    if (hitBackTimer > 0) {
        const float dt = haul::Time::deltaTime();
        hitBackTimer -= dt;
        haul::Transform& body = rb->transform();
        // The remaining time scales the speed, so the knock-back fades out: with a factor of 4 and
        // 0.5 seconds left it is 2 units a second along TravelDirection.
        body.SetPosition(body.position() - TravelDirection() * (forceMultiply * hitBackTimer * dt));
    } else {
        // The refill must go with the return to Driving, or StartHitBack would refuse every later
        // contact.
        hitBackTimer = kHitBackSeconds;
        _driveEvents = DriveEvents::Driving;
    }
}

void DriveManager::FinishStep() {
    for (const haul::Ref<haul::GameObject>& effect : particles) effect->SetActive(true);
    const int total = FillBarController::handle->currentAmount;
    const int money = SaturatedSum(haul::Prefs::GetInt("Money", 0), total);
    // Completed receives the new total, not the amount just earned; without a level the total is
    // stored here.
    if (level)
        level->Completed(money);
    else
        haul::Prefs::SetInt("Money", money);
    TovikLibraryClasses::TovikLibrary::TovikCountDown(
        kShopDelay, [] { haul::SceneManager::LoadScene(kShopScene); });
    // Set at once, not after the shop delay, so the money is added a single time.
    _driveEvents = DriveEvents::Idle;
}

void DriveManager::Describe(haul::TypeBuilder<DriveManager>& t) {
    t.Field("driveCanvas", &DriveManager::driveCanvas)
        .Required()
        .Field("rb", &DriveManager::rb)
        .Required()
        .Field("realCar", &DriveManager::realCar)
        .Required()
        .State("rotSpeed", &DriveManager::rotSpeed)
        .Field("forceMultiply", &DriveManager::forceMultiply)
        .Range(kReverseLimit, kForwardLimit)
        .State("hitBackTimer", &DriveManager::hitBackTimer)
        .Field("camPlace", &DriveManager::camPlace)
        .Required()
        .Field("destroyingPlane", &DriveManager::destroyingPlane)
        .Required()
        .Field("endPoint", &DriveManager::endPoint)
        .Required()
        .Field("particles", &DriveManager::particles)
        // The state the scene starts in (Idle as a rule); the drive sets it from then on.
        .Field("_driveEvents", &DriveManager::_driveEvents)
        .Field("level", &DriveManager::level)
        .Method("StartDrive", &DriveManager::StartDrive);
}
