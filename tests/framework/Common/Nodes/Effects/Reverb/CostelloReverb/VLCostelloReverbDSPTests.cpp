/*
 * Compares the Costello reverb kernel with the revsc module, whose output it should match exactly.
 * One test writes parameter values inside and outside their ranges, reads back the clamped ones
 * and runs a reference module on those. Another renders loud input, stops the kernel, then starts
 * it again on unfilled buffers to show that its state outlived the stop. A third channel is
 * expected to pass through dry.
 */
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverbDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using Row = VLCostelloReverbParameters;

std::unique_ptr<VLDSPBase> makeReverb(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createCostelloReverbDSP(channels, rate));
}

TEST(VLCostelloReverbDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "Costello reverb with " + std::to_string(channels) + " channels";
        options.make = makeReverb;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) { k.setParameter(Row::feedback, 0.9f, true); };
        testkit::runKernelChecks(options);
    }
}

TEST(VLCostelloReverbDSP, ClampsToTheTableAndMatchesTheModuleUnderTheStereoRule) {
    // feedback and cutoff are what gets set; runsFeedback and runsCutoff are what the kernel
    // should report and what the reference module is given.
    struct Case { const char* name; float feedback, cutoff; float runsFeedback, runsCutoff; int channels; };
    const Case cases[] = {
        {"defaults, stereo", 0.6f, 4000.0f, 0.6f, 4000.0f, 2},
        {"feedback 1.2 runs at 1", 1.2f, 4000.0f, 1.0f, 4000.0f, 2},
        {"cutoff 5 runs at 12, mono", 0.6f, 5.0f, 0.6f, 12.0f, 1},
        {"cutoff 30000 runs at 20000, three channels", 0.6f, 30000.0f, 0.6f, 20000.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kernel = makeReverb(c.channels, 44100.0);
        kernel->setParameter(Row::feedback, c.feedback, true);
        kernel->setParameter(Row::cutoffFrequency, c.cutoff, true);
        EXPECT_EQ(kernel->getParameter(Row::feedback), c.runsFeedback);
        EXPECT_EQ(kernel->getParameter(Row::cutoffFrequency), c.runsCutoff);
        testkit::KernelBuffers buffers(c.channels, 6000);
        buffers.fillSignal(0.5f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 6000);
        sp_data data;
        data.sr = 44100;
        sp_revsc module;
        sp_revsc_init(&data, &module);
        // sp_revsc_init writes its own defaults into these fields, so they are set after it;
        // data.sr has to be in place before it.
        module.feedback = c.runsFeedback;
        module.lpfreq = c.runsCutoff;
        // A mono kernel feeds its one channel to both module inputs, and only the left output is
        // then compared.
        const int right = c.channels >= 2 ? 1 : 0;
        for (int f = 0; f < 6000; ++f) {
            float l = 0.0f;
            float r = 0.0f;
            platform::soundpipe::revscFrame(module, buffers.inputChannel(0)[f], buffers.inputChannel(right)[f], l, r);
            ASSERT_EQ(buffers.outputChannel(0)[f], l) << f;
            if (c.channels >= 2) {
                ASSERT_EQ(buffers.outputChannel(1)[f], r) << f;
            }
            if (c.channels == 3) {
                ASSERT_EQ(buffers.outputChannel(2)[f], buffers.inputChannel(2)[f]) << f;
            }
        }
    }
}

TEST(VLCostelloReverbDSP, StoppedReverbPassesEveryChannelAndResumesItsTail) {
    auto kernel = makeReverb(3, 44100.0);
    testkit::KernelBuffers loud(3, 4096);
    loud.fillSignal(1.0f);
    testkit::renderCycle(*kernel, &loud.input(), loud.output(), 4096);
    kernel->stop();
    testkit::KernelBuffers passed(3, 512);
    passed.fillSignal(0.3f, 8);
    // The sample times run on from cycle to cycle: 4096 frames, then 512 more, make 4608 for the
    // last one.
    testkit::renderCycle(*kernel, &passed.input(), passed.output(), 512, 4096);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(0, std::memcmp(passed.outputChannel(c).data(), passed.inputChannel(c).data(), 512 * 4)) << c;
    kernel->start();
    // quiet is never filled, so a nonzero sample at frame 100 has to come from what the module
    // still held from loud.
    testkit::KernelBuffers quiet(3, 512);
    testkit::renderCycle(*kernel, &quiet.input(), quiet.output(), 512, 4608);
    EXPECT_NE(quiet.outputChannel(0)[100], 0.0f) << "the tail rings on from where it was";
}

} // namespace
