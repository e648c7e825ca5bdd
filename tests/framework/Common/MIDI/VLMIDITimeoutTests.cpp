/*
 * Exercises a watchdog on a clock that the tests move by hand, so an interval of 1.6 seconds is
 * crossed by calling advance. A test arms the watchdog with perform, may report succeed, advances
 * the clock and compares the tallies that the callbacks leave in Counts. The clock is created
 * before the watchdog, and the tallies before the callbacks that point at them.
 */
#include "framework/Common/MIDI/VLMIDITimeout.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts the callbacks of one watchdog and the threads they ran on.
struct Counts {
    int successes = 0;
    int timeouts = 0;
    bool allOnMainThread = true;
    std::thread::id main = std::this_thread::get_id();
    // Both callbacks capture this object by address, so it must stay in place and outlive the
    // watchdog made here.
    std::shared_ptr<VLMIDITimeout> make(bool onMainThread, double interval = 1.6) {
        return VLMIDITimeout::create(
            interval, onMainThread,
            [this] {
                ++successes;
                allOnMainThread = allOnMainThread && std::this_thread::get_id() == main;
            },
            [this] {
                ++timeouts;
                allOnMainThread = allOnMainThread && std::this_thread::get_id() == main;
            });
    }
};

TEST(VLMIDITimeout, PerformRunsItsBlockBeforeReturningAndTimesOutOnceOnTheMainThread) {
    VirtualClock clock;
    Counts counts;
    auto timeout = counts.make(true);
    bool ran = false;
    timeout->perform([&] { ran = true; });
    EXPECT_TRUE(ran);
    // The two steps straddle the interval: 1.59 is just short of 1.6, and 1.59 + 0.02 = 1.61 is
    // just past it.
    clock.advance(1.59);
    EXPECT_EQ(counts.timeouts, 0);
    clock.advance(0.02);
    EXPECT_EQ(counts.timeouts, 1);
    clock.advance(10);
    EXPECT_EQ(counts.timeouts, 1);
    EXPECT_EQ(counts.successes, 0);
    EXPECT_TRUE(counts.allOnMainThread);
}

TEST(VLMIDITimeout, ASuccessWithinTheIntervalCancelsAndEveryRestartWaitsAFullInterval) {
    VirtualClock clock;
    Counts counts;
    auto timeout = counts.make(true);
    // A stream watchdog: each arrival reports success, then arms again, from another thread.
    for (int i = 0; i < 5; ++i) {
        // Joining before the clock moves makes sure that both calls have returned before any time
        // passes.
        std::thread([&] {
            // The first pass reports success before anything was armed, and it still counts: five
            // passes give five successes.
            timeout->succeed();
            timeout->perform([] {});
        }).join();
        // One second is within the interval, but the five add up to 5.0, so a wait that was not
        // restarted would have run out.
        clock.advance(1.0);
    }
    EXPECT_EQ(counts.successes, 5);
    EXPECT_EQ(counts.timeouts, 0);
    timeout->succeed();
    clock.advance(5);
    EXPECT_EQ(counts.successes, 6);
    EXPECT_EQ(counts.timeouts, 0);
    EXPECT_TRUE(counts.allOnMainThread);
}

TEST(VLMIDITimeout, DisabledCallbacksAreNotCalledButASuccessStillCancels) {
    VirtualClock clock;
    Counts counts;
    auto timeout = counts.make(true);
    timeout->setDisableSuccess(true);
    timeout->perform([] {});
    timeout->succeed();
    clock.advance(2);
    EXPECT_EQ(counts.successes, 0);
    EXPECT_EQ(counts.timeouts, 0) << "the success cancelled the time-out";

    timeout->setDisableFailure(true);
    timeout->perform([] {});
    clock.advance(2);
    EXPECT_EQ(counts.timeouts, 0);
    // Enabling the callback again does not bring back the time-out that ran out while it was
    // disabled: only the next perform is counted.
    timeout->setDisableFailure(false);
    timeout->perform([] {});
    clock.advance(2);
    EXPECT_EQ(counts.timeouts, 1);
}

TEST(VLMIDITimeout, DestroyingTheWatchdogWithdrawsItsPendingTimeOuts) {
    VirtualClock clock;
    Counts counts;
    auto timeout = counts.make(true);
    timeout->perform([] {});
    clock.advance(0.5); // scheduled
    timeout->perform([] {}); // still queued
    std::weak_ptr<VLMIDITimeout> watched = timeout;
    timeout.reset();
    EXPECT_TRUE(watched.expired()) << "queued work does not keep the watchdog alive";
    clock.advance(10);
    EXPECT_EQ(counts.timeouts, 0);
}

TEST(VLMIDITimeout, OffTheMainThreadASuccessIsHandledAtOnceOnTheCallersThread) {
    VirtualClock clock;
    Counts counts;
    auto timeout = counts.make(false);
    timeout->perform([] {});
    clock.advance(0.1);
    // A default thread id belongs to no running thread, so the comparison with the caller fails if
    // the callback has not run by the time of the join.
    std::thread::id ranOn;
    timeout->setOnSuccess([&] { ranOn = std::this_thread::get_id(); });
    std::thread::id caller;
    std::thread([&] {
        caller = std::this_thread::get_id();
        timeout->succeed();
    }).join();
    EXPECT_EQ(ranOn, caller);
    clock.advance(5);
    EXPECT_EQ(counts.timeouts, 0);
    timeout->perform([] {});
    clock.advance(2);
    EXPECT_EQ(counts.timeouts, 1) << "the delayed call still rides on the main run loop";
}

} // namespace
