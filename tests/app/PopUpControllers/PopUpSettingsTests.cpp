/*
 * Checks the tempo, keyboard and wheels pop-ups by touch, following each change to the engine or
 * the keyboard and, where it is kept, to the settings file. Each fixture opens its pop-up with
 * values copied from the live objects and the root screen as delegate. The tempo pop-up holds its
 * changes until Save, while the other two pass theirs on at once. Removing the delegate cuts that
 * path, which two tests use to show that nothing else reaches the engine or the keyboard. Time
 * moves only through the test clock, so the delay before closing can be checked on both sides.
 */
#include "PopUpTestKit.hpp"

#include "app/controls/PresetUIButton.hpp"
#include "app/controls/Stepper.hpp"
#include "app/controls/ToggleSwitch.hpp"

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UITextField.hpp"

#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"

#include <cmath>

namespace {

class TempoPopOver : public PopUpTest {
protected:
    std::shared_ptr<TempoPopOverController> open(double tempo = 120) {
        // The engine gets the tempo first because the pop-up's own copy is read back from it
        // below.
        conductor()->instrument->seq.tempo = tempo;
        return present<TempoPopOverController>("PopUps", "TempoPopOverController", [&](TempoPopOverController& p) {
            p.delegate = std::static_pointer_cast<TempoPopOverDelegate>(root);
            p.loadTempoWithPreset = root->settings.appSettings()->loadTempoWithPreset;
            p.tempo = conductor()->instrument->seq.tempo;
        });
    }
    // The tap puts the field into editing, and the text then arrives as keystrokes, unlike
    // setText, which fills the field without focus.
    void type(TempoPopOverController& popUp, const std::string& text) {
        inject.tap(centreOf(*popUp.tempoTextField()));
        inject.type(text);
    }
};

class KeySettingsPopUp : public PopUpTest {
protected:
    std::shared_ptr<PopUpKeySettingsController> open() {
        return present<PopUpKeySettingsController>("PopUps", "PopUpKeySettingsController",
                                                    [&](PopUpKeySettingsController& p) {
                                                        p.delegate = std::static_pointer_cast<KeySettingsPopOverDelegate>(root);
                                                        // Everything shown comes from the keyboard itself,
                                                        // not from the settings file, so reopening shows
                                                        // what is in effect.
                                                        p.octaveRange = root->keyboard->octaveCount();
                                                        p.labelMode = root->keyboard->labelMode();
                                                        p.darkMode = root->keyboard->darkMode();
                                                        p.velocitySetting = root->keyboard->velocitySetting();
                                                    });
    }
};

class WheelsPopUp : public PopUpTest {
protected:
    std::shared_ptr<PopUpMODController> open() {
        return present<PopUpMODController>("PopUps", "PopUpMODController", [&](PopUpMODController& p) {
            p.delegate = std::static_pointer_cast<ModWheelDelegate>(root);
            p.modWheelDestination = static_cast<int>(conductor()->modwheelDest.load());
            p.pitchBendUpperSemitones = conductor()->pitchBendUpperSemitones;
            // The conductor keeps the downward range as a positive count and the pop-up shows it
            // below zero: 2 becomes -2 here, and the sign is turned back when a step is passed on.
            p.pitchBendLowerSemitones = -conductor()->pitchBendLowerSemitones;
        });
    }
    // Plus and minus are areas of one control, so the tap goes to the middle of the chosen sign's
    // bounds.
    void tap(const Stepper& stepper, bool plus) {
        const CGRect button = (plus ? stepper.plusPath() : stepper.minusPath()).bounds();
        inject.tap(pointIn(stepper, CGPoint(button.midX(), button.midY())));
    }
};

} // namespace

