/*
 * Tests the booster's DSP object without an engine, looking at gain routing, ramps, stopping and
 * parameter access. Gains set with a true last argument hold from the first rendered frame, while
 * those set with false become the target of a ramp that moves once every eight frames. Inputs of
 * constant 1 make the output read as the gain itself, so the ramp tests compare samples with the
 * expected curve directly. The ramp lives in the kernel and advances only while it renders and is
 * started.
 */
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// createBoosterDSP returns a raw pointer that the caller owns; wrapping it here frees the kernel
// when the test ends.
std::unique_ptr<VLDSPBase> makeBooster(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createBoosterDSP(channels, rate));
}

// The two gains differ, and neither is 1, so a swapped channel or a skipped multiplication changes
// the output. The small extra 1e-5 in the step limit leaves room for float rounding.
testkit::KernelKitOptions boosterOptions(int channels) {
    testkit::KernelKitOptions options;
    options.name = "booster with " + std::to_string(channels) + " channels";
    options.make = makeBooster;
    options.channelCount = channels;
    options.configure = [](VLDSPBase& k) {
        k.setParameter(VLBoosterDSP::leftGain, 1.5f, true);
        k.setParameter(VLBoosterDSP::rightGain, 0.25f, true);
        k.setParameter(VLBoosterDSP::rampDuration, 0.05f, false);
    };
    // 0.05 s at 44100 Hz is 2205 frames: a gain step of 1 moves at most 8/2205 per step.
    options.step = testkit::ParameterStep{VLBoosterDSP::leftGain, 0.5f, 1.5f, 2205, 8.0f / 2205.0f + 1e-5f, 0};
    return options;
}

TEST(VLBoosterDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) testkit::runKernelChecks(boosterOptions(channels));
}

TEST(VLBoosterDSP, FirstChannelTakesTheLeftGainAndEveryOtherTheRightGain) {
    // Unity gains give the input bit for bit, 0 gives zeros; in place as into other buffers.
    const float gains[][2] = {{2.0f, 0.5f}, {1.0f, 1.0f}, {1.0f, 0.25f}, {0.0f, 1.0f}};
    for (const auto& [left, right] : gains)
        for (int channels : {1, 2, 3})
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << channels << " channels, gains " << left << " and " << right
                                                << (inPlace ? ", in place" : ""));
                auto kernel = makeBooster(channels, 44100.0);
                kernel->setParameter(VLBoosterDSP::leftGain, left, true);
                kernel->setParameter(VLBoosterDSP::rightGain, right, true);
                testkit::KernelBuffers buffers(channels, 100);
                buffers.fillSignal(1.0f);
                // Rendering in place overwrites the input, so the expected values need a copy
                // taken beforehand.
                std::vector<std::vector<float>> input;
                for (int c = 0; c < channels; ++c)
                    input.emplace_back(buffers.inputChannel(c).begin(), buffers.inputChannel(c).end());
                testkit::renderCycle(*kernel, &buffers.input(), inPlace ? buffers.input() : buffers.output(), 100);
                for (int c = 0; c < channels; ++c) {
                    const auto& out = inPlace ? buffers.inputChannel(c) : buffers.outputChannel(c);
                    for (int f = 0; f < 100; ++f)
                        ASSERT_EQ(out[f], input[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] * (c == 0 ? left : right)) << c << ":" << f;
                }
            }
}

TEST(VLBoosterDSP, StoppedBoosterPassesItsInputBitForBit) {
    auto kernel = makeBooster(2, 44100.0);
    kernel->setParameter(VLBoosterDSP::leftGain, 1.7f, true);
    kernel->stop();
    testkit::KernelBuffers buffers(2, 300);
    // A level of 1000 would reveal clipping and the smallest denormal would reveal flushing to
    // zero; memcmp over 300 four-byte floats catches either.
    buffers.fillSignal(1000.0f);
    buffers.inputChannel(1)[5] = std::numeric_limits<float>::denorm_min();
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 300);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), 300 * 4));
}

TEST(VLBoosterDSP, DefaultRampDurationMakesAChangeOneJumpOverEightFrames) {
    auto kernel = makeBooster(1, 44100.0);
    kernel->setParameter(VLBoosterDSP::rampDuration, 0.0002f, false); // 8 frames
    // 0.0002 s is 8.82 frames at 44100 Hz and is cut to 8, so the getter returns the duration of
    // the whole frames, not the value written.
    EXPECT_FLOAT_EQ(kernel->getParameter(VLBoosterDSP::rampDuration), 8.0f / 44100.0f);
    kernel->setParameter(VLBoosterDSP::leftGain, 2.0f, false);
    // The ramp's target is reported; it takes the request at the next ramp step.
    EXPECT_EQ(kernel->getParameter(VLBoosterDSP::leftGain), 1.0f);
    testkit::KernelBuffers buffers(1, 32);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 32);
    EXPECT_EQ(kernel->getParameter(VLBoosterDSP::leftGain), 2.0f);
    const auto& out = buffers.outputChannel(0);
    // The ramp is evaluated at the start of each eight-frame step and held. Frame 0 gives the old
    // gain, and frame 8 is already the end of the ramp.
    for (int f = 0; f < 8; ++f) EXPECT_EQ(out[f], 1.0f) << f;
    for (int f = 8; f < 32; ++f) EXPECT_EQ(out[f], 2.0f) << f;
}

