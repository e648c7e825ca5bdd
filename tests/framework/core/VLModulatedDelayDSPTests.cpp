/*
 * Runs the chorus and flanger kernels through the shared kernel checks, extreme feedback,
 * parameter read-back, and a stop and restart. The factories share one signature, so a table can
 * pair each kernel with its settings and run the same steps over both. Audio passes through
 * KernelBuffers and testkit::renderCycle, and the tests that render several cycles carry the
 * sample time forward from one to the next. Results are judged by bounds or against a second
 * kernel, not against stored output.
 */
#include "framework/core/VLModulatedDelayDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

using Row = VLModulatedDelayRows;

// Takes ownership of the raw pointer that the create function returns.
std::unique_ptr<VLDSPBase> makeChorus(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createChorusDSP(channels, rate));
}
std::unique_ptr<VLDSPBase> makeFlanger(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createFlangerDSP(channels, rate));
}

TEST(VLModulatedDelayDSP, ChorusAndFlangerPassTheSharedKernelChecks) {
    struct Kernel { const char* name; decltype(&makeChorus) make; };
    for (const Kernel& k : {Kernel{"chorus", makeChorus}, Kernel{"flanger", makeFlanger}}) {
        for (int channels : {1, 2, 3}) {
            testkit::KernelKitOptions sweeping;
            sweeping.name = std::string(k.name) + " sweeping, " + std::to_string(channels) + " channels";
            sweeping.make = k.make;
            sweeping.channelCount = channels;
            // Passing true sets a value at once, so the sweep is at its full settings from the
            // first frame instead of gliding towards them.
            sweeping.configure = [](VLDSPBase& kernel) {
                kernel.setParameter(Row::frequency, 3.0f, true);
                kernel.setParameter(Row::depth, 0.8f, true);
                kernel.setParameter(Row::dryWetMix, 0.5f, true);
            };
            testkit::runKernelChecks(sweeping);
        }
    }
    // With the sweep and its feedback modulation at rest, the flanger's output at a constant
    // input of 1 is 1 + mix (feedback 0.5 doubles the delayed signal): it follows the mix's glide.
    for (int channels : {1, 2}) {
        testkit::KernelKitOptions gliding;
        gliding.name = "flanger gliding, " + std::to_string(channels) + " channels";
        gliding.make = makeFlanger;
        gliding.channelCount = channels;
        gliding.configure = [](VLDSPBase& kernel) {
            kernel.setParameter(Row::frequency, 0.0f, true);
            kernel.setParameter(Row::depth, 0.0f, true);
            // A constant input of 1 settles at 1 / (1 - 0.5) = 2 in the delay line, so the output
            // is (1 - mix) x 1 + mix x 2.
            kernel.setParameter(Row::feedback, 0.5f, true);
            kernel.setParameter(Row::rampDuration, 0.05f, false);
        };
        // The 0.05 s ramp set above lasts 0.05 x 44100 = 2205 frames, so the output moves by 1 /
        // 2205 a frame. The allowance of 8 / 2205, about 0.0036, is eight frames of that movement,
        // plus a little for rounding.
        gliding.step = testkit::ParameterStep{Row::dryWetMix, 0.0f, 1.0f, 2205, 8.0f / 2205.0f + 1e-4f, 0};
        testkit::runKernelChecks(gliding);
    }
}

TEST(VLModulatedDelayDSP, FeedbackIsHeldBelowAGrowingLoopAndNegativeFeedbackIsAccepted) {
    struct Case { const char* name; decltype(&makeChorus) make; float feedback; };
    const Case cases[] = {{"chorus at 1.5", makeChorus, 1.5f},
                          {"chorus at -0.5", makeChorus, -0.5f},
                          {"flanger at -4", makeFlanger, -4.0f},
                          {"flanger at 1", makeFlanger, 1.0f}};
    for (const Case& c : cases) {
        auto kernel = c.make(2, 44100.0);
        kernel->setParameter(Row::feedback, c.feedback, true);
        kernel->setParameter(Row::depth, 1.0f, true);
        kernel->setParameter(Row::dryWetMix, 1.0f, true);
        // Reading back gives the value as it was set, even where the loop itself has to run at a
        // smaller gain to stay within the bound checked below.
        EXPECT_EQ(kernel->getParameter(Row::feedback), c.feedback) << c.name << ": the kernel keeps the value";
        testkit::KernelBuffers buffers(2, 44100);
        // The seed is fixed, so each case hears the same noise and a failure can be repeated.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        float peak = 0.0f;
        // Ten seconds give a loop whose gain is slightly too high time to grow past the bound. The
        // delay state carries over from one second to the next.
        for (int second = 0; second < 10; ++second) {
            for (int ch = 0; ch < 2; ++ch)
                for (float& x : buffers.inputChannel(ch)) x = noise(random);
            // Ten windows of 4410 frames cover the one-second buffer, and the sample time keeps
            // counting across seconds.
            for (std::uint32_t at = 0; at < 44100; at += 4410) {
                buffers.window(at, 4410);
                testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 4410,
                                     second * 44100 + static_cast<std::int64_t>(at));
            }
            // Goes back to the whole second before the peak scan and the next fill of noise.
            buffers.window(0, 44100);
            for (int ch = 0; ch < 2; ++ch)
                for (float y : buffers.outputChannel(ch)) peak = std::max(peak, std::fabs(y));
        }
        // A loop gain of at most 0.95 x 1.05 bounds the output by 1 / (1 - 0.9975) = 400 times the input.
        EXPECT_LT(peak, 400.0f) << c.name;
        EXPECT_TRUE(std::isfinite(peak)) << c.name;
    }
}