TEST(TempoText, OnlyAWholeFiniteDecimalNumberIsATempo) {
    struct Case { const char* text; double tempo; };
    // 0 means the text is no tempo. The whole text must be a decimal number, so spaces, a comma,
    // hex or a trailing letter spoil it, and 1e999 fails because it overflows. -3 comes back as it
    // is: parsing does not judge the range.
    const Case cases[] = {{"120", 120},  {"95.5", 95.5}, {"0.5", 0.5},  {"300", 300},   {".5", 0.5},   {"7.", 7},
                          {"1e2", 100},  {"+90", 90},    {"-3", -3},    {"", 0},        {"120,5", 0},  {" 120", 0},
                          {"120 ", 0},   {"inf", 0},     {"nan", 0},    {"1e999", 0},   {"0x10", 0},   {"1e", 0},
                          {".", 0},      {"12a", 0},     {"--1", 0}};
    for (const auto& c : cases) EXPECT_EQ(TempoPopOverController::parsedTempo(c.text), c.tempo) << '"' << c.text << '"';
    // A whole tempo is shown without a fraction.
    EXPECT_EQ(TempoPopOverController::placeholderText(120.0), "120");
    EXPECT_EQ(TempoPopOverController::placeholderText(120.5), "120.5");
}

TEST_P(TempoPopOver, SaveAppliesTheTypedTempoAndTheSwitchThenClosesWhileTheFoxRuns) {
    struct Case { const char* typed; double tempo; };
    // Empty text, 120,5 and the leading space in the last case are no tempos, so the old 120
    // stays. 300 is a number but is cut to 240, and 0.5 is let through unchanged.
    const Case cases[] = {{"", 120}, {"300", 240}, {"0.5", 0.5}, {"95.5", 95.5}, {"120,5", 120}, {" 130", 120}};
    for (const auto& c : cases) {
        auto popUp = open(120);
        EXPECT_EQ(popUp->tempoTextField()->placeholder(), "120");
        popUp->tempoTextField()->setText(c.typed);
        // The switch starts off in every round, so one tap turns it on.
        inject.tap(centreOf(*popUp->loadTempoFromPresetToggle()));
        EXPECT_TRUE(popUp->loadTempoWithPreset);
        inject.tap(centreOf(*popUp->saveButton()));
        EXPECT_EQ(conductor()->instrument->seq.tempo, c.tempo) << c.typed;
        // The switch is saved even when the typed text was rejected.
        EXPECT_TRUE(settingsOnDisk()->loadTempoWithPreset) << c.typed;
        EXPECT_TRUE(popUp->walkImage()->isHidden());
        EXPECT_FALSE(popUp->runImage()->isHidden());
        // 0.4 seconds falls short of the half-second delay and the 0.2 after it makes 0.6, so the
        // closing is caught between the two.
        clock->advance(0.4);
        EXPECT_EQ(root->presentedViewController(), popUp) << "the fox runs for half a second";
        clock->advance(0.2);
        EXPECT_EQ(root->presentedViewController(), nullptr) << c.typed;
        // Opening copies this setting, so if it stayed on, the next round's tap would turn the
        // switch off.
        root->settings.appSettings()->loadTempoWithPreset = false;
    }
}

// A person reads the tempo in the field and sees the switch's track beside its knob, off and on.
TEST_P(TempoPopOver, TheTempoReadsClearlyAndTheSwitchShowsItsTrackInBothStates) {
    // Fonts are fixed before the pop-up opens, so the text check does not depend on those of the
    // machine.
    testkit::pinTestFonts();
    auto popUp = open(120);
    // The body's colour is what the track has to stand out from.
    const UIColor::RGBA body = popUp->popupView()->backgroundColor().value().clamped();
    const auto toggle = popUp->loadTempoFromPresetToggle();
    for (bool on : {false, true}) {
        toggle->setIsOn(on);
        // The switch must be redrawn and laid out before the snapshot, or the picture could still
        // show the previous state.
        toggle->setNeedsDisplay();
        window->layoutIfNeeded();
        const auto picture = window->snapshot();
        const auto faults = testkit::textFaults(*window, *picture);
        EXPECT_TRUE(faults.empty()) << testkit::faultList(faults);
        // The part of the track (8, 6, 36, 17 from the switch's corner) the knob, a circle of
        // radius 13 centred 16 or 36 points across and 15 down, leaves in sight.
        const CGPoint corner = toggle->frameInWindow().origin;
        const double knobX = on ? 36 : 16;
        // 1 is the contrast of a colour with itself, the lowest there is.
        double strongest = 1;
        for (int y = 6; y < 23; ++y)
            for (int x = 8; x < 44; ++x) {
                // Measures from the pixel's centre, hence the halves. The limit is 14 rather than
                // the knob's radius of 13, so pixels on its blended rim are not taken for track.
                if (std::hypot(x + 0.5 - knobX, y + 0.5 - 15) < 14) continue;
                const auto pixel = picture->pixel(static_cast<int>(corner.x) + x, static_cast<int>(corner.y) + y);
                // The strongest pixel counts, since the track's edges and rounded corners blend
                // into the body.
                strongest = std::max(strongest, testkit::contrastRatio(pixel, body));
            }
        // Parts of a control a person must see stand out by 3:1 at least.
        EXPECT_GE(strongest, 3.0) << (on ? "on" : "off") << ": the track beside the knob against the pop-up";
    }
}

