/*
 * Exercises view and layer animation against a clock moved by hand, so no test waits for real
 * time. A change made inside an animate block lands on the view at once, while the layer's
 * presentation values follow the clock. Tests advance the clock and then compare those values, the
 * layer's list of running animations and the flags its completions received. Tests that look at
 * pixels also call displayIfNeeded before taking a snapshot. Where a test uses a VirtualClock it
 * declares it ahead of the scene, so the clock outlives the layers animated on it.
 */
#include "platform/uikit/CABasicAnimation.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// The view covers 50 to 90 on both axes, so its centre is (70, 70), the point the tests sample and
// start moves from.
struct Scene {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 200, 200));
    std::shared_ptr<UIView> view = UIView::create(CGRect(50, 50, 40, 40));
    Scene() {
        view->setBackgroundColor(UIColor::red());
        window->addSubview(view);
        // Drawing once here means that later changes start from a view already on screen.
        window->displayIfNeeded();
    }
};

} // namespace

TEST(ViewAnimation, TheModelChangesAtOnceWhileTheLayerShowsTheWayThereOnTheOneClock) {
    VirtualClock clock;
    std::vector<bool> completions;
    Scene scene;
    UIView::animate(1.0, 0, [&] { scene.view->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(scene.view->alpha(), 0);
    ASSERT_EQ(scene.view->layer().animations().size(), 1u);
    // No time has passed yet, so the layer still shows 1 although the view's alpha already reads
    // 0.
    EXPECT_NEAR(scene.view->layer().presentationOpacity(), 1, 1e-6);
    clock.advance(0.5);
    const float halfway = scene.view->layer().presentationOpacity();
    // The wide bounds accept any reasonable easing curve; only being clearly between both ends
    // matters.
    EXPECT_GT(halfway, 0.1f);
    EXPECT_LT(halfway, 0.9f);
    EXPECT_TRUE(completions.empty());
    // Brings the total to 1.1 s, past the 1 s duration, so the completion is due and the layer
    // falls back to the model's 0.
    clock.advance(0.6);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
    EXPECT_TRUE(scene.view->layer().animations().empty());
    EXPECT_EQ(scene.view->layer().presentationOpacity(), 0);
}

TEST(ViewAnimation, ASpringOvershootsAndSettlesOnTheTargetByItsEnd) {
    VirtualClock clock;
    bool done = false;
    Scene scene;
    // Growing from zero to the identity makes an overshoot readable as a scale factor `a` above 1.
    scene.view->setTransform(CGAffineTransform::scale(0, 0));
    UIView::animateWithSpring(0.7, 0, 0.7, 0.7, [&] { scene.view->setTransform(CGAffineTransform()); },
                              [&](bool) { done = true; });
    double largest = 0;
    // Forty steps of 0.02 s cover 0.8 s, a little more than the 0.7 s duration. Each pass samples
    // before it advances, so the starting value is included and the loop stops once the completion
    // has run.
    for (int i = 0; i < 40 && !done; ++i) {
        largest = std::max(largest, scene.view->layer().presentationTransform().a);
        clock.advance(0.02);
    }
    EXPECT_GT(largest, 1.0);
    clock.advance(0.2);
    EXPECT_TRUE(done);
    // The comparison is exact: after the end the layer must show the target itself, not a value
    // near it.
    EXPECT_EQ(scene.view->layer().presentationTransform(), CGAffineTransform());
}

TEST(ViewAnimation, TheCompletionRunsOnceWhetherOrNotTheAnimationsFinished) {
    VirtualClock clock;
    // `finished` is the flag the completion is expected to receive.
    struct Case { const char* name; bool removeEarly; bool changes; std::optional<bool> finished; };
    const Case cases[] = {
        {"ran to its end", false, true, true},
        {"removed before its end", true, true, false},
        {"nothing changed: next turn, finished", false, false, true},
    };
    for (const auto& c : cases) {
        std::vector<bool> completions;
        Scene scene;
        UIView::animate(1.0, 0, [&] {
            // In the unchanged case these are the values the scene already has, alpha 1 and centre
            // (70, 70), so there is nothing to animate. In the other cases two properties change
            // in one block, yet a single completion call is expected.
            scene.view->setAlpha(c.changes ? 0.25 : 1.0);
            scene.view->setCenter({c.changes ? 120.0 : 70.0, 70});
        }, [&](bool finished) { completions.push_back(finished); });
        if (c.removeEarly) {
            clock.advance(0.2);
            scene.view->layer().removeAllAnimations();
        }
        clock.advance(1.5);
        // With nothing to animate, the completion waits for the next run loop turn rather than for
        // the clock, so the loop is run before counting.
        RunLoop::main().runPending();
        ASSERT_EQ(completions.size(), 1u) << c.name;
        EXPECT_EQ(completions.front(), *c.finished) << c.name;
    }
}

TEST(ViewAnimation, ALayerAnimationIsCopiedWhenAddedListedAndRemovedUnfinished) {
    VirtualClock clock;
    int stopped = 0;
    Scene scene;
    auto pulse = CABasicAnimation::animation("opacity");
    pulse->setFromValue(1.0);
    pulse->setToValue(0.1);
    pulse->setDuration(1.0);
    pulse->setAutoreverses(true);
    pulse->setTimingFunction(CAMediaTimingFunctionName::easeInEaseOut);
    // Practically endless, so the animations can only stop by being removed.
    pulse->setRepeatCount(std::numeric_limits<float>::max());
    // The weights tell the outcomes apart: two unfinished stops add up to 2, while a single
    // finished one would push the sum to 100 or more.
    pulse->setCompletion([&](bool finished) { stopped += finished ? 100 : 1; });
    scene.view->layer().addAnimation(pulse);
    // Adding the same object twice without a key gives two separate animations, and neither shows
    // up in animationKeys().
    scene.view->layer().addAnimation(pulse);
    EXPECT_EQ(scene.view->layer().animations().size(), 2u);
    EXPECT_TRUE(scene.view->layer().animationKeys().empty());
    // One second is the forward leg, ending at 0.1; the next second is the reversed leg, back at
    // 1.0.
    clock.advance(1.0);
    EXPECT_NEAR(scene.view->layer().presentationOpacity(), 0.1, 1e-3);
    clock.advance(1.0);
    EXPECT_NEAR(scene.view->layer().presentationOpacity(), 1.0, 1e-3);
    clock.advance(100);
    EXPECT_EQ(scene.view->layer().animations().size(), 2u);
    scene.view->layer().removeAllAnimations();
    EXPECT_TRUE(scene.view->layer().animations().empty());
    EXPECT_EQ(stopped, 2);
    // The animations never touched the model opacity, so removing them shows 1 again.
    EXPECT_EQ(scene.view->layer().presentationOpacity(), 1);
}

TEST(ViewAnimation, AKeyedAnimationReplacesTheOneOfItsKey) {
    // The record outlives the scene: the layer's going away completes the animation left on it.
    std::vector<bool> completions;
    Scene scene;
    auto move = CABasicAnimation::animation("position");
    move->setToValue(CGPoint{10, 10});
    move->setDuration(5);
    move->setCompletion([&](bool finished) { completions.push_back(finished); });
    scene.view->layer().addAnimation(move, "move");
    // Reusing the key ends the first animation unfinished, hence the one `false` recorded, and
    // leaves one entry under "move".
    scene.view->layer().addAnimation(move, "move");
    EXPECT_EQ(scene.view->layer().animationKeys(), (std::vector<std::string>{"move"}));
    EXPECT_EQ(completions, (std::vector<bool>{false}));
    // This animation is given no values or duration and is expected not to join the list, which
    // stays at one.
    scene.view->layer().addAnimation(CABasicAnimation::animation("cornerRadius"));
    EXPECT_EQ(scene.view->layer().animations().size(), 1u);
}

TEST(ViewAnimation, TheWindowRedrawsTheAnimatedAreaAndShowsTheAnimatedValue) {
    VirtualClock clock;
    Scene scene;
    scene.view->setAlpha(0);
    scene.window->displayIfNeeded();
    // The window has nothing opaque behind the view here, so the pixel's alpha follows the view's.
    EXPECT_EQ(scene.window->snapshot()->pixel(70, 70).alpha, 0);
    UIView::animate(1.0, 0, [&] { scene.view->setAlpha(1); });
    clock.advance(0.5);
    // Only areas marked for redraw are drawn, so a half-way pixel shows that the running animation
    // marked its area.
    scene.window->displayIfNeeded();
    const auto half = scene.window->snapshot()->pixel(70, 70);
    EXPECT_GT(half.alpha, 0.1);
    EXPECT_LT(half.alpha, 0.9);
    clock.advance(0.6);
    scene.window->displayIfNeeded();
    EXPECT_NEAR(scene.window->snapshot()->pixel(70, 70).alpha, 1, 1e-6);
}

TEST(ViewAnimation, ADelayHoldsTheShownValueUntilTheStart) {
    VirtualClock clock;
    Scene scene;
    UIView::animate(1.0, 0.5, [&] { scene.view->setCenter({150, 70}); });
    clock.advance(0.4);
    EXPECT_EQ(scene.view->layer().presentationPosition(), scene.view->center());
    // At 1.0 s in total the move is 0.5 s past its delay, so x lies strictly between 70 and 150.
    clock.advance(0.6);
    EXPECT_GT(scene.view->layer().presentationPosition().x, 70);
    EXPECT_LT(scene.view->layer().presentationPosition().x, 150);
}

// A marker set moving before its view is in a window: the window first shows it where the move
// starts, and once it has moved nothing of it stays there.
TEST(ViewAnimation, AMoveBegunOutsideTheWindowLeavesNoTraceWhereTheWindowFirstShowedIt) {
    VirtualClock clock;
    auto window = UIWindow::headless(CGRect(0, 0, 200, 200));
    window->setBackgroundColor(UIColor::black());
    window->displayIfNeeded();
    auto holder = UIView::create(CGRect(0, 0, 200, 200));
    auto marker = UIView::create(CGRect(80, 20, 40, 40));
    marker->setBackgroundColor(UIColor::red());
    holder->addSubview(marker);
    // The marker moves from centre (100, 40) to (100, 160). It covers y 20 to 60 at first and 140
    // to 180 at the end, so the two places do not overlap.
    UIView::animate(0.05, 0, [&] { marker->setCenter({100, 160}); });
    window->addSubview(holder);
    window->displayIfNeeded();
    ASSERT_GT(window->snapshot()->pixel(100, 22).red, 0.9) << "first shown where the move starts";
    // Ten steps of 0.01 s run past the 0.05 s move. Drawing after each one makes the window clean
    // up behind every intermediate position.
    for (int i = 0; i < 10; ++i) {
        clock.advance(0.01);
        window->displayIfNeeded();
    }
    ASSERT_TRUE(marker->layer().animations().empty());
    const auto picture = window->snapshot();
    // Near the top edge, in the middle and near the bottom edge of the marker's first place.
    for (int y : {22, 40, 58})
        EXPECT_LT(picture->pixel(100, y).red, 0.1) << "nothing of the marker left at y " << y;
    EXPECT_GT(picture->pixel(100, 160).red, 0.9) << "the marker where it moved to";
}
