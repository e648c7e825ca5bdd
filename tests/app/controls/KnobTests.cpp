/*
 * Tests how a knob links its position, its value and its callback. Touches and double taps go
 * through an injector and must report, while numbers set from code must change the state silently.
 * A scene object holds the window, the knob, the injector and the ordered reports, and most cases
 * build a fresh one so that no position carries over. The later tests cover ranges, tapers and
 * rounding, and numbers the knob has to refuse without changing.
 */
#include "app/controls/Knob.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A knob in a window, its callback recorded in order.
struct KnobScene {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 400, 400));
    std::shared_ptr<Knob> knob;
    // Members are initialised in the order they are declared, so `window` has to stay above the
    // injector built from it.
    UITestInjector input{window};
    std::vector<double> reported;

    explicit KnobScene(bool fromArchive = false) {
        knob = fromArchive ? UIView::fromArchive<Knob>(NSCoder{{"frame", CGRect(150, 150, 100, 100)}})
                           : UIView::create<Knob>(CGRect(150, 150, 100, 100));
        window->addSubview(knob);
        // The callback holds this scene's address, so a scene must stay where it was built and not
        // be copied or moved.
        knob->setCallback([this](double v) { reported.push_back(v); });
    }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(Knob, ADragAddsTheDifferenceOfRightAndUpTravelClampedToTheEnds) {
    struct Case { const char* name; double start; CGVector move; double expected; };
    // Travel is right minus down, at 0.005 per point: 40 up adds 0.2, 60 left takes 0.3 off, and
    // 100 right with 100 up gives 200 points, the full 1.0.
    const Case cases[] = {
        {"right and down cancel", 0.5, {100, 100}, 0.5},
        {"right and up add", 0.0, {100, -100}, 1.0},
        {"up alone", 0.2, {0, -40}, 0.4},
        {"left alone", 0.5, {-60, 0}, 0.2},
        {"past the top holds at 1", 0.9, {0, -400}, 1.0},
        {"past the bottom holds at 0", 0.1, {-400, 0}, 0.0},
    };
    for (const auto& c : cases) {
        KnobScene scene;
        scene.knob->setKnobValue(c.start);
        // One step means one move event, which is why exactly one report is expected.
        scene.input.drag({200, 200}, {200 + c.move.dx, 200 + c.move.dy}, 1);
        EXPECT_NEAR(scene.knob->knobValue(), c.expected, 1e-9) << c.name;
        EXPECT_NEAR(scene.knob->value(), c.expected, 1e-9) << c.name;
        EXPECT_NEAR(scene.knob->originKnobValue(), c.expected, 1e-9) << c.name;
        ASSERT_EQ(scene.reported.size(), 1u) << c.name;
        EXPECT_NEAR(scene.reported.front(), c.expected, 1e-9) << c.name;
    }
}

TEST(Knob, EveryMoveReportsEvenAtAnEndAndTurningBackHasNoDeadZone) {
    KnobScene scene;
    const int finger = scene.input.touchDown({200, 200});
    scene.input.touchMove(finger, {200, 0});   // far past the top
    scene.input.touchMove(finger, {200, -20}); // further still: clamped, reported again
    // Movement is measured from the previous location, not from where the knob hit its end. These
    // 20 points take 0.1 off at once; a knob that remembered the excess would still read 1.0.
    scene.input.touchMove(finger, {200, 0});   // back down 20 points: at once
    scene.input.touchUp(finger, {200, 0});
    ASSERT_EQ(scene.reported.size(), 3u);
    EXPECT_EQ(scene.reported[0], 1.0);
    EXPECT_EQ(scene.reported[1], 1.0);
    EXPECT_NEAR(scene.reported[2], 0.9, 1e-9);
}

TEST(Knob, ANewTouchStartsFromWhereItCameDownAndTwoFingersShareTheLastLocation) {
    KnobScene scene;
    // Without this, UIKit delivers just the first finger to a view, and the two-finger part below
    // would have no second touch.
    scene.knob->setMultipleTouchEnabled(true);
    scene.input.drag({160, 200}, {180, 200}, 1);
    EXPECT_NEAR(scene.knob->knobValue(), 0.1, 1e-9);
    // A second touch far from where the first lifted does not jump the knob.
    scene.input.drag({240, 240}, {250, 240}, 1);
    EXPECT_NEAR(scene.knob->knobValue(), 0.15, 1e-9);

    const int a = scene.input.touchDown({200, 200});
    const int b = scene.input.touchDown({220, 200}); // now the last location is b's
    // The knob keeps a single last location for both fingers. From 0.15, moving a to 210 against
    // b's 220 takes off 0.05, then moving b to 230 against 210 adds 0.1.
    scene.input.touchMove(a, {210, 200});            // measured against b: 10 left
    EXPECT_NEAR(scene.knob->knobValue(), 0.10, 1e-9);
    scene.input.touchMove(b, {230, 200});            // measured against a's 210: 20 right
    EXPECT_NEAR(scene.knob->knobValue(), 0.20, 1e-9);
    scene.input.touchUp(a, {210, 200});
    scene.input.touchUp(b, {230, 200});
}

