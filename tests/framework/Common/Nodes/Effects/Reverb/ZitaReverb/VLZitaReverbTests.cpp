/*
 * Tests the reverb at two levels: the bare kernel, and the node that hosts it in a rendering
 * graph. The kernel tests run the shared checks for one to three channels and probe how set values
 * are clamped. The graph test is one sequence in which each check depends on the renders and calls
 * before it.
 */
#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverb.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Row = VLZitaReverbParameters;

std::unique_ptr<VLDSPBase> makeReverb(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createZitaReverbDSP(channels, rate));
}

TEST(VLZitaReverbDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "Zita reverb with " + std::to_string(channels) + " channels";
        options.make = makeReverb;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Row::predelay, 5.0f, true);
            k.setParameter(Row::midReleaseTime, 6.0f, true);
        };
        testkit::runKernelChecks(options);
    }
}

TEST(VLZitaReverbDSP, ClampsEveryValueToTheTable) {
    struct Case { const char* name; AUParameterAddress address; float set; float held; };
    const Case cases[] = {
        {"mix 1.5", Row::dryWetMix, 1.5f, 1.0f},          {"mix -0.2", Row::dryWetMix, -0.2f, 0.0f},
        {"level -120", Row::equalizerLevel1, -120.0f, -100.0f}, {"predelay 250", Row::predelay, 250.0f, 200.0f},
        {"damping 5", Row::dampingFrequency, 5.0f, 10.0f},
        {"NaN ignored", Row::lowReleaseTime, std::numeric_limits<float>::quiet_NaN(), 3.0f},
        {"unknown address", 11, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A new kernel for each case, so that the NaN case reads back the default of 3 and not a
        // value left by an earlier row.
        auto kernel = makeReverb(2, 44100.0);
        kernel->setParameter(c.address, c.set, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.held) << c.name;
    }
    auto kernel = makeReverb(2, 44100.0);
    kernel->setParameter(Row::rampDuration, 0.1f, false);
    EXPECT_FLOAT_EQ(kernel->getParameter(Row::rampDuration), 0.1f);
}

using ZitaGraph = testkit::NodeGraph;

TEST_F(ZitaGraph, ReverberatesThroughTheEngineAndPassesThroughWhenStopped) {
    auto reverb = VLZitaReverb::create(source);
    EXPECT_EQ(AUAudioUnit::registration(VLZitaReverb::ComponentDescription())->name, "Local VLZitaReverb");
    ASSERT_NE(reverb->dryWetMixParameter(), nullptr);
    EXPECT_EQ(VLZitaReverb::defaultPredelay, 60.0);
    EXPECT_EQ(VLZitaReverb::dampingFrequencyRange, (ClosedRange<double>{10.0, 22050.0}));
    // The address doubles as the index into the table, so rows must stay in address order.
    for (AUParameterAddress a = 0; a < 10; ++a)
        EXPECT_EQ(reverb->internalAU()->parameterWithAddress(a), Row::table[a].defaultValue) << a;
    play(reverb->outputNode());
    // Created after play, so the watch covers the renders and the calls between them, not the
    // building of the graph.
    testkit::RenderAllocationWatch watch;
    auto start = render(2048);
    EXPECT_EQ(start->floatChannelData()[0][100], 0.0f) << "all wet, inside the pre-delay";
    // Together with the first render this makes 9 * 2048 = 18432 frames, well past the pre-delay,
    // before the wet signal is sampled.
    for (int i = 0; i < 8; ++i) render(2048);
    auto wet = render(256);
    EXPECT_NE(wet->floatChannelData()[0][100], 0.0f);
    // 1.5 is above the maximum mix of 1: the node returns the number it was given, while its audio
    // unit holds the clamped 1.0 checked at the end.
    reverb->setDryWetMix(1.5);
    EXPECT_EQ(reverb->dryWetMix(), 1.5);
    reverb->stop();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][10], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][10], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(reverb->internalAU()->parameterWithAddress(Row::dryWetMix), 1.0f);
}

} // namespace
