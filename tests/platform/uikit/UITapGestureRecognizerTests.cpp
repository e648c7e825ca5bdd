/*
 * Checks how a tap recogniser counts taps in a row, when it starts over, and what the view beneath
 * it still receives. A scene puts a view that records its touches under a recogniser whose
 * successes are counted. Tests inject taps and slides and move a virtual clock between them, so
 * the gap between two taps is set exactly and without waiting. The clock comes before the scene in
 * each test that uses one.
 */
#include "platform/uikit/UITapGestureRecognizer.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view that logs its own touch calls, under a recogniser that logs its actions.
class TapTarget : public UIView {
public:
    std::vector<std::string> calls;
    void touchesBegan(const UITouchSet&, const UIEvent*) override { calls.push_back("began"); }
    void touchesEnded(const UITouchSet&, const UIEvent*) override { calls.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, const UIEvent*) override { calls.push_back("cancelled"); }
};

// The action keeps a pointer to this object, so a scene has to stay where it was built and must
// not be copied or moved.
struct TapScene {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 200, 200));
    std::shared_ptr<TapTarget> target = UIView::create<TapTarget>(CGRect(0, 0, 200, 200));
    std::shared_ptr<UITapGestureRecognizer> recognizer = UIGestureRecognizer::create<UITapGestureRecognizer>();
    UITestInjector input{window};
    int recognized = 0;

    explicit TapScene(int taps) {
        window->addSubview(target);
        recognizer->setNumberOfTapsRequired(taps);
        recognizer->addTarget([this](UIGestureRecognizer& r) {
            // Other states may reach the action as well; only an ended gesture counts as
            // recognised.
            if (r.state() == UIGestureRecognizer::State::ended) ++recognized;
        });
        target->addGestureRecognizer(recognizer);
    }
};

} // namespace

TEST(UITapGestureRecognizer, CountsTapsInARowAndStartsOverAfterAPauseOrAMove) {
    VirtualClock clock;
    // A pause ignores its point, while a slide uses it as the start of the drag.
    struct Step { enum Kind { tap, pause, slide } kind; CGPoint at; };
    struct Case { const char* name; int taps; std::vector<Step> steps; int recognized; };
    const CGPoint p{50, 50};
    // With two taps required, the count returns to zero after each success. Four quick taps
    // therefore give two recognitions, not three.
    const Case cases[] = {
        {"one tap for a single-tap recogniser", 1, {{Step::tap, p}}, 1},
        {"two quick taps", 2, {{Step::tap, p}, {Step::tap, p}}, 1},
        {"one tap is not enough", 2, {{Step::tap, p}}, 0},
        {"a pause between taps starts over", 2, {{Step::tap, p}, {Step::pause, p}, {Step::tap, p}}, 0},
        {"a second tap far away starts over", 2, {{Step::tap, p}, {Step::tap, {150, 150}}}, 0},
        {"a finger that slides is no tap", 2, {{Step::tap, p}, {Step::slide, p}}, 0},
        {"four quick taps make two double taps", 2, {{Step::tap, p}, {Step::tap, p}, {Step::tap, p}, {Step::tap, p}}, 2},
        {"three taps", 3, {{Step::tap, p}, {Step::tap, p}, {Step::tap, p}}, 1},
    };
    for (const auto& c : cases) {
        // A new scene for each case, so no half-finished count carries over to the next one.
        TapScene scene(c.taps);
        for (const auto& s : c.steps) {
            switch (s.kind) {
            case Step::tap: scene.input.tap(s.at); break;
            // Twice the longest allowed gap, which is clearly too late for the next tap.
            case Step::pause: clock.advance(UITapGestureRecognizer::kMaximumInterval * 2); break;
            // Moves the finger 40 points sideways before lifting it.
            case Step::slide: scene.input.drag(s.at, {s.at.x + 40, s.at.y}); break;
            }
            // A short gap after each step, small enough for taps to count as being in a row.
            clock.advance(0.05);
        }
        EXPECT_EQ(scene.recognized, c.recognized) << c.name;
    }
}

TEST(UITapGestureRecognizer, TheLastTapCancelsTheViewsTouchAndEarlierTapsReachTheView) {
    VirtualClock clock;
    TapScene scene(2);
    scene.input.tap({20, 20});
    clock.advance(0.1);
    // Two points off the first tap, which is still near enough to count as the same place.
    scene.input.tap({22, 20});
    EXPECT_EQ(scene.recognized, 1);
    // The first tap reaches the view whole. The second begins there too, but its end completes the
    // gesture, so the view gets a cancel in place of an end.
    EXPECT_EQ(scene.target->calls, (std::vector<std::string>{"began", "ended", "began", "cancelled"}));
    // A following tap would start a new count from zero.
    EXPECT_EQ(scene.recognizer->tapsCounted(), 0);
}

TEST(UITapGestureRecognizer, ATapCountBelowOneIsTakenAsOne) {
    auto recognizer = UIGestureRecognizer::create<UITapGestureRecognizer>();
    recognizer->setNumberOfTapsRequired(0);
    EXPECT_EQ(recognizer->numberOfTapsRequired(), 1);
    recognizer->setNumberOfTapsRequired(-3);
    EXPECT_EQ(recognizer->numberOfTapsRequired(), 1);
}