TEST(Knob, ADoubleTapReturnsToThePresetPositionOnlyOnAnArchivedKnob) {
    // Virtual time puts the second tap 0.1 seconds after the first without a real wait.
    VirtualClock clock;
    for (bool archived : {true, false}) {
        KnobScene scene(archived);
        ASSERT_NE(scene.knob, nullptr);
        scene.knob->setKnobValue(0.9);
        scene.knob->setPresetKnobValue(0.5);
        scene.input.tap({200, 200});
        clock.advance(0.1);
        scene.input.tap({200, 200});
        if (archived) {
            EXPECT_EQ(scene.knob->knobValue(), 0.5);
            EXPECT_EQ(scene.knob->value(), 0.5);
            // A single entry shows that the two taps report nothing themselves; just the return to
            // the preset does.
            EXPECT_EQ(scene.reported, (std::vector<double>{0.5}));
            EXPECT_TRUE(scene.knob->isUserInteractionEnabled());
        } else {
            EXPECT_EQ(scene.knob->knobValue(), 0.9);
            EXPECT_TRUE(scene.reported.empty());
            EXPECT_EQ(scene.knob->doubleTapRecognizer(), nullptr);
        }
    }
}

TEST(Knob, ValuesSetFromCodeClampTheValueButNotThePositionAndNeverReport) {
    struct Case { const char* name; ClosedRange<double> range; double taper; bool integers; double set; double value; double position; };
    // The position is the set number's fraction of the range, raised to 1 / taper: 25 of 100 with
    // taper 2 is the square root of 0.25, or 0.5. It comes from the number before clamping and
    // rounding, so 2 in the range 0 to 1 gives position 2 but value 1, and 2.5 gives 0.25 but
    // value 3. A negative base has no real square root, hence the case where it counts as 0.
    const Case cases[] = {
        {"above the range", {0, 1}, 1, false, 2, 1, 2},
        {"below the range, linear", {0, 1}, 1, false, -0.5, 0, -0.5},
        {"below the range with a taper: the base counts as 0", {0, 1}, 2, false, -0.5, 0, 0},
        {"rounds halves away from zero", {0, 10}, 1, true, 2.5, 3, 0.25},
        {"rounds down", {0, 10}, 1, true, 2.4, 2, 0.24},
        {"a squared taper", {0, 100}, 2, false, 25, 25, 0.5},
    };
    for (const auto& c : cases) {
        KnobScene scene;
        // Range, taper and rounding are set first because the value is converted with whatever is
        // in force when it is set.
        ASSERT_TRUE(scene.knob->setRange(c.range)) << c.name;
        scene.knob->setTaper(c.taper);
        scene.knob->setOnlyIntegers(c.integers);
        scene.knob->setValue(c.set);
        EXPECT_NEAR(scene.knob->value(), c.value, 1e-12) << c.name;
        EXPECT_NEAR(scene.knob->knobValue(), c.position, 1e-12) << c.name;
        EXPECT_TRUE(scene.knob->needsDisplay()) << c.name;
        EXPECT_TRUE(scene.reported.empty()) << c.name;
    }
    KnobScene scene;
    scene.knob->setKnobValue(0.3);
    EXPECT_EQ(scene.knob->value(), 0.3);
    EXPECT_TRUE(scene.reported.empty());
}

TEST(Knob, AKnobSetBelowItsRangeWithATaperStillDragsAndReportsFiniteValues) {
    KnobScene scene;
    scene.knob->setTaper(3);
    // With taper 3 the negative base counts as 0, so the drag starts from position 0. Twenty
    // points up then give exactly the 0.1 expected below, in two reports; a NaN start would have
    // spread to both.
    scene.knob->setValue(-2);
    scene.input.drag({200, 200}, {200, 180}, 2);
    ASSERT_EQ(scene.reported.size(), 2u);
    for (double v : scene.reported) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(scene.knob->knobValue(), 0.1, 1e-9);
    // A double tap to a preset position below 0 with a taper stays finite as well.
    scene.knob->setPresetKnobValue(-0.4);
    // Called directly, since a knob made in code has no recognizer to carry a double tap. The
    // preset is taken as it is, so the position ends at -0.4 without clamping.
    scene.knob->doubleTapped();
    EXPECT_TRUE(std::isfinite(scene.reported.back()));
    EXPECT_EQ(scene.knob->knobValue(), -0.4);
}

TEST(Knob, NonFiniteNumbersAndInvertedRangesFromCodeAreRefusedAndLogged) {
    platform::CapturedLog log;
    KnobScene scene;
    // A range other than the default makes a silent reset visible. In -1 to 1, the value 0.5 sits
    // at position 0.75.
    scene.knob->setRange({-1, 1});
    scene.knob->setValue(0.5);
    const double position = scene.knob->knobValue();
    // NaN compares false with everything, so an ordinary range check can let it through; it is
    // tried beside both infinities.
    for (double bad : {kNaN, kInf, -kInf}) {
        scene.knob->setValue(bad);
        scene.knob->setKnobValue(bad);
        scene.knob->setPresetKnobValue(bad);
        scene.knob->setTaper(bad);
        scene.knob->setKnobSensitivity(bad);
        scene.knob->moveKnob(bad);
        EXPECT_FALSE(scene.knob->setRange({bad, 1}));
    }
    EXPECT_FALSE(scene.knob->setRange({2, 1}));
    EXPECT_EQ(scene.knob->range(), (ClosedRange<double>{-1, 1}));
    EXPECT_EQ(scene.knob->value(), 0.5);
    EXPECT_EQ(scene.knob->knobValue(), position);
    EXPECT_EQ(scene.knob->taper(), 1);
    EXPECT_EQ(scene.knob->knobSensitivity(), Knob::kDefaultSensitivity);
    EXPECT_EQ(scene.knob->presetKnobValue(), 0);
    EXPECT_TRUE(scene.reported.empty());
    const auto messages = log.messages();
    // Seven calls for each of three bad numbers, plus the inverted range, make 22 refusals, so the
    // bound of 20 leaves a little slack.
    EXPECT_GE(messages.size(), 20u);
    for (const auto& m : messages) EXPECT_NE(m.find("Knob: refused"), std::string::npos) << m;
}
