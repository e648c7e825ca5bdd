/*
 * Fills a bounded queue from several threads, drains it after they are joined, then overflows a
 * tiny one.
 */
#include "platform/foundation/BoundedEventQueue.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Stamp {
    int producer = 0;
    int sequence = 0;
};

TEST(BoundedEventQueue, KeepsEachProducersOrderAcrossThreadsAndCountsWhatAFullQueueDrops) {
    // 4 producers times 200 is 800, below 1024, so no push may fail although nothing is popped
    // meanwhile.
    BoundedEventQueue<Stamp, 1024> queue;
    constexpr int kProducers = 4, kEach = 200;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(queue.push({p, i}));
        });
    for (auto& t : producers) t.join();
    std::vector<int> next(kProducers, 0);
    int received = 0;
    while (auto stamp = queue.pop()) {
        // next holds the number due from each producer; producers may interleave.
        EXPECT_EQ(stamp->sequence, next[stamp->producer]++) << "producer " << stamp->producer;
        ++received;
    }
    EXPECT_EQ(received, kProducers * kEach);

    BoundedEventQueue<Stamp, 4> small;
    for (int i = 0; i < 6; ++i) small.push({0, i});
    // 0 to 3 fill the cells, so 4 and 5 are refused and the oldest stay.
    EXPECT_EQ(small.droppedCount(), 2u);
    EXPECT_EQ(small.pop()->sequence, 0);
    EXPECT_TRUE(small.push({0, 9})) << "a popped cell is free again";
}

} // namespace
