/*
 * Pulls sine waves through the time and pitch unit and checks the frequency and level of the
 * output and the number of input frames read. Each test hands a renderer its whole input, sets
 * values on the renderer's unit, then renders in fixed cycles that extend one output buffer.
 * Frequency and level are measured at the end of that buffer, once the stretch has settled.
 */
#include "platform/avfaudio/TimePitchDSP.hpp"

#include "platform/avfaudio/AVAudioUnitTimePitch.hpp"
#include "platform/avfaudio/EffectRendering.hpp"
#include "platform/avfaudio/PullRenderer.hpp"
#include "platform/soundpipe/Spectrum.hpp"
#include "support/AllocationCounter.hpp"
#include "support/SoundMeasures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace effecttest;
using PullRenderer = effecttest::PullRenderer<AVAudioUnitTimePitch>;

// Needs at least 8192 samples in y, since the range starts that far before its end; the caller
// renders 20480.
double tailPeakHz(const std::vector<float>& y) {
    const std::vector<float> tail(y.end() - 8192, y.end());
    return sptest::peakFrequency(sptest::magnitudes(tail), kRate);
}

TEST(TimePitchDSP, RateOneAndPitchZeroIsTheIdentity) {
    // 16 cycles of 256 frames make exactly these 4096 samples, so the comparison covers the length
    // and each value without tolerance.
    const auto x = sine(441, 4096);
    PullRenderer r(x);
    for (int i = 0; i < 16; ++i) r.render(256);
    EXPECT_EQ(r.output, x);
}

TEST(TimePitchDSP, PitchAndRateMoveIndependently) {
    struct Case {
        const char* name;
        float rate, cents;
        double inputHz, outputHz;
    };
    const Case cases[] = {
        {"an octave up", 1, 1200, 441, 882},
        {"an octave down", 1, -1200, 882, 441},
        {"twice as fast, same pitch", 2, 0, 441, 441},
        {"half as fast, a fifth up", 0.5f, 700, 441, 441 * std::exp2(7.0 / 12.0)},
    };
    for (const auto& c : cases) {
        PullRenderer r(sine(c.inputHz, 400000));
        r.unit.setRate(c.rate);
        r.unit.setPitch(c.cents);
        // The first cycle runs before the watch starts, so what it allocates is not counted. With
        // the 79 that follow, the output is 80 cycles long.
        r.render(256);
        testkit::RenderAllocationWatch watch;
        for (int i = 0; i < 79; ++i) r.render(256);
        EXPECT_EQ(watch.allocations(), 0u) << c.name;
        EXPECT_NEAR(tailPeakHz(r.output), c.outputHz, c.outputHz * 0.01) << c.name;
        // Input use follows the rate alone: rate 2 reads 2 * 256 * 80 = 40960 frames and rate 0.5
        // reads 10240, whatever the pitch.
        EXPECT_EQ(r.read, static_cast<std::size_t>(std::floor(c.rate * 256.0 * 80 + 1e-9))) << c.name;
        float peak = 0;
        for (std::size_t i = r.output.size() - 4096; i < r.output.size(); ++i) peak = std::max(peak, std::fabs(r.output[i]));
        EXPECT_NEAR(peak, 0.5f, 0.1f) << c.name;
    }
}

TEST(TimePitchDSP, NoPitchOrRateDropsSamplesOnceTheStretchHasStarted) {
    // 0.9 s of 512-frame cycles of a 440 Hz sine: after the stretch's latency the output never
    // holds a run of exact zeros, and its spectral peak is the input's moved by the pitch.
    struct Case {
        float rate, cents;
    };
    const Case cases[] = {{1, -700}, {1, 500}, {1, 1200}, {1, -1200}, {1, 2400}, {1, -2400}, {1, 37},
                          {0.5f, -700}, {2, 500}, {0.7f, 300}, {1.5f, -300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", " << c.cents << " cents");
        PullRenderer r(sine(440, 200000));
        r.unit.setRate(c.rate);
        r.unit.setPitch(c.cents);
        for (int i = 0; i < 78; ++i) r.render(512);
        std::size_t first = 0;
        while (first < r.output.size() && r.output[first] == 0.0f) ++first;
        ASSERT_LT(first, 8192u) << "the latency stays below 8192 frames";
        // The search starts at the first non-zero sample, so run positions are relative to
        // `first`, which the message adds back.
        const auto runs = testkit::zeroRuns(r.output.data() + first, r.output.size() - first);
        EXPECT_TRUE(runs.empty()) << runs.size() << " runs of zeros, the first at frame "
                                  << (runs.empty() ? 0 : first + runs[0].first) << ", "
                                  << (runs.empty() ? 0 : runs[0].length) << " long";
        EXPECT_NEAR(testkit::spectralPeakFrequency(r.output.data() + r.output.size() - 16384, 16384, kRate),
                    440 * std::exp2(c.cents / 1200.0), 440 * std::exp2(c.cents / 1200.0) * 0.01);
    }
}

TEST(TimePitchDSP, TheUnitClampsItsValuesAndBypassPassesTheInput) {
    PullRenderer r(sine(441, 20000));
    r.unit.setRate(100);
    r.unit.setPitch(-5000);
    r.unit.setOverlap(1);
    EXPECT_FLOAT_EQ(r.unit.rate(), 32.0f);
    EXPECT_FLOAT_EQ(r.unit.pitch(), -2400.0f);
    EXPECT_FLOAT_EQ(r.unit.overlap(), 3.0f);
    r.unit.setBypass(true);
    r.render(256);
    // The rate is still 32, which would take 32 * 256 = 8192 input frames; under bypass one frame
    // is read for each one rendered.
    EXPECT_EQ(r.read, 256u);
    EXPECT_FLOAT_EQ(r.output[100], sine(441, 256)[100]);
}

} // namespace
