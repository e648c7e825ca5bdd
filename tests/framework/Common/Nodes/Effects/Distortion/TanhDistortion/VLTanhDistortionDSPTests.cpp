/*
 * Checks the tanh distortion kernel without an engine. Each test gets its kernel from
 * makeDistortion, sets parameters by address and renders from test buffers. The curve is compared
 * with the Soundpipe function using the values the kernel should have clamped to, so a wrong clamp
 * and a wrong curve both show up as a sample that differs. The stop and start test uses a single
 * kernel throughout, so its calls depend on their order.
 */
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortionDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using Row = VLTanhDistortionParameters;

std::unique_ptr<VLDSPBase> makeDistortion(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createTanhDistortionDSP(channels, rate));
}

TEST(VLTanhDistortionDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "tanh distortion with " + std::to_string(channels) + " channels";
        options.make = makeDistortion;
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Row::positiveShapeParameter, 0.3f, true);
            // A ramp of 0.05 s is 2205 frames at 44100 Hz. The postgain moves by 1.0 over them, so
            // the bound below is eight frames' worth of glide, scaled by 1.35 for the constant:
            // about 0.0049.
            k.setParameter(Row::rampDuration, 0.05f, false);
        };
        // For an input of 1 the output is postgain x a constant: it follows the postgain's glide.
        options.step = testkit::ParameterStep{Row::postgain, 0.5f, 1.5f, 2205, 8.0f / 2205.0f * 1.35f, 0};
        testkit::runKernelChecks(options);
    }
}

// Started, the kernel tells the engine that silence in is silence out at once, and it is: at
// every corner of the gains and shapes, a buffer of zeros after loud input renders as zeros.
TEST(VLTanhDistortionDSP, StartedItHasNoTailAndSilenceInIsSilenceOut) {
    for (const float shape : {0.0f, 10.0f, -10.0f})
        for (const float pregain : {0.0f, 10.0f}) {
            SCOPED_TRACE(::testing::Message() << "shape " << shape << ", pregain " << pregain);
            auto kernel = makeDistortion(2, 44100.0);
            kernel->setParameter(Row::positiveShapeParameter, shape, true);
            // The two shapes get opposite signs, so a shape of 10 runs as 10 and -10. With the two
            // pregains this makes six kernels, each with a postgain of 10 that would magnify
            // anything left over.
            kernel->setParameter(Row::negativeShapeParameter, -shape, true);
            kernel->setParameter(Row::pregain, pregain, true);
            kernel->setParameter(Row::postgain, 10.0f, true);
            testkit::expectSilenceOutOfSilenceAtOnce(*kernel);
        }
}

TEST(VLTanhDistortionDSP, EveryChannelRunsTheClampedCurve) {
    struct Case { const char* name; AUParameterAddress address; float value; float runsWith; };
    // The value written and the value the curve runs with are separate columns. The first row is
    // in range and so passes unchanged, while a pregain of 12 must sound exactly like 10.
    const Case cases[] = {
        {"defaults", Row::pregain, 2.0f, 2.0f},
        {"pregain 12 runs at 10", Row::pregain, 12.0f, 10.0f},
        {"negative shape -15 runs at -10", Row::negativeShapeParameter, -15.0f, -10.0f},
        {"postgain below 0", Row::postgain, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int channels : {1, 2, 3}) {
            auto kernel = makeDistortion(channels, 44100.0);
            kernel->setParameter(c.address, c.value, true);
            EXPECT_EQ(kernel->getParameter(c.address), c.runsWith);
            sp_dist expected;
            // The address serves as an index here, so this order must match the numbering of the
            // parameters: pregain 0, postgain 1, positive shape 2, negative shape 3. Renumbering
            // them without changing this array would set the wrong field. The fields not chosen
            // keep the defaults of sp_dist, which the kernel's defaults have to equal.
            float* inputs[] = {&expected.pregain, &expected.postgain, &expected.shape1, &expected.shape2};
            *inputs[c.address] = c.runsWith;
            testkit::KernelBuffers buffers(channels, 300);
            buffers.fillSignal(1.5f);
            testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 300);
            for (int ch = 0; ch < channels; ++ch)
                for (int f = 0; f < 300; ++f)
                    ASSERT_EQ(buffers.outputChannel(ch)[f],
                              platform::soundpipe::distSample(expected, buffers.inputChannel(ch)[f]))
                        << "channel " << ch << " frame " << f;
        }
    }
}

TEST(VLTanhDistortionDSP, StoppedDistortionPassesItsInputAndTheRampDurationReadsInSeconds) {
    auto kernel = makeDistortion(2, 44100.0);
    kernel->setParameter(Row::rampDuration, 0.1f, false);
    EXPECT_FLOAT_EQ(kernel->getParameter(Row::rampDuration), 0.1f); // 4410 frames
    // Stopped, the kernel must copy its input bit for bit, hence the byte comparison over 256
    // floats of 4 bytes. A signal scaled to 4 would be changed visibly by the curve.
    kernel->stop();
    testkit::KernelBuffers buffers(2, 256);
    buffers.fillSignal(4.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), 256 * 4));
    kernel->start();
    // The second cycle starts at frame 256, where the first ended. The bound of 0.5 is the default
    // postgain, since tanh itself stays within 1.
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256, 256);
    EXPECT_LE(std::fabs(buffers.outputChannel(0)[7]), 0.5f);
}

} // namespace
