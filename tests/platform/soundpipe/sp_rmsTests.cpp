/*
 * Measures a level follower against closed formulas: it smooths the squared input with one pole
 * and returns the root. Rig builds the record and module at a given rate and half-power point, and
 * step passes one sample through. feedbackWeight derives the expected weight independently, so the
 * tests can predict the rise, ripple and retuning. Others check decay to exact zero, out-of-band
 * settings, NaN input and missing records.
 */
#include "platform/soundpipe/sp_rms.hpp"

#include "platform/soundpipe/sp_bal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A module on a record at `rate`, freed at the end of the test.
struct Rig {
    sp_data* sp = nullptr;
    sp_rms* rms = nullptr;
    explicit Rig(int rate, float ihp = 10.0f) {
        sp_create(&sp);
        sp->sr = rate;
        sp_rms_create(&rms);
        // Set before init, which turns the half-power point into the weights c1 and c2. A later
        // change needs rmsRetune to take effect.
        rms->ihp = ihp;
        sp_rms_init(sp, rms);
    }
    ~Rig() {
        sp_rms_destroy(&rms);
        sp_destroy(&sp);
    }
    float step(float x) {
        float out = 0.0f;
        sp_rms_compute(sp, rms, &x, &out);
        return out;
    }
};

// The feedback weight of a one-pole smoothing whose power response is 1/2 at `hp`.
double feedbackWeight(double hp, double rate) {
    // With y = (1 - c) x + c y, a power response of 1/2 at angle w leads to c^2 - 2 b c + 1 = 0
    // with b = 2 - cos w. The two roots are reciprocals, and the smaller is the stable one. For 10
    // Hz at 44100 Hz it is about 0.99858.
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * hp / rate);
    return b - std::sqrt(b * b - 1.0);
}

TEST(SpRms, AConstantFromSilenceRisesAsTheClosedFormOfTheSmoothing) {
    struct Case {
        const char* name;
        int rate;
        float ihp;
        float level;
    };
    const Case cases[] = {
        {"default point at 44.1 kHz", 44100, 10.0f, 0.5f},
        {"negative level", 48000, 10.0f, -0.8f},
        {"fast follower", 96000, 200.0f, 1.0f},
        {"low rate", 22050, 2.0f, 0.25f},
    };
    for (const auto& c : cases) {
        Rig rig(c.rate, c.ihp);
        const double c2 = feedbackWeight(c.ihp, c.rate);
        double worst = 0.0;
        for (int n = 1; n <= c.rate; ++n) {
            // After n steps the smoothed power is level^2 (1 - c2^n). Counting starts at 1 because
            // the first output already includes one update, and the absolute value is needed
            // because squaring loses the sign.
            const double expected = std::abs(c.level) * std::sqrt(1.0 - std::pow(c2, n));
            worst = std::max(worst, std::abs(rig.step(c.level) - expected));
        }
        EXPECT_LT(worst, 1e-5) << c.name;
    }
}

// The input's power is 1 + cos(w n): the follower's power ripples at w with the amplitude of
// the smoothing's response, which is 1 / sqrt(2) (half power) at the half-power point.
TEST(SpRms, ThePowerResponseIsOneHalfAtTheHalfPowerPoint) {
    struct Case {
        int rate;
        float ihp;
    };
    const Case cases[] = {{44100, 10.0f}, {48000, 100.0f}, {22050, 1000.0f}, {192000, 30.0f}};
    for (const auto& c : cases) {
        Rig rig(c.rate, c.ihp);
        const double w = 2.0 * std::numbers::pi * c.ihp / c.rate;
        // Two periods of the ripple and half a second pass before measuring, then four whole
        // periods are searched for their extremes: at 44100 Hz and 10 Hz, 30870 samples and then
        // 17640.
        const int settle = static_cast<int>(2.0 * c.rate / c.ihp) + c.rate / 2;
        const int measure = static_cast<int>(4.0 * c.rate / c.ihp);
        double low = 1e9;
        double high = -1e9;
        for (int n = 0; n < settle + measure; ++n) {
            const float out = rig.step(static_cast<float>(std::sqrt(1.0 + std::cos(w * n))));
            if (n < settle) continue;
            const double power = static_cast<double>(out) * out;
            low = std::min(low, power);
            high = std::max(high, power);
        }
        const double ripple = (high - low) / 2.0;
        // The input's power ripples with amplitude 1, so the ripple left is the gain itself, about
        // 0.707, and its square is the power response. The mean stays 1 because the weights add up
        // to 1.
        EXPECT_NEAR(ripple * ripple, 0.5, 0.01) << c.rate << " Hz, point " << c.ihp;
        EXPECT_NEAR((high + low) / 2.0, 1.0, 0.01) << c.rate << " Hz, point " << c.ihp;
    }
}

