/*
 * Tests the tip bubble: where it lands next to its target, which way its arrow points, and how it
 * is shown, tapped, dismissed and redrawn. Many tests take a TipScene, whose headless window holds
 * a panel and a target, show a tip there and read its geometry or the list of delegate calls.
 * Where timing matters a virtual clock replaces waiting, so animations and the calls that follow
 * them happen when the test advances it. The last test compares pictures of the bubble with
 * references.
 */
#include "ControlSnapshots.hpp"

#include "app/controls/EasyTipView.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records what reaches the delegate, in order, into a shared list.
class RecordingDelegate : public EasyTipViewDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& heard) : heard_(heard) {}
    // The suffix tells whether the tip had already left its superview when the call came, which
    // pins down the order of removal and notice.
    void tipViewWasTapped(EasyTipView& tip) override { heard_.push_back(tip.superview() ? "tapped" : "tapped, gone"); }
    void tipViewWasDismissed(EasyTipView& tip) override {
        heard_.push_back(tip.superview() ? "dismissed" : "dismissed, gone");
    }

private:
    std::vector<std::string>& heard_;
};

struct TipScene {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 400, 300));
    std::shared_ptr<UIView> panel = UIView::create(CGRect(0, 0, 400, 300));
    std::shared_ptr<UIView> target = UIView::create(CGRect(180, 130, 40, 40));
    // Has to stand before delegate, which takes a reference to it while the scene is being built.
    // For the same reason a scene must not be copied or moved.
    std::vector<std::string> heard;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(heard);

    TipScene() {
        panel->setBackgroundColor(UIColor::white(0.9));
        window->addSubview(panel);
        panel->addSubview(target);
    }
    void place(const CGRect& frame) { target->setFrame(frame); }
};

EasyTipView::Preferences arrowAt(EasyTipArrowPosition position) {
    EasyTipView::Preferences p;
    p.drawing.arrowPosition = position;
    return p;
}

bool logged(const platform::CapturedLog& log, const std::string& text) {
    const auto messages = log.messages();
    return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.find(text) != std::string::npos; });
}

} // namespace

TEST(EasyTipView, ATextNarrowerThanTheArrowTakesTheArrowWidthAndALongTextWrapsAt200) {
    auto narrow = EasyTipView::withText("i");
    EXPECT_EQ(narrow->contentSize().width, 10);
    // The content is widened to 10, and 11 on each side makes 32.
    EXPECT_EQ(narrow->tipViewSize().width, 32);
    auto wide = EasyTipView::withText(std::string(40, 'w') + " " + std::string(40, 'w') + " and more words to wrap");
    EXPECT_LE(wide->tipViewSize().width, 222);
    EXPECT_GT(wide->contentSize().height, narrow->contentSize().height);
    // The 20 and 2 are the space around the content, as in the width, and the 5 is the arrow's
    // height.
    EXPECT_EQ(wide->tipViewSize().height, wide->contentSize().height + 20 + 2 + 5);
    EXPECT_TRUE(wide->isAccessibilityElement());
    EXPECT_FALSE(EasyTipView::withContentView(UIView::create(CGRect(0, 0, 5, 5)))->isAccessibilityElement());
}

TEST(EasyTipView, TheArrowPointsAtTheReferenceCentreEvenWhenTheTipIsKeptInside) {
    struct Case { const char* name; CGRect target; CGFloat x; CGFloat arrowX; };
    // The tip is 32 wide and wants its middle under the target's. A target centre of 14 would put
    // it at -2, so it moves to 0 and the arrow stays at 14. A centre of 388 would end it at 404 in
    // a 400 wide panel, so it moves to 368 and the arrow goes to 20. With centre 170 it starts at
    // 154 with the arrow in its own middle, 16.
    const Case cases[] = {
        {"near the left edge", CGRect(4, 100, 20, 20), 0, 14},
        {"wider than the tip: the arrow at the tip's centre", CGRect(20, 100, 300, 20), 154, 16},
        {"near the right edge", CGRect(380, 100, 16, 16), 368, 20},
    };
    for (const auto& c : cases) {
        TipScene scene;
        scene.place(c.target);
        auto tip = EasyTipView::withText("i", arrowAt(EasyTipArrowPosition::top));
        tip->show(false, scene.target, scene.panel);
        EXPECT_NEAR(tip->frame().minX(), c.x, 1e-9) << c.name;
        EXPECT_NEAR(tip->arrowTip().x, c.arrowX, 1e-9) << c.name;
        EXPECT_NEAR(tip->arrowTip().y, 1, 1e-9) << c.name;
    }
}

