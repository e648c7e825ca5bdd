/*
 * Exercises the main run loop with queued blocks, timers, delayed performs and signals, either by
 * pumping it in real time or by advancing a virtual clock. Work can be filed from another thread
 * but runs on the thread that pumps the loop, so the threaded tests check that a waiting loop
 * notices it. The tests share the one main loop, and later ones assert exact counts, so signals
 * are removed and pending work is run out before a test ends.
 */
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "support/RenderCallCounter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST(RunLoop, RunsQueuedBlocksInOrderOnlyWhenPumped) {
    RunLoop& loop = RunLoop::main();
    std::vector<int> order;
    // The blocks capture locals by reference, so all of them have to run before the test returns;
    // the last check sees to that.
    loop.perform([&] { order.push_back(1); });
    loop.perform([&] {
        order.push_back(2);
        loop.perform([&] { order.push_back(3); });
    });
    EXPECT_TRUE(order.empty());
    // A pass runs only what was queued before it began. The block added by the second one waits
    // for the next pass, so the result is 2 and not 3.
    EXPECT_EQ(loop.runPending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }, 1.0));
}

TEST(RunLoop, RunUntilReturnsAtTheTimeOutWhenTheConditionNeverHolds) {
    const auto start = RunLoop::Clock::now();
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.05));
    const double waited = std::chrono::duration<double>(RunLoop::Clock::now() - start).count();
    // The limits are loose on purpose: up to 5 ms early is accepted, and the upper one leaves room
    // for a busy machine.
    EXPECT_GE(waited, 0.045);
    EXPECT_LT(waited, 2.0);
}

TEST(RunLoop, WorkQueuedFromAnotherThreadWakesTheWaitingLoop) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        // Gives the main thread time to start waiting, so the block arrives at a sleeping loop and
        // not at one about to look at its queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        RunLoop::main().perform([&] { done = true; });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5.0));
    other.join();
}

TEST(RunLoop, EachThreadHasItsOwnLoopAndOnlyTheMainThreadIsMain) {
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_EQ(&RunLoop::current(), &RunLoop::main());
    EXPECT_TRUE(RunLoop::main().isCurrent());
    // Each flag starts with the value that fails, so the checks pass only if the thread wrote its
    // answers.
    bool otherIsMain = true, otherLoopIsMain = true, mainIsCurrentThere = true;
    std::thread([&] {
        otherIsMain = Thread::isMainThread();
        otherLoopIsMain = &RunLoop::current() == &RunLoop::main();
        mainIsCurrentThere = RunLoop::main().isCurrent();
    }).join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_FALSE(otherLoopIsMain);
    EXPECT_FALSE(mainIsCurrentThere);
}

TEST(RunLoop, AThreadThatAdoptsTheMainRoleRunsTheMainLoopsWork) {
    std::atomic<bool> ran{false}, ranOnAdopter{false}, adopterIsMain{false};
    // Queued before the adopter starts, so this also shows that work already waiting goes with the
    // main role to its new thread.
    RunLoop::main().perform([&] {
        ranOnAdopter = Thread::isMainThread() && RunLoop::main().isCurrent();
        ran = true;
    });
    std::thread adopter([&] {
        Thread::adoptMainThread();
        adopterIsMain = Thread::isMainThread() && &RunLoop::current() == &RunLoop::main();
        RunLoop::main().runUntil([&] { return ran.load(); }, 30.0);
    });
    adopter.join();
    // Read before the role is taken back: adoption moves the role, so this thread must have lost
    // it in the meantime.
    const bool testThreadWasMain = Thread::isMainThread();
    // Takes the main role back, which the other tests count on when they pump the main loop from
    // this thread.
    Thread::adoptMainThread();
    EXPECT_TRUE(adopterIsMain);
    EXPECT_TRUE(ranOnAdopter);
    EXPECT_FALSE(testThreadWasMain);
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_TRUE(RunLoop::main().isCurrent());
}

TEST(Timer, AOneShotTimerFiresOnceAfterItsIntervalAndIsThenReleased) {
    int fired = 0;
    auto holder = std::make_shared<int>(0);
    std::weak_ptr<int> held = holder;
    // The block holds its own copy of the shared pointer. Once the local one is reset, the weak
    // pointer expires only when the block is destroyed, even though the test still holds the
    // timer.
    auto timer = Timer::scheduledTimer(0.02, false, [&fired, holder](Timer&) { ++fired; });
    holder.reset();
    EXPECT_EQ(RunLoop::main().runPending(), 0u);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired == 1; }, 2.0));
    // Runs for longer than another interval, so a second firing would show up.
    RunLoop::main().runFor(0.03);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(held.expired()) << "the fired timer keeps its block";
}

TEST(Timer, AZeroIntervalTimerFiresOnTheNextPass) {
    int fired = 0;
    // The returned pointer is dropped, so the timer fires only because the loop keeps it alive.
    Timer::scheduledTimer(0, false, [&](Timer&) { ++fired; });
    EXPECT_EQ(RunLoop::main().runPending(), 1u);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(RunLoop::main().runPending(), 0u);
}

