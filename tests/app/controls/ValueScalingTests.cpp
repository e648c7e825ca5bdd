/*
 * Checks three sets of pure numeric helpers with tables of inputs and results: range mapping with
 * random numbers and digit rounding, percent text, and a modulo for list indexes. Much of each
 * table is edge input such as NaN, infinities, empty ranges and the limits of 64-bit integers.
 */
#include "app/controls/PercentString.hpp"
#include "app/controls/ValueScaling.hpp"
#include "app/controls/WrappedModulo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Each mapping takes the value's fraction of the source range and applies it to the target, in
// whichever direction that runs: 2.5 of 0...10 is 0.25, and 1 + 0.25 × (0 − 1) = 0.75.
TEST(ValueScaling, RangeMappingsAreLinearAndUnclamped) {
    struct Case {
        const char* name;
        double got, expected;
    };
    const Case cases[] = {
        {"5 of 0...10 onto 100...200", ValueScaling::scaleEntireRange(5, 0, 10, 100, 200), 150},
        {"15 of 0...10 maps outside", ValueScaling::scaleEntireRange(15, 0, 10, 100, 200), 250},
        {"an inverted target", ValueScaling::scaleEntireRange(2.5, 0, 10, 1, 0), 0.75},
        {"to 0...1", ValueScaling::scaleRangeToZeroToOne(30, 20, 60), 0.25},
        {"from 0...1: 0.25 onto 60...360", ValueScaling::scaleRangeFromZeroToOne(0.25, 60, 360), 135},
        {"from 0...1 past its end", ValueScaling::scaleRangeFromZeroToOne(2, 60, 360), 660},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.expected) << c.name;
    EXPECT_FALSE(std::isfinite(ValueScaling::scaleRangeToZeroToOne(3, 2, 2))) << "an empty range divides by zero";
    // Here the value equals the empty range's bound, so the division is 0/0 and gives NaN, not
    // infinity.
    EXPECT_TRUE(std::isnan(ValueScaling::scaleRangeToZeroToOne(2, 2, 2)));
}

TEST(ValueScaling, RandomNumbersStayWithinTheirBoundsAndVary) {
    double low = 1, high = 0;
    for (int i = 0; i < 2000; ++i) {
        const double r = ValueScaling::random();
        ASSERT_GE(r, 0.0);
        ASSERT_LE(r, 1.0);
        low = std::min(low, r);
        high = std::max(high, r);
        const double between = ValueScaling::random(10, 4);
        ASSERT_GE(between, 4.0) << "min above max gives a number in max...min";
        ASSERT_LE(between, 10.0);
    }
    // With an even spread, 2000 draws all missing the lowest or the highest tenth is practically
    // impossible, so these bounds do not make the test flaky.
    EXPECT_LT(low, 0.1);
    EXPECT_GT(high, 0.9);
    EXPECT_EQ(ValueScaling::random(3, 3), 3);
}

// 120.46 has tenths digit 4 and a rest of 0.6 of a tenth, giving 5. For 120.96 the 9 rounds up to
// 10 and is written as 0, with nothing passed to the units. Values that are not finite or too
// large give 0.
TEST(ValueScaling, RoundedTenthsDigitRoundsByTheRestWithoutACarry) {
    struct Case {
        double value;
        std::int64_t digit;
    };
    const Case cases[] = {
        {120.46, 5}, {120.44, 4}, {120.4, 4}, {120.0, 0}, {120.96, 0}, {0.26, 3}, {-1.2, -1},
        {kNaN, 0},   {kInf, 0},   {-kInf, 0}, {1e19, 0}, {-1e300, 0}, {9.2e18, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueScaling::roundedTenthsDigit(c.value), c.digit) << c.value;
}

// Truncation goes toward zero, so −1.5 becomes −1, and −0.1 becomes 0 without a sign. 0.01f lies
// just under 0.01: its hundredfold rounds to 1 in float, whereas a product in double would
// truncate to 0.
TEST(PercentString, WritesTheTruncatedHundredfoldAndDashesForWhatDoesNotFit) {
    struct Case {
        float value;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.5f, "50%"}, {0.999f, "99%"}, {1.0f, "100%"}, {0.01f, "1%"}, {0.0f, "0%"}, {-0.015f, "-1%"},
        {1.5f, "150%"}, {-0.001f, "0%"}, {std::nanf(""), "--"}, {inf, "--"}, {-inf, "--"}, {1e20f, "--"},
    };
    for (const Case& c : cases) EXPECT_EQ(percentString(c.value), c.text) << c.value;
}

// C++ remainders take the sign of the dividend: −6 % 5 is −1, and adding 5 gives the index 4. A
// zero or negative length gives 0, and the limit cases need a result without overflow on the way.
TEST(WrappedModulo, WrapsAnyIndexOntoTheListAndGivesZeroForNoList) {
    struct Case {
        std::int64_t a, b, expected;
    };
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {5, 5, 0},  {-1, 5, 4}, {-5, 5, 0},  {-6, 5, 4},   {12, 5, 2},        {0, 1, 0},         {-7, 1, 0},
        {3, 0, 0},  {3, -4, 0}, {-3, 0, 0},  {kMin, 5, 2}, {kMax, 7, kMax % 7}, {kMin, kMax, kMax - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(wrappedModulo(c.a, c.b), c.expected) << c.a << " mod " << c.b;
}
