/*
 * Checks the mapping between a value in a range and a position from 0 to 1, in both directions. A
 * positive taper bends the position by a power, and zero or a negative taper selects a logarithmic
 * curve. The clamped forms keep results finite and inside the range for odd input too, the
 * in-place forms store the result in their argument, and the unclamped forms let values run past
 * the ends. Most tests are tables of rows, each tried in both directions where that makes sense.
 */
#include "framework/Common/Internals/Taper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
} // namespace

TEST(Taper, MapsBetweenRangeAndUnitIntervalWithPowerAndLogarithmicCurves) {
    struct Case { const char* name; double value; double low, high, taper; double normalized; double tolerance; };
    // For a positive taper the position is ((value - low) / (high - low))^(1 / taper): 25 of 100
    // with taper 2 gives the square root of 0.25, or 0.5. The logarithmic rows use log(value /
    // low) / log(high / low), so the middle of 20 to 20000 is 20 * sqrt(1000) = 632.46. It also
    // works when both bounds are negative, as the quotients are then positive.
    const Case cases[] = {
        {"linear middle", 50, 0, 100, 1, 0.5, 1e-12},
        {"square middle", 25, 0, 100, 2, 0.5, 1e-12},
        {"cube root", 12.5, 0, 100, 3, 0.5, 1e-12},
        {"soft curve", 70.71067811865476, 0, 100, 0.5, 0.5, 1e-12},
        {"logarithmic", 632.4555320336759, 20, 20000, 0, 0.5, 1e-9},
        {"negative taper is logarithmic", 632.4555320336759, 20, 20000, -3, 0.5, 1e-9},
        {"offset linear", -5, -10, 10, 1, 0.25, 1e-12},
        {"all-negative logarithmic", -10, -100, -1, 0, 0.5, 1e-12},
        {"lower end", 20, 20, 20000, 0, 0.0, 1e-12},
        {"upper end", 20000, 20, 20000, 0, 1.0, 1e-12},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(normalized(c.value, c.low, c.high, c.taper), c.normalized, c.tolerance) << c.name;
        // The tolerance grows with the value, since rounding in a result near 20000 is far larger
        // than in one near 1.
        EXPECT_NEAR(denormalized(c.normalized, c.low, c.high, c.taper), c.value,
                    c.tolerance * std::max(1.0, std::fabs(c.value)))
            << c.name;
    }
    EXPECT_DOUBLE_EQ(denormalized(0.5, ClosedRange<double>{20, 20000}, 0), 20 * std::sqrt(1000.0));
    EXPECT_DOUBLE_EQ(normalized(50.0, ClosedRange<double>{0, 100}, 1), 0.5);
}

// A width of 1e-6 already counts as no width. The answers are then fixed, position 0 and value
// low, which avoids dividing by a vanishing or zero width whatever the taper.
TEST(Taper, ARangeNarrowerThanTheThresholdDenormalizesToItsLowerBound) {
    for (double taper : {-1.0, 0.0, 0.5, 1.0, 4.0}) {
        EXPECT_EQ(denormalized(0.7, 5, 5.000001, taper), 5.0) << taper;
        EXPECT_EQ(normalized(5.0000005, 5, 5.000001, taper), 0.0) << taper;
        EXPECT_EQ(normalized(5, 5, 5, taper), 0.0) << taper;
    }
}

TEST(Taper, TheTwoDirectionsAreInverseAcrossTheInterval) {
    const double tapers[] = {0.25, 1, 2, 4.5, 0};
    for (double taper : tapers) {
        for (int i = 0; i <= 20; ++i) {
            const double x = i / 20.0;
            const double value = denormalized(x, 20, 20000, taper);
            EXPECT_NEAR(normalized(value, 20, 20000, taper), x, 1e-9) << "taper " << taper << " x " << x;
        }
    }
}

