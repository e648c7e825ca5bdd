/*
 * Checks the additive side of the wavetable class: planning how many harmonics fit at each
 * frequency, summing them into waveforms, and the operations that measure or alter a finished
 * table. Expected samples are mostly short hand-checkable sums, while tests with many harmonics
 * compare against ideal shapes within a wider tolerance. Tests of refused arguments read a
 * captured log, which has to exist before the calls that write to it. Each test builds its own
 * tables.
 */
#include "framework/Common/Internals/VLTable.hpp"

#include "TablesTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Ranges = std::vector<VLTable::HarmonicRange>;

// Frequencies may differ by rounding, but harmonic counts must match exactly. The fatal size check
// comes first because the loop indexes both lists by the expected length.
void expectRanges(const Ranges& actual, const Ranges& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-3) << what << ", pair " << i;
        EXPECT_EQ(actual[i].second, expected[i].second) << what << ", pair " << i;
    }
}

// The top harmonic of every planned pair stays below the limit at its frequency.
void expectBelowLimit(const Ranges& ranges, const std::string& what) {
    for (const auto& [frequency, harmonics] : ranges) {
        // Pairs with a single harmonic are left out of the check, as no smaller count could bring
        // them under the limit.
        if (harmonics > 1) {
            EXPECT_LE(frequency * static_cast<double>(harmonics), 22050.0 + 1e-6) << what;
        }
    }
}

} // namespace

TEST(VLTableAdditive, PitchRangePlansHarmonicsPerOctave) {
    struct Case {
        const char* name;
        double root;
        double step;
        Ranges ranges;
    };
    // At 5000 Hz four harmonics fit below 22050, and the pair stores the highest frequency for
    // that count, 22050 / 4 = 5512.5. At 11025 Hz a second harmonic would land exactly on the
    // limit, so only one is planned. Half-octave steps from 5000 reach about 7071, 10000, 14142
    // and 20000 with counts 3, 2, 1 and 1, and the repeated count yields one pair.
    const Case cases[] = {
        {"root 5000 Hz", 5000, 1, {{5512.5, 4}, {11025, 2}, {22050, 1}}},
        {"root 100 Hz",
         100,
         1,
         {{22050.0 / 220, 220},
          {22050.0 / 110, 110},
          {22050.0 / 55, 55},
          {22050.0 / 27, 27},
          {22050.0 / 13, 13},
          {3675, 6},
          {7350, 3},
          {22050, 1}}},
        {"root 11025 Hz", 11025, 1, {{22050, 1}}},
        {"root above the limit", 30000, 1, {}},
        {"half-octave steps repeat a count", 5000, 0.5, {{5512.5, 4}, {7350, 3}, {11025, 2}, {22050, 1}}},
    };
    for (const Case& c : cases) {
        const Ranges ranges = VLTable::harmonicPitchRange(c.root, c.step);
        expectRanges(ranges, c.ranges, c.name);
        expectBelowLimit(ranges, c.name);
    }
}

TEST(VLTableAdditive, FrequencyRangePlansEvenlySpacedTables) {
    struct Case {
        const char* name;
        double f0;
        double f1;
        int count;
        Ranges ranges;
    };
    // Four tables from 1000 to 4000 Hz fall on 1000, 2000, 3000 and 4000, where 22, 11, 7 and 5
    // harmonics fit. In the second case 25000 and 30000 Hz lie above the limit and add no pair.
    const Case cases[] = {
        {"1000 to 4000 Hz in 4", 1000, 4000, 4, {{22050.0 / 22, 22}, {22050.0 / 11, 11}, {3150, 7}, {4410, 5}}},
        {"20000 to 30000 Hz in 3", 20000, 30000, 3, {{22050, 1}}},
        {"no tables", 100, 200, 0, {}},
        {"one table divides 0 by 0", 1000, 1000, 1, {{22050, 1}}},
    };
    for (const Case& c : cases) {
        const Ranges ranges = VLTable::harmonicFrequencyRange(c.f0, c.f1, c.count);
        expectRanges(ranges, c.ranges, c.name);
        expectBelowLimit(ranges, c.name);
    }
}

