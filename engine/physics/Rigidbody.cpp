/*
 * Routes each operation either to a live body in the physics world or to values held on the
 * component. With a module and a valid body handle, calls go straight to the world; before that,
 * velocity and force given to a dynamic body wait in the pending fields. Awake registers with the
 * engine's module, and enabling, disabling or reparenting only marks the structure as changed
 * there.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/data/Registry.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsModule.h"

namespace haul {

void Rigidbody::Awake() {
    Engine* engine = Engine::CurrentOrNull();
    // Without an engine nothing is registered, so the setters below just store their values.
    if (!engine) return;  // built outside a running engine: plain data
    PhysicsModule* module = PhysicsModule::Of(engine);
    if (!module)
        throw std::logic_error("the engine has no physics module (PhysicsModule::Install)");
    module->Register(*this);
}

void Rigidbody::OnDestroy() {
    if (module_) module_->Unregister(*this);
}

void Rigidbody::OnEnable() {
    if (module_) module_->MarkStructureChanged();
}

void Rigidbody::OnDisable() {
    if (module_) module_->MarkStructureChanged();
}

void Rigidbody::OnTransformParentChanged() {
    if (module_) module_->MarkStructureChanged();
}

void Rigidbody::SetMass(float mass) {
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected along
    // with zero and negatives.
    if (!(mass > 0) || !std::isfinite(mass))
        throw ArgumentOutOfRangeError("Rigidbody mass must be positive, not " +
                                      std::to_string(mass));
    mass_ = mass;
    if (module_ && body_.valid()) module_->world().SetMass(body_, mass);
}

void Rigidbody::SetKinematic(bool kinematic) {
    // Setting the current value again must not discard pending motion, which the lines below clear
    // on a real switch.
    if (kinematic_ == kinematic) return;
    kinematic_ = kinematic;
    pendingVelocity_ = Vec3{0};
    pendingForce_ = Vec3{0};
    if (module_ && body_.valid()) module_->world().SetKinematic(body_, kinematic);
}

Vec3 Rigidbody::velocity() const {
    if (module_ && body_.valid()) return module_->world().LinearVelocity(body_);
    return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    // A kinematic component without a body drops the velocity instead of holding it.
    if (module_ && body_.valid())
        module_->world().SetLinearVelocity(body_, velocity);
    else if (Dynamic())
        pendingVelocity_ = velocity;
}

Vec3 Rigidbody::position() const {
    if (module_ && body_.valid()) return module_->world().Position(body_);
    return transform().position();
}

Quat Rigidbody::rotation() const {
    if (module_ && body_.valid()) return module_->world().Rotation(body_);
    return transform().rotation();
}

void Rigidbody::SetPosition(const Vec3& position) {
    // The transform goes first because the body's pose below takes its rotation from it.
    transform().SetPosition(position);
    if (module_ && body_.valid()) module_->world().SetPose(body_, position, transform().rotation());
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    bool live = module_ && body_.valid();
    if (mode == ForceMode::Impulse) {
        if (live)
            module_->world().AddImpulse(body_, force);
        else if (Dynamic())
            pendingVelocity_ += force / mass_;
    } else {
        if (live)
            module_->world().AddForce(body_, force);
        else if (Dynamic())
            pendingForce_ += force;
    }
}

bool Rigidbody::IsSleeping() const {
    return module_ && body_.valid() && module_->world().IsSleeping(body_);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
        .Above(0, 1e9)
        .Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetKinematic);
}

}  // namespace haul
