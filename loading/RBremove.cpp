/*
 * Destroys its object's Rigidbody on waking; without one, nothing happens.
 */
#include "loading/RBremove.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Rigidbody.h"

void RBremove::Awake() {
    if (auto* rb = GetComponent<haul::Rigidbody>()) haul::Destroy(rb);
}
