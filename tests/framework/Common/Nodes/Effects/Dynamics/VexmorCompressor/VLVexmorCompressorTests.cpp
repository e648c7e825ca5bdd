/*
 * These tests cover the compressor from its parts up to the node. The saturation stage is compared
 * with a double-precision model, and the gain computer and envelope detector with values worked
 * out by hand. The audio unit is then checked for its limits and timing, and the node for the
 * route its values take. Two routes matter throughout: the direct setter, which has a floor of 20
 * for attack and release, and the parameter tree, which accepts attacks down to 0.1. The same
 * number can therefore end up different in the kernel.
 */
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressor.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

using Kernel = VLVexmorCompressorDSPKernel;

// The saturation stage and its filter in double precision, written from their formulas.
struct ReferenceStage {
    // Computes the coefficients of a second-order low-pass at 4400 Hz, all divided by a0 so that
    // run needs no division for them. They sum to a gain of exactly 1 for a constant input, which
    // the small-signal test below relies on.
    explicit ReferenceStage(double rate) {
        const double w = 2.0 * std::numbers::pi * 4400.0 / rate;
        const double a0 = 1.0 + std::sin(w);
        b0 = b2 = (1.0 - std::cos(w)) / 2.0 / a0;
        b1 = (1.0 - std::cos(w)) / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - std::sin(w)) / a0;
    }
    // Shapes the sample twice with a normalised arctangent, then filters it. The first pass
    // negates, so an input of 1 becomes -1 and stays -1 after the second. The drive k must not be
    // 0, since both passes divide by atan(k).
    double run(double x, double k) {
        const double p = -std::atan(k * x) / std::atan(k);
        const double q = std::atan(k * p) / std::atan(k);
        const double y = b0 * q + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value must move before the newer one is overwritten; the other way round would
        // put the same sample in both delays.
        x2 = x1;
        x1 = q;
        y2 = y1;
        y1 = y;
        return y;
    }
    // The filter memory starts at zero, which matches a newly built stage, so the two can be
    // compared from the first sample.
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

TEST(VLVexmorCompressorDSPKernel, PassesTheSharedKernelChecksThroughTheAdapter) {
    for (int channels : {1, 2, 3}) {
        // The kernel's own `reset` restarts the rampers only; the unit clears the rest by
        // initialising the kernel again at each allocation, which is what the kit's reset does here.
        testkit::FirstGenerationHooks<Kernel> hooks;
        hooks.reset = [](Kernel& k) {
            k.init(k.channels, k.sampleRate);
            k.reset();
        };
        // The channel count goes into the name so that a failure shows which of the three runs it
        // belongs to.
        auto options = testkit::firstGenerationOptions<Kernel>(
            "tube compressor with " + std::to_string(channels) + " channels", hooks);
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Kernel::ratio, 6.0f, true);
            k.setParameter(Kernel::threshold, -20.0f, true);
            k.setParameter(Kernel::vorsk, 3.0f, true);
        };
        testkit::runKernelChecks(options);
    }
}

// The stage matches its formulas; with vorsk 0.1 a small input comes out as about -1.007 x.
TEST(VorskProcessor, MatchesAnIndependentComputationOfItsStagesAndFilter) {
    // A new pair is built for each drive, because filter memory from one drive would carry over
    // into the next comparison.
    for (float drive : {0.1f, 1.0f, 7.5f, 20.0f}) {
        VorskProcessor stage(48000);
        ReferenceStage reference(48000.0);
        for (int i = 0; i < 2000; ++i) {
            // A slow sine with a small fast one on top exercises both the curve and the filter
            // while staying within 0.95.
            const double x = 0.9 * std::sin(0.013 * i) + 0.05 * std::sin(1.7 * i);
            ASSERT_NEAR(stage.doVorsk(static_cast<float>(x), drive, drive), reference.run(x, drive), 2e-5)
                << drive << " at " << i;
        }
    }
    VorskProcessor stage(44100);
    float y = 0.0f;
    // A constant input for 200 samples lets the filter settle, and its gain for a constant is 1,
    // so what remains is the gain of the two shaping passes.
    for (int i = 0; i < 200; ++i) y = stage.doVorsk(1e-3f, 0.1f, 0.1f);
    // For small inputs atan(kx) is nearly kx, so each pass has a slope of k / atan(k). For 0.1
    // that is about 1.00332, and squared it is about 1.0067. The sign is negative because just one
    // of the passes inverts.
    const double gain = 0.1 / std::atan(0.1);
    EXPECT_NEAR(y / 1e-3f, -gain * gain, 1e-4);
    EXPECT_NEAR(gain * gain, 1.0067, 1e-4);
}

