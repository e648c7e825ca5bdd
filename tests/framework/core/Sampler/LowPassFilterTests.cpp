/*
 * Checks two low-pass biquads, the first against coefficients computed independently by the
 * helpers below. LowPassFilter2 has its new coefficients as soon as setParameters returns.
 * SmoothPassFilter stores them as targets instead, and processSample moves the working set toward
 * these by a fixed fraction per sample. For both, the cases also cover the limits on cutoff and
 * resonance.
 */
#include "framework/core/Sampler/LowPassFilter2.hpp"
#include "framework/core/Sampler/SmoothPassFilter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using VeloraCore::LowPassFilter2;
using VeloraCore::SmoothPassFilter;

namespace {

// The coefficient design with the sine and cosine from the library instead of the table.
struct Reference {
    // Feed-forward terms a0 to a2 and feedback terms b1 and b2, scaled so that the leading
    // feedback term is 1.
    double a0, a1, a2, b1, b2;
};

Reference reference(double rate, double cutoff, double res) {
    // The cutoff as an angle per sample, held to 0.99 of half the rate: 11025 Hz at 44100 gives
    // half of pi, while anything above 21829.5 Hz gives the same angle as that limit.
    const double w = std::min(2.0 * cutoff / rate, 0.99) * 0.5 * 2.0 * std::numbers::pi;
    const double d = std::pow(res, 1.91) * std::sin(w);
    const double beta = 0.5 * (1 - d) / (1 + d);
    const double gamma = (0.5 + beta) * std::cos(w);
    const double alpha = (0.5 + beta - gamma) * 0.25;
    // The feed-forward terms add up to 8 * alpha, which equals 1 + 2 * beta - 2 * gamma and so 1 +
    // b1 + b2. This makes the gain at 0 Hz exactly 1 for any cutoff and resonance.
    return {2 * alpha, 4 * alpha, 2 * alpha, -2 * gamma, 2 * beta};
}

double gainAt(const LowPassFilter2& f, double rate, double hz) {
    // |H(e^jw)| of the biquad.
    const double w = 2 * std::numbers::pi * hz / rate;
    // Real and imaginary parts of a delay by one sample and by two samples at this frequency;
    // numerator and denominator are summed from them separately.
    const double cr = std::cos(w), ci = -std::sin(w), c2r = std::cos(2 * w), c2i = -std::sin(2 * w);
    const double nr = f.a0 + f.a1 * cr + f.a2 * c2r, ni = f.a1 * ci + f.a2 * c2i;
    const double dr = 1 + f.b1 * cr + f.b2 * c2r, di = f.b1 * ci + f.b2 * c2i;
    return std::hypot(nr, ni) / std::hypot(dr, di);
}

} // namespace

