/*
 * Runs the Chowning reverb first as a bare kernel and then as a node in an engine graph. The
 * kernel tests build DSP objects through makeReverb, put them through the shared kit and compare
 * their output sample by sample with a jcrev module run alongside. The graph test plays the
 * constant source through the node, then bypasses it, and last makes a node whose audio unit fails
 * to instantiate.
 */
#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverb.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<VLDSPBase> makeReverb(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createChowningReverbDSP(channels, rate));
}

TEST(VLChowningReverbDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "Chowning reverb with " + std::to_string(channels) + " channels";
        options.make = makeReverb;
        options.channelCount = channels;
        testkit::runKernelChecks(options);
    }
}

// Every address reads 0 and the ramp duration changes nothing; each channel runs through its
// instance (channel 0 the first, the others the second), so identical stereo input gives
// identical channels.
TEST(VLChowningReverbDSP, IgnoresEveryAddressAndReverberatesEachChannel) {
    auto plain = makeReverb(2, 44100.0);
    auto ramped = makeReverb(2, 44100.0);
    ramped->setParameter(0, 0.7f, false);
    ramped->setParameter(3, 5.0f, true);
    for (AUParameterAddress a : {0, 1, 3}) EXPECT_EQ(ramped->getParameter(a), 0.0f) << a;
    testkit::KernelBuffers a(2, 8192);
    testkit::KernelBuffers b(2, 8192);
    a.fillSignal(0.5f);
    b.fillSignal(0.5f);
    // Copying channel 0 over channel 1 lets one mono reference stand for both outputs; 4 is the
    // byte size of a float.
    std::memcpy(a.inputChannel(1).data(), a.inputChannel(0).data(), 8192 * 4);
    std::memcpy(b.inputChannel(1).data(), b.inputChannel(0).data(), 8192 * 4);
    testkit::renderCycle(*plain, &a.input(), a.output(), 4096);
    testkit::renderCycle(*ramped, &b.input(), b.output(), 4096);
    sp_data data;
    sp_jcrev reference;
    sp_jcrev_init(&data, &reference);
    for (int f = 0; f < 4096; ++f) {
        // The module keeps its state between calls, so it advances once per frame and that single
        // value serves all the comparisons.
        const float expected = platform::soundpipe::jcrevSample(reference, a.inputChannel(0)[f]);
        ASSERT_EQ(a.outputChannel(0)[f], expected) << f;
        ASSERT_EQ(a.outputChannel(1)[f], expected) << f;
        ASSERT_EQ(b.outputChannel(0)[f], expected) << f;
    }
}

using ChowningGraph = testkit::NodeGraph;

TEST_F(ChowningGraph, ProcessesFromConstructionWithAnEmptyTreeAndPassesThroughWhenStopped) {
    auto reverb = VLChowningReverb::create(source);
    EXPECT_EQ(AUAudioUnit::registration(VLChowningReverb::ComponentDescription())->name, "Local VLChowningReverb");
    ASSERT_NE(reverb->internalAU(), nullptr);
    EXPECT_TRUE(reverb->internalAU()->parameterTree()->allParameters().empty());
    EXPECT_TRUE(reverb->isStarted());
    reverb->setRampDuration(0.3);
    EXPECT_EQ(reverb->rampDuration(), 0.3);
    play(reverb->outputNode());
    testkit::RenderAllocationWatch watch;
    // Delay lines start empty, so 24 cycles of 256, or 6144 frames, run before the wet sample is
    // read.
    for (int i = 0; i < 24; ++i) render(256);
    auto wet = render(256);
    EXPECT_NE(wet->floatChannelData()[0][0], 0.0f);
    EXPECT_NE(wet->floatChannelData()[0][0], 1.0f);
    reverb->bypass();
    auto passed = render(256);
    // Bypassed, the source's constants come through untouched: 1 on the left, 0.5 on the right.
    EXPECT_EQ(passed->floatChannelData()[0][0], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][0], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);

    platform::CapturedLog log;
    // The fault is set for the one create call and cleared right after it, or later units of this
    // component would fail too.
    AUAudioUnit::setInstantiationFault(VLChowningReverb::ComponentDescription(), AUInstantiationFault::fail);
    auto missing = VLChowningReverb::create(source);
    AUAudioUnit::setInstantiationFault(VLChowningReverb::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_EQ(missing->internalAU(), nullptr);
    EXPECT_FALSE(logged(log, "Parameter Tree Failed")) << "nothing is looked up";
}

} // namespace
