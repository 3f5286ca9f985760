/*
 * Passes a contact tagged "Obstacle" on to the drive manager through its static handle.
 */
#include "driving/CarColDetection.h"

#include "driving/DriveManager.h"

void CarColDetection::OnCollisionEnter(const haul::Collision& collision) {
    if (collision.tag() == "Obstacle") DriveManager::handle->StartHitBack();
}
