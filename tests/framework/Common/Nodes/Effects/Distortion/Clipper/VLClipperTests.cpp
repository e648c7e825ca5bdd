/*
 * Checks the clipper at two levels. The kernel tests build a fresh DSP object through makeClipper,
 * set the limit and compare rendered buffers with the Soundpipe clip function, sample by sample.
 * The graph test puts the node behind a source that delivers 1.0 on the left and 0.5 on the right,
 * then follows a value from the node to the kernel. The limit is held twice: the node keeps the
 * number it was given, while the kernel keeps the clamped one.
 */
#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipper.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Row = VLClipperParameters;

std::unique_ptr<VLDSPBase> makeClipper(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createClipperDSP(channels, rate));
}

TEST(VLClipperDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "clipper with " + std::to_string(channels) + " channels";
        options.make = makeClipper;
        options.channelCount = channels;
        // The ramp of 0.05 s is 2205 frames at 44100 Hz, the length given in the step below. Going
        // from 0.2 to 1.0 moves the output 0.8 / 2205 per frame; the bound allows eight times
        // that, about 0.0029, plus a small rounding margin.
        options.configure = [](VLDSPBase& k) { k.setParameter(Row::rampDuration, 0.05f, false); };
        // A constant 1 is clipped to the limit, which glides.
        options.step = testkit::ParameterStep{Row::limit, 0.2f, 1.0f, 2205, 0.8f * 8.0f / 2205.0f + 1e-5f, 0};
        testkit::runKernelChecks(options);
    }
}

// Started, the kernel tells the engine that silence in is silence out at once, and it is, at
// every limit.
TEST(VLClipperDSP, StartedItHasNoTailAndSilenceInIsSilenceOut) {
    for (const float limit : {0.0f, 0.01f, 1.0f}) {
        SCOPED_TRACE(limit);
        auto kernel = makeClipper(2, 44100.0);
        kernel->setParameter(Row::limit, limit, true);
        testkit::expectSilenceOutOfSilenceAtOnce(*kernel);
    }
}

TEST(VLClipperDSP, ClampsTheLimitAndClipsEveryChannelThroughItsOwnInstance) {
    struct Case { const char* name; float set; float held; };
    const Case cases[] = {{"above 1", 3.0f, 1.0f}, {"negative", -0.5f, 0.0f}, {"inside", 0.4f, 0.4f},
                          {"NaN ignored", std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    // A new kernel for each row keeps one limit from leaking into the next. The NaN row depends on
    // it: the write is dropped, so the limit a new kernel starts with, 1, must still be there.
    for (const Case& c : cases) {
        auto kernel = makeClipper(2, 44100.0);
        kernel->setParameter(Row::limit, c.set, true);
        EXPECT_EQ(kernel->getParameter(Row::limit), c.held) << c.name;
        testkit::KernelBuffers buffers(2, 64);
        buffers.fillSignal(2.0f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 64);
        // The reference gets the held limit, not the one that was set, so the exact comparison
        // fails if the kernel reports a clamped limit but clips with the raw one.
        sp_clip module;
        module.lim = c.held;
        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < 64; ++f)
                ASSERT_EQ(buffers.outputChannel(ch)[f],
                          platform::soundpipe::clipSample(module, buffers.inputChannel(ch)[f]))
                    << c.name << " " << ch << " " << f;
    }
}

using ClipperGraph = testkit::NodeGraph;

TEST_F(ClipperGraph, ClipsThroughTheEngineAndPassesThroughWhenStopped) {
    auto clipper = VLClipper::create(source, 0.5);
    EXPECT_EQ(AUAudioUnit::registration(VLClipper::ComponentDescription())->name, "Local VLClipper");
    ASSERT_NE(clipper->limitParameter(), nullptr);
    EXPECT_EQ(clipper->limitParameter()->displayName(), "Threshold");
    EXPECT_EQ(VLClipper::defaultLimit, 1.0);
    EXPECT_EQ(VLClipper::limitRange, (ClosedRange<double>{0.0, 1.0}));
    play(clipper->outputNode());
    testkit::RenderAllocationWatch watch;
    // With the limit at 0.5, the left input of 1.0 is cut to it and the right input of 0.5 sits
    // exactly on it, so both channels read 0.5. After stop() the channels differ again, which
    // shows the input itself came through.
    auto clipped = render(256);
    EXPECT_FLOAT_EQ(clipped->floatChannelData()[0][10], 0.5f);
    EXPECT_FLOAT_EQ(clipped->floatChannelData()[1][10], 0.5f);
    clipper->stop();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][10], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][10], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
    clipper->setLimit(7.0);
    // The new limit is read from the audio unit only after a render has run. The node still
    // answers 7.0, the kernel 1.0.
    render(64);
    EXPECT_EQ(clipper->limit(), 7.0);
    EXPECT_EQ(clipper->internalAU()->parameterWithAddress(Row::limit), 1.0f);
}

} // namespace
