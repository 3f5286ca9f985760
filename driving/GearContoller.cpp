/*
 * Passes a ramp direction and the swipe's steering value to the drive manager once per frame,
 * turns the wheel to match, and eases the steering back when no touch is held. A lever press
 * starts the knob's move and locks the lever. The move's callback commits the new position, so the
 * truck keeps ramping the old way while the knob travels. Start has to fetch the swipe component
 * before Update dereferences it.
 */
#include "driving/GearContoller.h"

#include "driving/DriveManager.h"
#include "driving/MoveSwipe.h"
#include "engine/core/Runtime.h"
#include "engine/data/Registry.h"
#include "motion/TovikLibrary.h"

namespace {
constexpr haul::Color kCurrent{1, 0, 0, 1};
constexpr haul::Color kIdle{1, 1, 1, 1};
}  // namespace

void GearContoller::Start() {
    _moveSwipe = GetComponent<MoveSwipe>();
    gearNames.at(1)->color = kCurrent;
}

void GearContoller::Update() {
    MoveSwipe& swipe = *_moveSwipe;
    if (gearPos == 0)
        _manager->IncreaseOrDecreaseGearSpeed(false, swipe.SumValue);
    else if (gearPos == 1)
        _manager->IncreaseOrDecreaseGearSpeed(true, swipe.SumValue);
    // Opposite in sign to the steering: a value of 5 turns the wheel to -30 degrees.
    Direksion->SetLocalEulerAngles({0, 0, kWheelDegreesPerUnit * swipe.SumValue});
    // MoveSwipe copies SumValue while no finger is down, so the next drag starts from the drifted
    // value.
    if (haul::Input::TouchHeld()) return;
    // Not clamped at zero: a step may carry the value past it, and the next
    // frame steps back unless it landed inside the resting band.
    const float v = swipe.SumValue;
    const float dt = haul::Time::deltaTime();
    // With a frame of 0.02 s the step is 0.2: 0.15 becomes -0.05 and rests there.
    if (v > kRestBand)
        swipe.SumValue = v - kReturnPerSecond * dt;
    else if (v < -kRestBand)
        swipe.SumValue = v + kReturnPerSecond * dt;
}

void GearContoller::ChangeGear() {
    if (gearChanging) return;
    // Neither label is lit while the knob travels; Arrive lights the new one.
    gearNames.at(0)->color = kIdle;
    gearNames.at(1)->color = kIdle;
    gearChanging = true;
    const int to = gearPos == 1 ? 0 : 1;
    haul::Ref<GearContoller> self(this);
    TovikLibraryClasses::TovikLibrary::TovikMove(&*realGear, &*GearPos.at(static_cast<size_t>(to)),
                                                 kKnobSeconds, [self, to] { self->Arrive(to); });
}

void GearContoller::Arrive(int position) {
    gearPos = position;
    gearChanging = false;
    gearNames.at(static_cast<size_t>(position))->color = kCurrent;
}

void GearContoller::Describe(haul::TypeBuilder<GearContoller>& t) {
    t.Field("GearPos", &GearContoller::GearPos)
        .Required()
        .Field("realGear", &GearContoller::realGear)
        .Required()
        .Field("_manager", &GearContoller::_manager)
        .Required()
        .State("gearPos", &GearContoller::gearPos)
        .State("gearChanging", &GearContoller::gearChanging)
        .Field("Direksion", &GearContoller::Direksion)
        .Required()
        .State("_moveSwipe", &GearContoller::_moveSwipe)
        .Field("gearNames", &GearContoller::gearNames)
        .Required()
        .Method("ChangeGear", &GearContoller::ChangeGear)
        // A place and a label for each of the two gears, reverse then drive.
        .Check([](const GearContoller& g) -> std::string {
            // Longer lists pass, since the code indexes just slots 0 and 1.
            for (const auto& [name, size] : {std::pair{"GearPos", g.GearPos.size()},
                                             std::pair{"gearNames", g.gearNames.size()}})
                if (size < 2)
                    return std::string(name) + " has " + std::to_string(size) +
                           " entries for the two gears";
            return "";
        });
}
