/*
 * Drives a headless window through UITestInjector and checks who hears the input. Touches are
 * given in window coordinates and go to the view under them, to recognisers on that view or its
 * ancestors, and to controls that turn them into events; keys go to the first responder and can
 * climb from there. The test classes log what reaches them, and the tests compare those logs with
 * the expected sequence. Many tests share Fixture, a window holding a full-size parent with a
 * smaller view inside it. The rest cover weakly held targets and delegates, and first responders
 * that are removed or freed.
 */
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// A view that logs each touch call with the touch's location and previous location.
class TouchLog : public UIView {
public:
    // note() adds one entry to each of calls, locations, previous, eventSizes and stamps, so the
    // same index in all five describes the same touch call.
    std::vector<std::string> calls;
    std::vector<CGPoint> locations, previous;
    std::vector<std::size_t> eventSizes;
    std::vector<double> stamps;
    // Plays two parts: it lets the view become first responder, and it stops key presses here.
    // Tests change it in between to get a first responder that passes keys on.
    bool takesKeys = false;
    std::vector<std::string> keys;

    // None of the four overrides calls the UIView version, so this view does not hand its touches
    // on to its superview.
    void touchesBegan(const UITouchSet& t, const UIEvent* e) override { note("began", t, e); }
    void touchesMoved(const UITouchSet& t, const UIEvent* e) override { note("moved", t, e); }
    void touchesEnded(const UITouchSet& t, const UIEvent* e) override { note("ended", t, e); }
    void touchesCancelled(const UITouchSet& t, const UIEvent* e) override { note("cancelled", t, e); }
    bool canBecomeFirstResponder() const override { return takesKeys; }
    void pressesBegan(const UIPressSet& presses) override {
        for (const UIPress& p : presses) keys.push_back(p.key.characters);
        // Keys are logged either way; the base class is called just when the view does not take
        // them, which lets them climb to the next responder.
        if (!takesKeys) UIView::pressesBegan(presses);
    }

private:
    // Needs a set with at least one touch, as it reads the front one. Locations are relative to
    // this view, so they can be negative or beyond its size once the touch has left it.
    void note(const char* what, const UITouchSet& t, const UIEvent* e) {
        calls.push_back(what);
        locations.push_back(t.front()->location(this));
        previous.push_back(t.front()->previousLocation(this));
        // Counts all touches of the event, not just those in this call's set; a null event counts
        // as 0.
        eventSizes.push_back(e ? e->allTouches().size() : 0);
        stamps.push_back(t.front()->timestamp());
    }
};

// Recognises once its touch has moved 20 points.
class DragRecognizer : public UIGestureRecognizer {
public:
    std::vector<std::string> seen;
    void touchesBegan(const UITouchSet& t, const UIEvent* e) override {
        UIGestureRecognizer::touchesBegan(t, e);
        seen.push_back("began");
        // Kept in window coordinates, as are the later points, so the distance does not depend on
        // which view the recogniser is attached to.
        start_ = t.front()->windowLocation();
    }
    void touchesMoved(const UITouchSet& t, const UIEvent* e) override {
        UIGestureRecognizer::touchesMoved(t, e);
        seen.push_back("moved");
        // Just movement to the right counts. From x = 110, a move to 115 is 5 and leaves the state
        // at possible, while 140 is 30 and begins. The else keeps the move that begins the gesture
        // from also reporting a change.
        if (state() == State::possible && t.front()->windowLocation().x - start_.x >= 20) setState(State::began);
        else if (state() == State::began) setState(State::changed);
    }
    void touchesEnded(const UITouchSet& t, const UIEvent* e) override {
        UIGestureRecognizer::touchesEnded(t, e);
        seen.push_back("ended");
        // A touch lifted before it has moved 20 points, such as a tap, ends in failure and not in
        // recognition.
        if (hasRecognized()) setState(State::ended);
        else setState(State::failed);
    }

private:
    CGPoint start_;
};

// Turns away each touch offered to the recogniser, which should then see no touch calls at all.
class RefusingDelegate : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldReceive(UIGestureRecognizer&, const UITouch&) override { return false; }
};

// A controller that takes the keys while its view is shown.
class KeyController : public UIViewController {
public:
    bool canBecomeFirstResponder() const override { return true; }
};

// The view's origin is (100,50), so the window point (110,60) used by many tests is (10,10) in the
// view. Members are initialised in the order they are declared, so window has to stay above
// inject, which is built from it.
struct Fixture {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 300, 200));
    std::shared_ptr<TouchLog> parent = UIView::create<TouchLog>(CGRect(0, 0, 300, 200));
    std::shared_ptr<TouchLog> view = UIView::create<TouchLog>(CGRect(100, 50, 100, 100));
    UITestInjector inject{window};
    Fixture() {
        window->addSubview(parent);
        parent->addSubview(view);
    }
};

} // namespace

