/*
 * Drives a VirtualClock by hand and checks that main-loop timers, dispatch queues, delayed
 * performs and waiting loops take their time from LoopClock, which a VirtualClock takes over while
 * it is in scope. Most tests put one on the stack, schedule work, call advance and compare what
 * ran with the virtual dates. The callbacks capture locals by reference, so their work has to run
 * or be cancelled before the test's scope ends. Later tests move the clock from other threads,
 * nest clocks, and read the time inside a render thread scope.
 */
#include "platform/foundation/VirtualClock.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Timer.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Signed: a `to` earlier than `from` gives a negative result.
double secondsBetween(LoopClock::time_point from, LoopClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// What ran, and when, in virtual seconds since the clock was installed.
struct Ran {
    std::string what;
    double atSeconds;
    bool operator==(const Ran&) const = default;
};

void PrintTo(const Ran& ran, std::ostream* out) { *out << ran.what << "@" << ran.atSeconds; }

} // namespace

TEST(VirtualClock, StandsStillUntilAdvancedAndTheSteadyClockReturnsAfterItsScope) {
    EXPECT_FALSE(LoopClock::isVirtual());
    {
        VirtualClock clock;
        EXPECT_TRUE(LoopClock::isVirtual());
        const auto start = LoopClock::now();
        // Running the loop must not move virtual time by itself; that is left to advance.
        RunLoop::main().runPending();
        EXPECT_EQ(LoopClock::now(), start);

        struct Case {
            const char* name;
            double seconds;
            double expectedSeconds;
        };
        const Case cases[] = {
            {"a quarter second", 0.25, 0.25},
            {"zero", 0, 0},
            {"negative", -1, 0},
            {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
            {"infinite", std::numeric_limits<double>::infinity(), 0},
            {"beyond the longest span", 5e9, 1e9},
        };
        // The cases share one clock, so each measures from its own starting point: the second
        // begins at 0.25 s. Zero, negative and non-finite spans leave the time as it is, while a
        // finite span that is too long is cut to 1e9 s.
        for (const auto& c : cases) {
            const auto before = clock.now();
            clock.advance(c.seconds);
            EXPECT_DOUBLE_EQ(secondsBetween(before, clock.now()), c.expectedSeconds) << c.name;
        }
    }
    EXPECT_FALSE(LoopClock::isVirtual());
}

TEST(VirtualClock, AdvanceRunsDueWorkInDateOrderEachAtItsOwnDate) {
    VirtualClock clock;
    const auto start = clock.now();
    std::vector<Ran> ran;
    // Reads the clock inside the callback, so an item records the date at which the clock stood
    // while it ran, not the end of the whole advance.
    auto note = [&](std::string what) { ran.push_back({std::move(what), secondsBetween(start, LoopClock::now())}); };
    // Serves only as an identity: its address names the target of the delayed perform, and its
    // value is not read.
    int target = 0;

    DispatchQueue::main()->asyncAfter(0.3, [&] { note("queue 0.3"); });
    Timer::scheduledTimer(0.1, false, [&](Timer&) { note("timer 0.1"); });
    RunLoop::main().performAfterDelay(&target, "perform", 0.2, [&] { note("perform 0.2"); });
    DispatchQueue::main()->asyncAfter(0.05, [&] {
        note("queue 0.05");
        // Scheduled inside the span: due at 0.15, before work scheduled earlier.
        DispatchQueue::main()->asyncAfter(0.1, [&] { note("nested 0.15"); });
        // Has no delay, so it is due at once and must run at 0.05, ahead of the timer at 0.1.
        DispatchQueue::main()->async([&] { note("nested block"); });
    });
    DispatchQueue::main()->asyncAfter(1.5, [&] { note("queue 1.5"); });
    // Queued last but due at 0, so it comes first in the expected order.
    DispatchQueue::main()->async([&] { note("block"); });

    clock.advance(1.0);
    // The delays were given out of order; sorted by date they are 0, 0.05, 0.05, 0.1, 0.15, 0.2,
    // 0.3. The item at 1.5 lies beyond the advance and must be absent.
    const std::vector<Ran> expected{{"block", 0},          {"queue 0.05", 0.05},  {"nested block", 0.05},
                                    {"timer 0.1", 0.1},    {"nested 0.15", 0.15}, {"perform 0.2", 0.2},
                                    {"queue 0.3", 0.3}};
    // Fatal on a mismatch, because the loop below indexes both vectors.
    ASSERT_EQ(ran.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ran[i].what, expected[i].what) << "item " << i;
        EXPECT_NEAR(ran[i].atSeconds, expected[i].atSeconds, 1e-9) << ran[i].what;
    }
    // After the last due item at 0.3 the clock still goes on to the end of the span.
    EXPECT_DOUBLE_EQ(secondsBetween(start, clock.now()), 1.0);

    // 1.0 + 0.5 ends exactly on the date 1.5, which shows that work due at the very end of a span
    // is included. These numbers are exact in binary, so the comparison below can be too.
    clock.advance(0.5);
    ASSERT_EQ(ran.size(), expected.size() + 1);
    EXPECT_EQ(ran.back(), (Ran{"queue 1.5", 1.5}));
}

