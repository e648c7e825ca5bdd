#include "KitTestSupport.hpp"

#include "app/controls/OscToggleButton.hpp"
#include "app/controls/ParameterTextButton.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/RecordButton.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/UrlButton.hpp"

#include "platform/uikit/CABasicAnimation.hpp"
#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/UIImageView.hpp"

#include <limits>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const NSCoder kArchive{{"frame", CGRect(0, 0, 80, 30)}, {"title", std::string("Hold")}};

constexpr double kDark = 34 / 255.0, kLight = 56 / 255.0;

template <class T>
struct ButtonStage : kit_test::Reporting<T> {
    ButtonStage() : kit_test::Reporting<T>(UIView::fromArchive<T>(kArchive), CGRect(0, 0, 100, 100)) {}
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
    s.view->setValue(0.5);  // counts as off
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(s.view->isSelected());
    EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), kLight, kLight, kLight));
    // Two fingers together flip twice, reporting each (the button ends where it was).
    s.stage.beginTogether(*s.view, {{10, 10}, {60, 20}});
    EXPECT_EQ(s.reported, (std::vector<double>{1, 0, 1}));
    EXPECT_TRUE(s.view->isSelected());
}

TEST(SynthUIButton, TheColourFollowsTheValueNotTheSelectedState) {
    ButtonStage<SynthUIButton> s;
    s.view->setSelected(true);
    EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), kDark, kDark, kDark));
    s.view->setValue(1);
    EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), kDark, kDark, kDark));  // no colour until selected again
    s.view->setSelected(true);  // the same state again still recolours
    EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), kLight, kLight, kLight));
}

TEST(SynthUIButton, ThePlatformsOwnTouchHandlingIsNotCalled) {
    ButtonStage<SynthUIButton> s;
    std::vector<std::string> actions;
    s.view->addTarget(UIControlEventAllTouchEvents, [&](UIControl&, const UIEvent*) { actions.push_back("action"); });
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(s.view->isHighlighted());
}

TEST(PresetUIButton, ATouchReportsTheUnchangedValueAndTheBackgroundStaysLight) {
    ButtonStage<PresetUIButton> s;
    s.stage.inject.tap({40, 15});
    s.stage.inject.tap({40, 15});
    EXPECT_EQ(s.reported, (std::vector<double>{0, 0}));
    EXPECT_EQ(s.view->value(), 0);
    for (bool selected : {true, false}) {
        s.view->setSelected(selected);
        EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), kLight, kLight, kLight)) << selected;
    }
}

TEST(OscToggleButton, TogglesWithItsOwnColours) {
    ButtonStage<OscToggleButton> s;
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), 60 / 255.0, 60 / 255.0, 65 / 255.0));
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), 45 / 255.0, 45 / 255.0, 45 / 255.0));
    EXPECT_EQ(s.reported, (std::vector<double>{1, 0}));
}

TEST(ParameterTextButton, AValueNeverRetitlesItAndTouchesFireItsActions) {
    auto button = UIView::fromArchive<ParameterTextButton>(kArchive);
    kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
    std::vector<double> updates;
    button->setButtonUpdateCallback([&](double v) {
        updates.push_back(v);
        button->setTitle("Piano", UIControlStateNormal);
    });
    button->setValue(0.25);
    EXPECT_EQ(button->currentTitle(), "Hold");
    EXPECT_TRUE(updates.empty());
    button->buttonUpdateCallback()(button->value());
    EXPECT_EQ(button->currentTitle(), "Piano");
    EXPECT_EQ(updates, (std::vector<double>{0.25}));

    int ups = 0;
    button->addTarget(UIControlEventTouchUpInside, [&](UIControl&, const UIEvent*) { ++ups; });
    stage.inject.tap({40, 15});
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(kit_test::sameColor(button->layer().borderColor(), 62 / 255.0, 71 / 255.0, 80 / 255.0));
}

TEST(RecordButton, SelectedItPulsesItsIconWithATintAndDeselectedItStops) {
    ButtonStage<RecordButton> s;
    s.view->setImage(UIGraphicsImageRenderer(CGSize{10, 10}).image([](CGContext& c) { c.fill(CGRect(0, 0, 10, 10)); }),
                       UIControlStateNormal);
    ASSERT_NE(s.view->imageView(), nullptr);
    CALayer& icon = s.view->imageView()->layer();
    s.stage.inject.tap({40, 15});
    ASSERT_EQ(icon.animations().size(), 1u);
    const auto pulse = icon.animations()[0];
    EXPECT_EQ(pulse->keyPath(), "opacity");
    EXPECT_EQ(pulse->duration(), 1.0);
    EXPECT_TRUE(pulse->autoreverses());
    EXPECT_EQ(pulse->repeatCount(), std::numeric_limits<float>::max());
    EXPECT_EQ(pulse->timingFunction(), CAMediaTimingFunctionName::easeInEaseOut);
    EXPECT_TRUE(kit_test::sameColor(s.view->tintColor(), 172 / 255.0, 98 / 255.0, 82 / 255.0));
    EXPECT_TRUE(kit_test::sameColor(s.view->backgroundColor(), kDark, kDark, kDark));
    // Selected again while pulsing: a second copy runs, as the unkeyed pulse allows.
    s.view->setSelected(true);
    EXPECT_EQ(icon.animations().size(), 2u);
    s.stage.inject.tap({40, 15});
    EXPECT_TRUE(icon.animations().empty());
    EXPECT_TRUE(kit_test::sameColor(s.view->tintColor(), 102 / 255.0, 53 / 255.0, 42 / 255.0));
    EXPECT_EQ(s.reported, (std::vector<double>{1, 0}));
}

TEST(RecordButton, WithoutAnIconOnlyTheTintChanges) {
    ButtonStage<RecordButton> s;
    EXPECT_EQ(s.view->imageView(), nullptr);
    s.view->setSelected(false);
    EXPECT_TRUE(kit_test::sameColor(s.view->tintColor(), 102 / 255.0, 53 / 255.0, 42 / 255.0));
    s.view->setSelected(true);
    EXPECT_TRUE(kit_test::sameColor(s.view->tintColor(), 172 / 255.0, 98 / 255.0, 82 / 255.0));
}