TEST(LowPassFilter2, CoefficientsMatchTheDesignFormula) {
    struct Case {
        const char* name;
        double cutoff;
        double res;
    };
    const Case cases[] = {{"mild", 1000, 1}, {"resonant", 5000, 0.2}, {"damped", 200, 5}, {"high", 15000, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LowPassFilter2 f;
        f.init(44100);
        f.setParameters(c.cutoff, c.res);
        const Reference r = reference(44100, c.cutoff, c.res);
        // The 2048-entry table interpolates the sine to about 1e-6.
        EXPECT_NEAR(f.a0, r.a0, 1e-5);
        EXPECT_NEAR(f.a1, r.a1, 1e-5);
        EXPECT_NEAR(f.b1, r.b1, 1e-5);
        EXPECT_NEAR(f.b2, r.b2, 1e-5);
        // Unity gain at DC, falling above the cutoff.
        EXPECT_NEAR(gainAt(f, 44100, 0.0), 1.0, 1e-9);
        // Two octaves above the cutoff less than half the level may remain. The bound of 21000
        // keeps the probe below half the rate, since 4 * 15000 would lie far past it.
        EXPECT_LT(gainAt(f, 44100, std::min(c.cutoff * 4, 21000.0)), 0.5);
    }
}

TEST(LowPassFilter2, ClampsCutoffAndResonance) {
    LowPassFilter2 f;
    f.init(44100);
    // The lowest cutoff after clamping is 12, so -1 cannot be mistaken for a setting.
    EXPECT_EQ(f.lastCutoffHz, -1);
    f.setParameters(5, 100);
    EXPECT_EQ(f.cutoffHz, 12);
    EXPECT_EQ(f.resonance, 10);
    EXPECT_EQ(f.lastCutoffHz, 12);
    f.setParameters(1000, 0.0);
    // The lower limit is the float 0.1 widened to double, which is a different number from the
    // double 0.1 that an exact comparison would otherwise expect.
    EXPECT_EQ(f.resonance, static_cast<double>(0.1f));

    LowPassFilter2 top, above;
    top.init(44100);
    above.init(44100);
    // Here 0.495 of the rate is 21829.5 Hz, where the design stops following the cutoff, so 40000
    // Hz must give identical coefficients.
    top.setParameters(0.495 * 44100, 1);
    above.setParameters(40000, 1);
    EXPECT_EQ(top.a0, above.a0);
    EXPECT_EQ(top.b1, above.b1);
    EXPECT_EQ(top.b2, above.b2);

    LowPassFilter2 nan;
    nan.init(44100);
    nan.setParameters(std::nan(""), std::nan(""));
    EXPECT_TRUE(std::isfinite(nan.a0));
    EXPECT_TRUE(std::isfinite(nan.processSample(1.0f)));
}

TEST(LowPassFilter2, SettlesOnAStepAndDecaysToExactSilence) {
    LowPassFilter2 f;
    f.init(48000);
    f.setParameters(2000, 0.5);
    float y = 0;
    for (int i = 0; i < 4800; ++i) {
        y = f.processSample(1.0f);
    }
    EXPECT_NEAR(y, 1.0f, 1e-4f);
    // With the input at 0 the feedback state shrinks geometrically and would drift toward the
    // subnormal range. The flush every 16 samples lets output and state end at exactly 0, and
    // 100000 samples leave time to get there.
    for (int i = 0; i < 100000; ++i) {
        y = f.processSample(0.0f);
        if (i % 16 == 0) {
            f.flushDenormals();
        }
        ASSERT_FALSE(std::fpclassify(y) == FP_SUBNORMAL) << "sample " << i;
    }
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(f.y1, 0.0);
}

TEST(SmoothPassFilter, StartsSettledAt20kHzAndGlidesToNewSettings) {
    SmoothPassFilter f;
    f.init(44100);
    EXPECT_EQ(f.cutoffHz, 20000);
    EXPECT_EQ(f.resonance, 0.1);
    EXPECT_EQ(f.a0, f.targetA0);
    EXPECT_EQ(f.b1, f.targetB1);
    const double startA0 = f.a0;

    f.setParameters(500, 1);
    EXPECT_EQ(f.a0, startA0) << "no change before the next sample";
    const double target = f.targetA0;
    // The share of the remaining distance covered per sample. The exponent is -2 * pi * 15 /
    // 44100, so after 44100 / 15 = 2940 samples exp(-2 * pi), about 0.0019 of the distance, is
    // left.
    const double k = 1 - std::exp(-30 * std::numbers::pi / 44100);
    EXPECT_DOUBLE_EQ(f.smoothingCoefficient, k);
    // After n samples the distance to the target has shrunk by (1 − k)^n: a 15 Hz one-pole glide.
    const int n = 2940; // 1/15 s
    for (int i = 0; i < n; ++i) {
        f.processSample(0.0f);
    }
    EXPECT_NEAR((f.a0 - target) / (startA0 - target), std::pow(1 - k, n), 1e-9);
    EXPECT_NEAR(std::pow(1 - k, n), std::exp(-2 * std::numbers::pi), 1e-3);
}

TEST(SmoothPassFilter, ClampsAndKeepsSettingsAcrossARateChange) {
    SmoothPassFilter f;
    f.setParameters(1, 50);
    EXPECT_EQ(f.cutoffHz, 12);
    // This filter admits a resonance of up to 20, where LowPassFilter2 stops at 10.
    EXPECT_EQ(f.resonance, 20);
    f.setParameters(3000, 0.3);
    f.processSample(1.0f);
    const double y1 = f.y1;
    f.updateSampleRate(96000);
    EXPECT_EQ(f.cutoffHz, 3000);
    EXPECT_EQ(f.y1, y1) << "the state is kept";
    double a0, a1, a2, b1, b2;
    // Designing afresh from the same cutoff and resonance shows that the targets were recomputed
    // for 96000 Hz; targets left over from the old rate would not match.
    f.calculateCoefficients(3000, 0.3, a0, a1, a2, b1, b2);
    EXPECT_EQ(f.targetA0, a0);
    EXPECT_EQ(f.targetB2, b2);
}
