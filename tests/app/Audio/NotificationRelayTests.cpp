/*
 * Checks how notifications and work items pass from the render thread to the main loop. Posts made
 * inside a RenderThreadScope are queued without allocating and come out, in order, when the
 * virtual clock runs the main loop; posts made elsewhere are delivered inside the call. Observers
 * and the work callback write to one list, which shows the order across both kinds.
 */
#include "app/Audio/NotificationRelay.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A relay over its own centre, recording what reaches the main thread.
class RelayTest : public ::testing::Test {
protected:
    std::vector<std::string> delivered() const { return seen; }

    VirtualClock clock;
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::vector<std::string> seen;
    // Declared after the centre and the list it uses, because members are initialised in
    // declaration order.
    NotificationCenter::ObserverToken first =
        center->addObserver("first", [this](const Notification& n) { seen.push_back(n.name); });
    NotificationCenter::ObserverToken second =
        center->addObserver("second", [this](const Notification& n) { seen.push_back(n.name); });
    // post() takes an index into this name list, so post(1) announces "second".
    NotificationRelay relay{center, std::string("owner"), {"first", "second"},
                            [this](const NotificationRelay::Entry&) { seen.push_back("work"); }};
};

} // namespace

TEST_F(RelayTest, RenderThreadPostsReachTheMainLoopOnItsNextPassInOrderWithoutAllocating) {
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope render;
        relay.post(1);
        // Placed between two posts to show that work and notifications share one order.
        relay.perform({NotificationRelay::Work::modWheel});
        relay.post(0);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_TRUE(delivered().empty()) << "nothing is delivered on the render thread";
    // Advancing by zero still gives the main loop a pass, so delivery needs no delay to run out.
    clock.advance(0);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"second", "work", "first"}));
}

TEST_F(RelayTest, AnIdleRelayGivesTheMainLoopNothingToWakeFor) {
    // Delayed work other cases of the program left runs out first.
    clock.advance(60);
    // The baseline for both comparisons below: the idle relay must leave it unchanged, and a
    // queued entry may add one.
    const auto before = RunLoop::main().workCount();
    clock.advance(10);
    EXPECT_EQ(RunLoop::main().workCount(), before) << "an idle relay runs nothing on the main loop";

    {
        platform::RenderThreadScope render;
        relay.post(0);
    }
    clock.advance(10);
    EXPECT_EQ(RunLoop::main().workCount(), before + 1) << "one queued entry costs one pass";
    EXPECT_EQ(delivered(), std::vector<std::string>{"first"});
}

TEST_F(RelayTest, OffTheRenderThreadAPostIsDeliveredAtOnce) {
    // No render scope and no clock step: the observer has run by the time post() returns.
    relay.post(0);
    EXPECT_EQ(delivered(), std::vector<std::string>{"first"});
}