// The expected counts are the whole intervals that fit: 1 / 0.012 = 83.3 gives 83, and 2 / 0.012 =
// 166.7 gives 166. An interval that straddles two advances carries over, so the 1.5 s timer fires
// in the second advance, and the 1.0 s timer fires right at the end of each.
TEST(VirtualClock, ARepeatingTimerFiresOncePerIntervalOverEachAdvance) {
    struct Case {
        double interval;
        int afterOneSecond;
        int afterTwoSeconds;
    };
    const Case cases[] = {{0.012, 83, 166}, {0.1, 10, 20}, {0.3, 3, 6}, {1.0, 1, 2}, {1.5, 0, 1}};
    for (const auto& c : cases) {
        VirtualClock clock;
        const auto start = clock.now();
        int fired = 0;
        double lastAt = 0;
        auto timer = Timer::scheduledTimer(c.interval, true, [&](Timer&) {
            ++fired;
            lastAt = secondsBetween(start, LoopClock::now());
        });
        clock.advance(1.0);
        EXPECT_EQ(fired, c.afterOneSecond) << "every " << c.interval << " s";
        clock.advance(1.0);
        EXPECT_EQ(fired, c.afterTwoSeconds) << "every " << c.interval << " s";
        // The last firing must sit on a multiple of the interval, 166 * 0.012 = 1.992 s for the
        // first case, so lateness may not add up from one firing to the next.
        EXPECT_NEAR(lastAt, c.afterTwoSeconds * c.interval, 1e-6) << "every " << c.interval << " s";
        // The callback refers to locals of this round, so the repeating timer has to stop before
        // they go out of scope.
        timer->invalidate();
        RunLoop::main().runPending();
    }
}

TEST(VirtualClock, WorkCancelledBeforeItsDateNeverRunsAndTheRestStillDoes) {
    VirtualClock clock;
    std::vector<std::string> ran;
    // Two targets told apart by address, so that cancelling for one can be shown to leave the
    // other's request of the same name alone.
    int listener = 0, other = 0;
    auto item = DispatchWorkItem::make([&] { ran.push_back("cancelled item"); });
    DispatchQueue::main()->asyncAfter(0.4, item);
    auto timer = Timer::scheduledTimer(0.3, false, [&](Timer&) { ran.push_back("cancelled timer"); });
    // Due at 0.04, 0.08 and 0.12; the canceller at 0.1 leaves room for two ticks.
    auto repeating = Timer::scheduledTimer(0.04, true, [&](Timer&) { ran.push_back("tick"); });
    RunLoop::main().performAfterDelay(&listener, "timeout", 0.2, [&] { ran.push_back("cancelled timeout"); });
    RunLoop::main().performAfterDelay(&listener, "timeout", 0.6, [&] { ran.push_back("cancelled later timeout"); });
    RunLoop::main().performAfterDelay(&listener, "success", 0.25, [&] { ran.push_back("listener success"); });
    RunLoop::main().performAfterDelay(&other, "timeout", 0.2, [&] { ran.push_back("other timeout"); });

    // Cancelled from inside earlier work, within the same advance.
    DispatchQueue::main()->asyncAfter(0.1, [&] {
        ran.push_back("canceller");
        item->cancel();
        timer->invalidate();
        repeating->invalidate();
        // Drops both "timeout" requests of listener, at 0.2 and at 0.6, but keeps its "success"
        // and the "timeout" of other.
        RunLoop::main().cancelPreviousPerformRequests(&listener, "timeout");
    });
    clock.advance(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"tick", "tick", "canceller", "other timeout", "listener success"}));

    // Cancelled before the advance: every selector of the target.
    ran.clear();
    RunLoop::main().performAfterDelay(&listener, "timeout", 0.1, [&] { ran.push_back("timeout"); });
    RunLoop::main().performAfterDelay(&listener, "success", 0.1, [&] { ran.push_back("success"); });
    RunLoop::main().performAfterDelay(&other, "timeout", 0.1, [&] { ran.push_back("other"); });
    RunLoop::main().cancelPreviousPerformRequests(&listener);
    clock.advance(1.0);
    EXPECT_EQ(ran, std::vector<std::string>{"other"});
    // Neither work that ran nor work that was cancelled may leave an entry behind in the loop.
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST(VirtualClock, TimeOutsOfAWaitingLoopReadTheVirtualClock) {
    VirtualClock clock;
    // The waits below would last an hour on the steady clock; another thread's advance
    // ends them.
    std::promise<void> waiting;
    auto waitingFuture = waiting.get_future();
    std::thread advancer([&] {
        waitingFuture.wait();
        // One second more than the limit of the wait, so this single advance carries the clock
        // past it.
        clock.advance(3601);
    });
    bool signalled = false;
    // Read before the loop first calls its condition, and the advancer waits for that call, so the
    // whole jump falls after this point.
    const auto start = clock.now();
    EXPECT_FALSE(RunLoop::main().runUntil(
        [&] {
            // The loop may test its condition repeatedly, but a promise can be set only once; a
            // second set_value would throw.
            if (!std::exchange(signalled, true)) waiting.set_value();
            return false;
        },
        3600));
    EXPECT_GE(secondsBetween(start, clock.now()), 3600);
    advancer.join();

    bool fired = false;
    Timer::scheduledTimer(3600, false, [&](Timer&) { fired = true; });
    // Joined before the loop runs, so the timer's date has already passed when runUntil starts.
    // Nothing moves the clock after that, so the wait ends through the timer and not through its
    // 7200 s limit.
    std::thread([&] { clock.advance(3600); }).join();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired; }, 7200));
}

