/*
 * Prints forty samples, ten frames apart, of the position, velocity and sleep state of a kind 2
 * item on the bed, and expects nothing.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "LoadingTestSupport.h"
#include "engine/physics/Rigidbody.h"
namespace haul::loadingtest {
TEST(Explore, Ball) {
    LoadingScene s;
    GameObject* item = s.PlaceOnBed(2);
    auto* rb = item->GetComponent<Rigidbody>();
    for (int i = 0; i < 400; i += 10) { auto p = item->transform().position(); auto v = rb->velocity(); std::printf("%d pos %.3f %.3f %.3f v %.3f %.3f %.3f sleep %d\n", i, p.x, p.y, p.z, v.x, v.y, v.z, rb->IsSleeping()); s.Frames(10); }
}
}
