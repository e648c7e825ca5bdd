#include "platform/soundpipe/sp_blsquare.hpp"
#include "Spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<float> renderPulse(int rate, float freq, float width, float amp, std::size_t frames) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp->sr = rate;
    sp_blsquare* pulse = nullptr;
    sp_blsquare_create(&pulse);
    sp_blsquare_init(sp, pulse);
    pulse->freq = freq;
    pulse->width = width;
    pulse->amp = amp;
    std::vector<float> out(frames);
    for (float& x : out) sp_blsquare_compute(sp, pulse, nullptr, &x);
    sp_blsquare_destroy(&pulse);
    sp_destroy(&sp);
    return out;
}

TEST(SpBlsquare, TwoKilohertzPulseKeepsAliasesFortyDecibelsDown) {
    for (float width : {0.5f, 0.3f, 0.1f}) {
        SCOPED_TRACE("width " + std::to_string(width));
        auto out = renderPulse(44100, 2000.0f, width, 1.0f, 65536 + 256);
        out.erase(out.begin(), out.begin() + 256);
        const auto mags = sptest::magnitudes(out);
        const double worst = sptest::worstNonHarmonicDb(mags, 44100.0, 2000.0);
        EXPECT_LT(worst, -40.0);
        EXPECT_NEAR(sptest::peakFrequency(mags, 44100.0), 2000.0, 0.5);
    }
}

TEST(SpBlsquare, WidthSetsTheDutyCycleAndAmplitudeThePeak) {
    struct Case { float width; float amp; };
    const Case cases[] = {{0.5f, 1.0f}, {0.25f, 0.5f}, {0.8f, 2.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        // 441 Hz at 44100 Hz: exactly 100 samples a cycle, 100 cycles.
        const auto out = renderPulse(44100, 441.0f, c.width, c.amp, 10000 + 100);
        double high = 0.0, peak = 0.0;
        for (std::size_t i = 100; i < out.size(); ++i) {
            if (out[i] > 0.0f) high += 1.0;
            peak = std::max(peak, static_cast<double>(std::fabs(out[i])));
        }
        EXPECT_NEAR(high / 10000.0, c.width, 0.011);
        // The band-limited edges ring around each jump, and the ringing peaks at the amplitude;
        // a constant (width 0 or 1) keeps the level the shortest pulses have, whose onset out
        // of silence rings the most.
        EXPECT_LE(peak, c.amp);
        EXPECT_GE(peak, (c.width == 0.0f || c.width == 1.0f ? 0.88 : 0.95) * c.amp);
    }
}

TEST(SpBlsquare, NoSampleExceedsTheAmplitudeAtAnyFrequencyOrWidth) {
    // The edges' ringing is largest for parts of a sample or two and for trains with little
    // more than their fundamental; a square of a few hundred hertz keeps most of its level.
    for (int rate : {22050, 44100, 96000})
        for (float freq : {30.0f, 440.0f, 1000.0f, 2500.0f, 5000.0f, 6650.0f, 7350.0f, 9000.0f, 12000.0f, 15000.0f,
                           19150.0f, 20000.0f})
            for (float width : {0.0f, 0.004f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 1.0f / 3.0f, 0.5f, 0.665f, 0.9f,
                                0.98f, 0.995f, 1.0f})
                for (float amp : {1.0f, 0.3f}) {
                    // From the first sample: the onset out of silence rings with the first
                    // edges (near the Nyquist frequency a start at full level would add its
                    // whole jump to their ringing).
                    const auto out = renderPulse(rate, freq, width, amp, 8192);
                    double peak = 0.0;
                    for (float x : out) peak = std::max(peak, static_cast<double>(std::fabs(x)));
                    ASSERT_LE(peak, amp) << freq << " Hz, width " << width << " at " << rate;
                }
    const auto square = renderPulse(44100, 440.0f, 0.5f, 1.0f, 44100);
    double energy = 0.0;
    for (std::size_t i = 100; i < square.size(); ++i) energy += static_cast<double>(square[i]) * square[i];
    EXPECT_GT(std::sqrt(energy / static_cast<double>(square.size() - 100)), 0.8);
}

TEST(SpBlsquare, AWidthSweepStaysWithinTheAmplitudeAndMovesItsLevelSmoothly) {
    // A pulse-width modulation from a thin pulse to a square and back at 5 Hz.
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp->sr = 44100;
    sp_blsquare* pulse = nullptr;
    sp_blsquare_create(&pulse);
    sp_blsquare_init(sp, pulse);
    pulse->freq = 220.0f;
    pulse->amp = 1.0f;
    float previousGain = -1.0f, largestStep = 0.0f;
    double peak = 0.0;
    for (int i = 0; i < 44100; ++i) {
        pulse->width = static_cast<float>(0.26 - 0.25 * std::cos(2.0 * 3.14159265358979 * 5.0 * i / 44100.0));
        float x = 0.0f;
        sp_blsquare_compute(sp, pulse, nullptr, &x);
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
        if (previousGain > 0.0f) largestStep = std::max(largestStep, std::fabs(pulse->gain - previousGain));
        previousGain = pulse->gain;
    }
    sp_blsquare_destroy(&pulse);
    sp_destroy(&sp);
    EXPECT_LE(peak, 1.0);
    EXPECT_LT(largestStep, 0.002f) << "the level follows the width without steps";
}

TEST(SpBlsquare, AnyFiniteFieldGivesFiniteBoundedOutputAtEveryRate) {
    struct Case { const char* name; float freq; float width; };
    const Case cases[] = {{"negative frequency", -440.0f, 0.5f}, {"above Nyquist", 1e6f, 0.5f},
                          {"huge frequency", std::numeric_limits<float>::max(), 0.5f},
                          {"zero frequency", 0.0f, 0.5f}, {"negative width", 440.0f, -3.0f},
                          {"width above one", 440.0f, 7.0f}, {"near Nyquist, thin pulse", 20000.0f, 0.01f}};
    for (int rate : {22050, 44100, 48000, 96000, 192000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            const auto out = renderPulse(rate, c.freq, c.width, 1.0f, 4096);
            for (float x : out) {
                ASSERT_TRUE(std::isfinite(x));
                ASSERT_LE(std::fabs(x), 1.5f);
            }
        }
    }
}

} // namespace
