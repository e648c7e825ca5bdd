/*
 * Drives a phaser node inside a running test graph and compares three views of its state: the
 * values the node stores, the values its kernel holds, and the rendered audio. The fixture's
 * `source` is a constant, 1.0 on channel 0 and 0.5 on channel 1, so audio checks reduce to
 * comparing numbers. Values go from the node's setters through the parameter tree to the kernel,
 * which may hold something narrower than the node does. Instantiation faults are set on the
 * component description before a node is created, so they must be cleared again.
 */
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaser.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using PhaserGraph = testkit::NodeGraph;
using Row = VLPhaserParameters;

TEST_F(PhaserGraph, ConstructionRegistersInstantiatesAndAppliesEveryValueAtOnce) {
    // After the source, the nine values stand in parameter address order, 0 to 8. The arrays below
    // repeat that order.
    auto phaser = VLPhaser::create(source, 200, 1200, 500, 2, 0, 0.5, 0.25, 1, 60);
    const auto registration = AUAudioUnit::registration(VLPhaser::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLPhaser");
    EXPECT_EQ(registration->version, 4294967295u);
    // The count is read after the first node exists and compared as a difference, so the check
    // holds however many registrations came before it.
    const auto before = registration->timesRegistered;
    VLPhaser::create();
    EXPECT_EQ(AUAudioUnit::registration(VLPhaser::ComponentDescription())->timesRegistered, before + 1);

    ASSERT_NE(phaser->internalAU(), nullptr);
    EXPECT_EQ(phaser->avAudioUnit()->engine(), engine);
    EXPECT_TRUE(phaser->isStarted());
    EXPECT_EQ(phaser->rampDuration(), VLSettings::rampDuration());
    const double expected[] = {200, 1200, 500, 2, 0, 0.5, 0.25, 1, 60};
    const std::shared_ptr<AUParameter> parameters[] = {
        phaser->notchMinimumFrequencyParameter(), phaser->notchMaximumFrequencyParameter(),
        phaser->notchWidthParameter(), phaser->notchFrequencyParameter(), phaser->vibratoModeParameter(),
        phaser->depthParameter(), phaser->feedbackParameter(), phaser->invertedParameter(),
        phaser->lfoBPMParameter()};
    // The address indexes `expected`, `parameters` and the parameter table at once, so a new
    // parameter has to take the same position in all three.
    for (AUParameterAddress a = 0; a < 9; ++a) {
        ASSERT_NE(parameters[a], nullptr) << a;
        EXPECT_EQ(parameters[a]->identifier(), Row::table[a].identifier);
        // Immediate: the kernel holds the value before anything renders.
        EXPECT_FLOAT_EQ(phaser->internalAU()->parameterWithAddress(a), static_cast<float>(expected[a])) << a;
    }
    EXPECT_EQ(VLPhaser::defaultLfoBPM, 30.0);
    EXPECT_EQ(VLPhaser::notchMaximumFrequencyRange, (ClosedRange<double>{20.0, 10000.0}));
}

TEST_F(PhaserGraph, ProcessesWithoutStartAndPassesThroughWhenBypassed) {
    // Direct and inverted at depth 1: a constant input (which every all-pass passes at DC) cancels.
    auto phaser = VLPhaser::create(source, 100, 800, 1000, 1.5, 0, 1, 0, 1, 30);
    play(phaser->outputNode());
    // These frames are thrown away: the all-pass chain starts empty and cancels a constant only
    // once its transient has died out.
    render(4096);
    auto processed = render(256);
    for (int f = 0; f < 256; ++f) {
        ASSERT_NEAR(processed->floatChannelData()[0][f], 0.0f, 1e-3f) << f;
        ASSERT_NEAR(processed->floatChannelData()[1][f], 0.0f, 1e-3f) << f;
    }
    phaser->bypass();
    EXPECT_TRUE(phaser->isBypassed());
    // Counting starts after the graph has been set up and has rendered, so it spans the bypassed
    // cycle, the switch back and one processed cycle.
    testkit::RenderAllocationWatch watch;
    auto bypassed = render(256);
    for (int f = 0; f < 256; ++f) {
        // Exact equality with the source's 1.0 and 0.5, where the processed output only had to be
        // near 0: bypassing hands the input on untouched.
        ASSERT_EQ(bypassed->floatChannelData()[0][f], 1.0f) << f;
        ASSERT_EQ(bypassed->floatChannelData()[1][f], 0.5f) << f;
    }
    phaser->play();
    EXPECT_TRUE(phaser->isPlaying());
    render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

TEST_F(PhaserGraph, SettersFollowTheRuleAndTheKernelClampsWhatTheNodeKeeps) {
    auto phaser = VLPhaser::create(source);
    play(phaser->outputNode());
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    // The observer is added after construction, so `sent` holds nothing but what the setters below
    // cause.
    phaser->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress a, AUValue v) { sent.emplace_back(a, v); });
    phaser->setDepth(1.0);
    EXPECT_TRUE(sent.empty()) << "the value it already holds sends nothing";
    // Both values lie outside what the kernel accepts. The node keeps 2.0 and 10.0, while the
    // kernel ends at 1.0 for the depth and 24.0 for the BPM.
    phaser->setDepth(2.0);
    phaser->setLfoBPM(10.0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(phaser->depth(), 2.0);
    EXPECT_EQ(phaser->lfoBPM(), 10.0);
    render(64);
    EXPECT_EQ(phaser->internalAU()->parameterWithAddress(Row::depth), 1.0f);
    EXPECT_EQ(phaser->internalAU()->parameterWithAddress(Row::lfoBPM), 24.0f);
    phaser->setRampDuration(0.5);
    EXPECT_FLOAT_EQ(phaser->internalAU()->parameterWithAddress(Row::rampDuration), 0.5f);
}

TEST_F(PhaserGraph, ValuesThatAreNotFiniteAreRefusedWithALoggedError) {
    auto phaser = VLPhaser::create(source);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        // A new log for each value, so a message from the previous one cannot satisfy the check.
        platform::CapturedLog log;
        phaser->setNotchWidth(value);
        phaser->setRampDuration(value);
        EXPECT_TRUE(logged(log, "not finite")) << value;
        // 1000 is the width the node was created with; a refused value leaves both the node and
        // the kernel where they were.
        EXPECT_EQ(phaser->notchWidth(), 1000.0);
        EXPECT_EQ(phaser->rampDuration(), VLSettings::rampDuration());
        EXPECT_EQ(phaser->internalAU()->parameterWithAddress(Row::notchWidth), 1000.0f);
    }
}

TEST_F(PhaserGraph, FailedInstantiationLeavesANodeThatOnlyStoresValues) {
    for (auto fault : {AUInstantiationFault::fail, AUInstantiationFault::noParameterTree}) {
        platform::CapturedLog log;
        AUAudioUnit::setInstantiationFault(VLPhaser::ComponentDescription(), fault);
        auto phaser = VLPhaser::create(source);
        // Cleared straight after the creation, or the fault would also hit nodes created later
        // with the same component description.
        AUAudioUnit::setInstantiationFault(VLPhaser::ComponentDescription(), AUInstantiationFault::none);
        EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
        EXPECT_EQ(phaser->depthParameter(), nullptr);
        phaser->setDepth(0.5);
        EXPECT_EQ(phaser->depth(), 0.5);
        if (fault == AUInstantiationFault::fail) {
            EXPECT_FALSE(phaser->isStarted());
        }
    }
}

} // namespace
