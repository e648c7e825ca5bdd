/*
 * Checks the compressor kernel and its node, including the compression amount, a value the kernel
 * reports and does not accept. The kernel tests share one setting through compress() and recompute
 * the amount from the input and output buffers. The graph test uses a setting simple enough to
 * work out by hand. The amount belongs to the latest process call, so the order of renders and
 * reads matters throughout.
 */
#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressor.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Row = VLDynamicRangeCompressorParameters;

std::unique_ptr<VLDSPBase> makeCompressor(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createDynamicRangeCompressorDSP(channels, rate));
}

// A threshold of -30 dB with a ratio of 4 makes the test signals compress clearly. At 44100 Hz the
// attack of 1 ms is about 44 frames and the release of 50 ms is 2205, so the gain is moving during
// the buffers used here.
void compress(VLDSPBase& k) {
    k.setParameter(Row::ratio, 4.0f, true);
    k.setParameter(Row::threshold, -30.0f, true);
    k.setParameter(Row::attackDuration, 0.001f, true);
    k.setParameter(Row::releaseDuration, 0.05f, true);
}

TEST(VLDynamicRangeCompressorDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "compressor with " + std::to_string(channels) + " channels";
        options.make = makeCompressor;
        options.channelCount = channels;
        options.configure = compress;
        testkit::runKernelChecks(options);
    }
}

TEST(VLDynamicRangeCompressorDSP, ClampsEveryParameterAndIgnoresTheAmountsAddress) {
    struct Case { const char* name; AUParameterAddress address; float set; float held; };
    // Each row starts from a new kernel. Writing 0.7 to the amount must leave it at 0, and NaN
    // must leave the ratio at its initial 1.
    const Case cases[] = {
        {"ratio 0.001", Row::ratio, 0.001f, 0.01f},          {"ratio 500", Row::ratio, 500.0f, 100.0f},
        {"threshold +6", Row::threshold, 6.0f, 0.0f},         {"threshold -120", Row::threshold, -120.0f, -100.0f},
        {"attack 3 s", Row::attackDuration, 3.0f, 1.0f},      {"release 2 s", Row::releaseDuration, 2.0f, 1.0f},
        {"writing the amount", Row::compressionAmount, 0.7f, 0.0f},
        {"NaN ignored", Row::ratio, std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases) {
        auto kernel = makeCompressor(2, 44100.0);
        kernel->setParameter(c.address, c.set, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.held) << c.name;
    }
}

// The amount is the mean absolute change of the last process call: a cycle split by an event
// into 100 and 412 frames leaves the mean over the 412; stopped, it reads 0.
TEST(VLDynamicRangeCompressorDSP, TheAmountIsTheMeanChangeOfTheLastCall) {
    for (bool split : {false, true}) {
        auto kernel = makeCompressor(2, 44100.0);
        compress(*kernel);
        EXPECT_EQ(kernel->getParameter(Row::compressionAmount), 0.0f);
        testkit::KernelBuffers buffers(2, 512);
        buffers.fillSignal(0.9f);
        AURenderEvent event;
        event.parameter = AUParameterEvent{};
        // The event matters for its time: at frame 100 it divides the cycle, so the kernel is
        // called twice for one render.
        event.parameter.eventSampleTime = 100;
        event.parameter.parameterAddress = 42;
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512, 0, split ? &event : nullptr);
        const int from = split ? 100 : 0;
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int f = from; f < 512; ++f)
                sum += std::fabs(static_cast<double>(buffers.inputChannel(c)[f] - buffers.outputChannel(c)[f]));
        // The mean covers both channels, so the divisor is 1024 samples for a whole cycle and 824
        // for the split one. The check against 0.01 comes first because a kernel that changed
        // nothing would otherwise agree with a mean of 0.
        const double mean = sum / (2.0 * (512 - from));
        EXPECT_GT(mean, 0.01);
        EXPECT_NEAR(kernel->getParameter(Row::compressionAmount), mean, 1e-6 * mean) << split;
    }
    auto kernel = makeCompressor(2, 44100.0);
    compress(*kernel);
    testkit::KernelBuffers buffers(2, 256);
    buffers.fillSignal(0.9f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256);
    const float before = kernel->getParameter(Row::compressionAmount);
    // A cycle of 0 frames has no mean of its own, so the previous amount has to stay. It takes no
    // time either, which is why the next cycle also starts at 256.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 0, 256);
    EXPECT_EQ(kernel->getParameter(Row::compressionAmount), before) << "a call without frames changes nothing";
    kernel->stop();
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256, 256);
    EXPECT_EQ(kernel->getParameter(Row::compressionAmount), 0.0f);
    EXPECT_EQ(buffers.outputChannel(1)[17], buffers.inputChannel(1)[17]);
}

using CompressorGraph = testkit::NodeGraph;

TEST_F(CompressorGraph, CompressesThroughTheEngineAndReportsTheAmount) {
    // Ratio 2, threshold -20 dB, and no attack or release time: the gain is right from the first
    // frame, so the amount averaged over the whole buffer can be compared with a steady value.
    auto compressor = VLDynamicRangeCompressor::create(source, 2.0, -20.0, 0.0, 0.0);
    EXPECT_EQ(AUAudioUnit::registration(VLDynamicRangeCompressor::ComponentDescription())->name,
              "Local VLDynamicRangeCompressor");
    EXPECT_EQ(compressor->compressionAmount(), 0.0f);
    ASSERT_NE(compressor->ratioParameter(), nullptr);
    EXPECT_EQ(compressor->ratioParameter()->unit(), AudioUnitParameterUnit::Hertz);
    EXPECT_EQ(VLDynamicRangeCompressor::thresholdRange, (ClosedRange<double>{-100.0, 0.0}));
    EXPECT_EQ(VLDynamicRangeCompressor::defaultAttackDuration, 0.1);
    play(compressor->outputNode());
    testkit::RenderAllocationWatch watch;
    // 0 dB against -20 at ratio 2: -10 dB; 0.5 (-6 dB): -13 dB.
    auto out = render(256);
    // The part above the threshold is halved. On the left 0 dB lies 20 above, so 10 remain and the
    // result is -10 dB, or 0.3162. On the right -6.02 dB lies 13.98 above, which gives -13.01 dB,
    // or 0.2236.
    EXPECT_NEAR(out->floatChannelData()[0][100], std::pow(10.0, -0.5), 1e-4);
    EXPECT_NEAR(out->floatChannelData()[1][100], std::pow(10.0, -13.0103 / 20.0), 1e-4);
    // The left channel loses 0.6838 and the right 0.2764, so the mean change is about 0.480.
    const double expected = ((1.0 - std::pow(10.0, -0.5)) + (0.5 - std::pow(10.0, -13.0103 / 20.0))) / 2.0;
    EXPECT_NEAR(compressor->compressionAmount(), expected, 1e-4);
    compressor->bypass();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][100], 1.0f);
    // Bypassed, the node reports an amount of 0 instead of holding the last 0.480.
    EXPECT_EQ(compressor->compressionAmount(), 0.0f);
    EXPECT_EQ(watch.allocations(), 0u);
}

} // namespace
