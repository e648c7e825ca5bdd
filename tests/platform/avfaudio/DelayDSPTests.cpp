/*
 * Checks the delay at two levels: the processor's echoes, measured on impulses and tones, and the
 * property object's defaults and clamping. Values go to the processor as mix in percent, delay in
 * seconds, feedback in percent and cutoff in Hz. Impulse tests locate echoes by their loudest
 * sample, and tone tests compare levels once the echo has arrived.
 */
#include "platform/avfaudio/DelayDSP.hpp"

#include "platform/avfaudio/AVAudioUnitDelay.hpp"
#include "platform/avfaudio/EffectRendering.hpp"
#include "support/BuiltInEffectKernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::DelayDSP;
using namespace effecttest;

// The one-pole low-pass's first output for an impulse, at a cutoff of half the rate: 1 - e^-π.
const float kLowPassAtNyquist = static_cast<float>(1.0 - std::exp(-M_PI));

// A new processor for each call keeps echoes of an earlier render out of the next one.
std::vector<float> render(std::vector<float> values, const std::vector<float>& signal) {
    DelayDSP dsp;
    dsp.prepare(2, kRate, 256);
    return renderThrough(dsp, std::move(values), signal);
}

TEST(DelayDSP, PassesTheKernelKitChecks) {
    auto options = testkit::builtInEffectOptions<DelayDSP>("delay");
    options.configure = [](VLDSPBase& kernel) { kernel.setParameter(1, 0.01f, true); };
    testkit::runKernelChecks(options);
}

TEST(DelayDSP, EchoesAtTheDelayTime) {
    struct Case {
        float seconds;
        std::size_t frame;
    };
    // The signal must be longer than the largest delay, 44100 frames here. A delay of zero still
    // comes out one frame late.
    for (const auto& c : {Case{0.1f, 4410}, Case{0.01f, 441}, Case{1.0f, 44100}, Case{0.0f, 1}}) {
        const auto y = render({100, c.seconds, 0, 22050}, impulse(50000));
        EXPECT_EQ(loudest(y), c.frame) << c.seconds;
        EXPECT_NEAR(y[c.frame], kLowPassAtNyquist, 1e-4f) << c.seconds;
    }
}

TEST(DelayDSP, FeedbackRepeatsScaledEchoesAndMixZeroIsTheInput) {
    const auto y = render({100, 0.01f, -50, 22050}, impulse(2048));
    // The second echo passed the feedback gain and the filter once more.
    EXPECT_NEAR(y[882] / y[441], -0.5f * kLowPassAtNyquist, 2e-3f);
    const auto x = sine(300, 2048);
    // Exact equality, although the delay and feedback are active: at mix zero nothing of the wet
    // path may reach the output.
    EXPECT_EQ(render({0, 0.3f, 90, 5000}, x), x);
}

TEST(DelayDSP, LowPassInTheLoopDarkensEachRepeat) {
    const auto tone = sine(10000, 8192, 0.5f);
    const auto bright = render({100, 0.05f, 0, 20000}, tone);
    const auto dark = render({100, 0.05f, 0, 1000}, tone);
    // The delay is 2205 frames, so searching from 4096 on skips the silence before the echo and
    // the filter's settling. With feedback at 0 the tone has passed the filter once.
    EXPECT_LT(std::fabs(dark[loudest(dark, 4096)]), 0.2f * std::fabs(bright[loudest(bright, 4096)]));
}

TEST(AVAudioUnitDelay, PropertiesStartAtTheirDefaultsAndTheUnitClampsThem) {
    AVAudioUnitDelay delay;
    EXPECT_DOUBLE_EQ(delay.delayTime(), 1.0);
    EXPECT_FLOAT_EQ(delay.feedback(), 50.0f);
    EXPECT_FLOAT_EQ(delay.lowPassCutoff(), 15000.0f);
    EXPECT_FLOAT_EQ(delay.wetDryMix(), 100.0f);
    // All four are written out of range before the first is read back, so a setter that disturbed
    // another property would show up.
    delay.setFeedback(150.0f);
    delay.setDelayTime(5.0);
    delay.setLowPassCutoff(1.0f);
    delay.setWetDryMix(-3.0f);
    EXPECT_FLOAT_EQ(delay.feedback(), 100.0f);
    EXPECT_DOUBLE_EQ(delay.delayTime(), 2.0);
    EXPECT_FLOAT_EQ(delay.lowPassCutoff(), 10.0f);
    EXPECT_FLOAT_EQ(delay.wetDryMix(), 0.0f);
    delay.setLowPassCutoff(96000.0f);
    EXPECT_FLOAT_EQ(delay.lowPassCutoff(), 22050.0f); // half the unit's rate
    delay.setBypass(true);
    EXPECT_TRUE(delay.bypass());
}

} // namespace