TEST_P(TempoPopOver, CancelAndATouchOutsideDiscardTheTextAndATouchInsideOnlyEndsEditing) {
    auto popUp = open(100.5);
    EXPECT_EQ(popUp->tempoTextField()->placeholder(), "100.5");
    type(*popUp, "140");
    // A point inside the body but clear of the field: it ends editing and leaves the pop-up open
    // with its text.
    inject.tap(pointIn(*popUp->popupView(), CGPoint(420, 160)));
    EXPECT_FALSE(popUp->tempoTextField()->isEditing());
    EXPECT_EQ(root->presentedViewController(), popUp);
    // Two points from the corner of the full view lies outside the body, which counts as Cancel.
    inject.tap(pointIn(*popUp->view(), CGPoint(2, 2)));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The 140 typed above never reached the sequencer.
    EXPECT_EQ(conductor()->instrument->seq.tempo, 100.5);

    popUp = open(100);
    type(*popUp, "150");
    inject.tap(centreOf(*popUp->cancelButton()));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(conductor()->instrument->seq.tempo, 100);
}

TEST_P(KeySettingsPopUp, EachSegmentReachesTheKeyboardAtOnceAndTheFile) {
    // The segment's index is the octave count less one, so 3 octaves select index 2, and the tap
    // on index 0 below gives 1.
    root->keyboard->setOctaveCount(3);
    auto popUp = open();
    EXPECT_EQ(popUp->octaveRangeSegment()->selectedSegmentIndex(), 2);
    EXPECT_EQ(popUp->keyboardModeSegment()->selectedSegmentIndex(), 0);
    // The picture follows the mode: white keys for light, black keys for dark.
    EXPECT_EQ(popUp->keyboardImage()->image(), UIImage::named("mockup_whitekeys"));

    tapSegment(*popUp->octaveRangeSegment(), 0);
    EXPECT_EQ(root->keyboard->octaveCount(), 1);
    EXPECT_EQ(settingsOnDisk()->octaveRange, 1);
    tapSegment(*popUp->keyboardModeSegment(), 1);
    EXPECT_TRUE(root->keyboard->darkMode());
    EXPECT_TRUE(settingsOnDisk()->darkMode);
    EXPECT_EQ(popUp->keyboardImage()->image(), UIImage::named("mockup_blackkeys"));
    tapSegment(*popUp->labelModeSegment(), 2);
    EXPECT_EQ(root->keyboard->labelMode(), 2);
    EXPECT_EQ(settingsOnDisk()->labelMode, 2);
    tapSegment(*popUp->velocitySegment(), 1);
    // Normal comes first and fixed second, so both taps are real changes whichever of the two the
    // keyboard began with.
    EXPECT_EQ(root->keyboard->velocitySetting(), KeyboardVelocitySetting::normal);
    EXPECT_EQ(settingsOnDisk()->velocitySetting, 1);
    tapSegment(*popUp->velocitySegment(), 0);
    EXPECT_EQ(root->keyboard->velocitySetting(), KeyboardVelocitySetting::fixed);

    // Closing undoes nothing; the next pop-up starts from the keyboard.
    popUp->closeButton();
    // A new pop-up copies its state from the keyboard, so the 1 octave and dark mode chosen above
    // must show as indexes 0 and 1.
    popUp = open();
    EXPECT_EQ(popUp->octaveRangeSegment()->selectedSegmentIndex(), 0);
    EXPECT_EQ(popUp->keyboardModeSegment()->selectedSegmentIndex(), 1);
    EXPECT_EQ(popUp->keyboardImage()->image(), UIImage::named("mockup_blackkeys"));
}