TEST(UIWindowTouches, ATouchStaysWithTheViewItBeganInThroughEveryPhase) {
    Fixture f;
    const int id = f.inject.touchDown({110, 60});
    f.inject.touchMove(id, {250, 60});  // outside the view, still its touch
    f.inject.touchUp(id, {260, 70});
    EXPECT_EQ(f.view->calls, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_EQ(f.view->locations[0], (CGPoint{10, 10}));
    // The window point (250,60) minus the origin (100,50) gives (150,10), which is past the view's
    // width of 100. The touch still belongs to the view.
    EXPECT_EQ(f.view->locations[1], (CGPoint{150, 10}));
    EXPECT_EQ(f.view->previous[1], (CGPoint{10, 10}));
    EXPECT_EQ(f.view->previous[2], (CGPoint{150, 10}));
    // The moved touch lies over the parent by then, so an empty log shows that the window did not
    // look for a new view halfway through.
    EXPECT_TRUE(f.parent->calls.empty());
}

TEST(UIWindowTouches, TheEventHoldsEveryTouchInTheOrderTheyBegan) {
    Fixture f;
    // Needed for the second touch to reach the view, which otherwise ignores it while the first is
    // down.
    f.view->setMultipleTouchEnabled(true);
    const int a = f.inject.touchDown({110, 60});
    const int b = f.inject.touchDown({120, 70});
    f.inject.touchMove(a, {111, 61});
    // The third entry is the move of a alone, yet its event still counts 2 because b is down as
    // well.
    EXPECT_EQ(f.view->eventSizes, (std::vector<std::size_t>{1, 2, 2}));
    f.inject.touchUp(b, {120, 70});
    // With b already lifted, a is the touch left to cancel.
    f.window->cancelAllTouches();
    EXPECT_EQ(f.view->calls.back(), "cancelled") << "a lost grab cancels the touches left";
}

TEST(UIWindowTouches, TimeStampsReadTheClockOfTheRunLoops) {
    // Declared before the fixture, so it is there for the first touch and, as locals are destroyed
    // in reverse order, outlives the window.
    VirtualClock clock;
    Fixture f;
    const int id = f.inject.touchDown({110, 60});
    clock.advance(0.25);
    f.inject.touchMove(id, {120, 60});
    clock.advance(1.5);
    f.inject.touchUp(id, {130, 60});
    ASSERT_EQ(f.view->stamps.size(), 3u);
    // The clock has moved on by 0.25 + 1.5 = 1.75 seconds since the first touch, so taking that
    // off gives the time at which the touch began.
    const double start = std::chrono::duration<double>(clock.now().time_since_epoch()).count() - 1.75;
    EXPECT_NEAR(f.view->stamps[0], start, 1e-6);
    EXPECT_NEAR(f.view->stamps[1] - f.view->stamps[0], 0.25, 1e-6);
    EXPECT_NEAR(f.view->stamps[2] - f.view->stamps[1], 1.5, 1e-6);
}

TEST(UIWindowTouches, ASecondTouchIsIgnoredByAViewWithoutMultipleTouch) {
    Fixture f;
    f.inject.touchDown({110, 60});
    f.inject.touchDown({120, 70});
    EXPECT_EQ(f.view->calls, (std::vector<std::string>{"began"}));
}

TEST(UIGestureRecognizer, SeesTouchesFirstAndTakesThemFromTheViewOnceRecognised) {
    Fixture f;
    auto drag = UIGestureRecognizer::create<DragRecognizer>();
    std::vector<UIGestureRecognizer::State> actions;
    drag->addTarget([&](UIGestureRecognizer& r) { actions.push_back(r.state()); });
    f.parent->addGestureRecognizer(drag);  // an ancestor's recogniser sees the view's touches
    const int id = f.inject.touchDown({110, 60});
    EXPECT_EQ(drag->seen, (std::vector<std::string>{"began"}));
    EXPECT_EQ(f.view->calls, (std::vector<std::string>{"began"}));
    // Moves 5 points, too few to recognise, so the view still gets this one as an ordinary move.
    f.inject.touchMove(id, {115, 60});
    // Now 30 points from the start: the recogniser begins and the view gets a cancel in place of
    // this move. The later move and the lift reach the recogniser alone.
    f.inject.touchMove(id, {140, 60});
    f.inject.touchMove(id, {150, 60});
    f.inject.touchUp(id, {150, 60});
    EXPECT_EQ(f.view->calls, (std::vector<std::string>{"began", "moved", "cancelled"}));
    EXPECT_EQ(actions, (std::vector<UIGestureRecognizer::State>{UIGestureRecognizer::State::began,
                                                                 UIGestureRecognizer::State::changed,
                                                                 UIGestureRecognizer::State::ended}));
    EXPECT_EQ(drag->state(), UIGestureRecognizer::State::possible) << "reset once its touches are gone";
}

TEST(UIGestureRecognizer, ADelegateCanKeepTouchesFromIt) {
    Fixture f;
    auto drag = UIGestureRecognizer::create<DragRecognizer>();
    auto delegate = std::make_shared<RefusingDelegate>();
    drag->setDelegate(delegate);
    f.view->addGestureRecognizer(drag);
    // Covers 70 points, plenty for recognition, so an empty log and a normal end for the view can
    // be put down to the delegate's refusal.
    f.inject.drag({110, 60}, {180, 60});
    EXPECT_TRUE(drag->seen.empty());
    EXPECT_EQ(f.view->calls.back(), "ended");
    delegate.reset();  // the delegate is held weakly: gone, the recogniser sees touches again
    f.inject.tap({110, 60});
    // A tap has no move between down and up, so these two calls are all the recogniser should see.
    EXPECT_EQ(drag->seen, (std::vector<std::string>{"began", "ended"}));
}

TEST(UIControl, TracksATouchAndSendsTheEventsOfItsPath) {
    auto window = UIWindow::headless(CGRect(0, 0, 300, 200));
    auto button = UIView::create<UIButton>(CGRect(10, 10, 100, 40));
    window->addSubview(button);
    UITestInjector inject{window};
    std::vector<unsigned> events;
    const unsigned watched[] = {UIControlEventTouchDown, UIControlEventTouchDragExit, UIControlEventTouchDragEnter,
                                UIControlEventTouchUpInside, UIControlEventTouchUpOutside, UIControlEventTouchCancel};
    // Captures e by value because each handler has to remember its own event, while events is
    // shared by reference and so keeps the order across all of them.
    for (unsigned e : watched) button->addTarget(e, [&events, e](UIControl&, const UIEvent*) { events.push_back(e); });

    struct Case {
        const char* name;
        std::vector<CGPoint> path;
        std::vector<unsigned> expected;
    };
    // The first point is the touch down, the last is the lift and those between are moves. The
    // button spans x 10 to 110, so x = 200 is outside. A repeated last point lifts the touch where
    // it already was.
    const Case cases[] = {
        {"tap", {{20, 20}, {20, 20}}, {UIControlEventTouchDown, UIControlEventTouchUpInside}},
        {"drag out and lift",
         {{20, 20}, {200, 20}, {200, 20}},
         {UIControlEventTouchDown, UIControlEventTouchDragExit, UIControlEventTouchUpOutside}},
        {"out and back in",
         {{20, 20}, {200, 20}, {30, 30}, {30, 30}},
         {UIControlEventTouchDown, UIControlEventTouchDragExit, UIControlEventTouchDragEnter,
          UIControlEventTouchUpInside}},
    };
    for (const Case& c : cases) {
        events.clear();
        const int id = inject.touchDown(c.path.front());
        EXPECT_TRUE(button->isHighlighted()) << c.name;
        // Skips both the first and the last point; for the two-point tap it runs no moves at all.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) inject.touchMove(id, c.path[i]);
        inject.touchUp(id, c.path.back());
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_FALSE(button->isHighlighted()) << c.name;
    }
    events.clear();
    // The inner call runs first and returns the touch's id, which is then cancelled without ever
    // being lifted.
    inject.touchCancel(inject.touchDown({20, 20}));
    EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventTouchDown, UIControlEventTouchCancel}));

    button->setEnabled(false);
    events.clear();
    inject.tap({20, 20});
    EXPECT_TRUE(events.empty()) << "a disabled control takes no touches";
}

