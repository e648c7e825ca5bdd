/*
 * Checks the colours a stylist hands out and the helper that shifts a colour's brightness. A
 * stylist combines a theme, which selects the background and text colours, with a counter that
 * walks a cycle of accents, and the two change independently. Most tests use a stylist of their
 * own, so reads elsewhere cannot move its counter.
 */
#include "framework/UserInterface/UIColorBrightness.hpp"
#include "framework/UserInterface/VLStylist.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

void expectComponents(const UIColor& color, double red, double green, double blue, double alpha, const char* what) {
    // A failed assertion leaves only this helper, and the calling test goes on. It guards colours
    // that have no components to read.
    CGFloat r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(color.getRed(r, g, b, a)) << what;
    EXPECT_NEAR(r, red, 1e-9) << what;
    EXPECT_NEAR(g, green, 1e-9) << what;
    EXPECT_NEAR(b, blue, 1e-9) << what;
    EXPECT_NEAR(a, alpha, 1e-9) << what;
}

} // namespace

TEST(VLStylist, AFreshStylistHandsOutTheAccentCycleFromItsSecondColour) {
    VLStylist stylist;
    // The cycle has five colours, so the sixth read returns the first again. Position 0 comes up
    // only on the fifth read.
    const std::vector<UIColor> expected{
        UIColor(238 / 255.0, 66 / 255.0, 102 / 255.0), UIColor(244 / 255.0, 96 / 255.0, 54 / 255.0),
        UIColor(36 / 255.0, 110 / 255.0, 185 / 255.0), UIColor(14 / 255.0, 173 / 255.0, 105 / 255.0),
        UIColor(165 / 255.0, 26 / 255.0, 216 / 255.0), UIColor(238 / 255.0, 66 / 255.0, 102 / 255.0)};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(stylist.nextColor(), expected[i]) << "read " << i;
}

TEST(VLStylist, TheThemeChangesLaterReadsOnlyAndTheCounterCarriesAcrossThemes) {
    VLStylist stylist;
    EXPECT_EQ(stylist.theme(), VLTheme::midnight);
    expectComponents(stylist.bgColor(), 26 / 255.0, 26 / 255.0, 26 / 255.0, 1, "midnight background");
    expectComponents(stylist.fontColor(), 1, 1, 1, 1, "midnight text");
    stylist.nextColor();
    stylist.nextColor();
    stylist.setTheme(VLTheme::basic);
    expectComponents(stylist.bgColor(), 1, 1, 1, 1, "basic background");
    expectComponents(stylist.fontColor(), 0, 0, 0, 1, "basic text");
    EXPECT_EQ(stylist.nextColor(), UIColor(36 / 255.0, 110 / 255.0, 185 / 255.0)) << "position 3 after 1 and 2";
}

TEST(VLStylist, TheStateColoursAreFixedAndTheSharedInstanceIsOne) {
    expectComponents(VLStylist::colorForTrueValue(), 35 / 255.0, 206 / 255.0, 92 / 255.0, 1, "on");
    expectComponents(VLStylist::colorForFalseValue(), 1, 22 / 255.0, 22 / 255.0, 1, "off");
    EXPECT_EQ(&VLStylist::sharedInstance(), &VLStylist::sharedInstance());
}

TEST(BrightnessAdjusted, MovesEachComponentCappedAboveOnlyAndKeepsAlpha) {
    struct Case {
        const char* name;
        UIColor color;
        double percent;
        double red, green, blue, alpha;
    };
    // The percentage is added to each component as a fraction: 0.5 - 0.11 = 0.39. Sums above 1 are
    // cut to 1, but 0.05 - 0.11 stays at -0.06.
    const Case cases[] = {
        {"mid grey darker", UIColor(0.5, 0.5, 0.5), -11, 0.39, 0.39, 0.39, 1},
        {"full brighter", UIColor(0.2, 0.7, 0.9, 0.4), 100, 1, 1, 1, 0.4},
        {"no lower clamp", UIColor(1, 0.05, 0), -11, 0.89, -0.06, -0.11, 1},
    };
    for (const Case& c : cases) {
        const auto adjusted = brightnessAdjusted(c.color, c.percent);
        ASSERT_TRUE(adjusted.has_value()) << c.name;
        expectComponents(*adjusted, c.red, c.green, c.blue, c.alpha, c.name);
    }
    EXPECT_FALSE(brightnessAdjusted(UIColor::patternImage(nullptr), -11).has_value()) << "a pattern has no components";
}
