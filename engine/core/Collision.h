#pragma once
#include <string>

namespace haul {

class GameObject;
class Transform;

// What OnCollisionEnter receives: the other object of a contact that began.
struct Collision {
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    const std::string& tag() const;
};

}  // namespace haul
