/*
 * Keeps the transform tree and converts between local and world space. Only local values are
 * stored; world values are worked out on each call by climbing the parent chain, so moving a
 * parent needs no update of its children, and their versions do not change either. The local
 * setters end in Changed, which counts the change and reports it to TransformChanges, and the
 * world setters go through the local ones. Changing parents also refreshes the active state and
 * tells the affected components.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TransformChanges.h"

namespace haul {

// Calls a hierarchy hook on the object's live components, awoken or not: a
// hook only marks what a component found stale, and one not yet awoken may
// have looked already.
void Transform::Send(GameObject& object, void (Component::*hook)(), const char* name) {
    if (object.destroyed()) return;
    Engine* engine = Engine::CurrentOrNull();
    // By index: a hook may add components.
    const auto& components = object.components();
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        // Checked on each round, as an earlier hook may have destroyed this component.
        if (c->destroyed_) continue;
        if (engine)
            engine->Guard(*c, name, [c, hook] { (c->*hook)(); });
        else
            (c->*hook)();
    }
}

void Transform::ChildrenChanged() {
    Send(gameObject(), &Component::OnTransformChildrenChanged, "OnTransformChildrenChanged");
}

void Transform::ParentChanged() {
    Send(gameObject(), &Component::OnTransformParentChanged, "OnTransformParentChanged");
    // Depth first through the whole subtree, since a new ancestor concerns the deepest descendant
    // as well.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ParentChanged();
}

Transform::~Transform() {
    // The change list holds raw pointers, so a listed transform must leave it before its memory
    // goes.
    TransformChanges::Forget(*this);
}

void Transform::Changed() {
    // Unsigned and free to wrap, so compare versions for being different, not for being larger.
    ++version_;
    if (TransformChanges::tracking()) TransformChanges::Note(*this);
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Changed();
}
void Transform::SetLocalRotation(const Quat& q) {
    // Rotating a vector by a quaternion assumes unit length; normalizing here keeps that true for
    // the code below.
    localRotation_ = glm::normalize(q);
    Changed();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Changed();
}

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    return glm::normalize(parent_->rotation() * localRotation_);
}

Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // Multiplied axis by axis without regard to rotation, so under a rotated parent with uneven
    // scale this is only an approximation.
    return parent_->lossyScale() * localScale_;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    // Scale, then rotate, then move. With position (1,0,0), scale 2 and no rotation, the local
    // point (3,0,0) becomes (7,0,0).
    Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    // Undoes TransformPoint in reverse, outermost parent first: 7 in the example there gives (7 -
    // 1) / 2 = 3. An axis with scale 0 has no inverse and yields 0 instead of infinity.
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 unrotated = glm::inverse(localRotation_) * (p - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
            safeDiv(unrotated.z, localScale_.z)};
}

void Transform::SetPosition(const Vec3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= childCount()) throw ArgumentOutOfRangeError("child index out of range");
    return children_[static_cast<size_t>(i)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this transform itself, so it counts as its own child; SetParent relies on that to
    // refuse itself as parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    Transform* old = parent_;
    // Cut on both sides before the hook runs, so the old parent's components see the tree without
    // this child.
    parent_ = nullptr;
    Scene::NoteStructureChange();
    old->ChildrenChanged();
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    // A parent inside our own subtree would make a cycle.
    if (newParent && newParent->IsChildOf(this)) return;
    if (newParent && &newParent->gameObject().scene() != &gameObject().scene()) return;
    // Read before detaching, because these getters climb the old parent chain.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = newParent;
    Scene::NoteStructureChange();
    if (newParent) {
        newParent->children_.push_back(this);
        newParent->ChildrenChanged();
    }
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A world scale of 6 under a parent scale of 2 gives a local 3. Where the parent's scale
        // is 0, the world scale is stored undivided.
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3(1);
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                       safeDiv(worldScale.z, ps.z)});
    }
    // Needed even when the local values were kept, as the world pose may now differ.
    Changed();
    // Comes before ParentChanged, so the hooks already see the new active state. A root has no
    // parent to switch it off, hence true.
    gameObject().RefreshActiveInHierarchy(newParent ? newParent->gameObject().activeInHierarchy()
                                                    : true);
    ParentChanged();
}

}  // namespace haul
