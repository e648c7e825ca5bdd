/*
 * Tests the variable delay first as a bare kernel and then as a node in an engine graph. The
 * kernel tests set parameters, render known buffers and look for the delayed copy at a calculated
 * frame, including while the time is still gliding. The graph test covers what the node adds: it
 * keeps the values it was given even where the kernel clamps them, and it passes audio through
 * when stopped.
 */
#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelay.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

using Row = VLVariableDelayParameters;

// Takes ownership of the raw pointer from the factory and has the signature that the kernel checks
// expect.
std::unique_ptr<VLDSPBase> makeDelay(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createVariableDelayDSP(channels, rate));
}

TEST(VLVariableDelayDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2}) {
        testkit::KernelKitOptions options;
        options.name = "variable delay with " + std::to_string(channels) + " channels";
        options.make = makeDelay;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Row::time, 0.003f, true);
            k.setParameter(Row::feedback, 0.6f, true);
        };
        testkit::runKernelChecks(options);
    }
}

TEST(VLVariableDelayDSP, ClampsItsValuesAndDelaysEachChannelByTheTime) {
    struct Case { const char* name; AUParameterAddress address; float set; float held; };
    // 10 s is the upper limit and is itself allowed. NaN changes nothing, so the feedback keeps
    // its starting value of 0.
    const Case cases[] = {{"10 s accepted", Row::time, 10.0f, 10.0f}, {"12 s", Row::time, 12.0f, 10.0f},
                          {"negative time", Row::time, -1.0f, 0.0f},  {"feedback 2", Row::feedback, 2.0f, 1.0f},
                          {"NaN ignored", Row::feedback, std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        auto kernel = makeDelay(2, 44100.0);
        kernel->setParameter(c.address, c.set, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.held) << c.name;
    }
    auto kernel = makeDelay(2, 44100.0);
    // 100 / 44100 s is a delay of 100 frames, so the output must be 100 zeros followed by the
    // input shifted by 100. The small tolerance absorbs rounding of the time in single precision.
    kernel->setParameter(Row::time, 100.0f / 44100.0f, true);
    testkit::KernelBuffers buffers(2, 512);
    buffers.fillSignal(0.5f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    for (int c = 0; c < 2; ++c) {
        for (int f = 0; f < 100; ++f) ASSERT_EQ(buffers.outputChannel(c)[f], 0.0f) << f;
        for (int f = 100; f < 512; ++f) ASSERT_NEAR(buffers.outputChannel(c)[f], buffers.inputChannel(c)[f - 100], 1e-5f);
    }
}

// A time change reaches the lines gradually, in steps every 8 frames over the ramp duration.
TEST(VLVariableDelayDSP, ATimeChangeGlidesOverTheRampDuration) {
    // At 1000 Hz a frame is a millisecond: the ramp lasts 800 frames and the target is a delay of
    // 500 frames.
    auto kernel = makeDelay(1, 1000.0);
    kernel->setParameter(Row::rampDuration, 0.8f, false);
    kernel->setParameter(Row::time, 0.5f, false);
    testkit::KernelBuffers buffers(1, 64);
    buffers.fillConstant(0.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 64);
    // After 64 of the 800 frames the ramp has reached 8 % of 0.5 s, not the whole.
    const float reached = kernel->getParameter(Row::time);
    // `getParameter` reports the target during a glide, so it cannot show the ramp's progress. The
    // impulse below measures it instead.
    EXPECT_EQ(reached, 0.5f) << "the target";
    testkit::KernelBuffers impulse(1, 1000);
    impulse.fillConstant(0.0f);
    impulse.inputChannel(0)[0] = 1.0f;
    testkit::renderCycle(*kernel, &impulse.input(), impulse.output(), 1000, 64);
    int echo = -1;
    for (int f = 0; f < 1000; ++f)
        if (impulse.outputChannel(0)[f] != 0.0f) {
            echo = f;
            break;
        }
    // The delay grows by 500/800 = 0.625 frames per frame. The impulse enters at frame 64 and is
    // heard at frame t where t - 0.625t = 64, so t is about 171, or frame 107 of this buffer. A
    // delay that jumped to its target would put it at 500.
    EXPECT_GT(echo, 32);
    EXPECT_LT(echo, 200) << "the impulse left while the time was still short";
}

TEST(VLVariableDelayDSP, ClearSilencesThePendingEchoesAtTheNextRender) {
    auto kernel = makeDelay(2, 44100.0);
    kernel->setParameter(Row::time, 0.5f, true);
    kernel->setParameter(Row::feedback, 0.9f, true);
    testkit::KernelBuffers buffers(2, 4096);
    buffers.fillSignal(0.8f);
    // Only 4096 frames go in, fewer than the 22050 of the delay, so the whole signal is still
    // pending when `clear` is called.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 4096);
    kernel->clear();
    testkit::KernelBuffers silence(2, 4096);
    silence.fillConstant(0.0f);
    // 12 cycles are 49152 frames, more than two delay times, so both the first echo and its repeat
    // through the feedback would show up.
    for (int cycle = 0; cycle < 12; ++cycle) {
        testkit::renderCycle(*kernel, &silence.input(), silence.output(), 4096, 4096 * (cycle + 1));
        for (int c = 0; c < 2; ++c)
            for (float y : silence.outputChannel(c)) ASSERT_EQ(y, 0.0f) << cycle;
    }
}

using VariableDelayGraph = testkit::NodeGraph;

TEST_F(VariableDelayGraph, TheNodeKeepsWhatItIsGivenAndPassesThroughWhenStopped) {
    auto delay = VLVariableDelay::create(source, 0.001, 0.0, 1.0);
    EXPECT_EQ(AUAudioUnit::registration(VLVariableDelay::ComponentDescription())->name, "Local VLVariableDelay");
    EXPECT_EQ(VLVariableDelay::defaultMaximumDelayTime, 5.0);
    EXPECT_EQ(VLVariableDelay::timeRange, (ClosedRange<double>{0.0, 10.0}));
    play(delay->outputNode());
    testkit::RenderAllocationWatch watch;
    auto out = render(256);
    // 0.001 s is about 44 frames at 44.1 kHz: frame 10 comes before the delayed source, frame 200
    // well after it.
    EXPECT_EQ(out->floatChannelData()[0][10], 0.0f);
    EXPECT_FLOAT_EQ(out->floatChannelData()[1][200], 0.5f);
    delay->stop();
    auto passed = render(256);
    // Frame 10 was silent in the delayed render, so a 1 here shows that the source passes straight
    // through.
    EXPECT_EQ(passed->floatChannelData()[0][10], 1.0f);
    delay->start();
    delay->clear();
    render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    delay->setTime(12.0);
    render(64);
    // The node returns the 12 it was given, while the unit's parameter is held at the kernel's
    // limit of 10.
    EXPECT_EQ(delay->time(), 12.0);
    EXPECT_EQ(delay->internalAU()->parameterWithAddress(Row::time), 10.0f);
}

} // namespace