TEST_P(KeySettingsPopUp, WithoutADelegateOnlyThePopUpChanges) {
    auto popUp = open();
    // Removed after opening, so the pop-up has its starting values but nobody to tell about
    // changes.
    popUp->delegate.reset();
    tapSegment(*popUp->keyboardModeSegment(), 1);
    EXPECT_TRUE(popUp->darkMode);
    EXPECT_FALSE(root->keyboard->darkMode());
}

TEST_P(WheelsPopUp, TheSegmentSetsTheDestinationThroughTheTreeAndTheSteppersTheRanges) {
    auto popUp = open();
    EXPECT_EQ(popUp->modWheelSegment()->selectedSegmentIndex(), 1) << "layer mix at start";
    EXPECT_EQ(popUp->bendUpperRangeStepper()->value(), 2);
    EXPECT_EQ(popUp->bendLowerRangeStepper()->value(), -2);

    tapSegment(*popUp->modWheelSegment(), 2);
    // The choice travels as a parameter of the tree, which is why its value is checked before the
    // conductor's.
    const auto parameter = (*conductor()->parameterTree)["pixtornmodwheelDestination"];
    ASSERT_NE(parameter, nullptr);
    // The tree holds the destination scaled to 0 to 1: index 2 of 0 to 3 is 2/3.
    EXPECT_FLOAT_EQ(parameter->value(), 2.0f / 3.0f);
    EXPECT_EQ(conductor()->modwheelDest.load(), ModwheelDestination::lfo2Rate);
    // The root screen is told the plain index, 2, not the scaled value, and only once.
    EXPECT_EQ(root->displayed, std::vector<std::string>{"103=2.000000"});
    EXPECT_EQ(popUp->modWheelDestination, 1) << "the pop-up's own value stays";

    // Ten taps lead from -2 to -12, the lower limit; the other two must change nothing.
    for (int i = 0; i < 12; ++i) tap(*popUp->bendLowerRangeStepper(), false);
    EXPECT_EQ(popUp->bendLowerRangeStepper()->value(), -12);
    // Stored as a positive count again, though the stepper shows -12.
    EXPECT_EQ(conductor()->pitchBendLowerSemitones, 12.0f);
    EXPECT_EQ(settingsOnDisk()->pitchBendLowerSemitones, 12.0f);
    tap(*popUp->bendUpperRangeStepper(), true);
    EXPECT_EQ(conductor()->pitchBendUpperSemitones, 3.0f);
    EXPECT_EQ(settingsOnDisk()->pitchBendUpperSemitones, 3.0f);
}

TEST_P(WheelsPopUp, ATapOutsideTheBodyClosesAndOneInsideDoesNot) {
    auto popUp = open();
    // This point lies in the body, so the tap must not count as one outside.
    inject.tap(pointIn(*popUp->popupView(), CGPoint(300, 290)));
    EXPECT_EQ(root->presentedViewController(), popUp);
    inject.tap(pointIn(*popUp->view(), CGPoint(2, 2)));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_P(WheelsPopUp, WithoutADelegateNothingOutsideThePopUpChanges) {
    auto popUp = open();
    popUp->delegate.reset();
    tapSegment(*popUp->modWheelSegment(), 3);
    tap(*popUp->bendUpperRangeStepper(), true);
    // Layer mix and 2 semitones are the starting values, so neither the segment nor the stepper
    // got past the pop-up.
    EXPECT_EQ(conductor()->modwheelDest.load(), ModwheelDestination::layerMix);
    EXPECT_EQ(conductor()->pitchBendUpperSemitones, 2.0f);
    // With no delegate the root screen is not asked to display anything either.
    EXPECT_TRUE(root->displayed.empty());
}

// Each of the three fixtures needs its own instantiation to run for both deliverables; the plain
// tempo text test runs once.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, TempoPopOver, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
INSTANTIATE_TEST_SUITE_P(BothDeliverables, KeySettingsPopUp,
                         ::testing::Values(Deliverable::standalone, Deliverable::plugIn), deliverableName);
INSTANTIATE_TEST_SUITE_P(BothDeliverables, WheelsPopUp, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);
