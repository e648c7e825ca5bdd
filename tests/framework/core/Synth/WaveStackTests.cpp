/*
 * Checks a stack of wavetables built from one 1024-sample cycle, in which each level has half the
 * samples of the one before and fewer harmonics. initStack fills the levels, interp reads one at a
 * phase, and levelForIncrement picks the level for a playback speed. The harmonic content is
 * measured with an independent Fourier sum, so the tests do not rely on the transform they check.
 */
#include "framework/core/Synth/WaveStack.hpp"

#include "framework/core/Sampler/FunctionTable.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

using VeloraCore::WaveStack;

namespace {

std::vector<float> sineCycle(float amplitude) {
    std::vector<float> wave(WaveStack::kSourceSize);
    for (int i = 0; i < WaveStack::kSourceSize; ++i)
        wave[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * i / WaveStack::kSourceSize));
    return wave;
}

// Magnitude of harmonic k of one level, by a plain discrete Fourier sum.
double harmonic(const WaveStack& stack, int level, int k) {
    // Dividing by n makes the result independent of the level's length. A sine of amplitude a
    // reads a / 2, because the other half sits in the mirrored bin n − k.
    const int n = WaveStack::kSourceSize >> level;
    std::complex<double> sum;
    for (int j = 0; j < n; ++j)
        sum += static_cast<double>(stack.levels[static_cast<std::size_t>(level)][j]) *
               std::polar(1.0, -2.0 * std::numbers::pi * k * j / n);
    return std::abs(sum) / n;
}

} // namespace

// With the full harmonic limit level 0 is a plain copy, whereas the rebuilt levels carry twice the
// source. Level 8 has four samples, 256 source steps apart: for an amplitude of 0.5 they are 0, 1,
// 0 and −1.
TEST(WaveStack, ASineStackKeepsLevelZeroDoublesTheRebuiltLevelsAndLeavesOnlyTheMeanOnTheLast) {
    WaveStack stack;
    const std::vector<float> sine = sineCycle(0.5f);
    stack.initStack(sine.data(), WaveStack::kMaxHarmonic);
    for (int j = 0; j < WaveStack::kSourceSize; ++j) ASSERT_EQ(stack.levels[0][j], sine[static_cast<std::size_t>(j)]);
    for (int level = 1; level <= 8; ++level) {
        const int stride = 1 << level;
        for (int j = 0; j < (WaveStack::kSourceSize >> level); ++j)
            ASSERT_NEAR(stack.levels[static_cast<std::size_t>(level)][j], 2.0f * sine[static_cast<std::size_t>(j * stride)],
                        1e-5f)
                << "level " << level << " sample " << j;
    }
    EXPECT_NEAR(stack.levels[9][0], 0.0f, 1e-6f);
    EXPECT_NEAR(stack.levels[9][1], 0.0f, 1e-6f);
}

TEST(WaveStack, EachLevelOfASawtoothHoldsNoHarmonicAtOrAboveItsBound) {
    VeloraCore::FunctionTable saw;
    saw.init(WaveStack::kSourceSize);
    saw.sawtooth(0.2f);
    WaveStack stack;
    stack.initStack(saw.values.get(), WaveStack::kMaxHarmonic);
    for (int level = 1; level < WaveStack::kLevelCount; ++level) {
        const int keep = WaveStack::kMaxHarmonic >> level;
        const int n = WaveStack::kSourceSize >> level;
        // Bins above n / 2 mirror the lower ones for real samples, so checking up to n / 2 is
        // enough. The next check makes sure that the highest harmonic below the bound survived; at
        // keep = 1 that would be bin 0, the mean.
        for (int k = keep; k <= n / 2; ++k) ASSERT_LT(harmonic(stack, level, k), 1e-6) << "level " << level << " harmonic " << k;
        if (keep > 1) {
            EXPECT_GT(harmonic(stack, level, keep - 1), 1e-4) << "level " << level;
        }
    }
    // Level 9 keeps bin 0 only: both samples are twice the source's mean.
    double mean = 0.0;
    for (int j = 0; j < WaveStack::kSourceSize; ++j) mean += saw.values[j];
    mean /= WaveStack::kSourceSize;
    EXPECT_NEAR(stack.levels[9][0], 2.0 * mean, 1e-6);
    EXPECT_NEAR(stack.levels[9][1], 2.0 * mean, 1e-6);
}

// A limit of 4 removes the fifth harmonic, which would read 0.25 / 2 = 0.125 unfiltered. Level 0
// is then rebuilt and so doubled: the fundamental reads 2 × 0.5 / 2 = 0.5.
TEST(WaveStack, AHarmonicLimitBelowTheLevelBoundAlsoFiltersLevelZero) {
    const std::vector<float> sine = sineCycle(0.5f);
    std::vector<float> wave = sine;
    // A fifth harmonic on top of the fundamental.
    for (int j = 0; j < WaveStack::kSourceSize; ++j)
        wave[static_cast<std::size_t>(j)] += static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 5 * j / 1024));
    WaveStack stack;
    stack.initStack(wave.data(), 4);
    EXPECT_LT(harmonic(stack, 0, 5), 1e-6);
    EXPECT_NEAR(harmonic(stack, 0, 1), 0.5, 1e-5) << "a rebuilt level carries twice the source amplitude";
}

// On the ramp a sample's value is its index, so the result shows the position read: −0.25 wraps to
// 0.75, and 0.75 × 1024 = 768. On level 9, phase 0.75 lies halfway between the last sample 3 and
// the first sample 1, which gives 2.
TEST(WaveStack, InterpWrapsThePhaseAndInterpolatesBetweenNeighbours) {
    WaveStack stack;
    std::vector<float> ramp(WaveStack::kSourceSize);
    for (int j = 0; j < WaveStack::kSourceSize; ++j) ramp[static_cast<std::size_t>(j)] = static_cast<float>(j);
    stack.initStack(ramp.data(), WaveStack::kMaxHarmonic);
    // Level 9 holds two samples; set them by hand for the wrap across the end.
    stack.levels[9][0] = 1.0f;
    stack.levels[9][1] = 3.0f;
    struct Case { const char* name; int level; float phase; float expected; };
    const Case cases[] = {
        {"on a sample", 0, 10.0f / 1024.0f, 10.0f},
        {"halfway", 0, 10.5f / 1024.0f, 10.5f},
        {"a phase above 1", 0, 1.0f + 4.0f / 1024.0f, 4.0f},
        {"a negative phase", 0, -0.25f, 768.0f},
        {"several cycles below 0", 0, -2.75f, 256.0f},
        {"past the last sample wraps to the first", 9, 0.75f, 2.0f},
        {"not a number reads the start", 0, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(stack.interp(c.level, c.phase), c.expected, 1e-3f) << c.name;
}

// The expected level is the lowest L with increment × 1024 below 2^L: 3 is below 4, giving 2, and
// 204.8 is below 256, giving 8. An exact power moves up, so 1 gives 1 and 1024 gives 11. Results
// can exceed 9, the last level checked above, so a caller must not index levels with them
// unchecked.
TEST(WaveStack, TheLevelOfAnIncrementIsTheFirstWhoseHarmonicsFitBelowHalfTheRate) {
    struct Case { float increment; int expected; };
    const Case cases[] = {
        {0.0f, 0},
        {0.9f / 1024.0f, 0},
        {1.0f / 1024.0f, 1},
        {3.0f / 1024.0f, 2},
        {0.2f, 8},
        {0.49f, 9},
        {0.5f, 10},
        {0.9f, 10},
        {1.0f, 11},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveStack::levelForIncrement(c.increment), c.expected) << "increment " << c.increment;
}
