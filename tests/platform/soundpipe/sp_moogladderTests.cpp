#include "platform/soundpipe/sp_moogladder.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Ladder {
    sp_data* sp = nullptr;
    sp_moogladder* m = nullptr;
    Ladder(double rate, float freq, float res) {
        sp_create(&sp);
        sp->sr = static_cast<int>(rate);
        sp_moogladder_create(&m);
        sp_moogladder_init(sp, m);
        m->freq = freq;
        m->res = res;
    }
    ~Ladder() {
        sp_moogladder_destroy(&m);
        sp_destroy(&sp);
    }
    float operator()(float x) {
        float y = 0.0f;
        sp_moogladder_compute(sp, m, &x, &y);
        return y;
    }
};

double ladderGain(double rate, float freq, float res, double hz) {
    Ladder ladder(rate, freq, res);
    return filtertest::gainAt([&](float x) { return ladder(x); }, hz, rate);
}

TEST(sp_moogladder, FallsAboutTwentyFourDecibelsPerOctaveAboveTheCutoff) {
    // Pass band 1 / (1 + k), k = 2.05 x 0.1.
    const double pass = ladderGain(44100, 500, 0.1f, 50);
    EXPECT_NEAR(filtertest::dB(pass), filtertest::dB(1.0 / (1.0 + 0.205)), 0.2);
    const double octave1 = ladderGain(44100, 500, 0.1f, 2000);
    const double octave2 = ladderGain(44100, 500, 0.1f, 4000);
    EXPECT_NEAR(filtertest::dB(octave1) - filtertest::dB(octave2), 24.0, 2.5);
}

TEST(sp_moogladder, ResonanceRaisesAPeakNearTheCutoff) {
    const double flat = ladderGain(44100, 1000, 0.0f, 1000) / ladderGain(44100, 1000, 0.0f, 100);
    const double peaked = ladderGain(44100, 1000, 1.8f, 1000) / ladderGain(44100, 1000, 1.8f, 100);
    EXPECT_LT(flat, 0.8); // a four-pole roll-off at the cutoff
    EXPECT_GT(peaked, 3.0);
}

TEST(sp_moogladder, SelfOscillatesBoundedAtFullResonanceAtEveryRate) {
    for (double rate : filtertest::kRates) {
        SCOPED_TRACE(rate);
        Ladder ladder(rate, 1000, 2.0f);
        float peak = 0.0f;
        ladder(1.0f);
        for (int n = 0; n < static_cast<int>(rate); ++n) {
            const float y = ladder(0.0f);
            ASSERT_TRUE(std::isfinite(y));
            if (n > rate / 2) peak = std::max(peak, std::fabs(y));
        }
        EXPECT_GT(peak, 0.05f) << "rings on after the impulse";
        EXPECT_LT(peak, 1.0f);
    }
}

TEST(sp_moogladder, StaysFiniteOverItsRangeAtEveryRate) {
    for (double rate : filtertest::kRates)
        for (float freq : {12.0f, 1000.0f, 22050.0f, 96000.0f})
            for (float res : {0.0f, 1.0f, 2.0f}) {
                Ladder ladder(rate, freq, res);
                for (int n = 0; n < 4096; ++n) {
                    const float y = ladder((n % 64) < 32 ? 1000.0f : -1000.0f);
                    ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 2.0f) << rate << " " << freq << " " << res;
                }
            }
}

} // namespace
