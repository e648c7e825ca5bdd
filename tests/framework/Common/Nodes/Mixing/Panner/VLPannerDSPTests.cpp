/*
 * Runs the panner kernel directly on test buffers and checks its pan law, its ramp timing and the
 * cases in which it leaves audio alone. Parameters are written first and a render cycle then shows
 * their effect. The last argument of setParameter decides how: true applies the value at once,
 * false lets it glide. With a constant input of 1 the output samples are the gains themselves.
 */
#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

// Takes ownership of the raw pointer from the factory function. The signature also fits the `make`
// option of the shared kernel checks.
std::unique_ptr<VLDSPBase> makePanner(int channels, double rate)
{
    return std::unique_ptr<VLDSPBase>(createPannerDSP(channels, rate));
}

TEST(VLPannerDSP, PassesTheSharedKernelChecks)
{
    for (int channels : {1, 2}) {
        testkit::KernelKitOptions options;
        options.name = "panner with " + std::to_string(channels) + " channels";
        options.make = makePanner;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setParameter(VLPannerDSP::pan, 0.3f, true);
            // At 44100 Hz, 0.05 s is 2205 frames, the ramp length named in the step below.
            k.setParameter(VLPannerDSP::rampDuration, 0.05f, false);
        };
        if (channels == 2) {
            // Hard left to hard right on the right channel: sin goes 0 to 1 over 2205 frames.
            options.step = testkit::ParameterStep{VLPannerDSP::pan, -1.0f, 1.0f, 2205, 0.006f, 1};
        }
        testkit::runKernelChecks(options);
    }
}

// Expected gains follow from the angle (pan + 1) * pi/4, with its cosine on the left and its sine
// on the right. A pan of 0.5 gives 1.5 * pi/4 = 3 * pi/8.
struct PanCase {
    const char* name;
    float pan;
    double leftGain;
    double rightGain;
};

TEST(VLPannerDSP, AppliesTheEqualPowerLawToTheStereoPair)
{
    // Rounding pi/2 to float leaves its cosine slightly off zero, so the hard right case computes
    // the left gain from the rounded angle.
    const double quarter = static_cast<double>(static_cast<float>(std::numbers::pi / 2.0));
    const PanCase cases[] = {
        {"centre", 0.0f, 0.70710677, 0.70710677},
        {"hard left", -1.0f, 1.0, 0.0},
        {"hard right", 1.0f, std::cos(quarter), 1.0},
        {"beyond hard right", 2.0f, -0.70710677, 0.70710677},
        {"half right", 0.5f, std::cos(std::numbers::pi * 3 / 8), std::sin(std::numbers::pi * 3 / 8)},
    };
    // The pan is not clamped by the kernel: 2 gives the angle 3 * pi/4, whose cosine is negative,
    // so the left channel comes out inverted at 0.7071.
    for (const auto& c : cases) {
        auto kernel = makePanner(2, 44100.0);
        kernel->setParameter(VLPannerDSP::pan, c.pan, true);
        testkit::KernelBuffers buffers(2, 64);
        buffers.fillSignal(1.0f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 64);
        for (int f = 0; f < 64; ++f) {
            ASSERT_NEAR(buffers.outputChannel(0)[f], buffers.inputChannel(0)[f] * c.leftGain, 1e-6) << c.name;
            ASSERT_NEAR(buffers.outputChannel(1)[f], buffers.inputChannel(1)[f] * c.rightGain, 1e-6) << c.name;
        }
    }
}