TEST(VLBoosterDSP, LongRampGlidesInStepsOfEightFrames) {
    auto kernel = makeBooster(1, 44100.0);
    kernel->setParameter(VLBoosterDSP::rampDuration, 0.5f, false);
    EXPECT_FLOAT_EQ(kernel->getParameter(VLBoosterDSP::rampDuration), 0.5f);
    kernel->setParameter(VLBoosterDSP::leftGain, 2.0f, false);
    // The extra 64 frames hold the settled gain. They also keep the last step in bounds, since
    // 22050 is no multiple of 8 and the step from 22048 runs to 22055.
    testkit::KernelBuffers buffers(1, 22050 + 64);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 22050 + 64);
    const auto& out = buffers.outputChannel(0);
    for (int f = 0; f < 22050; f += 8) {
        // The default ramp type is linear, and each step shows the value at its first frame: 1 for
        // frames 0 to 7, then 1 + 8/22050, about 1.00036, for frames 8 to 15.
        const float expected = 1.0f + static_cast<float>(f) / 22050.0f;
        for (int i = 0; i < 8; ++i) ASSERT_NEAR(out[f + i], expected, 1e-6f) << "frame " << f + i;
    }
    EXPECT_EQ(out[22050 + 63], 2.0f);
}

TEST(VLBoosterDSP, ExponentialRampTypeShapesRisingAndFallingGains) {
    struct Case { const char* name; float from, to; double (*curve)(double); };
    // Each curve maps progress x to the share of the change already made. Half way, the rising one
    // gives 0.1, so the gain is 0.1; the falling one gives 0.707, so the gain is 0.293.
    const Case cases[] = {
        {"rising follows the power curve", 0.0f, 1.0f, [](double x) { return std::pow(0.1, 2 * (1 - x)); }},
        {"falling follows the quarter sine", 1.0f, 0.0f,
         [](double x) { return std::sin(x * 3.14159265358979323846 / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kernel = makeBooster(1, 44100.0);
        kernel->setParameter(VLBoosterDSP::leftGain, c.from, true);
        kernel->setParameter(VLBoosterDSP::rampDuration, 0.01f, false); // 441 frames
        kernel->setParameter(VLBoosterDSP::rampType, 1.0f, false);
        kernel->setParameter(VLBoosterDSP::leftGain, c.to, false);
        testkit::KernelBuffers buffers(1, 512);
        buffers.fillConstant(1.0f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
        // The check starts at the second step: at x = 0 the rising formula gives 0.01 and not the
        // starting gain of 0. It samples the first frame of each step up to 440.
        for (int f = 8; f < 441; f += 8)
            ASSERT_NEAR(buffers.outputChannel(0)[f], c.from + (c.to - c.from) * c.curve(f / 441.0), 1e-5) << f;
        EXPECT_EQ(buffers.outputChannel(0)[511], c.to);
    }
}

TEST(VLBoosterDSP, StoppedBoosterFreezesItsRampsUntilStarted) {
    auto kernel = makeBooster(1, 44100.0);
    kernel->setParameter(VLBoosterDSP::rampDuration, 0.01f, false);
    kernel->setParameter(VLBoosterDSP::leftGain, 2.0f, false);
    kernel->stop();
    testkit::KernelBuffers buffers(1, 1024);
    buffers.fillConstant(1.0f);
    // 1024 frames are more than twice the 441 of the ramp, so a ramp that ran on while stopped
    // would be over and frame 0 after start would show 2 instead of 1.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 1024, 0);
    EXPECT_EQ(buffers.outputChannel(0)[1023], 1.0f);
    kernel->start();
    // The ramp starts at the first step after start, from the old gain.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 1024, 1024);
    EXPECT_EQ(buffers.outputChannel(0)[0], 1.0f);
    EXPECT_EQ(buffers.outputChannel(0)[1023], 2.0f);
}

TEST(VLBoosterDSP, UnknownAddressesAreIgnoredAndReadAsZero) {
    auto kernel = makeBooster(2, 44100.0);
    // Writing to an unknown address must leave the known ones alone, so the defaults are read
    // afterwards: linear ramp type and both gains at 1.
    kernel->setParameter(99, 5.0f, true);
    EXPECT_EQ(kernel->getParameter(99), 0.0f);
    EXPECT_EQ(kernel->getParameter(VLBoosterDSP::rampType), 0.0f);
    EXPECT_EQ(kernel->getParameter(VLBoosterDSP::leftGain), 1.0f);
    EXPECT_EQ(kernel->getParameter(VLBoosterDSP::rightGain), 1.0f);
}

} // namespace
