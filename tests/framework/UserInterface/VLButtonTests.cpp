/*
 * Drives a button with injected touches and checks its display list, colours, transform and
 * callbacks. Cases that draw or touch build a ButtonStage, which puts the button in a window and
 * turns each callback into a string telling whether the button was already held. The colour case
 * needs no window and makes bare buttons. Theme and stylist are shared between cases, so one is
 * changed inside a scope object and the other is compared with its earlier reading.
 */
#include "framework/UserInterface/VLButton.hpp"

#include "UserInterfaceTestSupport.hpp"

#include "platform/uikit/UIBezierPath.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both callbacks capture this, so a stage must stay where it was built and not be copied or moved.
// Members are initialised in declaration order: the event list exists before the button that
// writes to it, and the button before the window stage that takes it.
struct ButtonStage {
    explicit ButtonStage(const std::string& title = "Go", CGRect frame = CGRect(0, 0, 100, 40))
        : button(VLButton::create(title, UIColor(0.5, 0.6, 0.7), frame, [this](VLButton& b) {
              events.push_back(b.isHighlighted() ? "press while held" : "press");
          })),
          stage(button, CGRect(0, 0, frame.size.width, frame.size.height)) {
        button->setReleaseCallback(
            [this](VLButton& b) { events.push_back(b.isHighlighted() ? "release while held" : "release"); });
    }
    std::vector<std::string> events;
    std::shared_ptr<VLButton> button;
    ui_test::Stage stage;
};

// The ASSERT leaves just this helper when the components cannot be read; the calling test goes on.
// The label in `what` tells repeated calls apart in a failure.
void expectComponents(const UIColor& color, double red, double green, double blue, const char* what) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(color.getRed(r, g, b, a)) << what;
    EXPECT_NEAR(r, red, 1e-9) << what;
    EXPECT_NEAR(g, green, 1e-9) << what;
    EXPECT_NEAR(b, blue, 1e-9) << what;
}

} // namespace

TEST(VLButton, TheStyleGivesTheCornerRadiusOfTheInsetShape) {
    struct Case {
        const char* name;
        VLButtonStyle style;
        CGFloat radius;
    };
    const Case cases[] = {{"round", VLButtonStyle::round, 20}, {"standard", VLButtonStyle::standard, 3}};
    for (const Case& c : cases) {
        ButtonStage s;
        s.button->setStyle(c.style);
        const CGDisplayList& list = ui_test::drawn(*s.button);
        // The 3-point outline is centred on its path, so an inset of 1.5 keeps it within the 100
        // by 40 frame and leaves 97 by 37. The round radius of 20 is half the full height of 40,
        // not half of the inset 37.
        const CGPath expected = UIBezierPath::roundedRect(CGRect(1.5, 1.5, 97, 37), c.radius).cgPath();
        ASSERT_EQ(ui_test::fills(list).size(), 1u) << c.name;
        EXPECT_EQ(ui_test::fills(list)[0]->path, expected) << c.name;
        ASSERT_EQ(ui_test::strokes(list).size(), 1u) << c.name;
        EXPECT_EQ(ui_test::strokes(list)[0]->style.lineWidth, 3) << c.name;
    }
}

TEST(VLButton, TheHeldFillIsTheColourDarkenedWithoutALowerClampAndStaysWhenTheColourChanges) {
    auto button = VLButton::create("", UIColor(0.5, 0.6, 0.7), CGRect(0, 0, 10, 10), [](VLButton&) {});
    // Each component drops by 0.11: 0.5, 0.6 and 0.7 become 0.39, 0.49 and 0.59. The held colour
    // is fixed at creation, so setColor leaves it alone.
    expectComponents(button->highlightedColor(), 0.39, 0.49, 0.59, "mid colour");
    button->setColor(UIColor::red());
    expectComponents(button->highlightedColor(), 0.39, 0.49, 0.59, "after a new colour");
    auto bright = VLButton::create("", UIColor(1, 0.05, 0), CGRect(0, 0, 10, 10), [](VLButton&) {});
    // The same step of 0.11 takes 0.05 to -0.06 and 0 to -0.11, which shows that no component is
    // raised to 0.
    expectComponents(bright->highlightedColor(), 0.89, -0.06, -0.11, "below 0 kept");
    const int before = VLStylist::sharedInstance().counter();
    VLButton::create("", UIColor::red(), CGRect(0, 0, 10, 10), [](VLButton&) {});
    // The counter belongs to a shared instance and wraps after 4, so the check is relative to the
    // earlier reading and taken modulo 5.
    EXPECT_EQ(VLStylist::sharedInstance().counter(), (before + 1) % 5) << "the frame initialiser takes one colour";
}

