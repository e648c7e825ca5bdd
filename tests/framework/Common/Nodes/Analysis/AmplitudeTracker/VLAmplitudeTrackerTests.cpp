/*
 * Plays the tracker node inside an engine graph and reads its levels through the public accessors,
 * after rendering buffers by hand. The fixture builds a constant stereo source, the tracker and
 * the connection to the output, so the expected levels follow directly from the source values.
 * Most settings go through the node, while some tests reach into its audio unit and kernel to
 * check bypass, rejected values and what was really stored. Levels change only when a buffer is
 * rendered, so a render comes between a new setting and the reading that depends on it.
 */
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTracker.hpp"

#include "support/AllocationCounter.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

class AmplitudeTrackerGraph : public testkit::NodeGraph {
protected:
    // The channel count is a global setting that the mono test lowers to 1. It is put back after
    // the base class has finished, so later tests start with stereo again.
    void TearDown() override {
        NodeGraph::TearDown();
        VLSettings::setChannelCount(2);
    }
    // A tracker over a constant source (`left`, `right`) playing to the engine's output.
    std::shared_ptr<VLAmplitudeTracker> playTracker(float left, float right, double threshold = 1.0,
                                                    VLAmplitudeTracker::ThresholdCallback callback = {},
                                                    AVAudioChannelCount channels = 2) {
        auto input = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(left, right), true);
        auto tracker = VLAmplitudeTracker::create(input, 10.0, threshold, std::move(callback));
        play(tracker->outputNode(), channels);
        return tracker;
    }
};

} // namespace