TEST(VirtualClock, DelayedWorkOfASerialQueueRunsOnItsOwnThreadWhenTheClockPassesItsDate) {
    VirtualClock clock;
    DispatchQueue queue("virtual-delay");
    std::promise<double> ran;
    const auto start = clock.now();
    queue.asyncAfter(3600, [&] { ran.set_value(secondsBetween(start, LoopClock::now())); });
    queue.sync([] {}); // the delayed work is scheduled
    clock.advance(3600);
    // The future may be taken after the value was set, since the shared state keeps it.
    auto result = ran.get_future();
    // This wait is in real time, as the queue's own thread needs a moment to wake. It is fatal on
    // a timeout, because get() would otherwise block.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_DOUBLE_EQ(result.get(), 3600);
}

TEST(VirtualClock, PendingTimersKeepTheirRemainingDelayAcrossAChangeOfClock) {
    bool fired = false;
    std::shared_ptr<Timer> timer;
    {
        VirtualClock clock;
        clock.advance(3600);
        // Due 30 s from now on the outer clock. The inner clock uses up 10 of them, which leaves
        // 20 when it goes out of scope.
        timer = Timer::scheduledTimer(30, false, [&](Timer&) { fired = true; });
        {
            VirtualClock inner;
            EXPECT_EQ(inner.now(), clock.now()) << "an inner clock continues from the outer one";
            inner.advance(10);
        }
        EXPECT_TRUE(LoopClock::isVirtual());
        clock.advance(0);
        EXPECT_FALSE(fired);
    }
    // Back on the steady clock, 20 s remain; a new virtual clock starting now sees them.
    VirtualClock later;
    // 19.9 s stops just short of the 20 that remain; the next 0.2 makes 20.1 and passes the date.
    later.advance(19.9);
    EXPECT_FALSE(fired);
    later.advance(0.2);
    EXPECT_TRUE(fired);
}

TEST(VirtualClock, ConcurrentAdvancesOnlyMoveTimeForward) {
    VirtualClock clock;
    const auto start = clock.now();
    // Atomic because the four threads may write it at the same time.
    std::atomic<bool> backwards{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            auto previous = LoopClock::now();
            for (int i = 0; i < 200; ++i) {
                clock.advance(0.5);
                const auto now = LoopClock::now();
                if (now < previous) backwards = true;
                previous = now;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(backwards);
    const double moved = secondsBetween(start, clock.now());
    // One thread alone asks for 200 * 0.5 = 100 s, the least that must pass. All four together ask
    // for 400 s, the most that may. Overlapping advances may land anywhere between, since they
    // need not add up.
    EXPECT_GE(moved, 100.0);
    EXPECT_LE(moved, 400.0);
}

TEST(LoopClock, ReadingTheClockOnTheRenderThreadAllocatesNothing) {
    testkit::RenderAllocationWatch watch;
    LoopClock::time_point steady, virtualNow;
    {
        platform::RenderThreadScope scope;
        steady = LoopClock::now();
    }
    // Created between the two render scopes, so that of the work with the clock only the reads
    // happen inside one.
    VirtualClock clock;
    {
        platform::RenderThreadScope scope;
        virtualNow = LoopClock::now();
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_GE(virtualNow, steady);
}
