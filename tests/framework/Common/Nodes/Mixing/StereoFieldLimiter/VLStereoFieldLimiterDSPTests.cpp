/*
 * Runs the stereo field limiter kernel directly on test buffers and checks its blend, its ramp
 * timing and its pass-through cases. Parameters are written before a cycle, at once when the last
 * argument is true and as a glide when it is false. Most tests let the kit run a whole cycle,
 * while the ramp test calls process() itself to change a parameter in the middle of one.
 */
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Takes ownership of the raw pointer from the factory function and doubles as the `make` option of
// the shared kernel checks.
std::unique_ptr<VLDSPBase> makeLimiter(int channels, double rate)
{
    return std::unique_ptr<VLDSPBase>(createStereoFieldLimiterDSP(channels, rate));
}

TEST(VLStereoFieldLimiterDSP, PassesTheSharedKernelChecks)
{
    // Covers fewer channels than a pair, exactly a pair, and a pair with one extra channel.
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "limiter with " + std::to_string(channels) + " channels";
        options.make = makeLimiter;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setParameter(VLStereoFieldLimiterDSP::amount, 0.6f, true);
            k.setParameter(VLStereoFieldLimiterDSP::rampDuration, 0.05f, false);
        };
        // No glide check through the kit: its constant input of 1 on both sides gives 1 at
        // every amount. The glide is checked below with unequal channels.
        testkit::runKernelChecks(options);
    }
}

// Each output is its own input times (1 - amount / 2) plus the opposite input times amount / 2.
// For amount 0.25 with inputs 0 and 1 that gives 0.125 on the left and 0.875 on the right.
struct BlendCase {
    const char* name;
    float amount;
    float left;
    float right;
    float expectedLeft;
    float expectedRight;
};

TEST(VLStereoFieldLimiterDSP, BlendsEachChannelWithTheOppositeOneByTheAmount)
{
    const BlendCase cases[] = {
        {"amount 0 passes the pair", 0.0f, 0.3f, -0.7f, 0.3f, -0.7f},
        {"amount 1 with opposite signs cancels", 1.0f, 1.0f, -1.0f, 0.0f, 0.0f},
        {"amount 1 gives the mid on both", 1.0f, 1.0f, 0.0f, 0.5f, 0.5f},
        {"amount 0.5 gives three quarters and one quarter", 0.5f, 1.0f, 0.0f, 0.75f, 0.25f},
        {"amount 0.25", 0.25f, 0.0f, 1.0f, 0.125f, 0.875f},
    };
    for (const auto& c : cases) {
        auto kernel = makeLimiter(2, 44100.0);
        kernel->setParameter(VLStereoFieldLimiterDSP::amount, c.amount, true);
        testkit::KernelBuffers buffers(2, 16);
        for (int f = 0; f < 16; ++f) {
            buffers.inputChannel(0)[f] = c.left;
            buffers.inputChannel(1)[f] = c.right;
        }
        // In place: both inputs must be read before either output is written.
        testkit::renderCycle(*kernel, &buffers.input(), buffers.inPlace(), 16);
        // The render was in place, so the results are in the input channels. With amount 1 and
        // inputs 1 and 0, writing the left first would make the right (0 + 0.5) / 2 = 0.25 instead
        // of 0.5.
        EXPECT_FLOAT_EQ(buffers.inputChannel(0)[15], c.expectedLeft) << c.name;
        EXPECT_FLOAT_EQ(buffers.inputChannel(1)[15], c.expectedRight) << c.name;
    }
}

