/*
 * Tests a scroll view's offset, clipping, wheel and drag handling, and its refusal of bad
 * geometry. Each test builds a Stage of its own, sends input through the injector in window
 * coordinates, then reads the offset and the calls logged by the touch view or the delegate. The
 * scroll view sits at (50, 50), so a window point lies 50 less along each axis inside it, plus the
 * content offset.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Keeps the delegate calls in order as text, with the offset cut to a whole number.
class ScrollLog : public UIScrollViewDelegate {
public:
    std::vector<std::string> calls;
    void scrollViewDidScroll(UIScrollView& s) override { calls.push_back("scroll " + std::to_string(int(s.contentOffset().y))); }
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("begin drag"); }
    void scrollViewDidEndDragging(UIScrollView&, bool) override { calls.push_back("end drag"); }
};

// A 100 by 100 scroll view at (50, 50) over 1000 points of content, a touch view at
// content (0, 300).
struct Stage {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 300, 300));
    std::shared_ptr<UIScrollView> scroll = UIView::create<UIScrollView>(CGRect(50, 50, 100, 100));
    std::shared_ptr<uikit_test::PhaseLog> item = UIView::create<uikit_test::PhaseLog>(CGRect(0, 300, 100, 100));
    // Built from window, so it has to be declared after it: members are initialized in the order
    // of their declaration.
    UITestInjector inject{window};
    Stage() {
        window->addSubview(scroll);
        scroll->addSubview(item);
        scroll->setContentSize({100, 1000});
    }
};

} // namespace

TEST(UIScrollView, TheContentOffsetMovesTheContentUnderTheClippedBounds) {
    Stage s;
    EXPECT_TRUE(s.scroll->clipsToBounds());
    // At offset 0 the viewport shows content 0 to 100 and the touch view starts at 300, so the
    // scroll view itself is hit.
    EXPECT_EQ(s.window->hitTest({100, 100}, nullptr), s.scroll);
    s.scroll->setContentOffset({0, 300});
    // The view's content y of 300 less the offset of 300 puts it at the top of the viewport, which
    // is (50, 50) in the window.
    EXPECT_EQ(s.item->frameInWindow(), CGRect(50, 50, 100, 100));
    EXPECT_EQ(s.window->hitTest({100, 100}, nullptr), s.item);
    // The scroll view ends at y 150, so a point at 200 belongs to the window.
    EXPECT_EQ(s.window->hitTest({100, 200}, nullptr), s.window) << "content past the bounds is not hit";
}

TEST(UIScrollView, TheWheelScrollsWithinTheContentAndInsets) {
    struct Case {
        const char* name;
        CGFloat start;
        CGFloat delta;
        CGFloat expected;
        bool moved;
    };
    // Insets 10 above and 20 below: the offset runs from -10 to 1000 + 20 - 100.
    const Case cases[] = {
        {"a step down", 0, 50, 50, true},
        {"past the end stops at the end", 880, 500, 920, true},
        {"past the top stops above the inset", 30, -500, -10, true},
        {"at the end nothing moves", 920, 40, 920, false},
        {"no movement", 100, 0, 100, false},
    };
    for (const Case& c : cases) {
        Stage s;
        s.scroll->setContentInset({10, 0, 20, 0});
        s.scroll->setContentOffset({0, c.start});
        // The return value tells whether anything moved, not whether a scroll view was found. From
        // 880 a step of 500 would reach 1380 and stops at 920; from 30 a step of -500 would reach
        // -470 and stops at -10.
        EXPECT_EQ(s.inject.wheel({100, 100}, {0, c.delta}), c.moved) << c.name;
        EXPECT_EQ(s.scroll->contentOffset().y, c.expected) << c.name;
    }

    Stage off;
    off.scroll->setScrollEnabled(false);
    EXPECT_FALSE(off.inject.wheel({100, 100}, {0, 50}));
    EXPECT_FALSE(off.inject.wheel({10, 10}, {0, 50})) << "no scroll view under the point";
    EXPECT_EQ(off.scroll->contentOffset().y, 0);
}

TEST(UIScrollView, AnInnerScrollViewAtItsLimitLetsTheWheelReachTheOuterOne) {
    Stage s;
    auto inner = UIView::create<UIScrollView>(CGRect(0, 0, 100, 50));
    inner->setContentSize({100, 80});
    s.scroll->addSubview(inner);
    // The inner view can scroll 80 - 50 = 30 points. It uses 30 of the 100 and the other 70 are
    // dropped, not handed to the outer view.
    EXPECT_TRUE(s.inject.wheel({100, 60}, {0, 100}));
    EXPECT_EQ(inner->contentOffset().y, 30);
    EXPECT_EQ(s.scroll->contentOffset().y, 0);
    // The inner view is now at its limit, so the outer one takes the whole 100.
    EXPECT_TRUE(s.inject.wheel({100, 60}, {0, 100}));
    EXPECT_EQ(s.scroll->contentOffset().y, 100);
}

TEST(UIScrollView, ADragScrollsAndTakesTheTouchFromTheContentButATapReachesIt) {
    Stage s;
    auto log = std::make_shared<ScrollLog>();
    s.scroll->setDelegate(log);
    s.scroll->setContentOffset({0, 300});
    // Drops what setting the offset may have logged, so that the first entry belongs to the drag.
    log->calls.clear();
    // Moves up by 60 points, so the offset goes from 300 to 360. The touch starts on the item,
    // which sees it begin and then loses it to the scrolling.
    s.inject.drag({100, 130}, {100, 70}, 6);
    EXPECT_EQ(s.scroll->contentOffset().y, 360) << "the whole drag, the first few points included";
    EXPECT_EQ(s.item->calls, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(log->calls.front(), "begin drag");
    EXPECT_EQ(log->calls.back(), "end drag");
    EXPECT_FALSE(s.scroll->isDragging());

    s.item->calls.clear();
    s.scroll->setContentOffset({0, 300});
    s.inject.tap({100, 100});
    const int id = s.inject.touchDown({100, 100});
    // Half the threshold is too little to start a drag, so the item keeps the touch and gets its
    // move and its end.
    s.inject.touchMove(id, {100, 100 - UIScrollView::kDragThreshold / 2});
    s.inject.touchUp(id, {100, 100 - UIScrollView::kDragThreshold / 2});
    EXPECT_EQ(s.item->calls, (std::vector<std::string>{"began", "ended", "began", "moved", "ended"}));
    EXPECT_EQ(s.scroll->contentOffset().y, 300) << "a move under the threshold does not scroll";
}

TEST(UIScrollView, NonFiniteOrNegativeGeometryIsRefusedAndChangesNothing) {
    Stage s;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    platform::CapturedLog log;
    s.scroll->setContentOffset({nan, 0});
    s.scroll->setContentSize({-1, 10});
    s.scroll->setContentSize({INFINITY, 10});
    s.scroll->setContentInset({nan, 0, 0, 0});
    EXPECT_FALSE(s.inject.wheel({100, 100}, {0, nan}));
    EXPECT_EQ(s.scroll->contentOffset(), CGPoint{});
    EXPECT_EQ(s.scroll->contentSize(), (CGSize{100, 1000}));
    EXPECT_EQ(s.scroll->contentInset(), UIEdgeInsets{});
    // One entry for each of the four refused setter calls, so the wheel with a NaN delta is turned
    // down without logging.
    EXPECT_EQ(log.entries().size(), 4u);
}
