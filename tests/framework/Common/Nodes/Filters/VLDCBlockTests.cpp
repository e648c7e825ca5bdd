/*
 * Tests the DC blocker as a bare kernel and as a node. The kernel's output is compared with three
 * references: the closed-form decay of a one-pole filter, one-channel kernels that each run a
 * single signal, and the soundpipe module computed sample by sample. The remaining tests cover
 * unknown addresses, the pass-through after a stop, registration, and a node whose audio unit
 * could not be made.
 */
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlock.hpp"
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlockDSP.hpp"
#include "platform/soundpipe/sp_dcblock.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

std::unique_ptr<VLDSPBase> makeDCBlock(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createDCBlockDSP(channels, rate));
}

TEST(VLDCBlockDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2}) {
        testkit::KernelKitOptions options;
        options.name = "DC block with " + std::to_string(channels) + " channels";
        options.make = makeDCBlock;
        options.channelCount = channels;
        testkit::runKernelChecks(options);
    }
}

TEST(VLDCBlockDSP, AConstantDecaysAsThePoleRadiusToTheNthAtEveryRate) {
    // The same 10 Hz corner is expected at each rate, so the pole has to move with the rate.
    for (double rate : {22050.0, 44100.0, 96000.0, 192000.0}) {
        SCOPED_TRACE(rate);
        auto kernel = makeDCBlock(2, rate);
        testkit::KernelBuffers buffers(2, 4096);
        buffers.fillConstant(0.5f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 4096);
        // At 44100 Hz r is about 0.99858. The first sample of the step passes whole as 0.5, frame
        // 100 gives 0.5 * 0.867 = 0.434, and by frame 4095 about 0.0015 is left.
        const double r = std::exp(-2.0 * std::numbers::pi * 10.0 / rate);
        for (int c = 0; c < 2; ++c)
            for (int n : {0, 1, 100, 4095})
                EXPECT_NEAR(buffers.outputChannel(c)[n], 0.5 * std::pow(r, n), 2e-4) << c << " " << n;
    }
}

// The channels run side by side, each through its own filter: every channel of a three-channel
// kernel gives the samples a one-channel kernel gives for that channel's signal alone.
TEST(VLDCBlockDSP, EachChannelIsFilteredAsIfItRanAlone) {
    auto wide = makeDCBlock(3, 48000.0);
    testkit::KernelBuffers buffers(3, 512);
    // Each channel gets its own offset and its own sine frequency, so samples mixed up between
    // channels would show as a difference.
    for (int c = 0; c < 3; ++c)
        for (int n = 0; n < 512; ++n)
            buffers.inputChannel(c)[n] = 0.3f * static_cast<float>(c + 1) + std::sin(0.01f * static_cast<float>((c + 1) * n));
    testkit::renderCycle(*wide, &buffers.input(), buffers.output(), 512);
    for (int c = 0; c < 3; ++c) {
        auto alone = makeDCBlock(1, 48000.0);
        testkit::KernelBuffers single(1, 512);
        single.inputChannel(0) = buffers.inputChannel(c);
        testkit::renderCycle(*alone, &single.input(), single.output(), 512);
        // The comparison is exact, with no tolerance: however the kernel groups its channels, the
        // arithmetic for each must match that of a lone channel to the last bit.
        for (int n = 0; n < 512; ++n) ASSERT_EQ(buffers.outputChannel(c)[n], single.outputChannel(0)[n]) << c << " " << n;
    }
}

