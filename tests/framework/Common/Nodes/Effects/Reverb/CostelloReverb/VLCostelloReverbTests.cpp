/*
 * Plays the Costello reverb node in an engine graph and follows its feedback and cutoff from the
 * node's properties to the audio unit. The node keeps the number it was given, while the unit
 * holds the clamped value. A preset changes the node at once, but the unit only gets there through
 * a ramp as audio is rendered. The printed preset is read back from the captured log.
 */
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverb.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ReverbGraph = testkit::NodeGraph;
using Row = VLCostelloReverbParameters;

TEST_F(ReverbGraph, ANewReverbRunsWithItsDefaultsAndClampsWhatTheNodeKeeps) {
    auto reverb = VLCostelloReverb::create();
    EXPECT_EQ(AUAudioUnit::registration(VLCostelloReverb::ComponentDescription())->name, "Local VLCostelloReverb");
    EXPECT_EQ(reverb->feedback(), 0.6);
    EXPECT_EQ(reverb->cutoffFrequency(), 4000.0);
    auto& unit = *reverb->internalAU();
    EXPECT_FLOAT_EQ(unit.parameterWithAddress(Row::feedback), 0.6f);
    // The node was created without a source, so the test wires it by hand; outputNode() also
    // serves as the input side here.
    engine->connect(source->outputNode(), reverb->outputNode(), format());
    play(reverb->outputNode());
    reverb->setFeedback(1.2);
    reverb->setCutoffFrequency(30000.0);
    testkit::RenderAllocationWatch watch;
    render(512);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(reverb->feedback(), 1.2);
    EXPECT_EQ(unit.parameterWithAddress(Row::feedback), 1.0f);
    EXPECT_EQ(unit.parameterWithAddress(Row::cutoffFrequency), 20000.0f);
}

TEST_F(ReverbGraph, PresetsGlideAndPrintAsTheSourceOfANewPreset) {
    auto reverb = VLCostelloReverb::create(source);
    play(reverb->outputNode());
    reverb->setRampDuration(0.01);
    reverb->presetShortTailCostelloReverb();
    EXPECT_EQ(reverb->cutoffFrequency(), 3849.614);
    EXPECT_EQ(reverb->feedback(), 0.172);
    EXPECT_FLOAT_EQ(reverb->internalAU()->parameterWithAddress(Row::feedback), 0.6f) << "not before the next ramp step";
    // The ramp of 0.01 s is 441 frames at 44.1 kHz, so 1024 frames carry it to its end.
    render(1024);
    EXPECT_FLOAT_EQ(reverb->internalAU()->parameterWithAddress(Row::feedback), 0.172f);
    platform::CapturedLog log;
    reverb->printCurrentValuesAsPreset();
    // The list is stored once because the iterators from find are compared with its end and with
    // each other.
    const auto messages = log.messages();
    const auto find = [&](const std::string& text) {
        return std::find_if(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    const auto open = find("public func presetSomeNewReverb() {");
    const auto cutoff = find("    cutoffFrequency = 3849.614");
    const auto feedback = find("    feedback = 0.172");
    ASSERT_NE(open, messages.end());
    ASSERT_NE(cutoff, messages.end());
    ASSERT_NE(feedback, messages.end());
    // An earlier entry has the lower iterator, so these two lines check the order in which the
    // preset is printed.
    EXPECT_LT(open, cutoff);
    EXPECT_LT(cutoff, feedback);
    EXPECT_NE(find("VLCostelloReverbPresets"), messages.end());
    reverb->presetLowRingingLongTailCostelloReverb();
    EXPECT_EQ(reverb->feedback(), 0.99);
    EXPECT_EQ(reverb->cutoffFrequency(), 860.435);
}

} // namespace
