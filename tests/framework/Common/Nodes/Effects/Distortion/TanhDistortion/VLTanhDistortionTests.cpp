/*
 * Checks the tanh distortion node inside a running engine, fed with 1.0 on the left and 0.5 on the
 * right. One test compares the rendered samples with the formula and then bypasses the node; the
 * other shows that node and kernel may hold different values for the same parameter.
 */
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortion.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DistortionGraph = testkit::NodeGraph;
using Row = VLTanhDistortionParameters;

TEST_F(DistortionGraph, ShapesTheSignalThroughTheEngineAndPassesItWhenBypassed) {
    auto distortion = VLTanhDistortion::create(source, 3.0, 0.8);
    EXPECT_EQ(AUAudioUnit::registration(VLTanhDistortion::ComponentDescription())->name, "Local VLTanhDistortion");
    ASSERT_NE(distortion->pregainParameter(), nullptr);
    EXPECT_EQ(distortion->pregain(), 3.0);
    play(distortion->outputNode());
    testkit::RenderAllocationWatch watch;
    auto shaped = render(256);
    // The pregain of 3 multiplies the input before the tanh, so the channels give 0.8 x tanh(3),
    // about 0.796, and 0.8 x tanh(1.5), about 0.724. Reading the very first frame also shows that
    // the starting values apply at once, without a glide from the defaults.
    EXPECT_FLOAT_EQ(shaped->floatChannelData()[0][0], 0.8f * std::tanh(3.0f));
    EXPECT_FLOAT_EQ(shaped->floatChannelData()[1][255], 0.8f * std::tanh(1.5f));
    distortion->bypass();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][0], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][0], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
}

TEST_F(DistortionGraph, TheNodeKeepsWhatItIsGivenWhileTheKernelClamps) {
    auto distortion = VLTanhDistortion::create(source);
    distortion->setPregain(12.0);
    distortion->setNegativeShapeParameter(-15.0);
    play(distortion->outputNode());
    render(64);
    EXPECT_EQ(distortion->pregain(), 12.0);
    EXPECT_EQ(distortion->negativeShapeParameter(), -15.0);
    // These reads come from the audio unit after a render: 12 is held as 10 and -15 as -10.
    EXPECT_EQ(distortion->internalAU()->parameterWithAddress(Row::pregain), 10.0f);
    EXPECT_EQ(distortion->internalAU()->parameterWithAddress(Row::negativeShapeParameter), -10.0f);
    EXPECT_EQ(VLTanhDistortion::positiveShapeParameterRange, (ClosedRange<double>{-10.0, 10.0}));
    EXPECT_EQ(VLTanhDistortion::defaultPostgain, 0.5);
}

} // namespace
