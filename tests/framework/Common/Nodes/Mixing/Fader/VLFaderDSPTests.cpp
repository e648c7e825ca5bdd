/*
 * Tests the fader's DSP object alone: its gains, the curve of its ramps, channel routing and
 * stopping. Unlike a plain parameter write, which makes the gain jump at the next rendered frame,
 * a scheduled ramp event moves it over a number of frames, shaped by taper, skew and offset. Tests
 * pass such events to renderCycle together with the cycle's start time, so an event's sample time
 * has to fall inside that cycle. Constant input of 1 turns the output into the gain.
 */
#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<VLDSPBase> makeFader(int channels, double rate)
{
    return std::unique_ptr<VLDSPBase>(createFaderDSP(channels, rate));
}

// Builds one event that is not linked to others; a caller chains more through head.next. `at` is
// an absolute sample time, not an offset into the cycle, and `frames` of 0 asks for an immediate
// change.
AURenderEvent rampEvent(AUParameterAddress address, float value, std::uint32_t frames, std::int64_t at = 0)
{
    AURenderEvent e;
    e.parameter.eventType = AURenderEventType::ParameterRamp;
    e.parameter.eventSampleTime = at;
    e.parameter.parameterAddress = address;
    e.parameter.value = value;
    e.parameter.rampDurationSampleFrames = frames;
    return e;
}

TEST(VLFaderDSP, PassesTheSharedKernelChecks)
{
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "fader with " + std::to_string(channels) + " channels";
        options.make = makeFader;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            // Different gains on the two sides, one below and one above unity, make a mix-up
            // visible.
            k.setParameter(VLFaderDSP::leftGain, 0.8f, true);
            k.setParameter(VLFaderDSP::rightGain, 1.3f, true);
        };
        testkit::runKernelChecks(options);
    }
}

TEST(VLFaderDSP, UnityFaderPassesAudioAndAGainChangeJumpsAtTheNextStretch)
{
    auto kernel = makeFader(2, 44100.0);
    testkit::KernelBuffers buffers(2, 256);
    buffers.fillSignal(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), 256 * 4));
    kernel->setParameter(VLFaderDSP::leftGain, 0.5f, false);
    kernel->setParameter(VLFaderDSP::rightGain, 0.5f, false);
    // The new gain is reported before anything has been rendered, and the next cycle carries it
    // from its very first frame.
    EXPECT_EQ(kernel->getParameter(VLFaderDSP::leftGain), 0.5f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256, 256);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 256; ++f)
            ASSERT_EQ(buffers.outputChannel(c)[f], buffers.inputChannel(c)[f] * 0.5f) << c << " " << f;
}

struct CurveCase {
    const char* name;
    float taper;
    float skew;
    float offset;
    int frame;      // frame of a 0 -> 1 ramp over 100 frames
    double expected;
};

TEST(VLFaderDSP, RampsFollowTheTaperSkewAndOffsetCurve)
{
    const CurveCase cases[] = {
        {"linear first frame", 1, 0, 0, 0, 0.0},
        {"linear is a straight line", 1, 0, 0, 37, 0.37},
        {"linear last ramp frame", 1, 0, 0, 99, 0.99},
        {"linear ends at the goal", 1, 0, 0, 100, 1.0},
        {"offset 50 starts half way", 1, 0, 50, 0, 0.5},
        {"offset 50 reaches the goal after 50 frames", 1, 0, 50, 50, 1.0},
        {"taper 2 is slow then fast", 2, 0, 0, 50, 0.25},
        {"taper 2 skew 1 is the mirror image", 2, 1, 0, 50, 1.0 - std::sqrt(0.5)},
        {"taper 2 skew 0.5 is the mean", 2, 0.5f, 0, 50, (0.25 + 1.0 - std::sqrt(0.5)) / 2},
        {"taper 0.5 is fast then slow", 0.5f, 0, 0, 25, 0.5},
    };
    for (const auto& c : cases) {
        auto kernel = makeFader(1, 44100.0);
        kernel->setParameter(VLFaderDSP::leftGain, 0.0f, true);
        testkit::KernelBuffers warm(1, 8);
        warm.fillConstant(1.0f);
        testkit::renderCycle(*kernel, &warm.input(), warm.output(), 8); // take up the jump to 0
        kernel->setParameter(VLFaderDSP::taper, c.taper, false);
        kernel->setParameter(VLFaderDSP::skew, c.skew, false);
        kernel->setParameter(VLFaderDSP::offset, c.offset, false);
        // The warm-up used frames 0 to 7, so both the event and the next cycle start at 8. Frame n
        // of the output is therefore frame n of the ramp.
        AURenderEvent ramp = rampEvent(VLFaderDSP::leftGain, 1.0f, 100, 8);
        testkit::KernelBuffers buffers(1, 200);
        buffers.fillConstant(1.0f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 200, 8, &ramp);
        EXPECT_NEAR(buffers.outputChannel(0)[c.frame], c.expected, 1e-5) << c.name;
    }
}

