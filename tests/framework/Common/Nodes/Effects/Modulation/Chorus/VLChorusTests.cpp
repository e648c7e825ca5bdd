/*
 * Checks that the chorus node hands its construction values to the unit without a glide, then
 * measures its delay by ear of the samples: at depth 0 and a fully wet mix the output is the
 * source, only later. The graph's constant source makes the arrival visible as a change from 0 to
 * the source level.
 */
#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorus.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ChorusGraph = testkit::NodeGraph;
using Row = VLChorusParameters;

TEST_F(ChorusGraph, ConstructionAppliesEveryValueAndTheModeAtOnce) {
    auto chorus = VLChorus::create(source, 2.0, 0.5, -0.25, 0.75, 3);
    EXPECT_EQ(AUAudioUnit::registration(VLChorus::ComponentDescription())->name, "Local VLChorus");
    auto& unit = *chorus->internalAU();
    const float expected[] = {2.0f, 0.5f, -0.25f, 0.75f};
    // Addresses 0 to 3 follow the order of the constructor's arguments, so swapping two of either
    // would show here.
    for (AUParameterAddress a = 0; a < 4; ++a) EXPECT_EQ(unit.parameterWithAddress(a), expected[a]) << a;
    ASSERT_NE(chorus->chorusModeParameter(), nullptr);
    EXPECT_EQ(chorus->chorusModeParameter()->unit(), AudioUnitParameterUnit::Indexed);
    EXPECT_EQ(unit.parameterWithAddress(Row::chorusMode), 3.0f);
    // The unit exposes the mode both as an integer and as a float parameter, and the two must
    // agree after construction.
    EXPECT_EQ(unit.chorusMode, 3);
    chorus->setChorusMode(1);
    EXPECT_EQ(chorus->chorusMode(), 1);
    EXPECT_EQ(unit.parameterWithAddress(Row::chorusMode), 1.0f);
    EXPECT_EQ(VLChorus::feedbackRange, (ClosedRange<double>{0.0, 0.95}));
    EXPECT_EQ(VLChorus::defaultDryWetMix, 0.25);
}

TEST_F(ChorusGraph, DelaysBothChannelsByTheWindowMiddleAtDepthZeroAndPassesThroughWhenStopped) {
    auto chorus = VLChorus::create(source, 1.0, 0.0, 0.0, 1.0);
    play(chorus->outputNode());
    testkit::RenderAllocationWatch watch;
    auto first = render(512);
    // 13.759 ms is 606.77 frames: nothing of the source has arrived yet.
    EXPECT_EQ(first->floatChannelData()[0][511], 0.0f);
    render(512);
    // The delayed source arrives during the second render, at about frame 607. The third starts at
    // frame 1024, when the delay line's read point holds only the constant.
    auto delayed = render(512);
    EXPECT_FLOAT_EQ(delayed->floatChannelData()[0][511], 1.0f);
    EXPECT_FLOAT_EQ(delayed->floatChannelData()[1][511], 0.5f);
    chorus->stop();
    auto passed = render(256);
    // Frame 0 is read to show that stopping takes effect from the start of the next render, with
    // no leftover delay.
    EXPECT_EQ(passed->floatChannelData()[1][0], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
}

} // namespace
