/*
 * Checks the guitar processor from its filter coefficients up to the node in a running graph.
 * Equalisator is measured by evaluating its transfer function, and the kernel runs through an
 * adapter that gives it the VLDSPBase interface the test kit expects. The audio unit tests deal
 * with limits that depend on the route a value takes, and the last test follows values from the
 * node into the kernel. Reading a kernel value after a change made while running needs a render in
 * between.
 */
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessor.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

namespace {

using Kernel = VLBrontalGuitarProcessorDSPKernel;

testkit::FirstGenerationHooks<Kernel> unitHooks() {
    // The unit clears the filters by initialising the kernel again at each allocation.
    testkit::FirstGenerationHooks<Kernel> hooks;
    hooks.reset = [](Kernel& k) {
        // Initialising with the kernel's own channel count and rate leaves the format as it was;
        // reset() follows once that is done.
        k.init(k.channels, k.sampleRate);
        k.reset();
    };
    return hooks;
}

TEST(VLBrontalGuitarProcessorDSPKernel, PassesTheSharedKernelChecksThroughTheAdapter) {
    for (int channels : {1, 2}) {
        auto options = testkit::firstGenerationOptions<Kernel>(
            "guitar processor with " + std::to_string(channels) + " channels", unitHooks());
        options.channelCount = channels;
        // Low and high gains of 0.5 and -0.7 take two bands away from flat, so the checks run with
        // filters that shape the signal.
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Kernel::distortion, 6.0f, true);
            k.setParameter(Kernel::lowGain, 0.5f, true);
            k.setParameter(Kernel::highGain, -0.7f, true);
        };
        testkit::runKernelChecks(options);
    }
}

// The magnitude of a biquad at `frequency`.
double magnitude(const TavoFilter& f, double frequency, double rate) {
    // z stands for one sample of delay, e^(-jw). At 0 Hz it is 1 and at half the rate it is -1, so
    // the shelf rows come down to sums and differences of the coefficients. The formula takes a0
    // as already divided out, and a1 and a2 as subtracted in the recursion.
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * frequency / rate);
    const double b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;
    return std::abs((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z));
}

// Independent checks of the cookbook biquads: the peak's gain at its centre, the shelves' gains at
// DC and half the rate, and a low-pass's -3 dB point at Q 1/sqrt(2).
TEST(Equalisator, GivesTheCookbookResponses) {
    struct Case { const char* name; int type; double f, q, gainDb; bool bandwidth; double at; double expectedDb; };
    // The low-pass row uses the fact that the gain of this biquad at its corner equals Q:
    // sqrt(0.5) is -3.0103 dB. A peaking filter has its full gain at the centre whatever its
    // width, so 2.5 dB is expected there without regard to q.
    const Case cases[] = {
        {"peaking at its centre", 6, 2450.0, 1.7, 2.5, true, 2450.0, 2.5},
        {"high shelf at half the rate", 8, 6100.0, 1.6, 15.0, false, 24000.0, 15.0},
        {"low shelf at DC", 7, 120.0, 0.75, -2.0, false, 0.0, -2.0},
        {"low-pass at its corner", 0, 1000.0, std::sqrt(0.5), 0.0, false, 1000.0, -3.0103},
        {"notch at its centre", 4, 1000.0, 2.0, 0.0, false, 1000.0, -300.0},
    };
    for (const Case& c : cases) {
        Equalisator e;
        e.calc_filter_coeffs(c.type, c.f, 48000.0, c.q, c.gainDb, c.bandwidth);
        // The floor of 1e-15, which is -300 dB, keeps the logarithm finite if a notch cancels
        // completely.
        const double db = 20.0 * std::log10(std::max(magnitude(e, c.at, 48000.0), 1e-15));
        // An expected value below -200 marks a null. Rounding in the coefficients decides how deep
        // it gets, so the row asks only for less than -60 dB.
        if (c.expectedDb < -200.0) {
            EXPECT_LT(db, -60.0) << c.name;
        } else {
            EXPECT_NEAR(db, c.expectedDb, 0.05) << c.name;
        }
    }
}

// Flat bands, distortion 1, pre 1, post 0.8: a small input comes out near -3.26 x (two stages of
// 2 / atan(2), the polarity inverted once, scaled by 0.8 / 0.8).
TEST(VLBrontalGuitarProcessorDSPKernel, SmallSignalsFollowTheStagesGain) {
    auto adapter = testkit::firstGenerationOptions<Kernel>("guitar", unitHooks()).make(2, 44100.0);
    adapter->setParameter(Kernel::preGain, 1.0f, true);
    adapter->setParameter(Kernel::postGain, 0.8f, true);
    testkit::KernelBuffers buffers(2, 2000);
    // An input of 1e-4 stays on the straight part of the arctangent, where atan(2x) / atan(2) has
    // the slope 2 / atan(2), about 1.806. Two such stages give 3.263. The last frame is read so
    // that the filters have had time to settle on the constant.
    buffers.fillConstant(1e-4f);
    testkit::renderCycle(*adapter, &buffers.input(), buffers.output(), 2000);
    const double stage = 2.0 / std::atan(2.0);
    EXPECT_NEAR(stage * stage, 3.26, 0.01);
    EXPECT_NEAR(buffers.outputChannel(0)[1999] / 1e-4f, -stage * stage, 0.01);
    EXPECT_NEAR(buffers.outputChannel(1)[1999] / 1e-4f, -stage * stage, 0.01);
}