TEST(VLTableAdditive, PlannersRefuseArgumentsThatWouldNeverEnd) {
    struct Case {
        const char* name;
        Ranges ranges;
    };
    // Comparisons with NaN are false, so a plain check for a step of zero or less would let it
    // through; hence a case of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Has to be declared before the cases, because the planners already run, and log, while that
    // array is being initialized.
    const platform::CapturedLog log;
    const Case cases[] = {
        {"zero step", VLTable::harmonicPitchRange(100, 0)},
        {"negative step", VLTable::harmonicPitchRange(100, -1)},
        {"step not a number", VLTable::harmonicPitchRange(100, nan)},
        {"zero root", VLTable::harmonicPitchRange(0, 1)},
        {"negative root", VLTable::harmonicPitchRange(-5, 1)},
        {"negative table count", VLTable::harmonicFrequencyRange(100, 200, -1)},
        {"zero start frequency", VLTable::harmonicFrequencyRange(0, 200, 3)},
        {"negative end frequency", VLTable::harmonicFrequencyRange(100, -200, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.ranges.empty()) << c.name;
    }
    EXPECT_TRUE(tablestest::logged(log, "harmonicPitchRange"));
    EXPECT_TRUE(tablestest::logged(log, "harmonicFrequencyRange"));

    // A tiny but positive root plans a huge count at once instead of counting to it.
    const Ranges tiny = VLTable::harmonicPitchRange(1e-6, 16);
    // The count is about 22050 / 1e-6, or 22 billion, which does not fit in 32 bits. That is why
    // the counts are compared as 64-bit integers.
    ASSERT_FALSE(tiny.empty());
    EXPECT_GT(tiny.front().second, std::int64_t{20000000000});
    expectBelowLimit(tiny, "tiny root");
    // A step so small that the plan would never end, or outgrow memory, is refused.
    EXPECT_TRUE(VLTable::harmonicPitchRange(100, 1e-320).empty());
    // About 7.8 octaves lie between 100 and 22050 Hz, so this step would mean some 7.8 billion
    // frequencies to visit.
    EXPECT_TRUE(VLTable::harmonicPitchRange(100, 1e-9).empty());
    EXPECT_TRUE(tablestest::logged(log, "the octave step is too small"));
    // A fine but sensible step still plans every frequency.
    EXPECT_GT(VLTable::harmonicPitchRange(100, 1.0 / 1200).size(), 8000u);
}

TEST(VLTableAdditive, SumsHarmonicsOfTheAdditiveShapes) {
    struct Case {
        const char* name;
        // Points to the member function under test, so one loop can run all three shapes; its
        // arguments are the harmonic count and whether to clear the table first.
        void (VLTable::*shape)(int, bool);
        int harmonics;
        std::vector<float> values;
    };
    const float r = 0.7071068f;
    // At index 1 the angle is 45 degrees. The sawtooth sums sin(kx)/k: 0.7071 + 0.5 + 0.2357 =
    // 1.4428. The square takes odd k only: 0.7071 + 0.2357 = 0.9428. The triangle takes odd k over
    // k squared with alternating signs: 0.7071 - 0.0786 = 0.6285.
    const Case cases[] = {
        {"sawtooth, 1 harmonic", &VLTable::sawtooth, 1, {0, r, 1, r, 0, -r, -1, -r}},
        {"sawtooth, 3 harmonics",
         &VLTable::sawtooth,
         3,
         {0, 1.4428091f, 0.6666666f, 0.4428090f, 0, -0.4428090f, -0.6666666f, -1.4428091f}},
        {"square, 3 harmonics",
         &VLTable::square,
         3,
         {0, 0.9428090f, 0.6666666f, 0.9428090f, 0, -0.9428090f, -0.6666666f, -0.9428090f}},
        {"triangle, 3 harmonics",
         &VLTable::triangle,
         3,
         {0, 0.6285393f, 1.1111112f, 0.6285393f, 0, -0.6285393f, -1.1111112f, -0.6285393f}},
    };
    for (const Case& c : cases) {
        // Starting from fives and a phase of 0.5 makes it visible that the table is cleared and
        // the phase set back to 0.
        VLTable table(std::vector<float>(8, 5.0f), 0.5f);
        (table.*c.shape)(c.harmonics, true);
        tablestest::expectValues(table, c.values, 2e-7f, c.name);
        EXPECT_EQ(table.phase(), 0.0f) << c.name;
    }
}

TEST(VLTableAdditive, ManyHarmonicsApproachTheIdealShapes) {
    // Away from the jumps, band-limited sums get close to the closed forms.
    const int n = 64;
    VLTable saw(std::vector<float>(n, 0.0f));
    saw.sawtooth(200, true);
    VLTable square(std::vector<float>(n, 0.0f));
    square.square(201, true);
    // Indices 8 to 23 stay clear of the jumps at 0 and 32, where a finite sum overshoots and the
    // tolerance would not hold.
    for (int i = 8; i < 24; ++i) {
        const double x = 2 * M_PI * i / n;
        EXPECT_NEAR(saw[i], (M_PI - x) / 2, 0.02) << "sawtooth, index " << i;
        EXPECT_NEAR(square[i], M_PI / 4, 0.02) << "square, index " << i;
    }
}

TEST(VLTableAdditive, AddsOntoPresentValuesWithoutClearing) {
    VLTable table(std::vector<float>{1, 1, 1, 1});
    table.sawtooth(1, false);
    // One harmonic over four samples is 0, 1, 0, -1, and adding it to ones gives 1, 2, 1, 0.
    tablestest::expectValues(table, {1, 2, 1, 0}, 1e-7f, "sawtooth onto ones");
}

TEST(VLTableAdditive, PulseOfOneHarmonicPeaksAtItsShift) {
    VLTable table(VLTableType::zero, 0.5f, 8);
    table.pwm(1, 0.5f);
    // The peak sits in the middle of the pulse, at index 8 * 0.5 / 2 = 2, with a height of 4 / pi,
    // about 1.2732.
    tablestest::expectValues(table, {0, 0.9003162f, 1.2732396f, 0.9003162f, 0, -0.9003163f, -1.2732395f, -0.9003163f}, 2e-7f,
                 "pulse");
    EXPECT_EQ(table.phase(), 0.0f);
}

TEST(VLTableAdditive, PulseWidthSetsTheHighFraction) {
    const int n = 256;
    for (const float period : {0.25f, 0.5f, 0.75f}) {
        VLTable table(VLTableType::zero, 0, n);
        table.pwm(100, period);
        int high = 0;
        for (const float v : table) {
            if (v > 0) ++high;
        }
        // The ripple and slopes at the edges blur the count a little; 0.02 of 256 samples allows
        // for about five.
        EXPECT_NEAR(static_cast<double>(high) / n, period, 0.02) << "period " << period;
        // Well inside the pulse the wave is high, well after it low.
        EXPECT_GT(table[static_cast<int>(n * period / 2)], 0.8f) << "period " << period;
        // This index is the middle of the low part: for a period of 0.25 the low part runs from 64
        // to 256, and the index is 160.
        EXPECT_LT(table[static_cast<int>(n * (1 + period) / 2)], -0.8f) << "period " << period;
    }
}

TEST(VLTableAdditive, PulseWithAnyPeriodStaysInTheTable) {
    // Converting a float that is huge, infinite or NaN to an integer is undefined in C++, so an
    // index must not be derived directly from such a period. Only the table size is checked, not
    // the samples.
    for (const float period : {-0.3f, 7.25f, 1e30f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()}) {
        VLTable table(VLTableType::zero, 0, 16);
        table.pwm(3, period);
        EXPECT_EQ(table.count(), 16) << "period " << period;
    }
    VLTable empty(std::vector<float>{});
    empty.pwm(3, 0.5f);
    EXPECT_EQ(empty.count(), 0);
}

TEST(VLTableAdditive, HarmonicCountBelowOneChangesNothing) {
    // Begins with a real waveform and a nonzero phase, so a call that cleared the table before
    // refusing its count would be noticed.
    VLTable table(VLTableType::sawtooth, 0.5f, 8);
    const std::vector<float> before = table.content();
    const platform::CapturedLog log;
    table.sawtooth(0, true);
    table.square(-1, true);
    table.triangle(0, false);
    table.pwm(0, 0.5f);
    EXPECT_EQ(table.content(), before);
    EXPECT_EQ(table.phase(), 0.5f);
    EXPECT_EQ(tablestest::loggedCount(log, "harmonicCount must be at least 1"), 4);
}

TEST(VLTableAdditive, MinMaxNormalizeReverseAndInvert) {
    const VLTable empty(std::vector<float>{});
    // With no values the starting extremes come back unchanged, so min is greater than max and
    // absMax is negative. Callers must allow for that before dividing by the peak.
    const auto none = empty.minMax();
    EXPECT_EQ(none.min, 999999.0f);
    EXPECT_EQ(none.max, -999999.0f);
    EXPECT_EQ(none.absMax, -1.0f);

    const auto some = VLTable(std::vector<float>{0.5f, -2, 1}).minMax();
    EXPECT_EQ(some.min, -2.0f);
    EXPECT_EQ(some.max, 1.0f);
    EXPECT_EQ(some.absMax, 2.0f);

    // NaN comes first, so it would spoil the result if the search were seeded with the first
    // element; instead it is passed over.
    const auto withNaN =
        VLTable(std::vector<float>{std::numeric_limits<float>::quiet_NaN(), 0.25f, -0.5f}).minMax();
    EXPECT_EQ(withNaN.min, -0.5f);
    EXPECT_EQ(withNaN.max, 0.25f);
    EXPECT_EQ(withNaN.absMax, 0.5f);

    // An odd and an even length are both tried, since the middle value of an odd table has no
    // partner to swap with.
    VLTable reversed(std::vector<float>{1, 2, 3});
    reversed.reverse();
    EXPECT_EQ(reversed.content(), (std::vector<float>{3, 2, 1}));
    VLTable even(std::vector<float>{1, 2, 3, 4});
    even.reverse();
    EXPECT_EQ(even.content(), (std::vector<float>{4, 3, 2, 1}));

    VLTable inverted(std::vector<float>{1, -2, 0});
    inverted.invert();
    EXPECT_EQ(inverted.content(), (std::vector<float>{-1, 2, 0}));
    // Negating 0 gives -0, which compares equal to 0, so only the sign bit reveals it.
    EXPECT_TRUE(std::signbit(inverted[2]));
}

TEST(VLTableAdditive, NormalizeScalesToUnitPeakAndLogsTheOutcome) {
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<float> result;
        const char* message;
    };
    // A peak of 2 divides every value by 2, so 0.5 becomes 0.25. A peak of 0.0000005 is left
    // alone, as is silence, where scaling would divide by zero.
    const Case cases[] = {
        {"peak of 2", {0.5f, -2}, {0.25f, -1}, "absMax = 2.0: NOW NORMALIZED"},
        {"empty", {}, {}, "absMax = -1.0: NOT NORMALIZED"},
        {"nearly silent", {0.0000005f, -0.0000001f}, {0.0000005f, -0.0000001f}, ": NOT NORMALIZED"},
        {"silent", {0, 0}, {0, 0}, "absMax = 0.0: NOT NORMALIZED"},
        {"peak of one half", {0.5f, 0.25f}, {1, 0.5f}, "absMax = 0.5: NOW NORMALIZED"},
    };
    for (const Case& c : cases) {
        VLTable table(c.values);
        const platform::CapturedLog log;
        table.normalize();
        EXPECT_EQ(table.content(), c.result) << c.name;
        EXPECT_TRUE(tablestest::logged(log, c.message)) << c.name;
    }
}

