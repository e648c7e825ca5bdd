/*
 * Checks when a VLScheduledAction runs, what keeps it alive and how an invalidated timer silences
 * it, with the test itself pumping the main run loop.
 */
#include "framework/Common/Internals/VLScheduledAction.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

TEST(VLScheduledAction, AZeroIntervalActionRunsOnceOnTheNextPass) {
    int runs = 0;
    auto action = VLScheduledAction::create(0, [&] { ++runs; });
    // Even with a zero interval create() doesn't call the closure; that waits for the loop.
    EXPECT_EQ(runs, 0);
    RunLoop::main().runPending();
    EXPECT_EQ(runs, 1);
    RunLoop::main().runFor(0.01);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(action->timer(), nullptr);
}

TEST(VLScheduledAction, StaysAliveUntilItFiresWithoutAnyOtherReference) {
    int runs = 0;
    // The returned pointer is dropped at the end of this statement, so only the pending timer can
    // be keeping the action alive.
    std::weak_ptr<VLScheduledAction> weak = VLScheduledAction::create(0.01, [&] { ++runs; });
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->interval(), 0.01);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return runs == 1; }, testkit::kHungTestSeconds));
    RunLoop::main().runPending();
    EXPECT_TRUE(weak.expired()) << "after firing the action lives only as long as someone holds it";
}

TEST(VLScheduledAction, DoesNothingWhenItsTimerWasInvalidated) {
    int runs = 0;
    auto action = VLScheduledAction::create(0, [&] { ++runs; });
    // Kept here so the same timer can be passed to fire() after it has been invalidated.
    auto timer = action->timer();
    ASSERT_NE(timer, nullptr);
    timer->invalidate();
    RunLoop::main().runFor(0.01);
    // Called by hand, since the loop no longer delivers this timer. fire() has to notice the
    // invalidation itself.
    action->fire(*timer);
    EXPECT_EQ(runs, 0);
}