TEST(SpRms, ASineSettlesAtItsAmplitudeOverTheSquareRootOfTwo) {
    for (const float amplitude : {0.1f, 0.5f, 1.0f}) {
        Rig rig(44100);
        float out = 0.0f;
        for (int n = 0; n < 44100; ++n) out = rig.step(amplitude * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * n / 44100.0f));
        // Squaring the 440 Hz sine leaves a ripple at 880 Hz. A 10 Hz point reduces it to about
        // 1.1 % of the power, or 0.6 % of the level, within the 1 % allowed.
        EXPECT_NEAR(out, amplitude / std::numbers::sqrt2_v<float>, 0.01f * amplitude) << amplitude;
    }
}

TEST(SpRms, ARetunedHalfPowerPointTakesEffectAtTheNextSampleAndKeepsTheLevel) {
    Rig rig(48000);
    for (int n = 0; n < 48000; ++n) rig.step(0.5f);
    rig.rms->ihp = 100.0f;
    EXPECT_DOUBLE_EQ(rig.rms->c2, feedbackWeight(10.0, 48000.0)) << "a new point waits for the retune";
    platform::soundpipe::rmsRetune(rig.sp, *rig.rms);
    // An unchanged input still reads 0.5, so the retune has replaced the weights without clearing
    // the stored power.
    EXPECT_NEAR(rig.step(0.5f), 0.5f, 1e-5f);
    EXPECT_DOUBLE_EQ(rig.rms->c2, feedbackWeight(100.0, 48000.0));
    EXPECT_DOUBLE_EQ(rig.rms->c1, 1.0 - rig.rms->c2);
    // The faster follower falls to half power within a few of its time constants.
    float out = 0.0f;
    // These 2400 samples are 50 ms, against a time constant of about 1.6 ms at 100 Hz. The former
    // 10 Hz point would still be visibly above the new level.
    for (int n = 0; n < 48000 / 20; ++n) out = rig.step(0.5f * std::numbers::sqrt2_v<float> / 2.0f);
    EXPECT_NEAR(out, 0.5f / std::numbers::sqrt2_v<float>, 1e-3f);
}

TEST(SpRms, SilenceAfterASignalDecaysToExactlyZero) {
    Rig rig(44100);
    for (int n = 0; n < 4410; ++n) rig.step(0.9f);
    float out = 1.0f;
    for (int n = 0; n < 44100 * 3; ++n) out = rig.step(0.0f);
    EXPECT_EQ(out, 0.0f);
    // Three seconds of multiplying by c2 alone would leave about 1e-82, which a double still
    // holds. An exact zero therefore needs the follower to drop tiny remainders.
    EXPECT_EQ(rig.rms->q, 0.0);
}

TEST(SpRms, HalfPowerPointsOutsideTheBandStayFinite) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (const float ihp : {nan, -5.0f, 0.0f, 1e9f, inf, -inf}) {
        Rig rig(44100, ihp);
        for (int n = 0; n < 1000; ++n) {
            const float out = rig.step(n % 2 == 0 ? 1.0f : -1.0f);
            ASSERT_TRUE(std::isfinite(out)) << ihp;
            // The input's power is 1 at each sample, so a weighted average can't exceed 1 while
            // both weights stay within 0 and 1. The margin covers rounding.
            ASSERT_LE(out, 1.0f + 1e-6f) << ihp;
        }
    }
}

TEST(SpRms, ANaNSampleClearsTheFollowerInsteadOfStickingInIt) {
    Rig rig(44100);
    for (int n = 0; n < 4410; ++n) rig.step(0.5f);
    // The NaN sample reads as 0 and empties the stored power; the next second must climb back to
    // 0.5 as from silence.
    EXPECT_EQ(rig.step(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    float out = 0.0f;
    for (int n = 0; n < 44100; ++n) out = rig.step(0.5f);
    EXPECT_NEAR(out, 0.5f, 1e-3f);
}

TEST(SpRms, SharesTheBalanceModulesWeightsAndRefusesMissingRecords) {
    Rig rig(32000);
    sp_bal bal;
    platform::soundpipe::balInitRate(bal, 32000.0);
    // Equality is exact, so both modules must derive their weights with the same arithmetic from
    // the same default point.
    EXPECT_EQ(rig.rms->c1, bal.c1);
    EXPECT_EQ(rig.rms->c2, bal.c2);

    sp_rms* none = nullptr;
    EXPECT_EQ(sp_rms_create(nullptr), SP_NOT_OK);
    EXPECT_EQ(sp_rms_init(nullptr, rig.rms), SP_NOT_OK);
    EXPECT_EQ(sp_rms_init(rig.sp, nullptr), SP_NOT_OK);
    EXPECT_EQ(sp_rms_destroy(&none), SP_OK);
    EXPECT_EQ(sp_rms_destroy(nullptr), SP_OK);
}

} // namespace