TEST(EasyTipView, ACollidingPositionFallsBackInOrderAndSaysSoUnlessAnyWasAsked) {
    struct Case { const char* name; EasyTipArrowPosition asked; CGRect target; EasyTipArrowPosition used; const char* line; };
    // An arrow at the tip's top means the tip lies under its target. A target ending at 300 leaves
    // no room there, so bottom is next; one that spans the whole height rules out both, and right
    // puts the tip on its left. When no side fits, the asked one is kept.
    const Case cases[] = {
        {"top at the bottom edge falls back to bottom", EasyTipArrowPosition::top, CGRect(180, 280, 40, 20),
         EasyTipArrowPosition::bottom,
         "[EasyTipView - Info] The arrow position you chose <top> could not be applied. Instead, position <bottom> has "
         "been applied! Please specify position <any> if you want EasyTipView to choose a position for you.\n"},
        {"a tall reference skips top and bottom for right", EasyTipArrowPosition::top, CGRect(180, 0, 40, 300),
         EasyTipArrowPosition::right,
         "[EasyTipView - Info] The arrow position you chose <top> could not be applied. Instead, position <right> has "
         "been applied! Please specify position <any> if you want EasyTipView to choose a position for you.\n"},
        {"any with room below stays any, silently", EasyTipArrowPosition::any, CGRect(180, 20, 40, 20),
         EasyTipArrowPosition::any, ""},
        {"any that collides moves silently", EasyTipArrowPosition::any, CGRect(180, 280, 40, 20),
         EasyTipArrowPosition::bottom, ""},
        {"everything collides: kept, silently", EasyTipArrowPosition::left, CGRect(0, 0, 400, 300),
         EasyTipArrowPosition::left, ""},
    };
    for (const auto& c : cases) {
        TipScene scene;
        scene.place(c.target);
        auto tip = EasyTipView::withText("hint", arrowAt(c.asked));
        // Capturing starts just before show() and ends with the read below, so the text compared
        // is what show() itself printed.
        testing::internal::CaptureStdout();
        tip->show(false, scene.target, scene.panel);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.name;
        // The position that was really used is written back into the tip's preferences, not just
        // used for drawing.
        EXPECT_EQ(tip->preferences().drawing.arrowPosition, c.used) << c.name;
    }
}

TEST(EasyTipView, AScrollViewSuperviewLimitsTheTipByItsContentSize) {
    auto window = UIWindow::headless(CGRect(0, 0, 200, 200));
    auto scroll = UIView::create<UIScrollView>(CGRect(0, 0, 200, 200));
    scroll->setContentSize({600, 200});
    window->addSubview(scroll);
    // Lies outside the visible 200 but inside the content's 600. A limit taken from the visible
    // part would push the tip back to 200.
    auto target = UIView::create(CGRect(560, 20, 20, 20));
    scroll->addSubview(target);
    auto tip = EasyTipView::withText("hint");
    tip->show(false, target, scroll);
    EXPECT_GT(tip->frame().maxX(), 200);
    EXPECT_LE(tip->frame().maxX(), 600);
}

TEST(EasyTipView, ShowingWithoutAnimationIsAtOnceAndAnimatedSpringsToTheEnd) {
    VirtualClock clock;
    for (bool animated : {false, true}) {
        TipScene scene;
        auto tip = EasyTipView::withText("hint");
        tip->show(animated, scene.target, scene.panel);
        EXPECT_EQ(tip->superview(), scene.panel);
        EXPECT_EQ(scene.panel->subviews().back(), tip);
        // Transform and alpha hold their final values at once even when animated; only the layer's
        // animations tell the two cases apart.
        EXPECT_EQ(tip->transform(), CGAffineTransform());
        EXPECT_EQ(tip->alpha(), 1);
        EXPECT_EQ(tip->layer().animations().empty(), !animated);
        clock.advance(1.0);
        EXPECT_TRUE(tip->layer().animations().empty());
    }
}

TEST(EasyTipView, ATapDismissesAfterTellingTheDelegateUnlessDismissOnTapIsOff) {
    VirtualClock clock;
    for (bool dismissOnTap : {true, false}) {
        TipScene scene;
        auto prefs = EasyTipView::Preferences();
        prefs.animating.dismissOnTap = dismissOnTap;
        auto tip = EasyTipView::show(false, scene.target, scene.panel, std::string("hint"), prefs, scene.delegate);
        UITestInjector input(scene.window);
        input.tap(tip->convert(CGPoint{tip->bounds().midX(), tip->bounds().midY()}, nullptr));
        clock.advance(1.0);
        if (dismissOnTap) {
            // Neither entry says gone, so the tip is still in its superview for both calls and
            // leaves after them.
            EXPECT_EQ(scene.heard, (std::vector<std::string>{"tapped", "dismissed"}));
            EXPECT_EQ(tip->superview(), nullptr);
            EXPECT_EQ(tip->transform(), CGAffineTransform());
        } else {
            EXPECT_EQ(scene.heard, (std::vector<std::string>{"tapped"}));
            EXPECT_EQ(tip->superview(), scene.panel);
        }
    }
}