TEST(Taper, NeverReturnsNaNOrInfinityAndClampsOutsideValues) {
    struct Case { const char* name; double value, low, high, taper; double normalized, denormalized; };
    // Each row feeds the same number to both directions, once as a value and once as a position.
    // So 5 lies below 20 and normalizes to 0, but as a position it is above 1 and gives the upper
    // end, 20000. Where the logarithm has no meaning, as for -10 to 10, the linear position is
    // expected: (0 + 10) / 20 = 0.5.
    const Case cases[] = {
        {"zero lower bound, logarithmic", 0.0, 0, 1000, 0, 0.0, 0.0},
        {"zero lower bound, logarithmic, top", 1.0, 0, 1, -1, 1.0, 1.0},
        {"above the range", 150, 0, 100, 1, 1.0, 100.0},
        {"below the range, power curve", -20, 0, 100, 2, 0.0, 0.0},
        {"below the range, logarithmic", 5, 20, 20000, 0, 0.0, 20 * std::pow(1000.0, 1.0)},
        {"negative unit value", -0.5, 0, 100, 0.5, 0.0, 0.0},
        {"range across zero, logarithmic", 0, -10, 10, 0, 0.5, -10},
        {"nan value", kNaN, 0, 100, 1, 0.0, 0.0},
        {"infinite value", kInf, 0, 100, 1, 1.0, 100.0},
        {"minus infinite value", -kInf, 20, 20000, 0, 0.0, 20.0},
        {"nan taper", 50, 0, 100, kNaN, 0.5, 100.0},
        {"infinite taper counts as linear", 0.5, 0, 100, kInf, 0.005, 50.0},
        {"infinite upper bound", 5, 0, kInf, 1, 0.0, 0.0},
        {"nan lower bound", 5, kNaN, 10, 1, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const double n = normalized(c.value, c.low, c.high, c.taper);
        EXPECT_TRUE(std::isfinite(n)) << c.name;
        EXPECT_NEAR(n, c.normalized, 1e-9) << c.name;
        // Denormalizing the same input: a unit value outside 0...1 clamps to its end.
        const double d = denormalized(c.value, c.low, c.high, c.taper);
        EXPECT_TRUE(std::isfinite(d)) << c.name;
        EXPECT_NEAR(d, c.denormalized, 1e-9 * std::max(1.0, std::fabs(c.denormalized))) << c.name;
    }
}

TEST(Taper, InPlaceFormsStoreTheMapping) {
    double value = 25;
    // The order matters, as the second call takes the 0.5 left by the first: 0.5 squared times 100
    // is 25 again.
    normalize(value, 0, 100, 2);
    EXPECT_DOUBLE_EQ(value, 0.5);
    denormalize(value, 0, 100, 2);
    EXPECT_DOUBLE_EQ(value, 25);
}

// A linear taper simply continues past the ends, and a power curve continues above: 4 with taper 2
// gives 2. Below the lower end a negative base with a fractional exponent would be NaN, so power
// curves stop there. That holds for whole exponents too: -0.5 with taper 3 gives 0, not -1.25.
TEST(Taper, TheUnclampedFormsFollowValuesPastTheEndsAndStayFinite) {
    struct Case { const char* name; double value; double taper; double normalized; };
    const ClosedRange<double> unit{0, 1};
    const Case cases[] = {
        {"inside, linear", 0.25, 1, 0.25},
        {"above, linear", 2, 1, 2},
        {"below, linear", -0.5, 1, -0.5},
        {"above, square", 4, 2, 2},
        {"below, square counts as the lower end", -0.5, 2, 0},
        {"below, soft curve counts as the lower end", -0.5, 0.5, 0},
    };
    for (const auto& c : cases) {
        const double position = unclampedNormalized(c.value, unit, c.taper);
        EXPECT_TRUE(std::isfinite(position)) << c.name;
        EXPECT_NEAR(position, c.normalized, 1e-12) << c.name;
    }
    EXPECT_DOUBLE_EQ(unclampedDenormalized(2, ClosedRange<double>{0, 10}, 1), 20);
    EXPECT_DOUBLE_EQ(unclampedDenormalized(-0.5, ClosedRange<double>{0, 10}, 1), -5);
    EXPECT_DOUBLE_EQ(unclampedDenormalized(-0.5, ClosedRange<double>{0, 10}, 3), 0);
    EXPECT_DOUBLE_EQ(unclampedDenormalized(0.5, ClosedRange<double>{3, 3}, 1), 3);
    EXPECT_DOUBLE_EQ(unclampedNormalized(3, ClosedRange<double>{3, 3}, 1), 0);
    // What stays outside the power curve is the clamped forms' business.
    EXPECT_DOUBLE_EQ(unclampedNormalized(kNaN, unit, 1), normalized(kNaN, unit, 1));
    EXPECT_DOUBLE_EQ(unclampedDenormalized(kInf, unit, 1), denormalized(kInf, unit, 1));
    EXPECT_DOUBLE_EQ(unclampedNormalized(632.4555320336759, ClosedRange<double>{20, 20000}, 0),
                     normalized(632.4555320336759, ClosedRange<double>{20, 20000}, 0));
}
