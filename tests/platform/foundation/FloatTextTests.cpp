/*
 * Pins down the text form of floating-point numbers: the shortest digits that read back to the
 * same value, with .0 added to whole numbers written without an exponent. Tables fix the exact
 * text, including where exponent form begins, and a last test parses the text again with strtod
 * and strtof.
 */
#include "platform/foundation/FloatText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Plain decimals run from 0.0001 up to 1e15 and beyond 9007199254740992 (2 to the 53rd), while
// 0.00001 and 1e16 already take an exponent of at least two digits.
TEST(FloatText, DoublesPrintInShortestRoundTripFormWithPointZeroOnWholeNumbers) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {440.0, "440.0"},    {2.0, "2.0"},       {0.0, "0.0"},         {-0.0, "-0.0"},
        {0.1, "0.1"},        {-1.5, "-1.5"},     {1024.0 / 44100.0, "0.023219954648526078"},
        {0.0001, "0.0001"},  {0.00001, "1e-05"}, {1.5e-7, "1.5e-07"},  {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"}, {1e16, "1e+16"}, {1.5e20, "1.5e+20"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::describeDouble(c.value), c.text) << "value " << c.value;
    }
}

// Floats turn to exponent form sooner than doubles: 16777216 is still plain, 1e8 is not.
TEST(FloatText, FloatsPrintTheirOwnShortestFormNotTheWidenedDouble) {
    struct Case { float value; const char* text; };
    const Case cases[] = {
        {0.1f, "0.1"},       {440.0f, "440.0"},     {2.0f, "2.0"},    {0.0002f, "0.0002"},
        {1e-5f, "1e-05"},    {16777216.0f, "16777216.0"}, {1e8f, "1e+08"}, {-3.25f, "-3.25"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::describeFloat(c.value), c.text) << "value " << c.value;
    }
    // Widening 0.1f first exposes its rounding error, which is why floats need a function of their
    // own.
    EXPECT_EQ(platform::describeDouble(static_cast<double>(0.1f)), "0.10000000149011612");
}

TEST(FloatText, EveryTextReadsBackToTheSameValue) {
    // 5e-324 reads back as the smallest positive double, the hardest case for shortest digits.
    const double doubles[] = {1.0 / 3.0, 123456.789, 2.0 / 7.0 * 1e-3, 6.02214076e23, 5e-324};
    for (double d : doubles) EXPECT_EQ(std::strtod(platform::describeDouble(d).c_str(), nullptr), d);
    const float floats[] = {1.0f / 3.0f, 123456.79f, 1e-30f, 3.4e38f};
    for (float f : floats) EXPECT_EQ(std::strtof(platform::describeFloat(f).c_str(), nullptr), f);
}
