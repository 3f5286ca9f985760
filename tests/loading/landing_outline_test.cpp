// The held item seen from the loading camera, steeply above, hides the aim
// line and the marker right under it; the landing outline rings the item's
// footprint on the surface it will land on, wide enough that most of it is
// drawn where the item is not, and it goes when the item is let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "LoadingTestSupport.h"
#include "engine/render/Bounds.h"
#include "engine/render/MeshRenderer.h"

namespace haul::loadingtest {
namespace {

// The screen rectangle that holds everything of the item's drawn box.
struct ScreenRect {
    Vec2 min{1e9f}, max{-1e9f};
    bool Holds(const Vec2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

Aabb DrawnBox(const Transform& item) {
    const MeshRenderer* mesh = item.gameObject().GetComponent<MeshRenderer>();
    if (!mesh) throw std::runtime_error("the item has no mesh");
    return TransformAabb(MeshBounds(mesh->mesh), item.localToWorldMatrix());
}

ScreenRect RectOnScreen(const Aabb& box) {
    ScreenRect rect;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                     corner & 4 ? box.max.z : box.min.z};
        const Vec2 s = LoadingScene::ScreenOf(p);
        rect.min = glm::min(rect.min, s);
        rect.max = glm::max(rect.max, s);
    }
    return rect;
}

// The share of a line's drawn length that falls outside `hidden`.
float ShareDrawnOutside(const LineRenderer& line, const ScreenRect& hidden) {
    float outside = 0, all = 0;
    constexpr int kSamples = 64;
    for (int i = 1; i < line.positionCount(); ++i) {
        const Vec2 a = LoadingScene::ScreenOf(line.GetPosition(i - 1));
        const Vec2 b = LoadingScene::ScreenOf(line.GetPosition(i));
        const float step = glm::distance(a, b) / kSamples;
        for (int k = 0; k < kSamples; ++k) {
            all += step;
            if (!hidden.Holds(glm::mix(a, b, (static_cast<float>(k) + 0.5f) / kSamples)))
                outside += step;
        }
    }
    return all > 0 ? outside / all : 0;
}

TEST(LandingOutline, RingsTheHeldItemsFootprintWhereItLandsAndShowsAroundIt) {
    // The crate, the fridge (tall) and the television (wide, shallow).
    for (int kind : {0, 4, 5}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        LoadingScene s(7, 1170, 2532);
        s.TapButton(kind);
        ASSERT_NE(s.held(), nullptr);
        s.DragHeldOver(kOverBed, false);
        s.Frames(1);  // the landing is looked for from where the frame before left it
        ASSERT_TRUE(s.mover().canDrop());
        const LineRenderer& outline = *s.mover().landingOutline;
        const LineRenderer& aim = *s.mover()._lineRenderer;
        ASSERT_EQ(outline.positionCount(), 5);
        EXPECT_EQ(outline.GetPosition(0), outline.GetPosition(4)) << "a closed line";

        // On the surface the aim line ends at, around the whole footprint.
        const Vec3 landing = aim.GetPosition(1);
        const Aabb item = DrawnBox(*s.held());
        for (int i = 0; i < 5; ++i) {
            const Vec3 p = outline.GetPosition(i);
            EXPECT_NEAR(p.y, landing.y, 0.05f);
            EXPECT_GT(std::abs(p.x - landing.x), 0.5f * (item.max.x - item.min.x) + 0.1f);
            EXPECT_GT(std::abs(p.z - landing.z), 0.5f * (item.max.z - item.min.z) + 0.1f);
        }
        EXPECT_NEAR(0.5f * (outline.GetPosition(0).x + outline.GetPosition(2).x), landing.x, 1e-4f);
        EXPECT_NEAR(0.5f * (outline.GetPosition(0).z + outline.GetPosition(2).z), landing.z, 1e-4f);

        // A good part of it is drawn where the item is not (0.54 to 0.55 of
        // it outside the rectangle round the item's drawn box); none of the
        // aim line is.
        const ScreenRect hidden = RectOnScreen(item);
        EXPECT_GT(ShareDrawnOutside(outline, hidden), 0.4f);
        EXPECT_LT(ShareDrawnOutside(aim, hidden), 0.1f) << "the fault this outline is for";

        // Let go, it lands, and the outline goes.
        s.Release();
        s.Frames(1);
        for (int i = 1; i < 5; ++i) EXPECT_EQ(outline.GetPosition(i), outline.GetPosition(0));
    }
}

}  // namespace
}  // namespace haul::loadingtest