// Band gains reach 10 through render-event ramps and 1 on every other path; a mono list gets
// channel 0 only and a third channel is never written.
TEST(VLBrontalGuitarProcessorAudioUnit, BoundsByPathAndOnlyTheChannelsItHas) {
    auto unit = std::static_pointer_cast<VLBrontalGuitarProcessorAudioUnit>(
        *AUAudioUnit::make<VLBrontalGuitarProcessorAudioUnit>(VLBrontalGuitarProcessor::ComponentDescription(), 0));
    unit->setLowGain(5.0f);
    EXPECT_EQ(unit->kernel().getParameter(Kernel::lowGain), 1.0f) << "the direct setter";
    (*unit->parameterTree())["lowGain"]->setValue(5.0f);
    EXPECT_EQ(unit->kernel().getParameter(Kernel::lowGain), 1.0f) << "the tree";
    {
        testkit::UnitRenderer renderer(*unit, 2, [](std::uint32_t, std::int64_t) { return 0.1f; });
        // Scheduling only queues the value; the kernel holds 5 after the render that handles the
        // event. The renderer must be alive for this, and it is what makes the later setHighGain a
        // call on a unit that is set up.
        ASSERT_TRUE(unit->scheduleParameter(AUEventSampleTimeImmediate, 0, Kernel::lowGain, 5.0f));
        EXPECT_EQ(renderer.render(64), noErr);
        EXPECT_EQ(unit->kernel().getParameter(Kernel::lowGain), 5.0f) << "a render-event ramp";
        unit->setHighGain(4.0f);
        EXPECT_EQ(renderer.render(64), noErr);
        EXPECT_EQ(unit->kernel().getParameter(Kernel::highGain), 1.0f) << "set up: clamped, then a 0-frame ramp";
    }

    for (std::uint32_t channels : {1u, 3u}) {
        auto adapter = testkit::firstGenerationOptions<Kernel>("guitar", unitHooks()).make(static_cast<int>(channels),
                                                                                          44100.0);
        testkit::KernelBuffers buffers(static_cast<int>(channels), 256);
        buffers.fillSignal(0.5f);
        // The output is filled with 7 beforehand so that a channel the kernel never writes can be
        // told from one it writes. With three channels, every sample of the third must still be 7.
        buffers.fillOutput(7.0f);
        testkit::renderCycle(*adapter, &buffers.input(), buffers.output(), 256);
        EXPECT_NE(buffers.outputChannel(0)[100], 7.0f) << channels;
        if (channels == 3) {
            for (float y : buffers.outputChannel(2)) ASSERT_EQ(y, 7.0f);
        }
    }
}

using GuitarGraph = testkit::NodeGraph;

TEST_F(GuitarGraph, TheNodeSendsItsValuesAndPassesThroughWhenStopped) {
    auto guitar = VLBrontalGuitarProcessor::create(source, 2.0, 0.5, 5.0, 0.0, -0.5, 20.0);
    EXPECT_EQ(AUAudioUnit::registration(VLBrontalGuitarProcessor::ComponentDescription())->name,
              "Local VLBrontalGuitarProcessor");
    ASSERT_NE(guitar->distortionParameter(), nullptr);
    // The node keeps 5 as given while the kernel already holds the clamped 1, so the two are read
    // separately.
    EXPECT_EQ(guitar->lowGain(), 5.0);
    EXPECT_EQ(guitar->internalAU()->kernel().getParameter(Kernel::lowGain), 1.0f) << "before set-up: the setter's 1";
    EXPECT_EQ(guitar->internalAU()->kernel().getParameter(Kernel::distortion), 20.0f);
    play(guitar->outputNode());
    testkit::RenderAllocationWatch watch;
    render(1024);
    auto out = render(256);
    EXPECT_TRUE(std::isfinite(out->floatChannelData()[0][100]));
    // The bound works out at 0.0625. A signal left unscaled at around 0.5 would be well above it.
    EXPECT_LT(std::fabs(out->floatChannelData()[0][100]), 0.5f / 16.0f * 2.0f) << "scaled by 1 / 16";
    guitar->setMidGain(0.5);
    render(64);
    EXPECT_EQ(guitar->internalAU()->kernel().getParameter(Kernel::midGain), 0.5f);
    platform::CapturedLog log;
    // An infinite value is refused, not clamped: a message is logged and the node keeps the
    // pre-gain of 2.0 from its creation.
    guitar->setPreGain(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(logged(log, "not finite"));
    EXPECT_EQ(guitar->preGain(), 2.0);
    guitar->bypass();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][10], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][10], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
}

} // namespace