// The ramp count is a difference of unsigned frame counts: an offset beyond the duration must
// not wrap it into a ramp of four billion frames.
TEST(VLFaderDSP, OffsetLongerThanTheRampEndsAtTheGoalInsteadOfWrapping)
{
    // The first three reach or pass the 100-frame ramp and leave nothing to glide over. The
    // negative value and NaN must not break the frame count either.
    const float offsets[] = {100.0f, 5000.0f, 1e9f, -3.0f, std::nanf("")};
    for (float offset : offsets) {
        auto kernel = makeFader(2, 44100.0);
        kernel->setParameter(VLFaderDSP::offset, offset, false);
        kernel->setParameter(VLFaderDSP::leftGain, 0.25f, false); // jump plus the 1024 count
        AURenderEvent ramp = rampEvent(VLFaderDSP::leftGain, 0.75f, 100, 16);
        testkit::KernelBuffers buffers(2, 300);
        buffers.fillConstant(1.0f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 300, 0, &ramp);
        const auto& out = buffers.outputChannel(0);
        // The ramp starts at frame 16, so the first frame still shows the earlier jump to 0.25.
        EXPECT_EQ(out[0], 0.25f) << offset;
        for (int f = 0; f < 300; ++f) ASSERT_TRUE(std::isfinite(out[f])) << offset;
        // Even a full ramp is over by frame 116, so the goal is due here for every offset.
        EXPECT_EQ(out[299], 0.75f) << offset;
        // Written as a negation so that NaN, for which any comparison is false, is skipped along
        // with the negative offset. For the others the goal must be reached at once, on the
        // event's own frame.
        if (!(offset > 0.0f) || offset < 100.0f) continue;
        EXPECT_EQ(out[16], 0.75f) << offset;
    }
}

struct RoutingCase {
    const char* name;
    bool flip;
    bool mono;
    float left;
    float right;
};

// Only the left input carries a signal. Mono puts half the sum on both sides, (1 + 0) / 2 = 0.5,
// which is the same whether or not the channels are swapped as well.
TEST(VLFaderDSP, FlipSwapsAndMonoSumsTheChannels)
{
    const RoutingCase cases[] = {
        {"neither", false, false, 1.0f, 0.0f},
        {"flip", true, false, 0.0f, 1.0f},
        {"mono", false, true, 0.5f, 0.5f},
        {"mono wins over flip", true, true, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        auto kernel = makeFader(2, 44100.0);
        kernel->setParameter(VLFaderDSP::flipStereo, c.flip ? 1.0f : 0.0f, false);
        kernel->setParameter(VLFaderDSP::mixToMono, c.mono ? 1.0f : 0.0f, false);
        testkit::KernelBuffers buffers(2, 32);
        for (int f = 0; f < 32; ++f) {
            buffers.inputChannel(0)[f] = 1.0f;
            buffers.inputChannel(1)[f] = 0.0f;
        }
        // Rendering in place means the kernel has to read both channels of a frame before writing
        // either, or a flip would lose one of them. The results are therefore read from the input
        // channels.
        testkit::renderCycle(*kernel, &buffers.input(), buffers.inPlace(), 32);
        EXPECT_EQ(buffers.inputChannel(0)[31], c.left) << c.name;
        EXPECT_EQ(buffers.inputChannel(1)[31], c.right) << c.name;
    }
}

TEST(VLFaderDSP, FlagsAsScheduledEventsDoNothingButShapeEventsApplyAtOnce)
{
    auto kernel = makeFader(2, 44100.0);
    AURenderEvent flip = rampEvent(VLFaderDSP::flipStereo, 1.0f, 0);
    AURenderEvent taper = rampEvent(VLFaderDSP::taper, 3.0f, 0);
    // Both events sit at time 0 in one list, so the ignored flag must not stop the taper event
    // behind it from being applied.
    flip.head.next = &taper;
    testkit::KernelBuffers buffers(2, 16);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 16, 0, &flip);
    EXPECT_EQ(kernel->getParameter(VLFaderDSP::flipStereo), 0.0f);
    EXPECT_EQ(kernel->getParameter(VLFaderDSP::taper), 3.0f);
    kernel->setParameter(VLFaderDSP::skew, 7.0f, false);
    // Skew is limited to at most 1, so 7 is stored as 1.
    EXPECT_EQ(kernel->getParameter(VLFaderDSP::skew), 1.0f);
}

TEST(VLFaderDSP, StoppedFaderCopiesAndItsRampResumesAfterStart)
{
    auto kernel = makeFader(2, 44100.0);
    AURenderEvent ramp = rampEvent(VLFaderDSP::leftGain, 0.0f, 100);
    testkit::KernelBuffers buffers(2, 50);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 50, 0, &ramp);
    // The ramp falls from 1 to 0 over 100 frames, so frame 49 is at 1 - 0.49.
    EXPECT_NEAR(buffers.outputChannel(0)[49], 0.51f, 1e-6f);
    kernel->stop();
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 50, 50);
    EXPECT_EQ(buffers.outputChannel(0)[10], 1.0f);
    kernel->start();
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 50, 100);
    // Sample time has moved on by 50 frames during the stop, but the ramp has not: it continues at
    // its frame 50 with 0.5. Had it followed the clock, it would be at 0 here.
    EXPECT_NEAR(buffers.outputChannel(0)[0], 0.5f, 1e-6f);
}

} // namespace