TEST(VLTableAdditive, MsdDividesTheRootOfTheSquaredDifferencesByTheCount) {
    struct Case {
        const char* name;
        std::vector<float> a;
        std::vector<float> b;
        float result;
    };
    // For 3-4-5 the root of 9 + 16 is 5, divided by the count of 2. In the last case only the
    // first pair counts, giving 3 / 1, because the length of the table being asked decides.
    const Case cases[] = {
        {"against itself", {1, -2, 3}, {1, -2, 3}, 0},
        {"3-4-5", {0, 0}, {3, 4}, 2.5f},
        {"longer second table", {1}, {4, 100, 100}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(VLTable(c.a).msd(VLTable(c.b)), c.result) << c.name;
    }
    // An empty table has a sum of 0 and a count of 0, and 0 / 0 is NaN.
    EXPECT_TRUE(std::isnan(VLTable(std::vector<float>{}).msd(VLTable(std::vector<float>{1}))));

    // A shorter second table is refused instead of read past its end.
    const platform::CapturedLog log;
    EXPECT_TRUE(std::isnan(VLTable(std::vector<float>(4096, 1.0f)).msd(VLTable(std::vector<float>{1, 2}))));
    EXPECT_TRUE(tablestest::logged(log, "msd: the other table holds fewer values than this one"));
}
