/*
 * Checks how PagePlatform wraps another platform and merges several reasons to pause into one
 * stream of pause changes. Page events go straight to the wrapper, window events and touches are
 * queued on the headless platform inside it, and BeginFrame hands over what has gathered since the
 * last frame. A table of step lists drives most of this, comparing the changes seen by each frame
 * and the values returned by the page calls. The other tests check that the paused state changes
 * without waiting for a frame, and that input, quit and screen size come through from the inner
 * platform.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/web/PagePlatform.h"

namespace haul {
namespace {

// One page or window event, then (optionally) a frame that collects the
// pause changes so far.
enum class Step {
    Hide,
    Show,
    PageHide,
    PageShow,
    Lose,
    Restore,
    TurnAway,
    TurnBack,
    WindowPause,
    WindowResume,
    Frame
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    // An empty inner list is a frame that saw no change, so {{}} means one quiet frame, not zero
    // frames.
    std::vector<std::vector<bool>> framesSaw;  // pause changes seen by each Frame step
    // Filled by SetPageHidden, PageHide and SetGraphicsLost, in step order. PageShow, the turn
    // steps and the window steps add nothing.
    std::vector<bool> persisted;               // return values of the page events that have one
};

class PagePlatformTest : public ::testing::Test {
  protected:
    // The raw pointer is taken before the move, since inner is null afterwards. Calling this again
    // replaces page_ along with the inner platform it owns, and points inner_ at the new one.
    void SetUp() override {
        auto inner = std::make_unique<HeadlessPlatform>(390, 844);
        inner_ = inner.get();
        page_ = std::make_unique<PagePlatform>(std::move(inner));
    }
    // Uses a fresh PlatformEvents each time, so the result holds this frame's changes only.
    std::vector<bool> Frame() {
        PlatformEvents events;
        page_->BeginFrame(frame_++, touch_, events);
        return events.pauseChanges;
    }

    // Not owned: it is valid only as long as the current page_ lives.
    HeadlessPlatform* inner_ = nullptr;
    std::unique_ptr<PagePlatform> page_;
    TouchState touch_;
    // The number the next BeginFrame will get. SetUp doesn't reset it, so it keeps rising from
    // case to case.
    int frame_ = 0;
};

// A pause is reported when the first reason begins and a resume when the last one ends. In "window
// loses focus while hidden", Hide gives true and WindowPause adds nothing; Show gives an empty
// frame because the window still pauses; WindowResume then gives false.
TEST_F(PagePlatformTest, PageAndWindowReasonsGiveOnePauseAndOneResume) {
    using S = Step;
    // The returned values follow the single event, not the merged state: in the last case Show
    // returns false although the lost graphics still hold the pause. Hiding twice returns true
    // twice but reports one pause.
    const Case cases[] = {
        {"hidden then shown", {S::Hide, S::Show, S::Frame}, {{true, false}}, {true, false}},
        {"hidden, one frame, shown",
         {S::Hide, S::Frame, S::Show, S::Frame},
         {{true}, {false}},
         {true, false}},
        {"left after hiding, back from the cache",
         {S::Hide, S::PageHide, S::Frame, S::PageShow, S::Frame, S::Show, S::Frame},
         {{true}, {}, {false}},
         {true, true, false}},
        {"left while visible",
         {S::PageHide, S::Frame, S::PageShow, S::Frame},
         {{true}, {false}},
         {true}},
        {"hidden twice", {S::Hide, S::Hide, S::Frame}, {{true}}, {true, true}},
        {"shown without hiding", {S::Show, S::Frame}, {{}}, {false}},
        {"window loses focus while hidden",
         {S::Hide, S::WindowPause, S::Frame, S::Show, S::Frame, S::WindowResume, S::Frame},
         {{true}, {}, {false}},
         {true, false}},
        {"window pause alone passes through",
         {S::WindowPause, S::Frame, S::WindowResume, S::Frame},
         {{true}, {false}},
         {}},
        {"graphics lost, then given back",
         {S::Lose, S::Frame, S::Restore, S::Frame},
         {{true}, {false}},
         {true, false}},
        {"graphics lost and back between two frames",
         {S::Lose, S::Restore, S::Frame},
         {{true, false}},
         {true, false}},
        {"graphics lost in the background, back before the page is shown",
         {S::Hide, S::Frame, S::Lose, S::Frame, S::Restore, S::Frame, S::Show, S::Frame},
         {{true}, {}, {}, {false}},
         {true, true, false, false}},
        {"turned sideways, then upright",
         {S::TurnAway, S::Frame, S::TurnBack, S::Frame},
         {{true}, {false}},
         {}},
        {"turned sideways while hidden, shown, then upright",
         {S::Hide, S::TurnAway, S::Frame, S::Show, S::Frame, S::TurnBack, S::Frame},
         {{true}, {}, {false}},
         {true, false}},
        {"shown again while the graphics are still lost",
         {S::Hide, S::Lose, S::Frame, S::Show, S::Frame, S::Restore, S::Frame},
         {{true}, {}, {false}},
         {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp once per test, not once per table row, so it is called by hand to
        // keep pause reasons from leaking into the next case.
        SetUp();
        std::vector<std::vector<bool>> saw;
        std::vector<bool> persisted;
        for (Step s : c.steps) {
            switch (s) {
                case S::Hide:
                    persisted.push_back(page_->SetPageHidden(true));
                    break;
                case S::Show:
                    persisted.push_back(page_->SetPageHidden(false));
                    break;
                case S::PageHide:
                    persisted.push_back(page_->PageHide());
                    break;
                case S::PageShow:
                    page_->PageShow();
                    break;
                case S::Lose:
                    persisted.push_back(page_->SetGraphicsLost(true));
                    break;
                case S::Restore:
                    persisted.push_back(page_->SetGraphicsLost(false));
                    break;
                case S::TurnAway:
                    page_->SetTurnedAway(true);
                    break;
                case S::TurnBack:
                    page_->SetTurnedAway(false);
                    break;
                case S::WindowPause:
                    // Queued for frame_, the number the next Frame step passes on, so the change
                    // arrives in that step.
                    inner_->QueuePause(frame_, true);
                    break;
                case S::WindowResume:
                    inner_->QueuePause(frame_, false);
                    break;
                case S::Frame:
                    saw.push_back(Frame());
                    break;
            }
        }
        EXPECT_EQ(saw, c.framesSaw);
        EXPECT_EQ(persisted, c.persisted);
    }
}

// No BeginFrame runs here: paused() must answer right after each call, even though the change
// lists are only handed out per frame.
TEST_F(PagePlatformTest, PausedFollowsThePageAtOnce) {
    EXPECT_FALSE(page_->paused());
    page_->SetPageHidden(true);
    EXPECT_TRUE(page_->paused());
    page_->SetPageHidden(false);
    EXPECT_FALSE(page_->paused());
    page_->SetGraphicsLost(true);
    EXPECT_TRUE(page_->paused());
    EXPECT_TRUE(page_->graphicsLost());
    page_->SetGraphicsLost(false);
    EXPECT_FALSE(page_->paused());
    EXPECT_FALSE(page_->graphicsLost());
}

TEST_F(PagePlatformTest, InputAndQuitOfTheInnerPlatformPassThrough) {
    // The fixture is new for each test, so frame_ starts at 0 and the two calls below run frames 0
    // and 1, matching the queued press and release.
    inner_->QueueDown(0, {100, 700});
    inner_->QueueUp(1);
    PlatformEvents events;
    page_->BeginFrame(frame_++, touch_, events);
    EXPECT_TRUE(touch_.pressedThisFrame);
    EXPECT_EQ(touch_.position, (Vec2{100, 700}));
    page_->BeginFrame(frame_++, touch_, events);
    EXPECT_TRUE(touch_.releasedThisFrame);
    // No quit was queued, so the wrapper must not raise one itself.
    EXPECT_FALSE(events.quit);
    EXPECT_EQ(page_->ScreenWidth(), 390);
    EXPECT_EQ(page_->ScreenHeight(), 844);
    EXPECT_FALSE(page_->HasGraphics());
}

}  // namespace
}  // namespace haul
