// Start-up work done beside the main thread: it runs (on a thread of its own
// or at once), and what it throws reaches the caller only when it asks.
#include "game/SideTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace haul {
namespace {

// The parameter is the task's second argument: true for a thread of its own, false for running at
// once on the caller's.
class SideTaskTest : public ::testing::TestWithParam<bool> {};

TEST_P(SideTaskTest, RunsTheWorkAndKeepsItsFailureForRethrow) {
    const bool beside = GetParam();
    std::thread::id ranOn;
    SideTask task(
        [&] {
            ranOn = std::this_thread::get_id();
            throw std::runtime_error("the build is bad");
        },
        beside);
    // Wait must not throw the work's failure, and it must come before ranOn is read, which the
    // other thread may still be writing.
    task.Wait();
    // The ids match exactly when the work ran at once.
    EXPECT_EQ(ranOn == std::this_thread::get_id(), !beside);
    try {
        task.Rethrow();
        ADD_FAILURE() << "the work's failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the build is bad");
    }
    EXPECT_NO_THROW(task.Rethrow()) << "a failure is thrown once";
}

TEST_P(SideTaskTest, TheWorkHasEndedWhenTheTaskGoes) {
    // Declared outside the block so that it outlives the task whose work writes to it.
    std::atomic<bool> done{false};
    {
        SideTask task(
            [&] {
                // Long enough that a thread of its own is normally still busy when the block ends,
                // leaving the task's destructor to wait for it.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                done = true;
            },
            GetParam());
    }
    EXPECT_TRUE(done);
}

// Bool() gives false and true, so each test runs twice, under names ending in AtOnce and Beside.
INSTANTIATE_TEST_SUITE_P(Table, SideTaskTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Beside" : "AtOnce"; });

TEST(SideTask, AFailureBeforeTheWorkIsThrownByRethrow) {
    SideTask task(std::make_exception_ptr(std::logic_error("no level")));
    EXPECT_THROW(task.Rethrow(), std::logic_error);
    EXPECT_NO_THROW(task.Rethrow());
}

TEST(SideTask, MovedTheWorkStillEndsAndFailsOnce) {
    std::atomic<bool> done{false};
    SideTask first(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            done = true;
            throw std::runtime_error("late");
        },
        true);
    // Moved while the work is normally still asleep, so the new task has to take over both the
    // running thread and its coming failure.
    SideTask moved(std::move(first));
    // No Wait comes first: Rethrow itself has to wait for the work to end. The flag is set before
    // the throw, so it must be true once the failure has arrived.
    EXPECT_THROW(moved.Rethrow(), std::runtime_error);
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace haul