TEST(VLStereoFieldLimiterDSP, NewAmountTakesEffectAtTheNextMultipleOfEightAndGlides)
{
    auto kernel = makeLimiter(2, 44100.0);
    kernel->setParameter(VLStereoFieldLimiterDSP::amount, 0.0f, true);
    // Room for the 8 frames before the ramp, its 10000 frames and one more step of 8 at the
    // target.
    testkit::KernelBuffers buffers(2, 10016);
    for (int f = 0; f < 10016; ++f) {
        buffers.inputChannel(0)[f] = 1.0f;
        buffers.inputChannel(1)[f] = 0.0f;
    }
    // A cycle cut at frame 4 (as an event would cut it), with the change between the stretches.
    kernel->setBuffers(&buffers.input(), &buffers.output());
    // Without the kit's cycle helper the clock has to be set by hand before each stretch, in line
    // with the offset passed to process().
    kernel->now = 0;
    kernel->process(4, 0);
    kernel->setParameter(VLStereoFieldLimiterDSP::amount, 1.0f, false);
    kernel->now = 4;
    // Frame 4 is not a multiple of eight, so frames 4 to 7 keep the old amount and the new one is
    // picked up at frame 8.
    kernel->process(10012, 4);
    const auto& right = buffers.outputChannel(1);
    for (int f = 0; f < 16; ++f) EXPECT_EQ(right[f], 0.0f) << f; // step at 8 starts the ramp at 0
    // One step into the ramp the amount is 8 / 10000 = 0.0008, and the right side gets half of
    // that from the left input of 1: 0.0004.
    EXPECT_NEAR(right[16], 8.0f / 10000.0f * 0.5f, 1e-6f);
    // The ramp began at 8 and lasts 10000 frames, so this is the first frame at amount 1.
    EXPECT_FLOAT_EQ(right[10008], 0.5f);
}

TEST(VLStereoFieldLimiterDSP, StoppedMonoAndExtraChannelsPassThroughUnchanged)
{
    struct Case {
        const char* name;
        int channels;
        bool stopped;
        // Index of the first channel expected to be a plain copy. With three channels it is 2,
        // because the pair before it is blended.
        int firstPassed;
    };
    for (const Case c : {Case{"stopped pair", 2, true, 0}, Case{"mono", 1, false, 0},
                         Case{"third channel", 3, false, 2}}) {
        auto kernel = makeLimiter(c.channels, 44100.0);
        if (c.stopped) kernel->stop();
        testkit::KernelBuffers buffers(c.channels, 200);
        buffers.fillSignal(1.0f);
        // The output starts with a foreign value, so a channel that was skipped instead of copied
        // fails the comparison.
        buffers.fillOutput(9.0f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 200);
        for (int ch = c.firstPassed; ch < c.channels; ++ch)
            EXPECT_EQ(0, std::memcmp(buffers.outputChannel(ch).data(), buffers.inputChannel(ch).data(), 200 * 4))
                << c.name << " channel " << ch;
    }
}

TEST(VLStereoFieldLimiterDSP, OutputWithoutMemoryIsPointedAtTheInput)
{
    auto kernel = makeLimiter(2, 44100.0);
    kernel->setParameter(VLStereoFieldLimiterDSP::amount, 0.5f, true);
    kernel->stop();
    testkit::KernelBuffers buffers(2, 32);
    buffers.fillSignal(1.0f);
    // Works on a copy of the list, so clearing the data pointers does not touch the kit's own
    // output list.
    AudioBufferList output = buffers.output();
    output.mBuffers[0].mData = nullptr;
    output.mBuffers[1].mData = nullptr;
    testkit::renderCycle(*kernel, &buffers.input(), output, 32);
    // Comparing addresses rather than samples shows that the input memory is handed on and nothing
    // is copied.
    EXPECT_EQ(output.mBuffers[0].mData, buffers.input().mBuffers[0].mData);
    EXPECT_EQ(output.mBuffers[1].mData, buffers.input().mBuffers[1].mData);
}

TEST(VLStereoFieldLimiterDSP, ParameterEventsLeaveTheAmountUnchanged)
{
    auto kernel = makeLimiter(2, 44100.0);
    AURenderEvent event;
    event.parameter.eventType = AURenderEventType::ParameterRamp;
    event.parameter.parameterAddress = VLStereoFieldLimiterDSP::amount;
    event.parameter.value = 0.0f;
    // The ramp length of 16 frames differs from the kernel's own, so the last check would also
    // notice an event that changed the duration.
    event.parameter.rampDurationSampleFrames = 16;
    testkit::KernelBuffers buffers(2, 64);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 64, 0, &event);
    // The samples could not show a changed amount, because equal inputs of 1 blend to 1 at any
    // amount. The parameter is read back instead.
    EXPECT_EQ(kernel->getParameter(VLStereoFieldLimiterDSP::amount), 1.0f);
    EXPECT_FLOAT_EQ(kernel->getParameter(VLStereoFieldLimiterDSP::rampDuration), 10000.0f / 44100.0f);
}

} // namespace
