/*
 * Checks the bit crusher as a bare kernel and then as a node in an engine graph. The kernel tests
 * cover parameter limits and the extreme hold rate of 0, where the expected output can be computed
 * from the first input sample. The graph test uses a depth of one bit, whose effect on the
 * constant source is plain to see, and then compares it with bypass.
 */
#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusher.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using Row = VLBitCrusherParameters;

// Hands the factory's raw pointer to a `unique_ptr`, so each test frees its own kernel.
std::unique_ptr<VLDSPBase> makeCrusher(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createBitCrusherDSP(channels, rate));
}

TEST(VLBitCrusherDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "bit crusher with " + std::to_string(channels) + " channels";
        options.make = makeCrusher;
        options.channelCount = channels;
        testkit::runKernelChecks(options);
    }
}

TEST(VLBitCrusherDSP, ClampsEachParameterToItsRange) {
    struct Case { const char* name; AUParameterAddress address; float set; float held; };
    // Values outside a range move to its nearest limit, and NaN leaves the starting value, 10000
    // for the rate. An address the kernel does not know reads as 0.
    const Case cases[] = {
        {"bit depth 0.5", Row::bitDepth, 0.5f, 1.0f},       {"bit depth 32", Row::bitDepth, 32.0f, 24.0f},
        {"rate 30000", Row::holdRate, 30000.0f, 20000.0f}, {"rate 0 is inside", Row::holdRate, 0.0f, 0.0f},
        {"rate NaN ignored", Row::holdRate, std::numeric_limits<float>::quiet_NaN(), 10000.0f},
        {"unknown address", 9, 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto kernel = makeCrusher(2, 44100.0);
        kernel->setParameter(c.address, c.set, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.held) << c.name;
    }
}

// Rate 0 holds each instance's first sample: the output stays finite and constant.
TEST(VLBitCrusherDSP, AtRateZeroEveryChannelHoldsItsOutput) {
    auto kernel = makeCrusher(3, 48000.0);
    kernel->setParameter(Row::holdRate, 0.0f, true);
    testkit::KernelBuffers buffers(3, 1024);
    buffers.fillSignal(0.9f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 1024);
    // Channels 1 and 2 share the second instance, which holds channel 1's first sample.
    for (int c = 0; c < 3; ++c) {
        const float first = buffers.outputChannel(c)[0];
        EXPECT_TRUE(std::isfinite(first));
        // At the starting depth of 8 bits samples are rounded to steps of 1/128: 0.3 * 128 = 38.4
        // becomes 38/128, about 0.297. `min(c, 1)` points channel 2 at channel 1's input because
        // of the shared instance.
        EXPECT_EQ(first, std::nearbyint(buffers.inputChannel(std::min(c, 1))[0] * 128.0f) / 128.0f) << c;
        for (int f = 0; f < 1024; ++f) ASSERT_EQ(buffers.outputChannel(c)[f], first) << c << " " << f;
    }
}

using BitCrusherGraph = testkit::NodeGraph;

TEST_F(BitCrusherGraph, CrushesThroughTheEngineAndPassesThroughWhenStopped) {
    auto crusher = VLBitCrusher::create(source, 1.0, 44100.0);
    EXPECT_EQ(AUAudioUnit::registration(VLBitCrusher::ComponentDescription())->name, "Local VLBitCrusher");
    EXPECT_EQ(crusher->sampleRate(), 44100.0);
    // The node keeps the requested 44100, but the unit's parameter stops at 20000.
    EXPECT_EQ(crusher->internalAU()->parameterWithAddress(Row::holdRate), 20000.0f);
    EXPECT_EQ(VLBitCrusher::defaultBitDepth, 8.0);
    EXPECT_EQ(VLBitCrusher::sampleRateRange, (ClosedRange<double>{0.0, 20000.0}));
    play(crusher->outputNode());
    testkit::RenderAllocationWatch watch;
    // One bit: 1 stays 1, 0.5 rounds to the even 0.
    auto crushed = render(256);
    EXPECT_EQ(crushed->floatChannelData()[0][100], 1.0f);
    EXPECT_EQ(crushed->floatChannelData()[1][100], 0.0f);
    crusher->bypass();
    auto passed = render(256);
    // The right channel is the telling one: crushed it was 0, passed through it is 0.5. The left
    // reads 1 either way.
    EXPECT_EQ(passed->floatChannelData()[1][100], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
}

} // namespace