TEST(Compressor, TheGainComputerHasASoftKneeOfOneDecibel) {
    struct Case { const char* name; float level, threshold, ratio; bool limit; double expectedDb; };
    // The full slope is 1 - 1/ratio, or 0.75 for ratio 4, so 10 dB over the threshold gives -7.5
    // dB. The knee runs from -20.5 to -19.5 and scales the slope by the position inside it: at
    // -19.75 that is 0.75 * 0.75 * 0.25, about 0.14 dB. Below the threshold the result is held at
    // 0, never a boost. Limiting uses slope 1 and ignores the ratio, hence -6 instead of -3.
    const Case cases[] = {
        {"below the knee", -30.0f, -20.0f, 4.0f, false, 0.0},
        {"above the knee", -10.0f, -20.0f, 4.0f, false, -7.5},
        {"at the knee's top: full slope", -19.5f, -20.0f, 4.0f, false, -0.375},
        {"inside the knee", -20.0f, -20.0f, 4.0f, false, 0.0},
        {"a quarter into the knee", -20.25f, -20.0f, 4.0f, false, 0.0},
        {"three quarters into the knee", -19.75f, -20.0f, 4.0f, false, -0.75 * 0.75 * 0.25},
        {"ratio 1 is unity", -3.0f, -40.0f, 1.0f, false, 0.0},
        {"limiting", -6.0f, -12.0f, 2.0f, true, -6.0},
        {"threshold 0 never reduces", 0.0f, 0.0f, 20.0f, false, 0.0},
    };
    for (const Case& c : cases) {
        // The gain is a linear factor, so it is turned into decibels before comparing.
        const double gain = Compressor::calcCompressorGain(c.level, c.threshold, c.ratio, 1.0f, c.limit);
        EXPECT_NEAR(20.0 * std::log10(gain), c.expectedDb, 1e-4) << c.name;
    }
}

TEST(CEnvelopeDetector, FollowsWithItsCoefficientsAndReportsMinus96AfterSilence) {
    CEnvelopeDetector detector;
    detector.init(1000.0f, 10.0f, 100.0f, false, 2, true);
    // At 1000 samples per second, 10 ms are 10 samples, which gives exp(-0.2) per sample for the
    // attack; the 100 ms release gives exp(-0.02).
    EXPECT_FLOAT_EQ(detector.attackCoefficient, std::exp(-2.0f / 10.0f));
    EXPECT_FLOAT_EQ(detector.releaseCoefficient, std::exp(-2.0f / 100.0f));
    float level = 0.0f;
    // Ten attack steps multiply the remaining distance by exp(-2), so the envelope reaches about
    // 0.432. The input is negative to show that the detector rectifies it.
    for (int i = 0; i < 10; ++i) level = detector.detect(-0.5f);
    EXPECT_NEAR(detector.envelope, 0.5f * (1.0f - std::exp(-2.0f)), 1e-6f);
    EXPECT_NEAR(level, 20.0f * std::log10(detector.envelope), 1e-5f);
    // One unheld step towards 4 would take the envelope from 0.432 to about 1.08, which is above 0
    // dB.
    EXPECT_EQ(detector.detect(4.0f) <= 0.0f, true) << "the envelope is held at 1";
    // The loop runs until the envelope is exactly 0, and its upper bound keeps the test from
    // hanging if that never happens. The level is then -96 where a plain logarithm would give
    // minus infinity.
    for (int i = 0; i < 100000 && detector.envelope != 0.0f; ++i) level = detector.detect(0.0f);
    EXPECT_EQ(detector.envelope, 0.0f);
    EXPECT_EQ(level, -96.0f);
}

