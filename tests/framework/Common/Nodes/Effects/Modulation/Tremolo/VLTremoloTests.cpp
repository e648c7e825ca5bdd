/*
 * Tests the tremolo node in a running graph: how it hands its table and values to the kernel, what
 * it refuses, and what happens when its unit arrives late. Constant tables turn the effect into a
 * fixed gain of 1 - depth x level, so any frame can be checked against the source's 1.0 and 0.5.
 * Faults are set on the component description around the creation of a node; a deferred one
 * completes when the test runs the pending instantiations.
 */
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremolo.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <memory>

namespace {

using TremoloGraph = testkit::NodeGraph;
using Row = VLTremoloParameters;

// Every entry is the same, so the gain does not depend on the oscillator's phase or frequency.
std::shared_ptr<VLTable> constantTable(float level, int count = 4096) {
    return std::make_shared<VLTable>(std::vector<float>(static_cast<std::size_t>(count), level));
}

TEST_F(TremoloGraph, ConstructionSendsTheTableAndAppliesTheValuesAtOnce) {
    auto tremolo = VLTremolo::create(source, 4.0, 0.5, constantTable(0.5f));
    EXPECT_EQ(AUAudioUnit::registration(VLTremolo::ComponentDescription())->name, "Local VLTremolo");
    ASSERT_NE(tremolo->internalAU(), nullptr);
    ASSERT_NE(tremolo->frequencyParameter(), nullptr);
    ASSERT_NE(tremolo->depthParameter(), nullptr);
    EXPECT_EQ(tremolo->internalAU()->parameterWithAddress(Row::frequency), 4.0f);
    EXPECT_EQ(tremolo->internalAU()->parameterWithAddress(Row::depth), 0.5f);
    EXPECT_EQ(VLTremolo::defaultFrequency, 10.0);
    EXPECT_EQ(VLTremolo::defaultDepth, 1.0);
    EXPECT_EQ(VLTremolo::frequencyRange, (ClosedRange<double>{0.0, 100.0}));
    EXPECT_EQ(VLTremolo::depthRange, (ClosedRange<double>{0.0, 1.0}));

    // The engine's allocation hands the table to the oscillator: gain 1 - 0.5 x 0.5.
    play(tremolo->outputNode());
    // Created after `play`, so the engine's own allocation is not counted.
    testkit::RenderAllocationWatch watch;
    auto out = render(256);
    EXPECT_EQ(out->floatChannelData()[0][10], 0.75f);
    // The same gain of 0.75 on the channel whose input is 0.5.
    EXPECT_EQ(out->floatChannelData()[1][200], 0.375f);
    tremolo->bypass();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][10], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][200], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
}

TEST_F(TremoloGraph, ValuesOutsideTheRangesReachTheKernelAndNonFiniteOnesAreRefused) {
    // Created with no input: the graph can still play the node, and the cycles it renders are
    // enough for the kernel to take the new values.
    auto tremolo = VLTremolo::create(nullptr, 10.0, 1.0, constantTable(1.0f));
    play(tremolo->outputNode());
    tremolo->setFrequency(200.0);
    tremolo->setDepth(1.5);
    render(64);
    EXPECT_EQ(tremolo->internalAU()->parameterWithAddress(Row::frequency), 200.0f);
    EXPECT_EQ(tremolo->internalAU()->parameterWithAddress(Row::depth), 1.5f);
    platform::CapturedLog log;
    tremolo->setDepth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(logged(log, "not finite"));
    // The refused value leaves the last accepted one, 1.5, in place rather than falling back to
    // the default of 1.0.
    EXPECT_EQ(tremolo->depth(), 1.5);
    EXPECT_EQ(tremolo->internalAU()->parameterWithAddress(Row::depth), 1.5f);
    tremolo->setRampDuration(0.5);
    EXPECT_FLOAT_EQ(tremolo->internalAU()->parameterWithAddress(Row::rampDuration), 0.5f);
}

TEST_F(TremoloGraph, WithoutATableTheInputPassesThrough) {
    // Depth 1 would give the strongest modulation, so an unchanged constant shows that no
    // oscillator is applied at all.
    auto tremolo = VLTremolo::create(source, 10.0, 1.0, nullptr);
    play(tremolo->outputNode());
    auto out = render(256);
    EXPECT_EQ(out->floatChannelData()[0][100], 1.0f);
    EXPECT_EQ(out->floatChannelData()[1][100], 0.5f);
}

// A platform that delivers the unit after the call: the node answers without a unit; the late
// completion of a released node logs "Error: self is nil" and does nothing else, and a kept node
// stays without a unit's parameters, storing what it is given.
TEST_F(TremoloGraph, ALateCompletionFindsTheNodeGoneOrLeavesItWithoutParameters) {
    platform::CapturedLog log;
    AUAudioUnit::setInstantiationFault(VLTremolo::ComponentDescription(), AUInstantiationFault::deferred);
    auto kept = VLTremolo::create(source, 10.0, 1.0, constantTable(0.5f));
    auto released = VLTremolo::create(source, 10.0, 1.0, constantTable(0.5f));
    // Clearing the fault affects later creations; the two instantiations already put off stay
    // pending until they are run below.
    AUAudioUnit::setInstantiationFault(VLTremolo::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    EXPECT_EQ(kept->internalAU(), nullptr);
    // Drops the last reference while the unit is still pending. The check that follows shows that
    // releasing the node logs nothing by itself; the message has to come from the completion.
    released.reset();
    EXPECT_FALSE(logged(log, "Error: self is nil"));

    // Both completions run, including the one whose node is gone.
    EXPECT_EQ(AUAudioUnit::runDeferredInstantiations(), 2u);
    const auto messages = log.messages();
    // Exactly one message for two completions: the released node's. The kept node's completion
    // must not log it.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("Error: self is nil") != std::string::npos; }),
              1);
    EXPECT_EQ(kept->internalAU(), nullptr);
    EXPECT_EQ(kept->frequencyParameter(), nullptr);
    kept->setFrequency(3.0);
    EXPECT_EQ(kept->frequency(), 3.0);
    EXPECT_FALSE(kept->isStarted());
}

} // namespace
