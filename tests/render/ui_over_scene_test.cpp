// The UI over the 3D scene: an opaque plain quad hides the meshes under it
// (the renderer skips shading them), and nothing else: every pixel outside
// it, and those of quads drawn over it, come out as in the frame without it.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "tests/support/OffscreenTestPlatform.h"

namespace haul {
namespace {

constexpr int kW = 160, kH = 240;

struct Rect {
    int x0, y0, x1, y1;
    bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// A lit ground and a box under a see-through bar; then, if asked, an opaque
// panel over the box, and a see-through label across the panel's edge.
std::vector<unsigned char> DrawFrame(Platform& platform, Renderer& r, const Rect* panel,
                                     const Rect* label) {
    CameraView camera;
    camera.position = {0, 3, -6};
    camera.rotation = QuatFromEuler({20, 0, 0});
    camera.fieldOfView = 60;
    DirectionalLight light;
    light.direction = glm::normalize(Vec3(0.4f, -0.8f, 0.3f));
    r.SetLight(light);
    r.BeginFrame(kW, kH, camera);
    r.DrawMesh(MeshKind::Plane, glm::scale(Mat4(1), Vec3(20, 1, 20)), Color{0.4f, 0.7f, 0.3f, 1});
    r.DrawMesh(MeshKind::Box,
               glm::translate(Mat4(1), Vec3(0, 0.6f, 0)) * glm::scale(Mat4(1), Vec3(2)),
               Color{0.9f, 0.3f, 0.2f, 1});
    r.DrawRect({0, 0, kW, 40}, Color{0, 0, 0.2f, 0.5f});
    auto rect = [](const Rect& a) {
        return UiRect{static_cast<float>(a.x0), static_cast<float>(a.y0),
                      static_cast<float>(a.x1 - a.x0), static_cast<float>(a.y1 - a.y0)};
    };
    if (panel) r.DrawRect(rect(*panel), Color{0.95f, 0.95f, 0.9f, 1});
    if (label) r.DrawRect(rect(*label), Color{0.1f, 0.2f, 0.9f, 0.5f});
    r.EndFrame();
    r.Finish();
    return platform.ReadPixels();
}

bool Reddish(const unsigned char* p) {
    return p[0] > p[1] + 40 && p[0] > p[2] + 40;
}

TEST(UiOverScene, AnOpaquePanelChangesOnlyThePixelsItCovers) {
    std::string whyNot;
    std::unique_ptr<Platform> platform = TryOffscreenPlatform(OffscreenTestOptions(kW, kH), whyNot);
    if (!platform) GTEST_SKIP() << whyNot;
    Renderer r;
    const Rect panel{40, 90, 120, 170};
    const Rect label{30, 100, 70, 120};
    DrawFrame(*platform, r, nullptr, nullptr);  // the first frame builds what later ones reuse
    const std::vector<unsigned char> scene = DrawFrame(*platform, r, nullptr, nullptr);
    const std::vector<unsigned char> labelled = DrawFrame(*platform, r, nullptr, &label);
    const std::vector<unsigned char> both = DrawFrame(*platform, r, &panel, &label);
    int boxUnderPanel = 0, outside = 0, labelOff = 0, labelOn = 0, panelOnly = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            auto same = [&](const std::vector<unsigned char>& a) {
                return a[i] == both[i] && a[i + 1] == both[i + 1] && a[i + 2] == both[i + 2];
            };
            const bool inPanel = panel.Holds(x, y), inLabel = label.Holds(x, y);
            if (inPanel) boxUnderPanel += Reddish(&scene[i]);
            if (!inPanel && !inLabel) outside += !same(scene);
            if (!inPanel && inLabel) {
                // Half blue over the scene, which must still be drawn under it.
                const float blue[3] = {0.1f, 0.2f, 0.9f};
                for (int c = 0; c < 3; ++c) {
                    const float over = blue[c] * 127.5f + scene[i + c] * 0.5f;
                    labelOff += std::abs(both[i + c] - over) > 2.0f;
                }
                labelOff += !same(labelled);
            }
            if (inPanel && inLabel) labelOn += both[i + 2] < 200 || both[i] > 160;
            if (inPanel && !inLabel)
                panelOnly += std::abs(both[i] - 242) > 1 || std::abs(both[i + 2] - 230) > 1;
        }
    EXPECT_GT(boxUnderPanel, 100) << "the box should be under the panel";
    EXPECT_EQ(outside, 0) << "pixels neither quad covers changed";
    EXPECT_EQ(labelOff, 0) << "the label off the panel is not half blue over the scene";
    EXPECT_EQ(panelOnly, 0) << "the panel is not its own colour";
    EXPECT_EQ(labelOn, 0) << "the label over the panel is not blue over white";
}

}  // namespace
}  // namespace haul