TEST(UIControl, ATargetIsHeldWeakly) {
    struct Owner {
        int taps = 0;
        void tapped(UIControl&) { ++taps; }
    };
    auto window = UIWindow::headless(CGRect(0, 0, 100, 100));
    auto button = UIView::create<UIButton>(CGRect(0, 0, 50, 50));
    window->addSubview(button);
    auto owner = std::make_shared<Owner>();
    button->addTarget(owner, &Owner::tapped, UIControlEventTouchUpInside);
    UITestInjector inject{window};
    inject.tap({10, 10});
    EXPECT_EQ(owner->taps, 1);
    std::weak_ptr<Owner> weak = owner;
    // This was the one strong reference held by the test, so an expired weak pointer shows that
    // the button keeps none of its own.
    owner.reset();
    EXPECT_TRUE(weak.expired());
    // Nothing is left to count this tap; the point is that the button must not call into the freed
    // owner.
    inject.tap({10, 10});
}

TEST(UIButton, ShowsTheTitleAndColourOfItsStateFallingBackToNormal) {
    auto button = UIView::create<UIButton>(CGRect(0, 0, 80, 30));
    button->setTitle("Play", UIControlStateNormal);
    button->setTitle("Stop", UIControlStateSelected);
    button->setTitleColor(UIColor::red(), UIControlStateHighlighted);
    EXPECT_EQ(button->titleLabel()->text(), "Play");
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Stop");
    EXPECT_EQ(button->titleLabel()->text(), "Stop");
    button->setSelected(false);
    // Highlighted has its own colour but no title, so the title falls back to "Play" while the
    // colour turns red. Each property falls back separately.
    button->setHighlighted(true);
    EXPECT_EQ(button->titleLabel()->text(), "Play");
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::red());
    button->setEnabled(false);
    // The button was still highlighted when it was disabled, so an exact match means that
    // disabling also clears the highlight.
    EXPECT_EQ(button->state(), static_cast<unsigned>(UIControlStateDisabled));

    auto archived = UIView::fromArchive<UIButton>(NSCoder{{"title", std::string("Done")}, {"enabled", false}});
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->titleLabel()->text(), "Done");
    EXPECT_FALSE(archived->isEnabled());
}

