/*
 * Pins down the arithmetic of rectangles, affine transforms and edge insets on small worked
 * values. Results are compared exactly where the inputs allow it and within 1e-12 where inversion
 * or trigonometry may round.
 */
#include "platform/uikit/CGAffineTransform.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIEdgeInsets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

TEST(CGRect, IntersectionUnionAndContainmentFollowStandardisedEdges) {
    // The negative rectangle starts at its far corner and runs back to the origin, so it covers
    // the same area as the first one.
    const CGRect a(0, 0, 100, 50), b(50, 25, 100, 50), negative(100, 50, -100, -50);
    EXPECT_EQ(a.intersection(b), CGRect(50, 25, 50, 25));
    EXPECT_EQ(a.unionWith(b), CGRect(0, 0, 150, 75));
    EXPECT_EQ(negative.standardized(), a);
    EXPECT_TRUE(negative.contains(CGPoint{10, 10}));
    EXPECT_TRUE(a.intersection(CGRect(200, 200, 10, 10)).isNull());
    // The null rectangle is neutral in a union; treating it as a real rectangle could stretch the
    // result.
    EXPECT_EQ(CGRect::null().unionWith(a), a);
    // Half-open: the far edges are outside.
    EXPECT_TRUE(a.contains(CGPoint{0, 0}));
    EXPECT_FALSE(a.contains(CGPoint{100, 10}));
    // The two share just the line x = 100, which the half-open rule leaves out of the first.
    EXPECT_FALSE(a.intersects(CGRect(100, 0, 10, 10)));
    // Taking 60 off both sides of a width of 100 leaves -20, which yields null and not a flipped
    // rectangle.
    EXPECT_TRUE(a.insetBy(60, 0).isNull());
    EXPECT_EQ(CGRect(0.5, 0.5, 1, 1).integral(), CGRect(0, 0, 2, 2));
}

TEST(CGRect, NonFiniteRectanglesAreRecognised) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(CGRect(nan, 0, 1, 1).isFinite());
    EXPECT_FALSE(CGRect(0, 0, std::numeric_limits<double>::infinity(), 1).isFinite());
    EXPECT_TRUE(CGRect(0, 0, 1, 1).isFinite());
}

TEST(CGAffineTransform, ConcatenationInversionAndSingularity) {
    const CGAffineTransform t =
        CGAffineTransform::scale(2, 3).concatenating(CGAffineTransform::translation(10, 20));
    // The scale applies first and the translation second: (1, 1) becomes (2, 3), then (12, 23).
    // The other order would give (22, 63).
    EXPECT_EQ(t.apply(CGPoint{1, 1}), (CGPoint{12, 23}));
    const auto inverse = t.inverted();
    ASSERT_TRUE(inverse.has_value());
    const CGPoint back = inverse->apply(CGPoint{12, 23});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    EXPECT_FALSE(CGAffineTransform::scale(0, 1).inverted().has_value());
    // A translation's linear part has determinant 1, so the offsets must be finite as well.
    EXPECT_FALSE(CGAffineTransform::translation(std::nan(""), 0).isInvertible());

    const CGPoint r = CGAffineTransform::rotation(std::numbers::pi / 2).apply(CGPoint{1, 0});
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
    EXPECT_EQ(CGAffineTransform::scale(2, 2).apply(CGRect(1, 1, 2, 2)), CGRect(2, 2, 4, 4));
}

TEST(UIEdgeInsets, TakeTheirWidthsOffEachEdge) {
    // The widths run top, left, bottom, right: the width is 100 - 2 - 4 = 94 and the height 50 - 1
    // - 3 = 46.
    EXPECT_EQ((UIEdgeInsets{1, 2, 3, 4}).inset(CGRect(0, 0, 100, 50)), CGRect(2, 1, 94, 46));
}