TEST(VLModulatedDelayDSP, ReadsBackItsSettingsAndRefusesValuesThatAreNotFinite) {
    auto chorus = makeChorus(2, 44100.0);
    // The mode is cut down to a whole number, not rounded: 2.7 becomes 2, where rounding would
    // give 3.
    chorus->setParameter(VLChorusParameters::chorusMode, 2.7f, true);
    EXPECT_EQ(chorus->getParameter(VLChorusParameters::chorusMode), 2.0f);
    chorus->setParameter(VLChorusParameters::chorusMode, std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_EQ(chorus->getParameter(VLChorusParameters::chorusMode), 2.0f);
    chorus->setParameter(Row::depth, 7.0f, true);
    EXPECT_EQ(chorus->getParameter(Row::depth), 7.0f) << "no clamping";
    // A refused value leaves the earlier one in place, so depth stays at 7 and does not fall back
    // to a default.
    chorus->setParameter(Row::depth, std::numeric_limits<float>::infinity(), true);
    EXPECT_EQ(chorus->getParameter(Row::depth), 7.0f);
    chorus->setParameter(Row::rampDuration, 0.5f, false);
    EXPECT_FLOAT_EQ(chorus->getParameter(Row::rampDuration), 0.5f);
    auto flanger = makeFlanger(2, 44100.0);
    EXPECT_EQ(flanger->getParameter(5), 0.0f) << "the flanger has no mode";
    EXPECT_EQ(flanger->getParameter(Row::dryWetMix), 0.5f);
}

TEST(VLModulatedDelayDSP, StopPassesThroughAndStartResumesWithTheDelayAndSweepItHad) {
    auto resumed = makeChorus(2, 44100.0);
    // The reference is never stopped, so its output is what the resumed kernel has to match.
    auto reference = makeChorus(2, 44100.0);
    for (auto* k : {resumed.get(), reference.get()}) {
        k->setParameter(Row::depth, 1.0f, true);
        k->setParameter(Row::dryWetMix, 0.5f, true);
    }
    testkit::KernelBuffers a(2, 2048);
    testkit::KernelBuffers b(2, 2048);
    // Both buffers are filled with the same arguments, here and again before the second pass, so
    // the kernels hear the same input.
    a.fillSignal(1.0f, 4);
    b.fillSignal(1.0f, 4);
    testkit::renderCycle(*resumed, &a.input(), a.output(), 2048);
    testkit::renderCycle(*reference, &b.input(), b.output(), 2048);
    resumed->stop();
    testkit::KernelBuffers during(3, 512);
    during.fillSignal(0.7f, 9);
    testkit::renderCycle(*resumed, &during.input(), during.output(), 512, 2048);
    // The comparison is exact because a stopped kernel has to hand the input through unchanged,
    // although the mix is still set to 0.5.
    for (std::uint32_t f = 0; f < 512; ++f) ASSERT_EQ(during.outputChannel(1)[f], during.inputChannel(1)[f]);
    resumed->start();
    a.fillSignal(1.0f, 5);
    b.fillSignal(1.0f, 5);
    testkit::renderCycle(*resumed, &a.input(), a.output(), 2048, 2560);
    // The reference goes straight from frame 2048 to 2560 without rendering the 512 frames
    // between. Equal output therefore means that the stopped cycle moved neither the delay line
    // nor the sweep of the resumed kernel.
    testkit::renderCycle(*reference, &b.input(), b.output(), 2048, 2560);
    for (int c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < 2048; ++f) ASSERT_EQ(a.outputChannel(c)[f], b.outputChannel(c)[f]) << f;
}

} // namespace
