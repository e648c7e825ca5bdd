/*
 * Drives the balancer kernel directly with hand-built buffer lists and checks the gain it derives
 * from the power of two signals. Each test fills the vectors of a Lists and calls render, which
 * hands the three lists to the kernel and runs one cycle inside a render-thread scope. The kernel
 * keeps its state between cycles, so a test that needs a settled gain renders several thousand
 * frames or more and judges only the later output.
 */
#include "framework/Common/Nodes/Mixing/Balancer/VLBalancerDSPKernel.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// The buffer lists hold raw pointers into the vectors, so a vector must not be resized while its
// list is in use. A test may still move the pointers along to render a later slice.
struct Lists {
    std::vector<std::vector<float>> signal, comparator, output;
    AudioBufferList in, comp, out;
    Lists(std::uint32_t channels, std::uint32_t frames)
        : signal(channels, std::vector<float>(frames)), comparator(channels, std::vector<float>(frames)),
          output(channels, std::vector<float>(frames)) {
        in.mNumberBuffers = comp.mNumberBuffers = out.mNumberBuffers = channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            in.mBuffers[c].mData = signal[c].data();
            comp.mBuffers[c].mData = comparator[c].data();
            out.mBuffers[c].mData = output[c].data();
        }
    }
};

// setBuffers takes output, signal and comparator in that order and runs before the cycle, so
// pointers a test has just moved take effect. The timestamp starts at zero on each call and no
// events are passed.
void render(VLBalancerDSPKernel& kernel, Lists& lists, std::uint32_t frames)
{
    kernel.setBuffers(&lists.out, &lists.in, &lists.comp);
    AudioTimeStamp t{};
    platform::RenderThreadScope scope;
    kernel.processWithEvents(&t, frames, nullptr);
}

// Mean square of the samples from `from` to the end. `from` must be below the size, or there is
// nothing to divide by.
double power(const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return sum / static_cast<double>(x.size() - from);
}

struct BalanceCase {
    const char* name;
    double rate;
    float signalLevel;
    float comparatorLevel;
};

TEST(VLBalancerDSPKernel, OutputPowerSettlesOnTheComparatorPower)
{
    // A sine's mean square is half its squared amplitude, a constant's is its square. So 0.8 gives
    // 0.32 against 0.04, a gain of about 0.35, and 0.05 gives 0.00125 against 0.36, a gain of
    // about 17.
    const BalanceCase cases[] = {
        {"turns a loud signal down", 44100.0, 0.8f, 0.2f},
        {"turns a quiet signal up", 48000.0, 0.05f, 0.6f},
    };
    for (const auto& c : cases) {
        VLBalancerDSPKernel kernel;
        kernel.init(2, c.rate);
        const auto frames = static_cast<std::uint32_t>(c.rate);
        Lists lists(2, frames);
        for (std::uint32_t f = 0; f < frames; ++f) {
            const double t = f / c.rate;
            for (int ch = 0; ch < 2; ++ch) {
                lists.signal[ch][f] = static_cast<float>(c.signalLevel * std::sin(2 * std::numbers::pi * 220 * t + ch));
                lists.comparator[ch][f] = c.comparatorLevel;
            }
        }
        testkit::RenderAllocationWatch watch;
        for (std::uint32_t f = 0; f < frames; f += 512) {
            // One second is no multiple of 512: the last block has 68 frames at 44100 Hz and 384
            // at 48000 Hz.
            const std::uint32_t n = std::min<std::uint32_t>(512, frames - f);
            for (auto* list : {&lists.in, &lists.comp, &lists.out})
                for (std::uint32_t ch = 0; ch < 2; ++ch)
                    list->mBuffers[ch].mData = (list == &lists.in ? lists.signal : list == &lists.comp ? lists.comparator
                                                                                                         : lists.output)[ch]
                                                   .data() + f;
            render(kernel, lists, n);
        }
        EXPECT_EQ(watch.allocations(), 0u) << c.name;
        // The first half second stays out of the comparison because the gain is still moving
        // there.
        const auto settled = static_cast<std::size_t>(c.rate / 2);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(power(lists.output[ch], settled) / power(lists.comparator[ch], settled), 1.0, 0.05)
                << c.name << " channel " << ch;
    }
}

TEST(VLBalancerDSPKernel, SilentSignalStaysSilentAndAStoppedKernelPassesTheSignal)
{
    VLBalancerDSPKernel kernel;
    kernel.init(2, 44100.0);
    Lists lists(2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        for (int f = 0; f < 4096; ++f) lists.comparator[ch][f] = 0.9f;
    render(kernel, lists, 4096);
    // Silence has zero power, so a gain formed by dividing by it could be infinite or NaN. Zero
    // times either is NaN, which fails an exact comparison with 0.
    for (int ch = 0; ch < 2; ++ch)
        for (int f = 0; f < 4096; ++f) ASSERT_EQ(lists.output[ch][f], 0.0f);

    kernel.stop();
    EXPECT_FALSE(kernel.isPlaying());
    for (int ch = 0; ch < 2; ++ch)
        for (int f = 0; f < 4096; ++f) lists.signal[ch][f] = 0.01f * static_cast<float>(f % 13);
    render(kernel, lists, 4096);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(0, std::memcmp(lists.output[ch].data(), lists.signal[ch].data(), 4096 * 4));
}

TEST(VLBalancerDSPKernel, MonoComparatorServesEveryChannelOfTheSignal)
{
    VLBalancerDSPKernel kernel;
    kernel.init(2, 44100.0);
    Lists lists(2, 44100);
    // The second comparator vector stays at zero and drops out of the list. The right output can
    // reach 0.25 only if the single remaining buffer serves it too: 0.5 times a gain of 0.5.
    lists.comp.mNumberBuffers = 1;
    for (int f = 0; f < 44100; ++f) {
        lists.signal[0][f] = lists.signal[1][f] = 0.5f;
        lists.comparator[0][f] = 0.25f;
    }
    render(kernel, lists, 4096);
    render(kernel, lists, 4096);
    EXPECT_NEAR(lists.output[1][4095], 0.25f, 1e-4f);
}

TEST(VLBalancerDSPKernel, PassesTheSharedKernelChecksThroughTheFirstGenerationAdapter)
{
    // The comparator is its own bus: a steady 0.5 on both channels.
    auto comparator = std::make_shared<Lists>(2, 4096);
    for (auto& channel : comparator->comparator) std::fill(channel.begin(), channel.end(), 0.5f);
    testkit::FirstGenerationHooks<VLBalancerDSPKernel> hooks;
    // Capturing the shared pointer by value keeps the comparator's samples alive as long as the
    // hook. They cover cycles of up to 4096 frames.
    hooks.setBuffers = [comparator](VLBalancerDSPKernel& k, AudioBufferList* in, AudioBufferList* out) {
        k.setBuffers(out, in, &comparator->comp);
    };
    auto options = testkit::firstGenerationOptions<VLBalancerDSPKernel>("balancer", hooks);
    testkit::runKernelChecks(options);
}

} // namespace
