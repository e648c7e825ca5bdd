/*
 * Checks how a family of buttons looks after unarchiving and what a touch does to value, colour,
 * title and callbacks. The buttons are built from one shared archive, and touches go in through a
 * kit_test::Stage that holds the button. ButtonStage ties the two together and collects what the
 * callback reports, so a test can compare the whole sequence at once. The ParameterTextButton test
 * sets up its own stage, since that class reports through a different callback.
 */
#include "KitTestSupport.hpp"

#include "app/controls/OscToggleButton.hpp"
#include "app/controls/ParameterTextButton.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/UrlButton.hpp"

#include "platform/uikit/NSCoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The frame is 80 by 30, so the taps at (40, 15) below land in its centre.
const NSCoder kArchive{{"frame", CGRect(0, 0, 80, 30)}, {"title", std::string("Hold")}};

// Grey levels of the background, dark for off and light for on; red, green and blue share the one
// number.
constexpr double kDark = 34 / 255.0, kLight = 56 / 255.0;

// Member order matters: the stage is constructed from the button, so button has to be declared,
// and therefore initialised, first. The callback captures this and writes to reported, so an
// instance must stay where it was built; the tests keep it as a local.
template <class T>
struct ButtonStage {
    ButtonStage() : button(UIView::fromArchive<T>(kArchive)), stage(button, CGRect(0, 0, 100, 100)) {
        button->setCallback([this](double v) { reported.push_back(v); });
    }
    std::shared_ptr<T> button;
    kit_test::Stage stage;
    std::vector<double> reported;
};

} // namespace

TEST(SynthUIButton, AnArchivedButtonHasItsBorderAndAFittedOneLineTitle) {
    struct Case {
        const char* name;
        std::shared_ptr<UIButton> button;
        CGFloat radius, border;
    } cases[] = {
        {"synth", UIView::fromArchive<SynthUIButton>(kArchive), 4, 1},
        {"preset", UIView::fromArchive<PresetUIButton>(kArchive), 4, 1},
        {"parameter text", UIView::fromArchive<ParameterTextButton>(kArchive), 0, 0},
        {"link", UIView::fromArchive<UrlButton>(kArchive), 2, 1},
    };
    for (const Case& c : cases) {
        // Stops the test on a null button, because the lines after it dereference the pointer.
        ASSERT_NE(c.button, nullptr) << c.name;
        EXPECT_TRUE(c.button->clipsToBounds()) << c.name;
        EXPECT_EQ(c.button->layer().cornerRadius(), c.radius) << c.name;
        EXPECT_EQ(c.button->layer().borderWidth(), c.border) << c.name;
        EXPECT_EQ(c.button->titleLabel()->numberOfLines(), 1) << c.name;
        EXPECT_TRUE(c.button->titleLabel()->adjustsFontSizeToFitWidth()) << c.name;
        EXPECT_EQ(c.button->titleLabel()->lineBreakMode(), NSLineBreakMode::byClipping) << c.name;
        EXPECT_EQ(c.button->currentTitle(), "Hold") << c.name;
    }
}

TEST(SynthUIButton, EachTouchTogglesSelectsAndReportsEvenTwiceInOneEvent) {
    ButtonStage<SynthUIButton> s;
    // Setting the value in code reports nothing: the list checked below starts with the 1 from the
    // tap.
    s.button->setValue(0.5);  // counts as off
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(s.button->isSelected());
    EXPECT_TRUE(kit_test::sameColor(s.button->backgroundColor(), kLight, kLight, kLight));
    // Two fingers together flip twice, reporting each (the button ends where it was).
    s.stage.beginTogether(*s.button, {{10, 10}, {60, 20}});
    // Traced from 0.5: the tap gives 1, then the two fingers give 0 and 1, so the last report
    // matches the selected state.
    EXPECT_EQ(s.reported, (std::vector<double>{1, 0, 1}));
    EXPECT_TRUE(s.button->isSelected());
}