TEST(EasyTipView, DismissalRunsTheCompletionThenTheDelegateThenLeaves) {
    VirtualClock clock;
    TipScene scene;
    auto tip = EasyTipView::show(true, scene.target, scene.panel, std::string("hint"), {}, scene.delegate);
    tip->dismiss([&] { scene.heard.push_back(tip->superview() ? "completion" : "completion, gone"); });
    clock.advance(0.3);
    EXPECT_TRUE(scene.heard.empty());
    clock.advance(0.6);
    EXPECT_EQ(scene.heard, (std::vector<std::string>{"completion", "dismissed"}));
    EXPECT_EQ(tip->superview(), nullptr);
    EXPECT_EQ(tip->transform(), CGAffineTransform());
    // Dismissing again (nothing prevents it) still completes.
    tip->dismiss([&] { scene.heard.push_back("again"); });
    clock.advance(1.0);
    // The tip had no superview any more at this second dismissal, hence the suffix; the delegate's
    // call still comes last.
    EXPECT_EQ(scene.heard.back(), "dismissed, gone");
}

TEST(EasyTipView, ABackgroundColourBecomesTheBubblesFillAndTheViewStaysClear) {
    TipScene scene;
    auto tip = EasyTipView::withText("hint");
    tip->setBackgroundColor(UIColor::blue());
    EXPECT_EQ(tip->backgroundColor(), UIColor::clear());
    EXPECT_EQ(tip->preferences().drawing.backgroundColor, UIColor::blue());
    tip->show(false, scene.target, scene.panel);
    const auto shot = scene.window->snapshot();
    const CGRect bubble = tip->convert(tip->getBubbleFrame(), nullptr);
    // Three points in from the bubble's left edge at half height keeps clear of the text and of
    // the bubble's corners.
    const auto inside = shot->pixel(static_cast<int>(bubble.minX() + 3), static_cast<int>(bubble.midY()));
    EXPECT_NEAR(inside.blue, 1, 0.02);
    EXPECT_NEAR(inside.red, 0, 0.02);
    // Setting clear is not taken as a new fill, so the bubble keeps its blue.
    tip->setBackgroundColor(UIColor::clear());
    EXPECT_EQ(tip->preferences().drawing.backgroundColor, UIColor::blue());
}

TEST(EasyTipView, AnArchiveOrAMissingSuperviewMakesOrShowsNothingAndSaysWhy) {
    platform::CapturedLog log;
    EXPECT_EQ(EasyTipView::fromArchive(NSCoder{}), nullptr);
    EXPECT_TRUE(logged(log, "NSCoding not supported. Use init(text, preferences, delegate) instead!"));
    TipScene scene;
    auto tip = EasyTipView::withText("hint");
    tip->show(true, scene.target, nullptr);
    EXPECT_EQ(tip->superview(), nullptr);
    // No recognizer is left either: a show() that fails must not leave the tip half set up.
    EXPECT_TRUE(tip->gestureRecognizers().empty());
    EXPECT_TRUE(logged(log, "EasyTipView: nothing shown"));
}

TEST(EasyTipView, TheDeviceTurningRearrangesAShownTipAndAGoneTipIsNoLongerObserving) {
    VirtualClock clock;
    TipScene scene;
    auto tip = EasyTipView::withText("hint", arrowAt(EasyTipArrowPosition::top));
    tip->show(false, scene.target, scene.panel);
    const CGRect before = tip->frame();
    // The target's middle moves to x 60, and the tip must be centred there once the notice has
    // been handled and any animation has had 0.5 s.
    scene.target->setFrame(CGRect(40, 40, 40, 40));
    NotificationCenter::defaultCenter()->post(EasyTipView::kOrientationDidChange);
    clock.advance(0.5);
    EXPECT_NE(tip->frame(), before);
    EXPECT_NEAR(tip->frame().midX(), 60, 1e-9);
    {
        // Destroyed at the end of the block. If it were still registered, the next notice would
        // call into a dead object.
        auto passing = EasyTipView::withText("gone");
    }
    NotificationCenter::defaultCenter()->post(EasyTipView::kOrientationDidChange);
    // The reference view going away leaves the tip where it is.
    const CGRect placed = tip->frame();
    // The panel and the scene each hold the target, so both have to let go before it is destroyed.
    scene.target->removeFromSuperview();
    scene.target.reset();
    NotificationCenter::defaultCenter()->post(EasyTipView::kOrientationDidChange);
    clock.advance(0.5);
    EXPECT_EQ(tip->frame(), placed);
}

