/*
 * Checks that a colour stores its components as given and limits them to 0 to 1 only in the
 * clamped form, that the named and grey colours have the expected values, and that a pattern has
 * no components to report.
 */
#include "platform/uikit/UIColor.hpp"

#include <gtest/gtest.h>

TEST(UIColor, KeepsComponentsOutsideTheUnitRangeButDrawsThemClamped) {
    const UIColor c(-0.25, 1.5, 0.5, 2);
    CGFloat r, g, b, a;
    ASSERT_TRUE(c.getRed(r, g, b, a));
    EXPECT_DOUBLE_EQ(r, -0.25);
    EXPECT_DOUBLE_EQ(g, 1.5);
    EXPECT_DOUBLE_EQ(a, 2);
    const UIColor::RGBA drawn = c.clamped();
    EXPECT_DOUBLE_EQ(drawn.red, 0);
    EXPECT_DOUBLE_EQ(drawn.green, 1);
    EXPECT_DOUBLE_EQ(drawn.blue, 0.5);
    EXPECT_DOUBLE_EQ(drawn.alpha, 1);
}

TEST(UIColor, GreysNamedColoursAndAlpha) {
    CGFloat w, a;
    ASSERT_TRUE(UIColor::white(0.102).getWhite(w, a));
    EXPECT_DOUBLE_EQ(w, 0.102);
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_EQ(UIColor::red(), UIColor(1, 0, 0, 1));
    EXPECT_EQ(UIColor::clear().alphaComponent(), 0);
    EXPECT_EQ(UIColor::blue().withAlphaComponent(0.5), UIColor(0, 0, 1, 0.5));
}

TEST(UIColor, APatternColourReportsNoComponents) {
    const UIColor pattern = UIColor::patternImage(nullptr);
    CGFloat r = 7, g = 7, b = 7, a = 7;
    EXPECT_TRUE(pattern.isPattern());
    // A failed read leaves its outputs alone, so r keeps the 7 it started with.
    EXPECT_FALSE(pattern.getRed(r, g, b, a));
    EXPECT_EQ(r, 7);
    EXPECT_FALSE(pattern.getWhite(r, a));
}