// The background is recomputed when the selected state is set, and it is taken from the value at
// that moment. Selecting at the starting value therefore leaves it dark, and a new value shows
// only after the next setSelected call, so code that changes the value has to set the state
// afterwards.
TEST(SynthUIButton, TheColourFollowsTheValueNotTheSelectedState) {
    ButtonStage<SynthUIButton> s;
    s.button->setSelected(true);
    EXPECT_TRUE(kit_test::sameColor(s.button->backgroundColor(), kDark, kDark, kDark));
    s.button->setValue(1);
    EXPECT_TRUE(kit_test::sameColor(s.button->backgroundColor(), kDark, kDark, kDark));  // no colour until selected again
    s.button->setSelected(true);  // the same state again still recolours
    EXPECT_TRUE(kit_test::sameColor(s.button->backgroundColor(), kLight, kLight, kLight));
}

TEST(SynthUIButton, ThePlatformsOwnTouchHandlingIsNotCalled) {
    ButtonStage<SynthUIButton> s;
    std::vector<std::string> actions;
    // Registered for every touch event, so if the tap reached the base control's own handling, an
    // entry would appear here.
    s.button->addTarget(UIControlEventAllTouchEvents, [&](UIControl&, const UIEvent*) { actions.push_back("action"); });
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(s.button->isHighlighted());
}

TEST(PresetUIButton, ATouchReportsTheUnchangedValueAndTheBackgroundStaysLight) {
    ButtonStage<PresetUIButton> s;
    s.stage.inject.tap({40, 15});
    s.stage.inject.tap({40, 15});
    // Two taps give two reports of 0 rather than 1 and 0: the touch passes on the current value
    // and leaves any change to the receiver.
    EXPECT_EQ(s.reported, (std::vector<double>{0, 0}));
    EXPECT_EQ(s.button->value(), 0);
    for (bool selected : {true, false}) {
        s.button->setSelected(selected);
        EXPECT_TRUE(kit_test::sameColor(s.button->backgroundColor(), kLight, kLight, kLight)) << selected;
    }
}

// The first tap turns it on with a slightly blue grey, 60, 60, 65; the second turns it off with a
// neutral 45.
TEST(OscToggleButton, TogglesWithItsOwnColours) {
    ButtonStage<OscToggleButton> s;
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(kit_test::sameColor(s.button->backgroundColor(), 60 / 255.0, 60 / 255.0, 65 / 255.0));
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(kit_test::sameColor(s.button->backgroundColor(), 45 / 255.0, 45 / 255.0, 45 / 255.0));
    EXPECT_EQ(s.reported, (std::vector<double>{1, 0}));
}

TEST(ParameterTextButton, AValueNeverRetitlesItAndTouchesFireItsActions) {
    auto button = UIView::fromArchive<ParameterTextButton>(kArchive);
    kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
    std::vector<double> updates;
    // Captures button by reference: a shared_ptr copied into a callback that the button itself
    // stores would keep the button alive for ever.
    button->setButtonUpdateCallback([&](double v) {
        updates.push_back(v);
        button->setTitle("Piano", UIControlStateNormal);
    });
    button->setValue(0.25);
    EXPECT_EQ(button->currentTitle(), "Hold");
    EXPECT_TRUE(updates.empty());
    // Calls the stored callback by hand, as setValue has only stored 0.25; the new title comes
    // from the callback's body, not from the button.
    button->buttonUpdateCallback()(button->value());
    EXPECT_EQ(button->currentTitle(), "Piano");
    EXPECT_EQ(updates, (std::vector<double>{0.25}));

    int ups = 0;
    // Unlike SynthUIButton above, this class lets a tap through to its registered actions, once
    // per tap.
    button->addTarget(UIControlEventTouchUpInside, [&](UIControl&, const UIEvent*) { ++ups; });
    stage.inject.tap({40, 15});
    EXPECT_EQ(ups, 1);
    // The border colour is set although the archived button has a border width of 0.
    EXPECT_TRUE(kit_test::sameColor(button->layer().borderColor(), 62 / 255.0, 71 / 255.0, 80 / 255.0));
}
