/*
 * Checks a unit that scales a signal by a smoothed gain so that its power matches that of a
 * comparator. Most tests drive balInitRate and balStep directly with sines, constants or silence
 * and look at the output or at the smoothed powers q and r. The gain comes from the ratio of those
 * two powers, and the state carries from one balStep call to the next, so the number and order of
 * calls matter. The last test runs the sp_bal_* functions beside the direct arithmetic and expects
 * identical samples.
 */
#include "platform/soundpipe/sp_bal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using platform::soundpipe::balInitRate;
using platform::soundpipe::balStep;

// Mean power of the samples from index `from` to the end. `from` must be below x.size(), since the
// divisor is the unsigned difference of the two.
double meanSquare(const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return sum / static_cast<double>(x.size() - from);
}

struct LevelCase {
    const char* name;
    double sampleRate;
    float signalAmplitude;
    float comparatorAmplitude;
};

// A sine signal and a sine comparator of other frequency and level: after the smoothing has
// settled the output power equals the comparator's.
TEST(SpBal, OutputPowerConvergesToTheComparatorPower)
{
    // The needed gain is the ratio of the amplitudes: 0.1 / 0.9, about 0.11, in the first row and
    // 0.5 / 0.05 = 10 in the second.
    const LevelCase cases[] = {
        {"louder signal is turned down", 44100.0, 0.9f, 0.1f},
        {"quieter signal is turned up", 48000.0, 0.05f, 0.5f},
        {"equal levels stay equal", 96000.0, 0.3f, 0.3f},
        {"low sample rate", 22050.0, 1.0f, 0.25f},
    };
    for (const auto& c : cases) {
        sp_bal bal;
        balInitRate(bal, c.sampleRate);
        const auto frames = static_cast<std::size_t>(c.sampleRate * 1.5);
        std::vector<float> out(frames);
        std::vector<float> comp(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / c.sampleRate;
            const auto in = static_cast<float>(c.signalAmplitude * std::sin(2.0 * std::numbers::pi * 440.0 * t));
            comp[i] = static_cast<float>(c.comparatorAmplitude * std::sin(2.0 * std::numbers::pi * 330.0 * t));
            out[i] = balStep(bal, in, comp[i]);
        }
        // Only the second half of the 1.5 s is measured, because the gain climbs from its start
        // value first. At 22050 Hz that skips 16537 of 33075 frames.
        const auto settled = static_cast<std::size_t>(c.sampleRate * 0.75);
        const double ratio = meanSquare(out, settled) / meanSquare(comp, settled);
        // This is a ratio of powers, so 3 % here allows about 1.5 % in amplitude.
        EXPECT_NEAR(ratio, 1.0, 0.03) << c.name;
    }
}

TEST(SpBal, SmoothingHasAHalfPowerPointNearTenHertzAndSettlesInTenthsOfASecond)
{
    sp_bal bal;
    balInitRate(bal, 44100.0);
    // One-pole time constant: 1 / (2 pi 10 Hz) is about 16 ms; c2 = exp(-1 / (tau sr)) nearly.
    const double tau = -1.0 / (std::log(bal.c2) * 44100.0);
    EXPECT_NEAR(tau, 1.0 / (2.0 * std::numbers::pi * 10.0), 0.001);
    // Weights that add up to 1 let a smoothed power settle at the mean square itself. Any other
    // sum would scale q and r away from the true powers.
    EXPECT_NEAR(bal.c1 + bal.c2, 1.0, 1e-15);

    // Both at 0.5 until settled, then the comparator steps down to 0.25: the output glides
    // down with the smoothing instead of jumping, and is within 0.1 % after 0.3 s.
    for (int i = 0; i < 44100; ++i) balStep(bal, 0.5f, 0.5f);
    std::vector<float> out;
    for (int i = 0; i < 44100 / 2; ++i) out.push_back(balStep(bal, 0.5f, 0.25f));
    // Index 441 is 10 ms after the step. By then r has fallen from 0.25 to about 0.16 on its way
    // to 0.0625, so the output is near 0.4; an unsmoothed gain would already give 0.25.
    EXPECT_GT(out[441], 0.3f);
    EXPECT_NEAR(out[13230], 0.25f, 0.00025f);
    EXPECT_NEAR(out.back(), 0.25f, 1e-5f);
}

TEST(SpBal, FirstSampleUsesTheStartGainAndEachSampleTheGainOfThePreviousOne)
{
    sp_bal bal;
    balInitRate(bal, 1000.0);
    // The output is taken with the gain of the call before, so a fresh unit returns 0 even for a
    // full-scale signal.
    EXPECT_EQ(balStep(bal, 1.0f, 2.0f), 0.0f);
    // After one sample q = c1 and r = 4 c1, so the gain is exactly 2.
    EXPECT_NEAR(balStep(bal, 1.0f, 2.0f), 2.0f, 1e-6f);
}

TEST(SpBal, SilenceInGivesSilenceOutAndFlushesDecayingPowers)
{
    sp_bal bal;
    balInitRate(bal, 44100.0);
    for (int i = 0; i < 4410; ++i) balStep(bal, 0.8f, 0.8f);
    // Two seconds are about 126 time constants. In double precision decay alone would still leave
    // some 1e-55 of the old power, so the exact zeros expected below need an explicit flush.
    for (int i = 0; i < 44100 * 2; ++i) EXPECT_EQ(balStep(bal, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(bal.q, 0.0);
    EXPECT_EQ(bal.r, 0.0);
    // With both powers at 0 their ratio is 0 / 0, which must not reach the gain: a NaN there would
    // spoil the samples that follow.
    EXPECT_TRUE(std::isfinite(bal.gain));
}

TEST(SpBal, SilentSignalStaysSilentWhateverTheComparator)
{
    sp_bal bal;
    balInitRate(bal, 48000.0);
    for (int i = 0; i < 4800; ++i) {
        // Here q stays 0 while r grows, so a plain r / q would be infinite and 0 times infinity is
        // NaN, which fails this exact comparison.
        const float out = balStep(bal, 0.0f, 0.9f * static_cast<float>(std::sin(i * 0.1)));
        ASSERT_EQ(out, 0.0f) << "sample " << i;
    }
}

} // namespace

namespace {

TEST(SpBal, ModuleInitialisesFromTheRecordRateAndMatchesTheArithmetic)
{
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    // The rate has to be in the record before sp_bal_init, which derives the smoothing
    // coefficients from it.
    sp->sr = 48000;
    sp_bal* bal = nullptr;
    ASSERT_EQ(sp_bal_create(&bal), SP_OK);
    ASSERT_EQ(sp_bal_init(sp, bal), SP_OK);
    EXPECT_EQ(bal->ihp, 10.0f);
    sp_bal reference;
    platform::soundpipe::balInitRate(reference, 48000.0);
    EXPECT_EQ(bal->c2, reference.c2);
    for (int i = 0; i < 1000; ++i) {
        const float sig = static_cast<float>(std::sin(i * 0.05));
        const float comp = 0.5f * static_cast<float>(std::cos(i * 0.03));
        float out = 0.0f;
        sp_bal_compute(sp, bal, &sig, &comp, &out);
        // Exact equality holds only while both units start from the same state and see the same
        // samples in the same order.
        ASSERT_EQ(out, platform::soundpipe::balStep(reference, sig, comp)) << i;
    }
    EXPECT_EQ(sp_bal_destroy(&bal), SP_OK);
    EXPECT_EQ(bal, nullptr);
    EXPECT_EQ(sp_bal_init(sp, nullptr), SP_NOT_OK);
    sp_destroy(&sp);
}

} // namespace
