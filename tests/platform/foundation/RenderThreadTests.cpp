/*
 * Checks that the render-thread mark belongs to one thread and lasts as long as its scope, and
 * that the two allocation watches count heap traffic only while that mark is set. The watch tests
 * allocate both outside and inside a RenderThreadScope, so the scope alone decides what is
 * counted.
 */
#include "platform/foundation/RenderThread.hpp"
#include "LibraryAllocationWatch.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

TEST(RenderThreadScope, MarksOnlyTheThreadThatEntersIt) {
    EXPECT_FALSE(platform::isRenderThread());
    // Starts as true so that the final check passes only if the other thread really wrote its
    // answer.
    bool otherThreadSaw = true;
    {
        platform::RenderThreadScope scope;
        EXPECT_TRUE(platform::isRenderThread());
        {
            // Closes before the outer scope does, so the check after it shows that leaving an
            // inner scope keeps the thread marked.
            platform::RenderThreadScope nested;
            EXPECT_TRUE(platform::isRenderThread());
        }
        EXPECT_TRUE(platform::isRenderThread());
        std::thread([&] { otherThreadSaw = platform::isRenderThread(); }).join();
    }
    EXPECT_FALSE(platform::isRenderThread());
    EXPECT_FALSE(otherThreadSaw);
}

TEST(RenderAllocationWatch, CountsAllocationsInsideRenderCyclesOnly) {
    testkit::RenderAllocationWatch watch;
    auto outside = std::make_unique<std::vector<int>>(100);
    EXPECT_EQ(watch.allocations(), 0u);
    {
        platform::RenderThreadScope scope;
        // Kept in a static so the compiler cannot drop the allocation.
        static std::unique_ptr<int> kept;
        kept = std::make_unique<int>(3);
        kept.reset();
    }
    EXPECT_EQ(watch.allocations(), 1u);
    EXPECT_EQ(watch.releases(), 1u);
}

TEST(LibraryAllocationWatch, CountsCHeapCallsInsideRenderCyclesOnly) {
    // Called through a volatile pointer so the compiler cannot drop the malloc and free pair.
    void* (*volatile allocateBlock)(std::size_t) = std::malloc;
    void (*volatile releaseBlock)(void*) = std::free;
    // The counter is a running total, so the test compares differences: one malloc and one free
    // inside the scope add 2.
    const auto before = testkit::libraryHeapCallsInRenderCycles();
    releaseBlock(allocateBlock(64));
    EXPECT_EQ(testkit::libraryHeapCallsInRenderCycles() - before, 0u);
    {
        platform::RenderThreadScope scope;
        releaseBlock(allocateBlock(64));
    }
    EXPECT_EQ(testkit::libraryHeapCallsInRenderCycles() - before, 2u);
}
