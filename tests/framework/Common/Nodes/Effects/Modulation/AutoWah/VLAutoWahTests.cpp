/*
 * Tests the auto-wah first as a bare kernel, then as a node in the graph. The kernel tests run the
 * shared checks and compare the output with one reference module per channel, set to the values
 * the kernel should have passed on. The graph test uses a fully dry mix, which leaves only the
 * amplitude to scale the source.
 */
#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWah.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

using Row = VLAutoWahParameters;

std::unique_ptr<VLDSPBase> makeWah(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createAutoWahDSP(channels, rate));
}

TEST(VLAutoWahDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "auto-wah with " + std::to_string(channels) + " channels";
        options.make = makeWah;
        options.channelCount = channels;
        // Dry at DC: the output is the amplitude, which glides.
        options.step = testkit::ParameterStep{Row::amplitude, 0.2f, 1.0f, 2205, 0.8f * 8.0f / 2205.0f + 1e-5f, 0};
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Row::wah, 0.8f, true);
            k.setParameter(Row::mix, 0.0f, true);
            // 0.05 s at 44100 Hz is 2205 frames, the ramp length in the step above. The wah and
            // mix are set at once, so only the amplitude moves.
            k.setParameter(Row::rampDuration, 0.05f, false);
        };
        testkit::runKernelChecks(options);
    }
    // This second run sets only the wah; the mix and amplitude stay as created and the channel
    // count and step stay at the kit's defaults.
    testkit::KernelKitOptions filtered;
    filtered.name = "auto-wah, all filtered";
    filtered.make = makeWah;
    filtered.configure = [](VLDSPBase& k) { k.setParameter(Row::wah, 1.0f, true); };
    testkit::runKernelChecks(filtered);
}

// The mix reaches the module as a percentage and reads back as the clamped fraction; every
// other value passes on clamped, unchanged.
TEST(VLAutoWahDSP, SendsTheMixAsAPercentageAndClampsEveryValue) {
    struct Case { const char* name; float wah, mix, amplitude; float heldMix; };
    const Case cases[] = {
        {"defaults", 0.0f, 1.0f, 0.1f, 1.0f},
        {"a quarter", 0.5f, 0.25f, 0.7f, 0.25f},
        {"mix 1.5, amplitude 2", 3.0f, 1.5f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kernel = makeWah(2, 44100.0);
        kernel->setParameter(Row::wah, c.wah, true);
        kernel->setParameter(Row::mix, c.mix, true);
        kernel->setParameter(Row::amplitude, c.amplitude, true);
        // An infinite value must leave the amplitude just set in place. If it got through, the
        // samples below would differ from the reference.
        kernel->setParameter(Row::amplitude, std::numeric_limits<float>::infinity(), true);
        EXPECT_EQ(kernel->getParameter(Row::mix), c.heldMix);
        testkit::KernelBuffers buffers(2, 512);
        buffers.fillSignal(0.6f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
        sp_data data;
        sp_autowah left;
        // The module keeps filter state between samples, so the two channels need one each;
        // sharing one would mix their histories.
        sp_autowah right;
        sp_autowah_init(&data, &left);
        sp_autowah_init(&data, &right);
        for (sp_autowah* w : {&left, &right}) {
            w->wah = std::min(c.wah, 1.0f);
            // A held mix of 0.25 becomes 25 here, and a mix of 1.5 is held at 1 and becomes 100.
            w->wet_dry = c.heldMix * 100.0f;
            // An amplitude of 2 runs at 1, just as a wah of 3 does above.
            w->level = std::min(c.amplitude, 1.0f);
        }
        for (int f = 0; f < 512; ++f) {
            // Both references advance once per frame in input order, and equality is exact because
            // the kernel should make the same calls on the same samples.
            ASSERT_EQ(buffers.outputChannel(0)[f], platform::soundpipe::autowahSample(left, buffers.inputChannel(0)[f]));
            ASSERT_EQ(buffers.outputChannel(1)[f], platform::soundpipe::autowahSample(right, buffers.inputChannel(1)[f]));
        }
    }
}

using AutoWahGraph = testkit::NodeGraph;

TEST_F(AutoWahGraph, RunsThroughTheEngineAndPassesThroughWhenStopped) {
    auto wah = VLAutoWah::create(source, 0.5, 0.0, 0.5);
    EXPECT_EQ(AUAudioUnit::registration(VLAutoWah::ComponentDescription())->name, "Local VLAutoWah");
    ASSERT_NE(wah->mixParameter(), nullptr);
    // The parameter is labelled as a percentage although its values run from 0 to 1, as mixRange
    // shows.
    EXPECT_EQ(wah->mixParameter()->unit(), AudioUnitParameterUnit::Percent);
    EXPECT_EQ(VLAutoWah::defaultAmplitude, 0.1);
    EXPECT_EQ(VLAutoWah::mixRange, (ClosedRange<double>{0.0, 1.0}));
    play(wah->outputNode());
    testkit::RenderAllocationWatch watch;
    auto dry = render(256);
    // The source is 1 on the left and 0.5 on the right; an amplitude of 0.5 with no wet part
    // halves both.
    EXPECT_EQ(dry->floatChannelData()[0][100], 0.5f);
    EXPECT_EQ(dry->floatChannelData()[1][100], 0.25f);
    wah->stop();
    auto passed = render(256);
    // Once stopped, the amplitude no longer applies and the left side is back at the source's 1.
    EXPECT_EQ(passed->floatChannelData()[0][100], 1.0f);
    EXPECT_EQ(watch.allocations(), 0u);
}

} // namespace
