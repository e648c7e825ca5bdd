/*
 * Tests a bit crusher that rounds samples to a coarser grid and holds them at a lower rate. The
 * helper crush() runs a whole input through a fresh module, so no held sample leaks from one
 * setting to the next, and ramp() supplies an input whose values all differ. Quantising is tested
 * with holding switched off, and holding with a grid fine enough not to hide a change.
 */
#include "platform/soundpipe/sp_bitcrush.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using platform::soundpipe::bitcrushSample;

std::vector<float> crush(int engineRate, float bits, float rate, const std::vector<float>& in) {
    sp_data data;
    data.sr = engineRate;
    sp_bitcrush b;
    sp_bitcrush_init(&data, &b);
    b.bitdepth = bits;
    b.srate = rate;
    std::vector<float> out;
    for (float x : in) out.push_back(bitcrushSample(b, x));
    return out;
}

// Rises evenly from -1 and stops one step short of 1: n = 4 gives -1, -0.5, 0, 0.5.
std::vector<float> ramp(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(-1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n));
    return v;
}

TEST(SpBitcrush, QuantisesToTheBitDepthOnAGridOfTwoToTheBitsLessOne) {
    struct Case { float bits; float step; };
    // The step is 2^(1 - bits): 8 bits give 2^-7 = 1/128. The last row shows that a depth below 1
    // acts as 1.
    const Case cases[] = {{1.0f, 1.0f}, {2.0f, 0.5f}, {8.0f, 1.0f / 128.0f}, {24.0f, 1.0f / 8388608.0f},
                          {0.25f, 1.0f}};
    const auto in = ramp(1000);
    for (const Case& c : cases) {
        const auto out = crush(44100, c.bits, 44100.0f, in);
        for (std::size_t i = 0; i < in.size(); ++i) {
            // nearbyint sends ties to the even neighbour by default, so at 1 bit an input of 0.5
            // becomes 0 and not 1.
            ASSERT_EQ(out[i], std::nearbyint(in[i] / c.step) * c.step) << c.bits << " at " << i;
            ASSERT_LE(std::fabs(out[i] - in[i]), 0.5f * c.step) << c.bits << " at " << i;
        }
    }
}

// New samples are taken at the rate in hertz whatever the engine's rate; at or above the
// engine's rate nothing is held, and at 0 the first sample is held for good.
TEST(SpBitcrush, HoldsAtItsOwnRateIndependentOfTheEngine) {
    const auto in = ramp(4800);
    for (int engine : {44100, 48000}) {
        const auto out = crush(engine, 24.0f, 10000.0f, in);
        int changes = 0;
        // Neighbouring ramp values are 1/2400 apart, far more than a 24-bit step, so a newly taken
        // sample shows as a change. At 48000 Hz about 1000 are expected, at 44100 Hz about 1088.
        for (std::size_t i = 1; i < out.size(); ++i) changes += out[i] != out[i - 1];
        const double expected = 10000.0 * static_cast<double>(in.size()) / engine;
        EXPECT_NEAR(changes, expected, 1.5) << engine;
    }
    for (float rate : {48000.0f, 96000.0f}) {
        const auto out = crush(48000, 24.0f, rate, in);
        for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6f) << rate << " at " << i;
    }
    for (float rate : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const auto out = crush(44100, 8.0f, rate, in);
        // The ramp starts at -1, which lies on the 8-bit grid, so the held value is exact.
        for (float y : out) ASSERT_EQ(y, -1.0f) << rate;
    }
}

TEST(SpBitcrush, StaysFiniteForLargeInputsAndNonsenseSettings) {
    // The depths below include ones for which 2^(1 - bits) leaves the float range: at 1000 bits it
    // underflows to 0, and dividing by it would give infinity or NaN.
    const std::vector<float> in = {1000.0f, -1e30f, 0.5f, std::numeric_limits<float>::denorm_min()};
    for (float bits : {1.0f, 24.0f, 1000.0f, -3.0f, std::numeric_limits<float>::infinity()})
        for (float y : crush(44100, bits, 20000.0f, in)) ASSERT_TRUE(std::isfinite(y)) << bits;
}

} // namespace
