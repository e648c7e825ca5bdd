/*
 * Checks two playground helpers: a view that stacks its children downwards and grows with them,
 * and a loop that calls a handler at a fixed period. Layout is followed through yPosition(), the y
 * at which the next child goes. Loop tests create a virtual clock before the loop and advance it
 * by hand, so they never wait for real periods to pass.
 */
#include "framework/UserInterface/VLPlaygroundLoop.hpp"
#include "framework/UserInterface/VLPlaygroundView.hpp"

#include "UserInterfaceTestSupport.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>

TEST(VLPlaygroundView, ElementsStackDownwardsAndTheViewGrowsToFit) {
    auto playground = VLPlaygroundView::create();
    EXPECT_EQ(playground->frame(), CGRect(0, 0, 500, 1000));
    EXPECT_EQ(playground->backgroundColor(), VLStylist::sharedInstance().bgColor());
    auto title = playground->addTitle("Kit");
    EXPECT_EQ(title->frame(), CGRect(30, 25, 440, 30));
    EXPECT_EQ(title->textAlignment(), NSTextAlignment::center);
    EXPECT_EQ(title->font(), UIFont::boldSystemFont(24));
    // The title starts at 25, is 30 high and is followed by a gap of 25, which gives 80. Its width
    // of 440 is the view's 500 less 30 on either side.
    EXPECT_EQ(playground->yPosition(), 80);
    EXPECT_EQ(playground->frame().size.height, 80);

    auto second = UIView::create(CGRect(40, 0, 100, 50));
    playground->addSubview(second);
    EXPECT_EQ(second->frame(), CGRect(40, 80, 100, 50)) << "an x of 40 is kept";
    // 80 plus the height of 50 plus the gap of 25.
    EXPECT_EQ(playground->yPosition(), 155);
    auto third = UIView::create(CGRect(0, 300, 100, 20.7));
    playground->addSubview(third);
    // The child's own y of 300 is replaced by the running position, and its x of 0 becomes the
    // margin of 30.
    EXPECT_EQ(third->frame().origin, (CGPoint{30, 155}));
    EXPECT_EQ(playground->yPosition(), 155 + 20 + 25) << "the height truncated";
    EXPECT_EQ(playground->addLabel("Label")->font(), UIFont::boldSystemFont(20));

    platform::CapturedLog log;
    const int before = playground->yPosition();
    playground->addSubview(nullptr);
    EXPECT_TRUE(testkit::waitForLogLine(log, "Unable to create view in addSubview"));
    EXPECT_EQ(playground->yPosition(), before);
    EXPECT_EQ(playground->subviews().size(), 4u);
}

TEST(VLPlaygroundLoop, AFrequencyCallsTheHandlerAtOnceAndThenEveryPeriod) {
    VirtualClock clock;
    // The count is shared with the handler, so it stays valid for as long as the loop keeps the
    // handler.
    auto calls = std::make_shared<int>(0);
    auto loop = VLPlaygroundLoop::frequency(4, [calls] { ++*calls; });
    EXPECT_EQ(*calls, 1);
    EXPECT_DOUBLE_EQ(loop->duration(), 0.25);
    // At 0.2 s the period of 0.25 s is not yet over. The next 0.05 s completes it, and a further
    // 0.5 s holds two more periods, which makes four calls with the one at creation.
    clock.advance(0.2);
    EXPECT_EQ(*calls, 1);
    clock.advance(0.05);
    EXPECT_EQ(*calls, 2);
    clock.advance(0.5);
    EXPECT_EQ(*calls, 4);
    // A loop has no stop; the test withdraws its pending request.
    RunLoop::main().cancelPreviousPerformRequests(loop.get());
}

TEST(VLPlaygroundLoop, APeriodThatIsNotFiniteAndPositiveRunsOnceAndIsLogged) {
    for (double period : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        VirtualClock clock;
        platform::CapturedLog log;
        auto calls = std::make_shared<int>(0);
        auto loop = VLPlaygroundLoop::every(period, [calls] { ++*calls; });
        // Ten seconds would show any repetition; the one call counted is the one made at creation.
        clock.advance(10);
        EXPECT_EQ(*calls, 1) << period;
        EXPECT_TRUE(testkit::waitForLogLine(log, "not repeating")) << period;
    }
}