// The unit: direct setters before set-up, 0-frame ramps after it; tree changes ramp over
// truncate(rampDuration x rate) frames; the three statuses.
TEST(VLVexmorCompressorAudioUnit, EachPathHasItsBoundsAndItsTiming) {
    auto unit = std::static_pointer_cast<VLVexmorCompressorAudioUnit>(
        *AUAudioUnit::make<VLVexmorCompressorAudioUnit>(VLVexmorCompressor::ComponentDescription(), 0));
    EXPECT_FALSE(unit->isSetUp());
    EXPECT_TRUE(unit->isPlaying());
    // Nothing has been rendered yet, so this shows that a direct setter takes effect at once
    // before set-up.
    unit->setAttackDuration(5.0f);
    EXPECT_EQ(unit->kernel().getParameter(Kernel::attackDuration), 20.0f) << "the direct setter's floor";
    unit->setRatio(99.0f);
    EXPECT_EQ(unit->kernel().getParameter(Kernel::ratio), 20.0f);
    {
        // The renderer brings the unit into its set-up state, and the block ends its life before
        // the unit is allocated by hand further down.
        testkit::UnitRenderer renderer(*unit, 2, [](std::uint32_t, std::int64_t) { return 0.25f; });
        EXPECT_TRUE(unit->isSetUp());
        auto attack = (*unit->parameterTree())["attackDuration"];
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->flags(), 0u);
        attack->setValue(5.0f);
        EXPECT_EQ(renderer.render(64), noErr);
        EXPECT_EQ(unit->kernel().getParameter(Kernel::attackDuration), 5.0f) << "the tree's floor is 0.1";
        // Called before the watch is opened, so that only the render that applies the change is
        // measured.
        unit->setReleaseDuration(1.0f);
        EXPECT_NE(unit->kernel().getParameter(Kernel::releaseDuration), 20.0f) << "nothing before the next render";
        testkit::RenderAllocationWatch watch;
        EXPECT_EQ(renderer.render(64), noErr);
        EXPECT_EQ(watch.allocations(), 0u);
        EXPECT_EQ(unit->kernel().getParameter(Kernel::releaseDuration), 20.0f) << "clamped, then a 0-frame ramp";
        // One frame more than the unit's maximum must be refused with a status.
        EXPECT_EQ(renderer.render(unit->maximumFramesToRender() + 1), -10874);
    }
    AudioBufferList out;
    out.mNumberBuffers = 2;
    std::vector<float> l(64), r(64);
    // 256 bytes are 64 frames of 4-byte floats, one channel per buffer.
    out.mBuffers[0] = {1, 256, l.data()};
    out.mBuffers[1] = {1, 256, r.data()};
    AudioTimeStamp stamp{};
    ASSERT_TRUE(unit->allocateRenderResources());
    {
        platform::RenderThreadScope scope;
        // No source of input is handed over, so the render must return a status and not process
        // stale data.
        EXPECT_EQ(unit->render(nullptr, &stamp, 64, 0, &out, {}), -10876);
    }
    // Resources are released before the format changes. Only the input bus becomes mono, and the
    // next allocation must then refuse the set-up.
    unit->deallocateRenderResources();
    (*unit->inputBusses())[0]->setFormat(*AVAudioFormat::standardFormat(44100, 1));
    const auto refused = unit->allocateRenderResources();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, -10875);
}

using VexmorGraph = testkit::NodeGraph;

TEST_F(VexmorGraph, TheNodeSendsItsValuesDirectlyAndThenThroughTheTree) {
    auto node = VLVexmorCompressor::create(source, 4.0, -12.0, 5.0, 50.0, 2.0, false);
    EXPECT_EQ(AUAudioUnit::registration(VLVexmorCompressor::ComponentDescription())->name, "Local VLVexmorCompressor");
    ASSERT_NE(node->internalAU(), nullptr);
    ASSERT_NE(node->vorskParameter(), nullptr);
    // The constructor uses the direct route, so the kernel gets the floor of 20 while the node
    // still reports the requested 5.
    EXPECT_EQ(node->internalAU()->kernel().getParameter(Kernel::attackDuration), 20.0f);
    EXPECT_EQ(node->attackDuration(), 5.0);
    EXPECT_FALSE(node->internalAU()->kernel().vorskIsOn());
    play(node->outputNode());
    testkit::RenderAllocationWatch watch;
    render(256);
    // The node compares with its own stored 5, not with the kernel's 20, so the two stay different
    // until another value is set.
    node->setAttackDuration(5.0);
    EXPECT_EQ(node->internalAU()->kernel().getParameter(Kernel::attackDuration), 20.0f) << "the same value sends nothing";
    node->setAttackDuration(6.0);
    render(64);
    EXPECT_EQ(node->internalAU()->kernel().getParameter(Kernel::attackDuration), 6.0f) << "through the tree";
    platform::CapturedLog log;
    // A value that is not finite must leave the stored ratio at 4 and be logged.
    node->setRatio(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(logged(log, "not finite"));
    EXPECT_EQ(node->ratio(), 4.0);
    // Without saturation, threshold 0 and ratio 1 the compressor passes the input unchanged.
    node->setThreshold(0.0);
    node->setRatio(1.0);
    // This block is discarded so that the ramps to the new threshold and ratio are over before
    // exact equality is tested.
    render(256);
    auto unity = render(256);
    EXPECT_EQ(unity->floatChannelData()[0][100], 1.0f);
    EXPECT_EQ(unity->floatChannelData()[1][100], 0.5f);
    node->setVorskIsOn(true);
    auto saturated = render(256);
    EXPECT_LT(saturated->floatChannelData()[0][200], 0.0f) << "the stage inverts the polarity";
    node->stop();
    EXPECT_FALSE(node->isStarted());
    auto passed = render(256);
    // Frame 0 already equals the source, so a stopped node passes its input from the first frame,
    // without a fade.
    EXPECT_EQ(passed->floatChannelData()[0][0], 1.0f);
    EXPECT_EQ(watch.allocations(), 0u);
}

} // namespace
