/*
 * Checks a bounded command queue that several threads push to while one thread pops. Neither push
 * nor pop waits: each returns false when the queue is full or empty, so the producers retry and
 * the consumer polls. Numbered commands make losses and changes of order visible.
 */
#include "framework/core/Sampler/SamplerCommandQueue.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using VeloraCore::SamplerCommand;
using VeloraCore::SamplerCommandQueue;

TEST(SamplerCommandQueue, DeliversInOrderAndRefusesWhenFull) {
    auto q = std::make_unique<SamplerCommandQueue>();
    SamplerCommand c;
    EXPECT_FALSE(q->pop(c));
    for (std::size_t i = 0; i < SamplerCommandQueue::kCapacity; ++i) {
        c.value = static_cast<double>(i);
        ASSERT_TRUE(q->push(c));
    }
    EXPECT_FALSE(q->push(c)) << "full";
    for (std::size_t i = 0; i < SamplerCommandQueue::kCapacity; ++i) {
        ASSERT_TRUE(q->pop(c));
        ASSERT_EQ(c.value, static_cast<double>(i));
    }
    EXPECT_FALSE(q->pop(c));
    EXPECT_TRUE(q->push(c)) << "room again after popping";
}

TEST(SamplerCommandQueue, SeveralProducersLoseNothingWhileOneThreadConsumes) {
    auto q = std::make_unique<SamplerCommandQueue>();
    constexpr int kProducers = 3;
    constexpr int kEach = 20000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kEach; ++i) {
                SamplerCommand c;
                // The note carries the producer's number and the value its running count. Order is
                // promised per producer only, so the consumer keeps one expected count for each
                // and lets their commands interleave.
                c.note = static_cast<std::uint8_t>(p);
                c.value = i;
                while (!q->push(c)) {
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int> next(kProducers, 0);
    int received = 0;
    while (received < kProducers * kEach) {
        SamplerCommand c;
        if (q->pop(c)) {
            ASSERT_EQ(c.value, next[c.note]) << "producer " << int(c.note) << " out of order";
            ++next[c.note];
            ++received;
        }
    }
    for (auto& t : producers) {
        t.join();
    }
    SamplerCommand c;
    // All 60000 commands have been taken out by now, so another one would be a duplicate.
    EXPECT_FALSE(q->pop(c));
}
