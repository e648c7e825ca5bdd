/*
 * Checks the waveform tables and the oscillator that reads them. A waveform method fills the
 * table, giving it a default size if it has none, and readCyclic maps a phase counted in cycles
 * onto the entries, interpolating across the wrap. The oscillator advances by phaseIncrement, its
 * frequency divided by the calling rate, for each sample and keeps its phase at 0 or above and
 * below 1.
 */
#include "framework/core/Sampler/FunctionTable.hpp"
#include "framework/core/Sampler/FunctionTableOscillator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using VeloraCore::FunctionTable;
using VeloraCore::FunctionTableOscillator;

TEST(FunctionTable, TriangleOnAnAbsentTableIsTheTwoEntryTable) {
    FunctionTable t;
    t.triangle(1.0f);
    ASSERT_EQ(t.size, 2);
    EXPECT_EQ(t.values[0], -1.0f);
    EXPECT_EQ(t.values[1], 1.0f);
}

// At amplitude 1 the larger table climbs from -0.5 at entry 0 through 0 at entry 64 to 0.5 at
// entry 128, whereas the two-entry table holds the full -1 and 1.
TEST(FunctionTable, TriangleOfOtherSizesSpansHalfTheAmplitude) {
    FunctionTable t;
    t.init(256);
    t.triangle(1.0f);
    EXPECT_FLOAT_EQ(t.values[0], -0.5f);
    EXPECT_FLOAT_EQ(t.values[64], 0.0f);
    EXPECT_FLOAT_EQ(t.values[128], 0.5f);
}

TEST(FunctionTable, SquareHasNoDirectComponent) {
    struct Case {
        const char* name;
        float duty;
        float high;
        float low;
    };
    // The two levels lie 2 apart and are shifted so that a cycle averages 0. At duty 0.25 there
    // are 64 entries of 1.5 and 192 of -0.5, and 96 - 96 = 0.
    const Case cases[] = {{"half duty has offset 0", 0.5f, 1.0f, -1.0f}, {"quarter duty", 0.25f, 1.5f, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionTable t;
        t.square(1.0f, c.duty);
        ASSERT_EQ(t.size, 256);
        double sum = 0;
        for (int i = 0; i < t.size; ++i) {
            const float expected = static_cast<float>(i) / 256.0f < c.duty ? c.high : c.low;
            EXPECT_FLOAT_EQ(t.values[i], expected) << "entry " << i;
            sum += t.values[i];
        }
        EXPECT_NEAR(sum, 0.0, 1e-4);
    }
}

TEST(FunctionTable, SawtoothAndSineFollowTheirFormulas) {
    FunctionTable saw;
    saw.sawtooth(2.0f);
    FunctionTable sine;
    sine.sinusoid(1.0f);
    ASSERT_EQ(saw.size, 256);
    ASSERT_EQ(sine.size, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_FLOAT_EQ(saw.values[i], static_cast<float>(4.0 * i / 256.0 - 2.0));
        EXPECT_FLOAT_EQ(sine.values[i], static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 256.0)));
    }
    // The cycle ends one step short of the peak, since the peak would belong to the next cycle's
    // start: 2 - 4 / 256 = 1.984375.
    EXPECT_FLOAT_EQ(saw.values[255], 2.0f - 4.0f / 256.0f);
}

TEST(FunctionTable, InitWithTheCurrentSizeKeepsTheContents) {
    FunctionTable t;
    t.init(8);
    t.sinusoid(1.0f);
    const float before = t.values[2];
    // Asking for the present size must not clear or refill anything. This is what lets a caller
    // fill a table first and then hand the same length to the oscillator's init.
    t.init(8);
    EXPECT_EQ(t.values[2], before);
    t.init(16);
    EXPECT_EQ(t.size, 16);
    t.deinit();
    EXPECT_EQ(t.size, 0);
    EXPECT_EQ(t.values, nullptr);
    // With no entries left, a read gives 0 instead of following the null pointer.
    EXPECT_EQ(t.readCyclic(0.3f), 0.0f);
}

TEST(FunctionTable, ReadCyclicWrapsAndInterpolates) {
    FunctionTable t;
    t.init(4);
    for (int i = 0; i < 4; ++i) {
        t.values[i] = static_cast<float>(i * 10);
    }
    struct Case {
        const char* name;
        float phase;
        float expected;
    };
    // The entries 0, 10, 20, 30 lie a quarter cycle apart. Phase 0.125 is halfway between entries
    // 0 and 1 and gives 5; phase 0.875 is halfway between entry 3 and entry 0 and gives 15. The
    // huge phase is a whole number beyond the range of a 32-bit int, so its fraction is 0.
    const Case cases[] = {
        {"one cycle reads entry 0", 1.0f, 0.0f},
        {"minus a quarter reads the entry at 0.75", -0.25f, 30.0f},
        {"between entries interpolates", 0.125f, 5.0f},
        {"the last stretch interpolates toward entry 0", 0.875f, 15.0f},
        {"many cycles on", 7.25f, 10.0f},
        {"a huge phase stays inside the table", 3.0e9f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(t.readCyclic(c.phase), c.expected);
    }
    EXPECT_TRUE(std::isfinite(t.readCyclic(std::numeric_limits<float>::quiet_NaN())));
    // Adding one cycle to so small a negative phase rounds to exactly 1.0f, just outside the range
    // below 1, so the wrap has to cope with that result as well.
    EXPECT_TRUE(std::isfinite(t.readCyclic(-1.0e-12f)));
}

TEST(FunctionTableOscillator, InitKeepsATableAlreadyFilledWithThatLength) {
    FunctionTableOscillator osc;
    osc.table.init(256);
    osc.table.sinusoid(1.0f);
    osc.init(1000.0, 250.0f, 256);
    EXPECT_FLOAT_EQ(osc.table.values[64], 1.0f);
    EXPECT_FLOAT_EQ(osc.phaseIncrement, 0.25f);
    // A quarter cycle per call: 0, 1, 0, -1, 0.
    const float expected[] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
    for (float e : expected) {
        EXPECT_NEAR(osc.nextSample(), e, 1e-6f);
        EXPECT_GE(osc.phase, 0.0f);
        EXPECT_LT(osc.phase, 1.0f);
    }
}

TEST(FunctionTableOscillator, RatesAboveTheCallingRateKeepThePhaseInOneCycle) {
    FunctionTableOscillator osc;
    osc.table.sinusoid(1.0f);
    osc.init(100.0, 5.0f, 256);
    // At 100 calls a second, 250 Hz is 2.5 cycles a call, so taking off a single cycle would not
    // bring the phase back below 1.
    osc.setFrequency(250.0f);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(std::isfinite(osc.nextSample()));
        EXPECT_GE(osc.phase, 0.0f);
        EXPECT_LT(osc.phase, 1.0f);
    }
}