TEST(EasyTipView, AContentViewJoinsTheTipWhileItDrawsWithoutAnotherPass) {
    TipScene scene;
    auto content = UIView::create(CGRect(0, 0, 30, 16));
    content->setBackgroundColor(UIColor::green());
    auto tip = EasyTipView::withContentView(content);
    tip->show(false, scene.target, scene.panel);
    // The frame is set before the content joins: 11 in from the left, and 11 plus the arrow's 5
    // from the top.
    EXPECT_EQ(content->frame(), CGRect(11, 16, 30, 16));
    const auto shot = scene.window->snapshot();
    EXPECT_EQ(content->superview(), tip);
    const CGPoint centre = content->convert(CGPoint{15, 8}, nullptr);
    EXPECT_NEAR(shot->pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)).green, 1, 0.02);
    // The pass that added it asks for no further one, and drawing again adds nothing.
    RunLoop::main().runUntil([&] { return !scene.window->isUpdateScheduled(); }, 10.0);
    const std::size_t composites = scene.window->compositeCount();
    // The window is idle by now, so a draw pass that asked for another would raise the count here.
    RunLoop::main().runPending();
    EXPECT_EQ(scene.window->compositeCount(), composites);
    tip->setNeedsDisplay();
    scene.window->displayIfNeeded();
    // The content joins once, however often the tip is drawn.
    EXPECT_EQ(tip->subviews().size(), 1u);
    RunLoop::main().runUntil([&] { return !scene.window->isUpdateScheduled(); }, 10.0);
    EXPECT_EQ(scene.window->compositeCount(), composites + 1);
}

TEST(EasyTipView, DescribesItselfByItsContent) {
    EXPECT_EQ(EasyTipView::withText("Hello")->description(), "<< EasyTipView' with text : 'Hello' >>");
    // rfind from position 0 is a test for the beginning; the rest is the view's own description
    // and is left open.
    EXPECT_EQ(EasyTipView::withContentView(UIView::create(CGRect(0, 0, 5, 5)))->description().rfind("<< EasyTipView' with view : ", 0), 0u);
}

TEST(EasyTipView, TheBubbleOnEachSideWithBorderAndShadowMatchesItsReference) {
    struct Case { const char* name; EasyTipArrowPosition position; CGRect target; };
    const Case cases[] = {
        {"tip_top", EasyTipArrowPosition::top, CGRect(80, 20, 40, 20)},
        {"tip_bottom", EasyTipArrowPosition::bottom, CGRect(80, 100, 40, 20)},
        {"tip_right", EasyTipArrowPosition::right, CGRect(150, 50, 30, 30)},
        {"tip_left", EasyTipArrowPosition::left, CGRect(20, 50, 30, 30)},
    };
    for (const auto& c : cases) {
        auto window = UIWindow::headless(CGRect(0, 0, 200, 130));
        auto panel = UIView::create(CGRect(0, 0, 200, 130));
        panel->setBackgroundColor(UIColor::white(0.95));
        window->addSubview(panel);
        auto target = UIView::create(c.target);
        target->setBackgroundColor(UIColor::gray());
        panel->addSubview(target);
        auto prefs = arrowAt(c.position);
        prefs.drawing.backgroundColor = UIColor::black();
        prefs.drawing.foregroundColor = UIColor::whiteColor();
        prefs.drawing.borderWidth = 2;
        prefs.drawing.borderColor = UIColor::orange();
        prefs.drawing.shadowColor = UIColor::black();
        prefs.drawing.shadowOpacity = 0.5;
        prefs.drawing.shadowRadius = 3;
        prefs.drawing.shadowOffset = {0, 2};
        auto tip = EasyTipView::withText("Tip", prefs);
        tip->show(false, target, panel);
        // The picture is only worth comparing when no fallback took place, so the targets are
        // placed to leave room on the wanted side.
        EXPECT_EQ(tip->preferences().drawing.arrowPosition, c.position) << c.name;
        RunLoop::main().runUntil([&] { return !window->isUpdateScheduled(); }, 10.0);
        EXPECT_EQ(controls_test::compareSnapshot(window->snapshot(), c.name), "") << c.name;
    }
}
