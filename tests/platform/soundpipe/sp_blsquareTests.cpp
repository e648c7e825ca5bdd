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
        double mean = 0.0, peak = 0.0;
        for (std::size_t i = 100; i < out.size(); ++i) {
            mean += out[i];
            peak = std::max(peak, static_cast<double>(std::fabs(out[i])));
        }
        mean /= 10000.0;
        EXPECT_NEAR(mean, c.amp * (2.0 * c.width - 1.0), 0.01 * c.amp);
        // The band-limited edges ring a little around each jump.
        EXPECT_GE(peak, c.amp);
        EXPECT_LE(peak, 1.2 * c.amp);
    }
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