TEST(VLPannerDSP, PanWrittenAfterConstructionGlidesOverTenThousandFramesInStepsOfEight)
{
    auto kernel = makePanner(2, 44100.0);
    kernel->setParameter(VLPannerDSP::pan, 1.0f, false);
    testkit::KernelBuffers buffers(2, 10240);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 10240);
    const auto& right = buffers.outputChannel(1);
    EXPECT_NEAR(right[0], std::sin(std::numbers::pi / 4), 1e-6);
    // Gains are worked out once per eight frames, so the seven frames after each step must repeat
    // its value exactly.
    for (int f = 0; f < 10000; f += 8)
        for (int i = 1; i < 8; ++i) ASSERT_EQ(right[f + i], right[f]) << "frame " << f + i;
    // The step at 9992 is the last one inside the ramp, and the step at 10000 is the first at the
    // target.
    EXPECT_LT(right[9992], 1.0f);
    EXPECT_FLOAT_EQ(right[10000], 1.0f);
    EXPECT_EQ(kernel->getParameter(VLPannerDSP::pan), 1.0f);

    kernel->setParameter(VLPannerDSP::rampDuration, 0.0002f, false);
    // 0.0002 s is 8.82 frames, cut to 8 whole frames, and the getter reports the duration of those
    // 8 rather than the value written.
    EXPECT_FLOAT_EQ(kernel->getParameter(VLPannerDSP::rampDuration), 8.0f / 44100.0f);
    kernel->setParameter(VLPannerDSP::pan, -1.0f, false);
    // The start time 10240 continues where the first cycle ended.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 32, 10240);
    // The first step still shows the ramp's starting value. Eight frames later the ramp is over
    // and the right gain is sin(0) = 0.
    EXPECT_FLOAT_EQ(right[0], 1.0f);
    EXPECT_NEAR(right[8], 0.0f, 1e-7);
}

TEST(VLPannerDSP, ChannelsPastThePairAreNotWrittenWhileStarted)
{
    auto kernel = makePanner(4, 44100.0);
    testkit::KernelBuffers buffers(4, 100);
    buffers.fillSignal(1.0f);
    // A marker value in the output shows which channels the kernel writes.
    buffers.fillOutput(7.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 100);
    for (int c : {2, 3})
        for (int f = 0; f < 100; ++f) ASSERT_EQ(buffers.outputChannel(c)[f], 7.0f);
    // Guards against passing for the wrong reason: the kernel did render the first channel.
    EXPECT_NE(buffers.outputChannel(0)[10], 7.0f);
}

TEST(VLPannerDSP, MonoSignalAndStoppedPannerPassEveryChannelUnchanged)
{
    struct Case {
        const char* name;
        int channels;
        bool stopped;
    };
    // Panning needs a pair, so a mono kernel passes its signal even while started. When stopped,
    // all channels are copied, including the two that a started panner leaves unwritten.
    for (const Case c : {Case{"mono", 1, false}, Case{"stopped stereo", 2, true}, Case{"stopped quad", 4, true}}) {
        auto kernel = makePanner(c.channels, 48000.0);
        kernel->setParameter(VLPannerDSP::pan, 0.8f, true);
        if (c.stopped) kernel->stop();
        testkit::KernelBuffers buffers(c.channels, 300);
        buffers.fillSignal(1.0f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 300);
        // 300 * 4 is the size of 300 floats in bytes, so the copy must match bit for bit.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(0, std::memcmp(buffers.outputChannel(ch).data(), buffers.inputChannel(ch).data(), 300 * 4))
                << c.name << " channel " << ch;
    }
}

TEST(VLPannerDSP, StoppedPannerKeepsSteppingItsRampAndAppliesTheReachedPanOnStart)
{
    auto kernel = makePanner(2, 44100.0);
    kernel->setParameter(VLPannerDSP::rampDuration, 0.01f, false); // 441 frames
    kernel->setParameter(VLPannerDSP::pan, -1.0f, false);
    kernel->stop();
    testkit::KernelBuffers buffers(2, 512);
    buffers.fillConstant(1.0f);
    // 512 frames exceed the 441-frame ramp, so it runs out while the input is passed through.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    kernel->start();
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512, 512);
    // Had the ramp waited for start(), this first sample would still be the centre gain of 0.7071.
    EXPECT_FLOAT_EQ(buffers.outputChannel(0)[0], 1.0f);
    EXPECT_NEAR(buffers.outputChannel(1)[0], 0.0f, 1e-7);
}

TEST(VLPannerDSP, RenderParameterEventsAreIgnored)
{
    auto kernel = makePanner(2, 44100.0);
    AURenderEvent event;
    event.parameter.eventType = AURenderEventType::Parameter;
    event.parameter.eventSampleTime = 0;
    event.parameter.parameterAddress = VLPannerDSP::pan;
    event.parameter.value = 1.0f;
    testkit::KernelBuffers buffers(2, 64);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 64, 0, &event);
    // Neither the stored pan nor the audio moved: an applied event would have taken the left gain
    // to about 0 instead of the centre's 0.7071.
    EXPECT_EQ(kernel->getParameter(VLPannerDSP::pan), 0.0f);
    EXPECT_FLOAT_EQ(buffers.outputChannel(0)[63], 0.70710677f);
}

} // namespace
