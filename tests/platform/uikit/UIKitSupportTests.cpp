/*
 * Checks two separate things: that an object made by makeUIObject is destroyed on the main thread
 * whichever thread drops its last reference, and that NSCoder keeps keyed values in order and
 * gives them back through typed readers.
 */
#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Tracked {
    explicit Tracked(std::atomic<int>& releasedOnMain) : releasedOnMain_(releasedOnMain) {}
    // Adds 1 on the main thread and 100 on another, so the total tells where destruction ran: two
    // on the main thread make 2.
    ~Tracked() { releasedOnMain_ += Thread::isMainThread() ? 1 : 100; }
    std::atomic<int>& releasedOnMain_;
};

} // namespace

TEST(UIKitSupport, AnObjectWhoseLastReferenceDropsOnAnotherThreadIsReleasedOnTheMainQueue) {
    std::atomic<int> released{0};
    auto object = platform::makeUIObject<Tracked>(released);
    std::thread([held = std::move(object)]() mutable { held.reset(); }).join();
    // The reference is already gone after the join, yet destruction waits until the main run loop
    // is driven.
    EXPECT_EQ(released.load(), 0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return released.load() != 0; }, 10.0));
    EXPECT_EQ(released.load(), 1);

    auto onMain = platform::makeUIObject<Tracked>(released);
    onMain.reset();
    EXPECT_EQ(released.load(), 2);
}

TEST(NSCoder, KeepsItsValuesInOrderAndReadsNumbersOfAnyKind) {
    NSCoder coder{{"value", 0.5}, {"format", std::string("%.2f")}};
    coder.set("enabled", true);
    ASSERT_EQ(coder.entries().size(), 3u);
    EXPECT_EQ(coder.entries()[1].key, "format");
    int asInt = 0;
    // A stored true reads as 1, while the format string is no number and gives false.
    EXPECT_TRUE(platform::archivedNumber(coder.entries()[2].value, asInt));
    EXPECT_EQ(asInt, 1);
    EXPECT_FALSE(platform::archivedNumber(coder.entries()[1].value, asInt));
    EXPECT_NE(platform::archivedValue<std::string>(coder.entries()[1].value), nullptr);
    EXPECT_FALSE(coder.refuses());
    EXPECT_TRUE(NSCoder::refusing().refuses());
}
