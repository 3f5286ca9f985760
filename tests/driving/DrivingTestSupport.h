#pragma once
// The real scene 0 driven in-process: cargo loaded by scripted taps and drags,
// the start-drive button pressed, and a steering finger that follows the
// middle of the road. Every touch is also written down as a line of the
// program's --script format, so the same run can be replayed by `haul`.
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "driving/DriveManager.h"
#include "driving/GearContoller.h"
#include "driving/MoveSwipe.h"
#include "engine/core/Runtime.h"
#include "engine/data/Prefs.h"
#include "loading/ItemData.h"
#include "loading/LoadingTestSupport.h"

namespace haul::drivetest {

using loadingtest::LoadingScene;

// The middle of the road from the yard to the end point, as (x, z) points.
struct Route {
    std::vector<Vec2> points;
};

class DrivingScene : public LoadingScene {
  public:
    explicit DrivingScene(uint32_t seed = 7) : LoadingScene(seed) {}

    DriveManager& drive() const { return *DriveManager::handle; }
    GearContoller& lever() const {
        return *engine->scene().Find("DriveCanvas")->GetComponent<GearContoller>();
    }
    MoveSwipe& swipe() const {
        return *engine->scene().Find("DriveCanvas")->GetComponent<MoveSwipe>();
    }
    Vec3 truck() const { return drive().rb->transform().position(); }
    // Degrees, 0 along +z, growing towards +x.
    float heading() const {
        Vec3 d = drive().TravelDirection();
        return glm::degrees(std::atan2(d.x, d.z));
    }

    // Touches, queued and written down.
    void Down(Vec2 p) {
        platform->QueueDown(frame(), p);
        Line("\"down\": " + Point(p));
    }
    void Move(Vec2 p) {
        platform->QueueMove(frame(), p);
        Line("\"move\": " + Point(p));
    }
    void Up() {
        platform->QueueUp(frame());
        Line("\"up\": true");
    }
    void TapRecorded(const std::string& target) {
        platform->QueueTap(frame(), target);
        Line("\"tap\": \"" + target + "\"");
        Frames(2);
    }

    // Drops items by the first shown button onto the bed until the meter
    // reaches the target, then presses "StartDriveButton" and waits out the
    // camera's glide.
    void LoadAndStart() {
        const Vec3 spots[] = {{-0.45f, 3.2f, -1.75f}, {0.45f, 3.2f, -1.75f}, {-0.45f, 3.2f, -0.5f},
                              {0.45f, 3.2f, -0.5f},   {0, 3.2f, 0.35f},      {0, 3.2f, -1.1f}};
        for (const Vec3& spot : spots) {
            if (meter().currentAmount >= loadingtest::kLoadTarget) break;
            TapRecorded("ItemButton#0");
            Vec3 from = held()->position();
            Down(FingerAbove(from));
            Frames(1);
            Move(FingerAbove(spot));
            Frames(1);
            Up();
            Frames(30);
        }
        Frames(30);
        TapRecorded("StartDriveButton");
        Frames(55);
    }

    // Steers along `route` with one finger held down, for at most `maxFrames`
    // frames or until `stop` holds; the finger lifts at the end.
    template <class Stop>
    int SteerAlong(const std::vector<Vec2>& route, float lateralOffset, int maxFrames, Stop stop) {
        const float width = static_cast<float>(loadingtest::kScreenWidth);
        const Vec2 anchor{width * 0.5f, 1100};
        bool down = false;
        float start = 0;  // the steering value when the finger went down
        int n = 0;
        for (; n < maxFrames && !stop(); ++n) {
            const float wanted = WantedSteer(route, lateralOffset);
            if (!down) {
                start = swipe().SumValue;
                Down(anchor);
                down = true;
            } else {
                const float x = anchor.x + (wanted - start) / swipe().Sensivity * width;
                Move({std::clamp(x, 1.0f, width - 1), anchor.y});
            }
            Frames(1);
        }
        if (down) {
            Up();
            Frames(1);
        }
        return n;
    }

    // The steering value that turns the truck towards a point a little
    // ahead on the route (shifted sideways by `lateralOffset`, + right).
    float WantedSteer(const std::vector<Vec2>& route, float lateralOffset) const {
        const Vec3 t = truck();
        const Vec2 p{t.x, t.z};
        // The nearest segment, then a point 7 units further along the route.
        size_t best = 0;
        float bestD = 1e9f, bestT = 0;
        for (size_t i = 0; i + 1 < route.size(); ++i) {
            Vec2 a = route[i], b = route[i + 1];
            float len2 = glm::dot(b - a, b - a);
            float u = std::clamp(glm::dot(p - a, b - a) / len2, 0.0f, 1.0f);
            float d = glm::length(p - (a + (b - a) * u));
            if (d < bestD) bestD = d, best = i, bestT = u;
        }
        float ahead = 7;
        size_t i = best;
        Vec2 at = route[i] + (route[i + 1] - route[i]) * bestT;
        while (true) {
            float left = glm::length(route[i + 1] - at);
            if (ahead <= left || i + 2 >= route.size()) {
                Vec2 dir = glm::normalize(route[i + 1] - route[i]);
                at += dir * std::min(ahead, left);
                at += Vec2(dir.y, -dir.x) * lateralOffset;  // right of the heading
                break;
            }
            ahead -= left;
            at = route[++i];
        }
        float target = glm::degrees(std::atan2(at.x - p.x, at.y - p.y));
        float error = std::remainder(target - heading(), 360.0f);
        float speed = std::max(std::abs(drive().forceMultiply), 0.5f);
        // Turn at the rate that closes the error in about a second.
        return std::clamp(error / speed, -8.0f, 8.0f);
    }

    const std::string& script() const { return script_; }

    // Scene 0's road as (x, z) points: "middle" follows its middle line,
    // "lane" passes the obstacles on the side that is free, "straight_on"
    // rounds the first barrier and then ignores the first bend.
    static std::vector<Vec2> RoadRoute(const char* which) {
        std::ifstream in(std::string(HAUL_TEST_FIXTURES) + "/road_route.json");
        nlohmann::json j = nlohmann::json::parse(in);
        std::vector<Vec2> points;
        for (const auto& p : j.at(which))
            points.push_back({p.at(0).get<float>(), p.at(1).get<float>()});
        return points;
    }

  private:
    static std::string Point(Vec2 p) {
        return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]";
    }
    void Line(const std::string& event) {
        script_ += "{\"frame\": " + std::to_string(frame()) + ", " + event + "}\n";
    }
    std::string script_;
};

}  // namespace haul::drivetest
