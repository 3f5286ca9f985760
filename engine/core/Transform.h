#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace haul {

// Position, rotation and scale relative to the parent. World getters walk
// the parent chain; world setters convert into the parent's space.
class Transform final : public Component {
    HAUL_COMPONENT(Transform)
  public:
    ~Transform() override;

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 localToWorldMatrix() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    int GetSiblingIndex() const;
    // keepWorldPose: the object stays where it is in the world; otherwise its
    // local values are kept and it moves with the new parent.
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    bool IsChildOf(const Transform* other) const;

    // Counts every change to this transform (not its parents'); the physics
    // and UI layers compare it to know what to re-read.
    uint32_t version() const { return version_; }

  private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    friend class TransformChanges;
    // Leaves the parent's children, telling the parent's components.
    void DetachFromParent();
    // Tells this object's components that its children changed.
    void ChildrenChanged();
    // Tells the components of this object and everything under it that the
    // chain of parents above them changed.
    void ParentChanged();
    static void Send(GameObject& object, void (Component::*hook)(), const char* name);
    // Counts the change and lists it for whoever tracks changes.
    void Changed();

    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint32_t version_ = 0;
    bool listedAsChanged_ = false;  // in TransformChanges' list
};

}  // namespace haul
