/*
 * Runs a kernel that only supplies a per-sample hook, to check what the base class adds around it:
 * the Soundpipe record set up by init, the copy while stopped and the silence used in place of an
 * input.
 */
#include "framework/core/VLSoundpipeDSPBase.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

namespace {

// A kernel that halves every sample through the per-sample hook.
class HalvingKernel final : public VLSoundpipeDSPBase {
public:
    void processSample(int, float* in, float* out) noexcept override { *out = *in * 0.5f; }
};

std::unique_ptr<VLDSPBase> makeHalving(int channels, double rate) {
    auto kernel = std::make_unique<HalvingKernel>();
    kernel->init(channels, rate);
    return kernel;
}

TEST(VLSoundpipeDSPBase, InitGivesTheRecordTheRateAndChannelsAndReusesIt) {
    HalvingKernel kernel;
    kernel.init(2, 48000.7);
    ASSERT_NE(kernel.sp, nullptr);
    // The record holds the rate as a whole number, so 48000.7 becomes 48000.
    EXPECT_EQ(kernel.sp->sr, 48000);
    EXPECT_EQ(kernel.sp->nchan, 2);
    sp_data* first = kernel.sp;
    kernel.init(1, 22050.0);
    EXPECT_EQ(kernel.sp, first);
    EXPECT_EQ(kernel.sp->sr, 22050);
    EXPECT_EQ(kernel.sp->nchan, 1);
}

TEST(VLSoundpipeDSPBase, PerSampleKernelsPassTheSharedChecksAndCopyWhenStopped) {
    testkit::KernelKitOptions options;
    options.name = "halving per-sample kernel";
    options.make = makeHalving;
    testkit::runKernelChecks(options);

    auto kernel = makeHalving(2, 44100.0);
    kernel->stop();
    testkit::KernelBuffers buffers(2, 64);
    buffers.fillSignal(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 64);
    // A running kernel would give half the input here; equal channels mean the hook had no effect.
    EXPECT_EQ(buffers.outputChannel(1), buffers.inputChannel(1));
}

TEST(VLSoundpipeDSPBase, AKernelWithoutInputReadsSilence) {
    auto kernel = makeHalving(1, 44100.0);
    testkit::KernelBuffers buffers(1, 16);
    // The output starts at 3.0, so a kernel that wrote nothing would fail.
    buffers.fillOutput(3.0f);
    testkit::renderCycle(*kernel, nullptr, buffers.output(), 16);
    EXPECT_EQ(buffers.outputChannel(0)[15], 0.0f);
}

} // namespace
