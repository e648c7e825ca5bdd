/*
 * Drives the envelope kernel directly with a constant input of 1, so an output sample equals the
 * gain at that frame. makeEnvelope builds a kernel; renderOnes runs one cycle through it and
 * returns the buffers for inspection. The gate tests call start and stop between cycles and
 * compare samples with frame counts worked out from the durations at 44100 Hz. The kernel carries
 * its state from one cycle to the next, so the order of parameter changes, gate calls and renders
 * is part of what is tested.
 */
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelopeDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Row = VLAmplitudeEnvelopeParameters;

std::unique_ptr<VLDSPBase> makeEnvelope(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createAmplitudeEnvelopeDSP(channels, rate));
}

// Renders `frames` frames of a constant 1 on every channel and returns the buffers.
std::unique_ptr<testkit::KernelBuffers> renderOnes(VLDSPBase& kernel, int channels, std::uint32_t frames,
                                                   std::int64_t at = 0) {
    auto buffers = std::make_unique<testkit::KernelBuffers>(channels, frames);
    buffers->fillConstant(1.0f);
    // `at` is the first frame of the cycle on the running timeline, so a caller that renders
    // several cycles in a row passes the sum of the frames before it.
    testkit::renderCycle(kernel, &buffers->input(), buffers->output(), frames, at);
    return buffers;
}

TEST(VLAmplitudeEnvelopeDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "envelope with " + std::to_string(channels) + " channels";
        options.make = makeEnvelope;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Row::attackDuration, 0.0f, true);
            k.setParameter(Row::decayDuration, 0.0f, true);
            // 0.05 s at 44100 Hz is 2205 frames, the ramp length given in the step below. With
            // attack and decay at 0, the gain sits at the sustain level and nothing else moves
            // during the glide.
            k.setParameter(Row::rampDuration, 0.05f, false);
            k.start();
        };
        // Held at the sustain level, the output follows the sustain's glide.
        options.step = testkit::ParameterStep{Row::sustainLevel, 0.5f, 1.5f, 2205, 8.0f / 2205.0f + 1e-4f, 0};
        testkit::runKernelChecks(options);
    }
}

TEST(VLAmplitudeEnvelopeDSP, GateOpensOnStartAndClosesOnStopWithOneValueForAllChannels) {
    auto kernel = makeEnvelope(3, 44100.0);
    kernel->setParameter(Row::attackDuration, 0.01f, true);  // 441 frames
    kernel->setParameter(Row::decayDuration, 0.01f, true);
    kernel->setParameter(Row::sustainLevel, 0.5f, true);
    kernel->setParameter(Row::releaseDuration, 0.02f, true); // 882 frames
    EXPECT_TRUE(kernel->isPlaying()) << "created started, with its gate closed";
    auto closed = renderOnes(*kernel, 3, 512);
    for (std::uint32_t f = 0; f < 512; ++f) ASSERT_EQ(closed->outputChannel(0)[f], 0.0f) << f;

    kernel->start();
    auto open = renderOnes(*kernel, 3, 2048, 512);
    // Index 219 is the 220th frame of a 441-frame attack, so a linear rise has reached 220 / 441,
    // about 0.499.
    EXPECT_NEAR(open->outputChannel(0)[219], 220.0f / 441.0f, 1e-3f) << "the attack's straight line";
    EXPECT_NEAR(open->outputChannel(0)[440], 1.0f, 1e-3f);
    // Attack and decay end after 441 + 441 = 882 frames, so the last frame holds the sustain
    // exactly.
    EXPECT_EQ(open->outputChannel(0)[2047], 0.5f);
    for (int c = 1; c < 3; ++c)
        for (std::uint32_t f = 0; f < 2048; ++f) ASSERT_EQ(open->outputChannel(c)[f], open->outputChannel(0)[f]);

    kernel->start(); // already open: no new attack
    EXPECT_EQ(renderOnes(*kernel, 3, 64, 2560)->outputChannel(0)[0], 0.5f);

    kernel->stop();
    EXPECT_FALSE(kernel->isPlaying());
    // 2624 is 512 + 2048 + 64, the frames rendered so far.
    auto released = renderOnes(*kernel, 3, 1024, 2624);
    // The release starts from the held 0.5 and takes its full 882 frames: after 441 of them half
    // the level, 0.25, is left.
    EXPECT_NEAR(released->outputChannel(0)[440], 0.25f, 1e-3f);
    for (std::uint32_t f = 881; f < 1024; ++f) ASSERT_EQ(released->outputChannel(2)[f], 0.0f) << f;
}

TEST(VLAmplitudeEnvelopeDSP, ResetAttacksAgainWithTheGateOpenAndStaysSilentWithItClosed) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        auto kernel = makeEnvelope(2, 44100.0);
        kernel->setParameter(Row::attackDuration, 0.01f, true);
        kernel->start();
        renderOnes(*kernel, 2, 2048);
        if (!open) {
            kernel->stop();
            // 8192 frames outlast the default release of 0.1 s (4410 frames), so the envelope is
            // at zero before the reset.
            renderOnes(*kernel, 2, 8192);
        }
        kernel->reset();
        auto after = renderOnes(*kernel, 2, 1024);
        // The first frame of a new 441-frame attack is one step up, 1 / 441. With the gate closed,
        // reset must not start one.
        EXPECT_NEAR(after->outputChannel(0)[0], open ? 1.0f / 441.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(after->outputChannel(1)[1023], open ? 1.0f : 0.0f, 1e-5f);
    }
}

TEST(VLAmplitudeEnvelopeDSP, PassesValuesUnclampedAndIgnoresValuesThatAreNotFinite) {
    struct Case { const char* name; AUParameterAddress address; float value; float expected; };
    const Case cases[] = {
        {"sustain above the tree range", Row::sustainLevel, 150.0f, 150.0f},
        {"negative attack", Row::attackDuration, -1.0f, -1.0f},
        {"NaN", Row::releaseDuration, std::numeric_limits<float>::quiet_NaN(), 0.1f},
        {"infinity", Row::sustainLevel, std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const Case& c : cases) {
        // A new kernel per case means an ignored value shows as the default: 0.1 for the release,
        // 1 for the sustain.
        auto kernel = makeEnvelope(2, 44100.0);
        kernel->setParameter(c.address, c.value, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.expected) << c.name;
    }
    // A sustain of 2 doubles the held signal.
    auto kernel = makeEnvelope(1, 44100.0);
    kernel->setParameter(Row::sustainLevel, 2.0f, true);
    kernel->start();
    // 20000 frames are about 0.45 s, which leaves the default attack and decay time to finish
    // before the last frame is read.
    EXPECT_EQ(renderOnes(*kernel, 1, 20000)->outputChannel(0)[19999], 2.0f);
}

} // namespace