TEST_F(AmplitudeTrackerGraph, IsAnEffectRegisteredUnderItsOwnNameWithNoParameterTree) {
    // A null input is accepted: the tracker still gets its audio unit and can be queried without a
    // graph.
    auto tracker = VLAmplitudeTracker::create(nullptr);
    ASSERT_NE(tracker->internalAU(), nullptr);
    EXPECT_EQ(VLAmplitudeTracker::ComponentDescription(), effectComponentDescription("rmsq"));
    EXPECT_EQ(VLAmplitudeTracker::ComponentDescription().componentManufacturer, platform::fourCharCode("VeLr"));
    EXPECT_EQ(VLAmplitudeTracker::ComponentDescription().componentFlags, 2u);
    const auto registration = AUAudioUnit::registration(VLAmplitudeTracker::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLAmplitudeTracker");
    EXPECT_EQ(registration->version, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(tracker->halfPowerPointParameter(), nullptr);
    EXPECT_EQ(tracker->mode(), AmplitudeTrackingMode::rms);
    EXPECT_EQ(tracker->threshold(), 1.0);
    EXPECT_TRUE(tracker->isStarted());
    EXPECT_EQ(tracker->amplitude(), 0.0f);
    EXPECT_EQ(amplitudeTrackingModeFromRawValue(3), std::nullopt);
    EXPECT_EQ(amplitudeTrackingModeFromRawValue(-1), std::nullopt);
}

TEST_F(AmplitudeTrackerGraph, PassesItsInputUnchangedAndReportsEachChannelAndTheirMean) {
    auto tracker = playTracker(1.0f, 0.5f);
    tracker->setMode(AmplitudeTrackingMode::peak);
    testkit::RenderAllocationWatch watch;
    const auto buffer = render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_TRUE(tracker->internalAU()->isSetUp());
    EXPECT_EQ(buffer->floatChannelData()[0][200], 1.0f);
    EXPECT_EQ(buffer->floatChannelData()[1][200], 0.5f);
    EXPECT_EQ(tracker->leftAmplitude(), 1.0f);
    EXPECT_EQ(tracker->rightAmplitude(), 0.5f);
    // The mean of the two channels: (1.0 + 0.5) / 2 = 0.75.
    EXPECT_EQ(tracker->amplitude(), 0.75f);

    // The RMS follower rises toward the constant levels.
    tracker->setMode(AmplitudeTrackingMode::rms);
    // The RMS of a constant signal is its magnitude, but the follower only approaches it. 40 *
    // 4096 = 163840 frames bring it within the tolerance of 0.001.
    for (int i = 0; i < 40; ++i) render(4096);
    EXPECT_NEAR(tracker->leftAmplitude(), 1.0f, 1e-3f);
    EXPECT_NEAR(tracker->rightAmplitude(), 0.5f, 1e-3f);
}

TEST_F(AmplitudeTrackerGraph, AMonoInputMeasuresOnlyTheLeftChannelSoTheMeanIsHalfOfIt) {
    // Set before the nodes are made, so that the graph is built with one channel.
    VLSettings::setChannelCount(1);
    auto tracker = playTracker(0.8f, 0.3f, 1.0, {}, 1);
    tracker->setMode(AmplitudeTrackingMode::peak);
    render(256);
    EXPECT_EQ(tracker->leftAmplitude(), 0.8f);
    EXPECT_EQ(tracker->rightAmplitude(), 0.0f);
    // The mean still divides by two, with the right level at 0: (0.8 + 0) / 2 = 0.4. The 0.3 given
    // for the right channel plays no part.
    EXPECT_EQ(tracker->amplitude(), 0.4f);
}

TEST_F(AmplitudeTrackerGraph, TheConstructionThresholdIsComparedFromTheFirstBuffer) {
    std::atomic<int> rises{0};
    std::atomic<int> falls{0};
    // 0.75 is above the upper edge 0.7 * 1.05 = 0.735 but well below the default threshold of 1.0,
    // so a rise in the first buffer shows that the constructor's value was in force.
    auto tracker = playTracker(0.75f, 0.75f, 0.7, [&](bool above) { (above ? rises : falls).fetch_add(1); });
    tracker->setMode(AmplitudeTrackingMode::peak);
    render(256);
    EXPECT_EQ(rises.load(), 1);
    render(256);
    EXPECT_EQ(rises.load(), 1) << "no second call while above";
    // The signal does not change. The lower edge moves up to 2.0 * 0.95 = 1.9, and 0.75 is now
    // below it, which counts as a fall.
    tracker->setThreshold(2.0);
    render(256);
    EXPECT_EQ(falls.load(), 1);
    EXPECT_EQ(tracker->threshold(), 2.0);
}

TEST_F(AmplitudeTrackerGraph, BypassedOrStoppedItPassesAudioAndReportsZero) {
    // The channels have opposite signs, so the expected 0.6 also shows that magnitudes are
    // averaged: signed values would cancel to 0.
    auto tracker = playTracker(0.6f, -0.6f);
    tracker->setMode(AmplitudeTrackingMode::peak);
    render(256);
    EXPECT_EQ(tracker->amplitude(), 0.6f);

    // Bypassing the unit and stopping the tracker show up in the same state, so isStarted turns
    // false without a call to stop.
    tracker->internalAU()->setShouldBypassEffect(true);
    EXPECT_FALSE(tracker->isStarted());
    auto buffer = render(256);
    EXPECT_EQ(buffer->floatChannelData()[0][10], 0.6f);
    EXPECT_EQ(buffer->floatChannelData()[1][10], -0.6f);
    EXPECT_EQ(tracker->leftAmplitude(), 0.0f);
    EXPECT_EQ(tracker->rightAmplitude(), 0.0f);

    tracker->internalAU()->setShouldBypassEffect(false);
    EXPECT_TRUE(tracker->isStarted());
    render(256);
    EXPECT_EQ(tracker->amplitude(), 0.6f);

    tracker->stop();
    EXPECT_FALSE(tracker->isStarted());
    buffer = render(256);
    EXPECT_EQ(buffer->floatChannelData()[1][10], -0.6f);
    EXPECT_EQ(tracker->amplitude(), 0.0f);
    tracker->start();
    render(256);
    EXPECT_EQ(tracker->amplitude(), 0.6f);
}

TEST_F(AmplitudeTrackerGraph, BadSettingsAreLoggedAndLeaveTheTrackerAsItWas) {
    platform::CapturedLog log;
    auto input = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.5f, 0.5f), true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both arguments are refused separately, and each setting keeps its default: 10 for the
    // half-power point and 1 for the threshold.
    auto tracker = VLAmplitudeTracker::create(input, -3.0, nan);
    EXPECT_TRUE(logged(log, "half-power point must be a positive number"));
    EXPECT_TRUE(logged(log, "threshold must be a finite number"));
    EXPECT_EQ(tracker->threshold(), 1.0);
    // Read from the kernel as well, because the value used for rendering lives there and not in
    // the node.
    EXPECT_EQ(tracker->internalAU()->kernel().halfPowerPoint.load(), 10.0f);
    EXPECT_EQ(tracker->internalAU()->kernel().threshold.load(), 1.0f);

    tracker->setMode(AmplitudeTrackingMode::peak);
    log.clear();
    // Goes to the unit, which takes a plain number, so a value outside the enumeration can be
    // tried. Peak mode was chosen first so that a fall back to RMS would be noticed.
    tracker->internalAU()->setMode(7);
    tracker->setThreshold(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(logged(log, "has no tracking mode"));
    EXPECT_EQ(tracker->internalAU()->kernel().mode.load(), static_cast<std::int32_t>(AmplitudeTrackingMode::peak));
    EXPECT_EQ(tracker->threshold(), 1.0);
    // Rendering afterwards shows that the refused settings left a working tracker, still in peak
    // mode.
    play(tracker->outputNode());
    render(256);
    EXPECT_EQ(tracker->amplitude(), 0.5f);
}

TEST_F(AmplitudeTrackerGraph, TheUnitRefusesRenderResourcesWhenInputAndOutputChannelCountsDiffer) {
    auto unit = *AUAudioUnit::make<VLAmplitudeTrackerAudioUnit>(VLAmplitudeTracker::ComponentDescription(), {});
    // Only the output bus is made mono, which leaves the input with a different channel count.
    ASSERT_TRUE((*unit->outputBusses())[0]->setFormat(*AVAudioFormat::standardFormat(44100, 1)).has_value());
    auto allocated = unit->allocateRenderResources();
    ASSERT_FALSE(allocated.has_value());
    EXPECT_EQ(allocated.error().code, -10875);
    EXPECT_FALSE(unit->renderResourcesAllocated());
    // A refused allocation must leave nothing half done: neither the base unit nor the tracker's
    // own set-up may count as ready.
    EXPECT_FALSE(std::static_pointer_cast<VLAmplitudeTrackerAudioUnit>(unit)->isSetUp());
}

// Over a silent source the engine leaves the tracker out (it passes its input, so silence in
// is silence out), and it reports silence.
TEST_F(AmplitudeTrackerGraph, OverASilentSourceTheEngineLeavesItOut) {
    auto tracker = playTracker(0.0f, 0.0f);
    render(256);
    // The counter is shared by all render plans, so only its growth is meaningful. The baseline is
    // taken after one render, which keeps the first cycle out of the count.
    const std::uint64_t before = platform::RenderPlan::leftOutSteps();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(render(256)->floatChannelData()[0][100], 0.0f);
    // Ten cycles must add at least ten. The test asks for no exact number, since other steps left
    // out would raise the same counter.
    EXPECT_GE(platform::RenderPlan::leftOutSteps() - before, 10u) << "left out every cycle";
    EXPECT_EQ(tracker->amplitude(), 0.0f);
}
