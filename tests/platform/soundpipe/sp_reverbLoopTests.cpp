/*
 * Checks the echo times, decay and bounds of a comb, an all-pass and a reverb built from such
 * loops, by feeding a click and reading the output sample by sample. The comb and all-pass tests
 * share impulseResponse, which sets up a module at 1000 Hz so that one sample lasts one
 * millisecond. Expected gains come from the 60 dB decay law. Unusable loop lengths must be refused
 * at init and then render silence.
 */
#include "platform/soundpipe/sp_allpass.hpp"
#include "platform/soundpipe/sp_comb.hpp"
#include "platform/soundpipe/sp_jcrev.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Only Module is named by the caller; the two functions are deduced. The reverb time is set after
// init and before the first sample. EXPECT is used because ASSERT returns without a value, which a
// function returning a vector can't do.
template <class Module, class Init, class Sample>
std::vector<float> impulseResponse(Init init, Sample sample, float loop, float revtime, int frames) {
    sp_data data;
    data.sr = 1000;
    Module m;
    EXPECT_EQ(init(&data, &m, loop), SP_OK);
    m.revtime = revtime;
    std::vector<float> h;
    for (int i = 0; i < frames; ++i) h.push_back(sample(m, i == 0 ? 1.0f : 0.0f));
    return h;
}

std::vector<float> combResponse(float loop, float revtime, int frames) {
    return impulseResponse<sp_comb>(sp_comb_init, platform::soundpipe::combSample, loop, revtime, frames);
}
std::vector<float> allpassResponse(float loop, float revtime, int frames) {
    return impulseResponse<sp_allpass>(sp_allpass_init, platform::soundpipe::allpassSample, loop, revtime, frames);
}

// Echoes every loop, each 0.001^(loop / revtime) of the one before: 60 dB down after revtime.
TEST(SpComb, EchoesEveryLoopAndDiesAwayBySixtyDecibelsOverTheReverbTime) {
    const auto h = combResponse(0.05f, 1.0f, 1100);
    // The loop is 50 samples, so g is 0.001^0.05, about 0.708. The first echo at 50 comes out at
    // full level, hence the exponent i / 50 - 1, and the one at 100 is 0.708.
    const float g = static_cast<float>(std::pow(0.001, 0.05));
    for (int i = 0; i < 1100; ++i) {
        const bool echo = i > 0 && i % 50 == 0;
        ASSERT_NEAR(h[i], echo ? std::pow(g, i / 50 - 1) : 0.0f, 1e-5f) << i;
    }
    EXPECT_NEAR(h[1050] / h[50], 0.001f, 1e-6f) << "60 dB over one second";
    // A reverb time that is zero, negative or NaN gives no feedback: the click returns once after
    // 50 samples and nothing follows.
    for (float revtime : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const auto once = combResponse(0.05f, revtime, 300);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(once[i], i == 50 ? 1.0f : 0.0f) << revtime << " at " << i;
    }
}

TEST(SpAllpass, HasAFlatMagnitudeResponseAndTheCombsDecay) {
    const auto h = allpassResponse(0.013f, 0.5f, 8000);
    for (double f : {10.0, 77.0, 250.0, 431.0}) {
        std::complex<double> sum = 0.0;
        // One term of the Fourier sum at f. The 8000 samples hold about 615 loops of 13, so the
        // tail cut off is negligible and the magnitude should be 1 at each frequency.
        for (int n = 0; n < 8000; ++n) sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * std::numbers::pi * f * n / 1000.0);
        EXPECT_NEAR(std::abs(sum), 1.0, 1e-3) << f;
    }
    const float g = static_cast<float>(std::pow(0.001, 0.013 / 0.5));
    // Here g is about 0.836: the click first passes at -0.836, then returns after 13 samples at 1
    // - g * g, about 0.302.
    EXPECT_NEAR(h[0], -g, 1e-6f);
    EXPECT_NEAR(h[13], 1.0f - g * g, 1e-6f);
}

TEST(SpCombAndAllpass, AnUnusableLoopIsRefusedAndRendersSilence) {
    sp_data data;
    sp_comb comb;
    sp_allpass allpass;
    for (float loop : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e7f}) {
        EXPECT_EQ(sp_comb_init(&data, &comb, loop), SP_NOT_OK) << loop;
        EXPECT_EQ(sp_allpass_init(&data, &allpass, loop), SP_NOT_OK) << loop;
        EXPECT_EQ(platform::soundpipe::combSample(comb, 1.0f), 0.0f);
        EXPECT_EQ(platform::soundpipe::allpassSample(allpass, 1.0f), 0.0f);
    }
    // The same comb was refused just before, so this also shows that a later valid init makes it
    // usable again.
    EXPECT_EQ(sp_comb_init(&data, &comb, 0.0f), SP_OK) << "a loop of 0 is one sample";
    EXPECT_EQ(comb.line.size(), 1u);
}

// The reverberation starts after the output delay, decays, and stays bounded under loud noise.
TEST(SpJcrev, ReverberatesAfterItsOutputDelayAndDecays) {
    sp_data data;
    sp_jcrev r;
    ASSERT_EQ(sp_jcrev_init(&data, &r), SP_OK);
    std::vector<float> h;
    for (int i = 0; i < 5 * 44100; ++i) h.push_back(platform::soundpipe::jcrevSample(r, i == 0 ? 1.0f : 0.0f));
    const int first = static_cast<int>(std::find_if(h.begin(), h.end(), [](float v) { return v != 0.0f; }) - h.begin());
    EXPECT_EQ(first, 573 + 4799) << "the output delay and the shortest comb (the all-passes pass at once)";
    auto energy = [&](int from, int to) {
        double e = 0.0;
        for (int i = from; i < to; ++i) e += static_cast<double>(h[i]) * h[i];
        return e;
    };
    EXPECT_GT(energy(0, 44100), 0.01);
    // The fourth second must hold less than a thousandth of the first second's energy, a fall of
    // more than 30 dB.
    EXPECT_LT(energy(3 * 44100, 4 * 44100), 1e-3 * energy(0, 44100));
    sp_jcrev_init(&data, &r);
    float peak = 0.0f;
    std::uint32_t seed = 1;
    for (int i = 0; i < 10 * 44100; ++i) {
        // The unsigned product wraps modulo 2^32, which the generator relies on. The top 24 bits
        // fit a float exactly, and dividing by 2^23 and subtracting 1 gives values in [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        const float x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        peak = std::max(peak, std::fabs(platform::soundpipe::jcrevSample(r, x)));
    }
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 20.0f);
}

} // namespace
