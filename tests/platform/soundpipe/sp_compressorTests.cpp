/*
 * Tests a compressor by the level of its output in decibels. makeCompressor() builds a module with
 * given settings, and compressorSample() then advances its gain reduction sample by sample. Times
 * of 0 expose the static curve, while longer times expose the smoothing, where the tests depend on
 * the reduction left by earlier calls.
 */
#include "platform/soundpipe/sp_compressor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::soundpipe::compressorSample;

sp_compressor makeCompressor(float ratio, float thresh, float atk, float rel, int rate = 44100) {
    sp_data data;
    // The rate must be set before init: compressorSample() is given no sp_data from which to read
    // it later.
    data.sr = rate;
    sp_compressor c;
    sp_compressor_init(&data, &c);
    c.ratio = ratio;
    c.thresh = thresh;
    c.atk = atk;
    c.rel = rel;
    return c;
}

double decibels(double x) { return 20.0 * std::log10(std::fabs(x)); }

// With times of 0 the output level follows the hard-knee curve at once.
TEST(SpCompressor, InstantTimesFollowTheStaticCurve) {
    struct Case { float ratio; float thresh; };
    const Case cases[] = {{1.0f, -20.0f}, {2.0f, -20.0f}, {4.0f, -30.0f}, {100.0f, -10.0f}, {0.5f, -40.0f}};
    for (const Case& c : cases) {
        auto comp = makeCompressor(c.ratio, c.thresh, 0.0f, 0.0f);
        for (double level = -60.0; level <= -1.0; level += 3.0) {
            const float in = static_cast<float>(std::pow(10.0, level / 20.0));
            // Above the threshold the excess is divided by the ratio: at 4 and -30 dB an input of
            // -6 dB gives -30 + 24 / 4 = -24 dB.
            const double expected = level > c.thresh ? c.thresh + (level - c.thresh) / c.ratio : level;
            // A ratio below 1 expands, but not past 0 dB: at 0.5 and -40 dB an input of -9 dB
            // would reach 22 dB and is held at 0.
            const double bounded = c.ratio < 1.0f ? std::min(expected, std::max(level, 0.0)) : expected;
            ASSERT_NEAR(decibels(compressorSample(comp, in)), bounded, 1e-3) << c.ratio << " " << c.thresh << " at "
                                                                            << level;
            ASSERT_NEAR(decibels(compressorSample(comp, -in)), bounded, 1e-3) << "negative half";
        }
    }
    auto unity = makeCompressor(1.0f, -60.0f, 0.1f, 0.1f);
    for (float x : {0.9f, -0.3f, 1e-3f}) EXPECT_EQ(compressorSample(unity, x), x) << "ratio 1 is unity";
}

// The reduction rises with the attack time constant and falls with the release one.
TEST(SpCompressor, AttackAndReleaseSmoothTheReductionWithTheirTimeConstants) {
    auto comp = makeCompressor(4.0f, -20.0f, 0.01f, 0.1f);
    // 0 dB against -20: a full reduction of 15 dB.
    const int attackFrames = 441;
    float y = 0.0f;
    // 441 frames are one attack time of 10 ms, so 63 % of the 15 dB is reached, about 9.5 dB.
    for (int i = 0; i < attackFrames; ++i) y = compressorSample(comp, 1.0f);
    EXPECT_NEAR(-decibels(y), 15.0 * (1.0 - std::exp(-1.0)), 0.05);
    for (int i = 0; i < 44100; ++i) y = compressorSample(comp, 1.0f);
    EXPECT_NEAR(-decibels(y), 15.0, 1e-3);
    // Below the threshold the reduction decays over the release time.
    const float quiet = 0.01f;
    // The input of -40 dB needs no reduction, and 4410 frames are one release time, so about 5.5
    // dB of the 15 remain.
    for (int i = 0; i < 4410; ++i) y = compressorSample(comp, quiet);
    EXPECT_NEAR(decibels(quiet) - decibels(y), 15.0 * std::exp(-1.0), 0.05);
}

TEST(SpCompressor, StrongExpansionAndLargeInputsStayFinite) {
    auto expander = makeCompressor(0.01f, -100.0f, 0.0f, 0.0f);
    // Unbounded, the curve would ask for thousands of decibels of gain here.
    EXPECT_LE(std::fabs(compressorSample(expander, 0.5f)), 1.0f + 1e-6f) << "expanded to 0 dB at most";
    EXPECT_EQ(compressorSample(expander, 1000.0f), 1000.0f) << "above 0 dB the input's level";
    auto compressor = makeCompressor(100.0f, -100.0f, 0.0f, 0.0f);
    for (float x : {0.0f, std::numeric_limits<float>::denorm_min(), 1e30f, -1e30f})
        EXPECT_TRUE(std::isfinite(compressorSample(compressor, x))) << x;
    auto nonsense = makeCompressor(-3.0f, 0.0f, -1.0f, -1.0f);
    EXPECT_EQ(compressorSample(nonsense, 0.7f), 0.7f) << "a ratio at or below 0 counts as 1";
}

} // namespace
