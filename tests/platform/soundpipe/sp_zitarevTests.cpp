/*
 * Checks a stereo reverb by the decay of its impulse response, its pre-delay and dry mix, and its
 * peak under noise with odd settings. makeReverb() returns an initialised module, a test then
 * writes its settings, and zitarevFrame() advances it by one stereo frame. Since the tail lives in
 * the module, each measurement begins with a new one.
 */
#include "platform/soundpipe/sp_zitarev.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using platform::soundpipe::zitarevFrame;

struct Response {
    std::vector<float> left, right;
};

// The module's answer to a unit impulse on the left input.
Response impulse(sp_zitarev& z, int frames) {
    Response r;
    for (int i = 0; i < frames; ++i) {
        float l = 0.0f;
        float rr = 0.0f;
        zitarevFrame(z, i == 0 ? 1.0f : 0.0f, 0.0f, l, rr);
        r.left.push_back(l);
        r.right.push_back(rr);
    }
    return r;
}

// Mean power over the frames from `from` up to but not including `to`, in decibels. The tiny
// constant keeps the logarithm finite for silence, which reads as -3000 dB.
double rmsDb(const std::vector<float>& x, int from, int to) {
    double e = 0.0;
    for (int i = from; i < to; ++i) e += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(e / (to - from) + 1e-300);
}

// The data record ends with this function while z is returned by value, so later frames must work
// from z alone.
sp_zitarev makeReverb() {
    sp_data data;
    sp_zitarev z;
    EXPECT_EQ(sp_zitarev_init(&data, &z), SP_OK);
    return z;
}

// With both bands at 2 s and no damping the tail falls by 30 dB per second.
TEST(SpZitarev, TheTailDecaysAtTheGivenDecayTime) {
    sp_zitarev z = makeReverb();
    z.rt60_low = 2.0f;
    z.rt60_mid = 2.0f;
    z.hf_damping = 22050.0f;
    const auto r = impulse(z, 3 * 44100);
    // The windows cover 0.5 to 0.6 s and 1.5 to 1.6 s. They lie one second apart, and 60 dB in 2 s
    // makes 30 dB in that time.
    const double early = rmsDb(r.left, 22050, 26460);
    const double late = rmsDb(r.left, 66150, 70560);
    EXPECT_NEAR(early - late, 30.0, 4.0);
    // The low band held longer than the middle one decays more slowly.
    sp_zitarev longLow = makeReverb();
    longLow.rt60_low = 8.0f;
    longLow.rt60_mid = 1.0f;
    const auto slow = impulse(longLow, 2 * 44100);
    sp_zitarev shortLow = makeReverb();
    shortLow.rt60_low = 1.0f;
    shortLow.rt60_mid = 1.0f;
    const auto fast = impulse(shortLow, 2 * 44100);
    // The window runs from 1.5 to 2 s. The low band falls by 7.5 dB per second at 8 s but by 60 dB
    // at 1 s, which leaves ample room for the 20 dB margin.
    EXPECT_GT(rmsDb(slow.left, 66150, 88200), rmsDb(fast.left, 66150, 88200) + 20.0);
}

TEST(SpZitarev, PredelayMixAndLevel) {
    sp_zitarev z = makeReverb();
    z.in_delay = 100.0f;
    const auto r = impulse(z, 44100);
    // 100 ms at 44100 Hz is 4410 frames, during which the output must be exactly zero.
    for (int i = 0; i < 4410; ++i) ASSERT_EQ(r.left[i], 0.0f) << i;
    EXPECT_GT(rmsDb(r.left, 4410, 44100), -80.0) << "both outputs answer";
    EXPECT_GT(rmsDb(r.right, 4410, 44100), -80.0);
    sp_zitarev dry = makeReverb();
    dry.mix = 0.0f;
    dry.level = 6.0f;
    float l = 0.0f;
    float rr = 0.0f;
    zitarevFrame(dry, 0.5f, -0.25f, l, rr);
    // With the mix at 0 only the input is heard. A level of 6 dB is 10^(6/20) = 10^0.3, about
    // 1.995, so 0.5 becomes about 0.998.
    EXPECT_NEAR(l, 0.5f * std::pow(10.0f, 0.3f), 1e-6f);
    EXPECT_NEAR(rr, -0.25f * std::pow(10.0f, 0.3f), 1e-6f);
}

TEST(SpZitarev, StaysBoundedUnderLoudNoiseAndNonsenseInputs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float setting : {10.0f, 0.0f, -5.0f, nan}) {
        sp_zitarev z = makeReverb();
        z.rt60_low = setting;
        z.rt60_mid = setting;
        z.hf_damping = setting;
        z.lf_x = setting;
        z.in_delay = setting;
        std::uint32_t seed = 3;
        float peak = 0.0f;
        for (int i = 0; i < 5 * 44100; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 maps them
            // to the range from -1 up to but not including 1. The fixed seed gives each setting
            // the same noise.
            const float x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            float l = 0.0f;
            float r = 0.0f;
            zitarevFrame(z, x, -x, l, r);
            peak = std::max({peak, std::fabs(l), std::fabs(r)});
        }
        EXPECT_TRUE(std::isfinite(peak)) << setting;
        EXPECT_LT(peak, 50.0f) << setting;
    }
}

} // namespace