TEST(VLButton, APressAndReleaseCallBackBeforeTheStateChangesAndACancelLeavesItHeld) {
    ButtonStage s;
    const int id = s.stage.inject.touchDown({50, 20});
    EXPECT_TRUE(s.button->isHighlighted());
    EXPECT_EQ(s.button->transform(), CGAffineTransform::scale(0.98, 0.98));
    s.stage.inject.touchMove(id, {60, 20});
    s.stage.inject.touchUp(id, {60, 20});
    // The strings carry the order: a press logged without "while held" ran before the highlight
    // was set, and a release logged with it ran before the highlight was cleared.
    EXPECT_EQ(s.events, (std::vector<std::string>{"press", "release while held"}));
    EXPECT_FALSE(s.button->isHighlighted());
    EXPECT_TRUE(s.button->transform().isIdentity());

    const int second = s.stage.inject.touchDown({50, 20});
    s.stage.inject.touchCancel(second);
    EXPECT_TRUE(s.button->isHighlighted()) << "a cancelled press stays held";
    EXPECT_EQ(s.button->transform(), CGAffineTransform::scale(0.98, 0.98));
    // Two events came from the first touch and one from the second press; a release callback on
    // cancel would make four.
    EXPECT_EQ(s.events.size(), 3u) << "no release callback for a cancel";
    EXPECT_EQ(ui_test::fills(ui_test::drawn(*s.button))[0]->color, s.button->highlightedColor());
}

TEST(VLButton, AnUnsetOutlineFollowsTheThemeAtTheNextDraw) {
    ButtonStage s;
    EXPECT_EQ(ui_test::strokes(ui_test::drawn(*s.button))[0]->color, UIColor::white(1));
    // The scope opens after the first draw, and nothing is set on the button in between, so the
    // changed colours can come only from reading the theme again while drawing.
    ui_test::ThemeScope basic(VLTheme::basic);
    const CGDisplayList& list = ui_test::drawn(*s.button);
    EXPECT_EQ(ui_test::strokes(list)[0]->color, UIColor::white(0.3));
    EXPECT_EQ(list.itemsOfKind(CGDisplayItem::Kind::text)[0]->text.attributes.color, UIColor::white(0.3));
}

TEST(VLButton, ALongTitleIsCentredOnItsTextRectangleAndClippedToIt) {
    ButtonStage s("A title far too long for so small a button", CGRect(0, 0, 100, 40));
    const CGDisplayList& list = ui_test::drawn(*s.button);
    const auto texts = list.itemsOfKind(CGDisplayItem::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    const CGRect r = texts[0]->text.rect;
    EXPECT_DOUBLE_EQ(r.origin.x, 10);
    EXPECT_DOUBLE_EQ(r.size.width, 80);
    EXPECT_GT(r.size.height, 40) << "the title wraps";
    // A text taller than the 40-point button starts above it: a height of 60 would give y = -10.
    // The clip below therefore has to cut it back to the button's height.
    EXPECT_NEAR(r.origin.y + r.size.height / 2, 20, 1e-9) << "centred vertically";
    const auto clips = list.itemsOfKind(CGDisplayItem::Kind::clip);
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips[0]->path.boundingBox(), CGRect(10, 0, 80, 40));
}

TEST(VLButton, IdleAndHeldMatchTheirReferences) {
    ButtonStage s("Play", CGRect(0, 0, 120, 48));
    s.button->setStyle(VLButtonStyle::round);
    std::string failure = ui_test::compareSnapshot(s.stage.window->snapshot(), "button_idle");
    EXPECT_TRUE(failure.empty()) << failure;
    // The touch is never lifted, so the second picture shows the held state.
    s.stage.inject.touchDown({60, 24});
    failure = ui_test::compareSnapshot(s.stage.window->snapshot(), "button_held");
    EXPECT_TRUE(failure.empty()) << failure;
}
