#include "platform/avfaudio/PeakLimiterDSP.hpp"

#include "support/BuiltInEffectKernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using platform::PeakLimiterDSP;

constexpr double kRate = 44100.0;

struct Rendered {
    std::vector<float> left, right;
};

// Renders a stereo signal through a fresh limiter with the given values, in 256-frame blocks.
Rendered limit(const std::vector<float>& left, const std::vector<float>& right, float attack, float decay,
               float preGainDb) {
    PeakLimiterDSP dsp;
    dsp.prepare(2, kRate, 256);
    float values[] = {attack, decay, preGainDb};
    Rendered out{std::vector<float>(left.size()), std::vector<float>(right.size())};
    for (std::size_t at = 0; at < left.size(); at += 256) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(256, left.size() - at));
        const float* in[] = {left.data() + at, right.data() + at};
        float* o[] = {out.left.data() + at, out.right.data() + at};
        dsp.process(values, in, o, n);
    }
    return out;
}

std::vector<float> tone(float amplitude, std::size_t frames, float hz = 220.0f) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = amplitude * std::sin(2.0f * static_cast<float>(M_PI) * hz * static_cast<float>(i / kRate));
    return x;
}

float peak(const std::vector<float>& x, std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

TEST(PeakLimiterDSP, PassesTheKernelKitChecks) {
    auto options = testkit::builtInEffectOptions<PeakLimiterDSP>("peak limiter");
    options.largeInput = 1.0e4f;
    testkit::runKernelChecks(options);
}

TEST(PeakLimiterDSP, OutputNeverExceedsFullScaleForInputsUpToFortyDecibels) {
    struct Case {
        const char* name;
        float inputDb;
        float preGainDb;
        float attack;
    };
    const Case cases[] = {
        {"+6 dB", 6, 0, 0.012f},         {"+20 dB", 20, 0, 0.012f},    {"+40 dB", 40, 0, 0.012f},
        {"+40 dB shortest attack", 40, 0, 0.001f}, {"+40 dB longest attack", 40, 0, 0.03f},
        {"0 dB with +40 dB pre-gain", 0, 40, 0.012f},
    };
    for (const auto& c : cases) {
        const auto x = tone(std::pow(10.0f, c.inputDb / 20.0f), 22050);
        const auto y = limit(x, x, c.attack, 0.024f, c.preGainDb);
        EXPECT_LE(peak(y.left), 1.0f) << c.name;
        // Limited, not muted: the steady tone comes out near full scale.
        EXPECT_GT(peak(y.left, 11025), 0.9f) << c.name;
    }
}

TEST(PeakLimiterDSP, LeavesQuietSignalsUntouchedBehindItsLookAhead) {
    const auto x = tone(0.5f, 4096);
    const auto y = limit(x, x, 0.01f, 0.024f, 0.0f);
    const std::size_t delay = 441; // 0.01 s
    for (std::size_t i = delay; i < x.size(); ++i) ASSERT_FLOAT_EQ(y.left[i], x[i - delay]) << i;
}

TEST(PeakLimiterDSP, GainIsDownBeforeAnIsolatedPeakArrivesAndBothChannelsShareIt) {
    std::vector<float> left(20000, 0.25f), right(20000, 0.25f);
    left[4000] = 8.0f; // an 18 dB spike on the left only
    const auto y = limit(left, right, 0.01f, 0.05f, 0.0f);
    const std::size_t delay = 441; // 0.01 s
    EXPECT_LE(std::fabs(y.left[4000 + delay]), 1.0f);
    // The right channel dips by the same gain at the same time.
    EXPECT_NEAR(y.right[4000 + delay] / 0.25f, y.left[4000 + delay] / 8.0f, 1e-5f);
    // The gain falls without a step before the peak and comes back afterwards.
    EXPECT_LT(y.right[4000 + delay - 1], 0.25f);
    EXPECT_GT(y.right[4000 + delay - delay / 2], y.right[4000 + delay]);
    EXPECT_NEAR(y.right.back(), 0.25f, 1e-3f);
}

TEST(PeakLimiterDSP, PreGainScalesTheSignal) {
    const auto x = tone(0.1f, 4096);
    const auto y = limit(x, x, 0.001f, 0.024f, 6.0f);
    EXPECT_NEAR(peak(y.left, 1024) / peak(x), std::pow(10.0f, 6.0f / 20.0f), 1e-3f);
}

} // namespace
