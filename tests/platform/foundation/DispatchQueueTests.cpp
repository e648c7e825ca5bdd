/*
 * Checks the main queue, whose blocks wait until the main run loop is pumped, and named queues,
 * which run their blocks on a thread of their own. The tests follow work through ordering, delays,
 * cancelling, nested sync and the destruction of a queue. Results are read after a sync, a future
 * or a polled condition has shown that the work is done.
 */
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

TEST(DispatchQueue, TheMainQueueRunsOnTheMainThreadWhenTheLoopIsPumped) {
    auto main = DispatchQueue::main();
    std::atomic<bool> ran{false};
    bool onMain = false;
    std::thread([&] {
        main->async([&] {
            onMain = Thread::isMainThread() && DispatchQueue::main()->isCurrent();
            ran = true;
        });
    }).join();
    // The helper thread is joined, so the block is queued by now, yet nothing has pumped the loop.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran.load(); }, testkit::kHungTestSeconds));
    EXPECT_TRUE(onMain);
}

TEST(DispatchQueue, DelayedMainQueueWorkWaitsForItsTimeAndCancelledItemsNeverRun) {
    auto main = DispatchQueue::main();
    std::vector<int> order;
    auto cancelled = DispatchWorkItem::make([&] { order.push_back(99); });
    // Queued first but due last: 1 runs at once, this at 30 ms, and 99 would have been due at 10
    // ms had it not been cancelled.
    main->asyncAfter(0.03, [&] { order.push_back(2); });
    main->asyncAfter(0.01, cancelled);
    main->async([&] { order.push_back(1); });
    cancelled->cancel();
    RunLoop::main().runPending();
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return order.size() == 2; }, testkit::kHungTestSeconds));
    // Pumps on for a while, so that a stray run of the cancelled item would still show in the
    // order.
    RunLoop::main().runFor(0.02);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(DispatchQueue, ASerialQueueRunsItsWorkInOrderOnOneThreadOfItsOwn) {
    DispatchQueue queue("org.example.serial");
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 20; ++i) {
        queue.async([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    bool insideSync = false;
    // Also serves as a barrier: on a serial queue it returns after the 20 blocks ahead of it have
    // run.
    queue.sync([&] { insideSync = queue.isCurrent(); });
    EXPECT_TRUE(insideSync);
    EXPECT_FALSE(queue.isCurrent());
    // Taken after the sync; held earlier, it would block the very work the sync waits for.
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    for (auto id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(queue.label(), "org.example.serial");
}

TEST(DispatchQueue, SyncOnItsOwnQueueRunsAtOnceAndDelayedWorkRunsLater) {
    DispatchQueue queue("delayed");
    std::atomic<int> step{0};
    // If the inner sync queued its block, it would wait behind the outer one, which cannot end
    // before it, and both would hang.
    queue.sync([&] { queue.sync([&] { step = 1; }); });
    EXPECT_EQ(step, 1);
    std::promise<void> done;
    queue.asyncAfter(0.01, [&] {
        step = 2;
        done.set_value();
    });
    EXPECT_EQ(done.get_future().wait_for(testkit::kHungTestTimeout), std::future_status::ready);
    EXPECT_EQ(step, 2);
}

TEST(DispatchQueue, DestroyingAQueueFinishesTheWorkAlreadyQueued) {
    std::atomic<int> ran{0};
    {
        DispatchQueue queue("finishing");
        for (int i = 0; i < 50; ++i) queue.async([&] { ++ran; });
        // Not due for 60 seconds, so destruction must neither wait for it nor run it; running it
        // would make the total 1050.
        queue.asyncAfter(60, [&] { ran += 1000; });
    }
    EXPECT_EQ(ran, 50);
}

TEST(DispatchQueue, AQueueReleasedByItsOwnLastBlockEndsCleanly) {
    auto queue = std::make_shared<DispatchQueue>("self-release");
    std::promise<void> done;
    auto finished = done.get_future();
    std::weak_ptr<DispatchQueue> weak = queue;
    queue->async([q = queue, &done]() mutable {
        q.reset(); // not yet the last reference
        done.set_value();
    });
    // The queue is destroyed on its own thread here, where it cannot join itself. The pointer
    // before the arrow is evaluated ahead of the move in the argument, so the call still reaches
    // the queue.
    queue->async([holder = std::move(queue)]() mutable { holder.reset(); }); // the last one
    EXPECT_EQ(finished.wait_for(testkit::kHungTestTimeout), std::future_status::ready);
    // The future tells that the first block ran; the release comes later, so it is polled for.
    EXPECT_TRUE(testkit::waitUntil([&] { return weak.expired(); }));
}
