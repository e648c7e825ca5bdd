/*
 * Tests the phaser kernel through the shared checks, its parameter limits, a sample-exact
 * comparison with the underlying module, and its stopped state. A kernel and its reference both
 * keep state from frame to frame, so they must start fresh and see the same frames in the same
 * order. Vibrato is turned off on both sides wherever they are compared.
 */
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaserDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using Row = VLPhaserParameters;

std::unique_ptr<VLDSPBase> makePhaser(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createPhaserDSP(channels, rate));
}

TEST(VLPhaserDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "phaser with " + std::to_string(channels) + " channels";
        options.make = makePhaser;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            // A resting sweep keeps the constant-input glide check time-invariant.
            k.setParameter(Row::notchMinimumFrequency, 500.0f, true);
            // Equal minimum and maximum notch frequencies leave the sweep no range to move in.
            k.setParameter(Row::notchMaximumFrequency, 500.0f, true);
            k.setParameter(Row::vibratoMode, 0.0f, true);
            k.setParameter(Row::inverted, 1.0f, true);
            // 0.05 s at 44100 Hz is 2205 frames, the ramp length in the step below. As the depth
            // rises from 0 to 1, the output falls from 1 to 0.
            k.setParameter(Row::rampDuration, 0.05f, false);
        };
        // At DC the sections pass 1, so the inverted direct mix is 1 - depth: the output follows
        // the depth's glide.
        options.step = testkit::ParameterStep{Row::depth, 0.0f, 1.0f, 2205, 8.0f / 2205.0f + 1e-4f, 0};
        testkit::runKernelChecks(options);
    }
}

TEST(VLPhaserDSP, ClampsToTheTableAndIgnoresValuesThatAreNotFinite) {
    struct Case { const char* name; AUParameterAddress address; float value; float expected; };
    const Case cases[] = {
        {"depth 2 runs at 1", Row::depth, 2.0f, 1.0f},
        {"lfoBPM 10 runs at 24", Row::lfoBPM, 10.0f, 24.0f},
        {"notch width below 10", Row::notchWidth, 1.0f, 10.0f},
        {"feedback below 0", Row::feedback, -3.0f, 0.0f},
        {"NaN is ignored", Row::depth, std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {"infinity is ignored", Row::notchMaximumFrequency, std::numeric_limits<float>::infinity(), 800.0f},
        {"unknown address reads 0", 42, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Each case starts from a new kernel, so a rejected value reads back as the default: 1 for
        // the depth and 800 for the upper notch frequency.
        auto kernel = makePhaser(2, 44100.0);
        kernel->setParameter(c.address, c.value, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.expected) << c.name;
    }
    auto kernel = makePhaser(2, 44100.0);
    kernel->setParameter(Row::rampDuration, 0.5f, false);
    // The comparison allows for rounding in case the duration is held in another unit, such as
    // frames, and converted back.
    EXPECT_FLOAT_EQ(kernel->getParameter(Row::rampDuration), 0.5f) << "the ramp duration reads back in seconds";
    kernel->setParameter(Row::rampDuration, std::numeric_limits<float>::quiet_NaN(), false);
    // The NaN must leave the earlier 0.5 s in place instead of restoring a default.
    EXPECT_FLOAT_EQ(kernel->getParameter(Row::rampDuration), 0.5f);
}

// Channels 0 and 1 through the module, one channel feeding both sides, further channels copied.
TEST(VLPhaserDSP, FollowsTheStereoRuleForEveryChannelCount) {
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto kernel = makePhaser(channels, 44100.0);
        kernel->setParameter(Row::vibratoMode, 0.0f, true);
        testkit::KernelBuffers buffers(channels, 700);
        buffers.fillSignal(0.8f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 700);
        sp_data data;
        sp_phaser module;
        sp_phaser_init(&data, &module);
        // Vibrato is the only value changed on either side, so the comparison also proves that the
        // kernel's defaults match those set by sp_phaser_init.
        module.VibratoMode = 0.0f;
        const auto& inL = buffers.inputChannel(0);
        // With one channel the module still takes a pair, so the same input feeds both sides and
        // the right result is dropped.
        const auto& inR = buffers.inputChannel(channels >= 2 ? 1 : 0);
        for (int f = 0; f < 700; ++f) {
            float l = 0.0f;
            float r = 0.0f;
            platform::soundpipe::phaserFrame(module, inL[f], inR[f], l, r);
            // The match is exact because the kernel should make the same module call, frame by
            // frame, from the same starting state.
            ASSERT_EQ(buffers.outputChannel(0)[f], l) << f;
            if (channels >= 2) {
                ASSERT_EQ(buffers.outputChannel(1)[f], r) << f;
            }
            if (channels >= 3) {
                ASSERT_EQ(buffers.outputChannel(2)[f], buffers.inputChannel(2)[f]) << f;
            }
        }
    }
}

TEST(VLPhaserDSP, StoppedPhaserPassesEveryChannelBitForBitWhileItsRampsMove) {
    auto kernel = makePhaser(3, 44100.0);
    // The duration comes before the depth so that the depth's glide uses it. 1 ms is about 44
    // frames, well inside the 512 frames rendered while stopped.
    kernel->setParameter(Row::rampDuration, 0.001f, false);
    kernel->setParameter(Row::depth, 0.25f, false);
    kernel->stop();
    EXPECT_FALSE(kernel->isPlaying());
    testkit::KernelBuffers buffers(3, 512);
    buffers.fillSignal(3.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    // The comparison covers the raw bytes of 512 floats per channel, so processing of any kind
    // would show, however small.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), 512 * 4)) << c;
    // The depth has its new value although the phaser was stopped while the glide was due.
    EXPECT_EQ(kernel->getParameter(Row::depth), 0.25f);
    kernel->start();
    // The same input is rendered again, now as the cycle starting at frame 512, so the difference
    // below comes from the kernel and not from new input.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512, 512);
    EXPECT_NE(buffers.outputChannel(0)[100], buffers.inputChannel(0)[100]);
}

} // namespace