// The kernel leaves denormals to the processor's flush to zero instead of flushing each output
// itself: a step into the kernel gives, cycle after cycle, within 1e-29 of what the module gives
// sample by sample, and once the input falls silent its decay reaches exact zero without a
// subnormal sample, in both channels of a pair and in a third channel on its own.
TEST(VLDCBlockDSP, RingsOutToExactZeroWithoutSubnormalSamples) {
    constexpr double kRate = 48000.0;
    constexpr std::uint32_t kCycle = 512;
    auto kernel = makeDCBlock(3, kRate);
    sp_data* sp = nullptr;
    sp_create(&sp);
    // Set before the modules are initialised, because they take their sample rate from sp and must
    // have the same pole as the kernel.
    sp->sr = static_cast<int>(kRate);
    // One module for each channel, as each carries its own filter state from sample to sample.
    sp_dcblock* modules[3] = {};
    for (sp_dcblock*& m : modules) {
        sp_dcblock_create(&m);
        sp_dcblock_init(sp, m);
    }
    std::uint32_t subnormal = 0;
    // 3 s: the pole's decay takes a full-scale step below the smallest normal float in 1.4 s.
    const std::uint32_t cycles = static_cast<std::uint32_t>(3.0 * kRate) / kCycle;
    testkit::KernelBuffers buffers(3, kCycle);
    for (std::uint32_t cycle = 0; cycle < cycles; ++cycle) {
        // The first two cycles, 1024 frames, hold steps of 0.5, 1.0 and 1.5 on the three channels.
        // The other 279 of the 281 cycles are silent and let the filters ring out.
        for (int c = 0; c < 3; ++c)
            for (std::uint32_t n = 0; n < kCycle; ++n)
                buffers.inputChannel(c)[n] = cycle < 2 ? 0.5f * static_cast<float>(c + 1) : 0.0f;
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), kCycle);
        for (int c = 0; c < 3; ++c)
            for (std::uint32_t n = 0; n < kCycle; ++n) {
                float expected = 0.0f;
                // The modules advance one sample for each call, so this must run for every frame
                // in order, in step with the kernel's cycles.
                sp_dcblock_compute(sp, modules[c], &buffers.inputChannel(c)[n], &expected);
                const float y = buffers.outputChannel(c)[n];
                ASSERT_NEAR(y, expected, 1e-29f) << c << " cycle " << cycle << " frame " << n;
                subnormal += std::fpclassify(y) == FP_SUBNORMAL;
            }
    }
    EXPECT_EQ(subnormal, 0u);
    // The buffers still hold the last cycle, so this reads the very last frame rendered.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(buffers.outputChannel(c)[kCycle - 1], 0.0f) << c;
    for (sp_dcblock*& m : modules) sp_dcblock_destroy(&m);
    sp_destroy(&sp);
}

TEST(VLDCBlockDSP, IgnoresEveryAddressAndPassesThroughWhenStopped) {
    auto kernel = makeDCBlock(3, 44100.0);
    // The kernel has no parameters: a set is dropped and a read gives 0, for low addresses and
    // high ones alike.
    for (AUParameterAddress a : {0ull, 1ull, 2ull, 99ull}) {
        kernel->setParameter(a, 7.0f, true);
        EXPECT_EQ(kernel->getParameter(a), 0.0f);
    }
    kernel->stop();
    testkit::KernelBuffers buffers(3, 300);
    buffers.fillSignal(1000.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 300);
    // memcmp counts bytes: 300 frames of 4-byte floats. The copy must be exact to the bit.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), 300 * 4));
}

TEST(VLDCBlock, RegistersAndInstantiatesWithAnEmptyTree) {
    VLSettings::setEnableLogging(true);
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    // Logging is on and the capture in place before the node is created, so a message about a
    // failed parameter tree during creation would be caught below.
    platform::CapturedLog log;
    auto node = VLDCBlock::create();
    auto registration = AUAudioUnit::registration(VLDCBlock::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLDCBlock");
    EXPECT_EQ(registration->version, 4294967295u);
    EXPECT_EQ(VLDCBlock::ComponentDescription().componentSubType, platform::fourCharCode("dcbk"));
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_EQ(node->avAudioNode(), node->avAudioUnit());
    EXPECT_TRUE(node->internalAU()->canProcessInPlace());
    ASSERT_NE(node->internalAU()->parameterTree(), nullptr);
    // The tree itself exists but holds nothing at address 0, which is different from having no
    // tree.
    EXPECT_EQ(node->internalAU()->parameterTree()->parameterWithAddress(0), nullptr);
    EXPECT_TRUE(node->isStarted());
    node->stop();
    EXPECT_FALSE(node->isStarted());
    for (const auto& m : log.messages()) EXPECT_EQ(m.find("Parameter Tree Failed"), std::string::npos);

    // The fault is tied to the component description and not to one node. It is lifted straight
    // after the creation, so that later nodes of this kind are not affected.
    AUAudioUnit::setInstantiationFault(VLDCBlock::ComponentDescription(), AUInstantiationFault::fail);
    auto orphan = VLDCBlock::create();
    AUAudioUnit::setInstantiationFault(VLDCBlock::ComponentDescription(), AUInstantiationFault::none);
    // The node object is still created, only without an audio unit. It counts as not started, and
    // calling start on it does not change that.
    EXPECT_EQ(orphan->internalAU(), nullptr);
    EXPECT_FALSE(orphan->isStarted());
    orphan->start();
    EXPECT_FALSE(orphan->isStarted());
}

} // namespace