TEST(Timer, ARepeatingTimerFiresUntilItInvalidatesItself) {
    int fired = 0;
    auto timer = Timer::scheduledTimer(0.005, true, [&](Timer& t) {
        if (++fired == 3) t.invalidate();
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !timer->isValid(); }, 2.0));
    RunLoop::main().runFor(0.02);
    EXPECT_EQ(fired, 3);
    // An invalidated timer must also leave the loop, not merely stop firing.
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST(Timer, AnInvalidatedTimerNeverFiresAndFireRunsAValidOneAtOnce) {
    int fired = 0;
    auto timer = Timer::scheduledTimer(0, false, [&](Timer&) { ++fired; });
    timer->invalidate();
    RunLoop::main().runFor(0.01);
    EXPECT_EQ(fired, 0);
    timer->fire();
    EXPECT_EQ(fired, 0);

    // Made but not added to the loop, and with an interval of 100 seconds, so it can only have run
    // through the direct call to fire. That call also uses up a one-shot timer.
    auto manual = Timer::make(100, false, [&](Timer&) { ++fired; });
    manual->fire();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(manual->isValid());
    // A repeating timer with interval 0 is raised to the minimum, since it would otherwise be due
    // again at once.
    EXPECT_EQ(Timer::make(0, true, nullptr)->timeInterval(), Timer::kMinimumRepeatInterval);
}

TEST(RunLoop, ATimerAddedFromAnotherThreadWakesTheWaitingLoop) {
    std::atomic<bool> fired{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RunLoop::main().addTimer(Timer::make(0, false, [&](Timer&) { fired = true; }));
    });
    const auto start = RunLoop::Clock::now();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired.load(); }, 30.0));
    // Tells a wake-up from a time-out: a loop that missed the new timer could sleep on towards the
    // 30 second limit.
    EXPECT_LT(std::chrono::duration<double>(RunLoop::Clock::now() - start).count(), 5.0);
    other.join();
}

TEST(RunLoop, EachDelayedPerformFiresUnlessCancelledFromAnyThreadAndACancelReleasesItsAction) {
    VirtualClock clock;
    // The address of watchdog serves as the key that, together with the name, identifies a
    // request. Its value is never used.
    int watchdog = 0, timeouts = 0;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watched = held;
    RunLoop::main().performAfterDelay(&watchdog, "messageTimeout", 1.6, [&timeouts, held] { ++timeouts; });
    held.reset();
    clock.advance(1.0);
    // A restart: the earlier request is withdrawn from another thread, a new one filed.
    std::thread([&] { RunLoop::main().cancelPreviousPerformRequests(&watchdog, "messageTimeout"); }).join();
    RunLoop::main().runPending();
    EXPECT_TRUE(watched.expired()) << "a withdrawn action is released on the loop's next pass";
    RunLoop::main().performAfterDelay(&watchdog, "messageTimeout", 1.6, [&] { ++timeouts; });
    // The time is now 2.5 seconds, past the 1.6 of the withdrawn request, but the new one has
    // waited only 1.5 of its 1.6.
    clock.advance(1.5);
    EXPECT_EQ(timeouts, 0);
    // Two requests without a cancel in between: both fire.
    RunLoop::main().performAfterDelay(&watchdog, "messageTimeout", 0.05, [&] { ++timeouts; });
    // Both requests come due in this step: the restarted one reaches 1.5 + 0.1 = 1.6 seconds, and
    // the short one passes 0.05.
    clock.advance(0.1);
    EXPECT_EQ(timeouts, 2);
    clock.advance(10);
    EXPECT_EQ(timeouts, 2);
}

TEST(RunLoop, ASignalRunsItsBlockOncePerPassHoweverOftenItWasRaised) {
    RunLoop& loop = RunLoop::main();
    int runs = 0;
    std::shared_ptr<RunLoopSignal> signal;
    // Captured by reference because signal is still empty while the lambda is made; a copy would
    // stay empty, and raising through it would fail.
    signal = std::make_shared<RunLoopSignal>([&] {
        ++runs;
        // Raised while its block runs: the next pass runs it again.
        if (runs == 1) signal->raise();
    });
    loop.addSignal(signal);
    EXPECT_EQ(loop.runPending(), 0u) << "a signal nobody raised runs nothing";
    for (int i = 0; i < 3; ++i) signal->raise();
    EXPECT_EQ(loop.runPending(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(loop.runUntil([&] { return runs == 2; }, 5.0));
    loop.runPending();
    EXPECT_EQ(runs, 2);

    loop.removeSignal(*signal);
    signal->raise();
    loop.runPending();
    EXPECT_EQ(runs, 2) << "a removed signal no longer runs";
}

TEST(RunLoop, ASignalRaisedOnTheRenderThreadMakesNoSystemCallAndTheWaitingLoopStillRunsIt) {
    std::atomic<bool> ran{false};
    auto signal = std::make_shared<RunLoopSignal>([&] { ran = true; });
    RunLoop::main().addSignal(signal);
    std::uint64_t locks = 0, calls = 0;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const testkit::RenderCallWatch watch;
        {
            platform::RenderThreadScope scope;
            signal->raise();
        }
        locks = watch.locks();
        calls = watch.systemCalls();
    });
    // A raise without a system call cannot wake a sleeping thread, so the loop has to look for
    // raised signals by itself while it waits.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran.load(); }, 30.0));
    other.join();
    RunLoop::main().removeSignal(*signal);
    // The counts mean something only where calls can be counted. Elsewhere the test still proves
    // that the block runs.
    if (testkit::renderCallsCounted()) {
        EXPECT_EQ(locks, 0u);
        EXPECT_EQ(calls, 0u);
    }
}

TEST(RunLoop, UnderAVirtualClockARaisedSignalRunsInTheNextAdvance) {
    VirtualClock clock;
    int runs = 0;
    auto signal = std::make_shared<RunLoopSignal>([&] { ++runs; });
    RunLoop::main().addSignal(signal);
    const auto before = RunLoop::main().workCount();
    clock.advance(60);
    EXPECT_EQ(RunLoop::main().workCount(), before) << "nothing raised, nothing run";
    signal->raise();
    // Advancing by nothing still makes a pass, so a raised signal needs no time to go by.
    clock.advance(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(RunLoop::main().workCount(), before + 1);
    RunLoop::main().removeSignal(*signal);
}