TEST(UIWindowKeys, KeyPressesReachTheFirstResponderAndClimbTheChain) {
    Fixture f;
    EXPECT_FALSE(f.view->becomeFirstResponder()) << "it cannot become first responder yet";
    f.view->takesKeys = false;
    // Lets the parent both become first responder and keep the keys; the typed text then arrives
    // as one press per character.
    f.parent->takesKeys = true;
    ASSERT_TRUE(f.parent->becomeFirstResponder());
    f.inject.type("ab");
    EXPECT_EQ(f.parent->keys, (std::vector<std::string>{"a", "b"}));

    // A child that passes keys on lets them climb to its superview.
    f.view->takesKeys = true;
    ASSERT_TRUE(f.view->becomeFirstResponder());
    EXPECT_FALSE(f.parent->isFirstResponder());
    // Changed after the view has become first responder, so it keeps that role but now passes
    // presses on. The key is therefore logged by the view and then by its parent.
    f.view->takesKeys = false;
    f.inject.key(0xff0d, "\r", UIKeyModifierShift);
    EXPECT_EQ(f.view->keys, (std::vector<std::string>{"\r"}));
    EXPECT_EQ(f.parent->keys.back(), "\r");

    f.view->removeFromSuperview();
    EXPECT_EQ(f.window->firstResponder(), nullptr) << "a removed view stops being first responder";
}

TEST(UIWindowKeys, AFirstResponderThatLeavesOrGoesAwayLeavesTheWindowWithoutOne) {
    Fixture f;
    auto controller = UIViewController::create<KeyController>();
    f.parent->addSubview(controller->view());
    // The controller itself is the first responder, not its view, so removing the view has to be
    // noticed on the controller's behalf.
    ASSERT_TRUE(controller->becomeFirstResponder());
    ASSERT_EQ(f.window->firstResponder(), controller.get());
    controller->view()->removeFromSuperview();
    EXPECT_EQ(f.window->firstResponder(), nullptr) << "a controller whose view left stops being first responder";

    // Freed while its view stays in the window, without resigning.
    f.parent->addSubview(controller->view());
    ASSERT_TRUE(controller->becomeFirstResponder());
    // Holds the view on its own, so it can still be removed below after the controller is gone.
    const auto view = controller->view();
    controller.reset();
    EXPECT_EQ(f.window->firstResponder(), nullptr);
    f.inject.type("k");
    EXPECT_TRUE(f.parent->keys.empty()) << "with no first responder the window takes the key";
    // Taking a view out of the window asks for the first responder, which must be alive.
    view->removeFromSuperview();
    f.view->removeFromSuperview();

    // A window freed before its first responder leaves the responder nothing to tell.
    f.parent->addSubview(f.view);
    f.view->takesKeys = true;
    ASSERT_TRUE(f.view->becomeFirstResponder());
    // The order of these resets is the point of the test. Left to the fixture, members would be
    // destroyed in reverse order, with the view going before the window.
    f.window.reset();
    f.parent.reset();
    f.view.reset();
}
