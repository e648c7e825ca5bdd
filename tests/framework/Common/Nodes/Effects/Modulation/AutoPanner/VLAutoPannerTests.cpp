/*
 * Plays one auto-panner node through the graph and follows it from hard right, through a depth
 * glide, to the centre and then to a stopped pass-through. A table of ones takes the oscillator's
 * movement out, so the depth alone places the image.
 */
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPanner.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using AutoPannerGraph = testkit::NodeGraph;
using Row = VLAutoPannerParameters;

TEST_F(AutoPannerGraph, ConstructionKeepsAndSendsTheTableAndTheDepthGlides) {
    auto table = std::make_shared<VLTable>(std::vector<float>(64, 1.0f));
    auto panner = VLAutoPanner::create(source, 2.0, 1.0, table);
    EXPECT_EQ(AUAudioUnit::registration(VLAutoPanner::ComponentDescription())->name, "Local VLAutoPanner");
    // Comparing the pointers shows that the node keeps the caller's table object, not an equal
    // copy.
    EXPECT_EQ(panner->waveform(), table);
    ASSERT_NE(panner->depthParameter(), nullptr);
    EXPECT_EQ(panner->internalAU()->parameterWithAddress(Row::frequency), 2.0f);
    play(panner->outputNode());
    testkit::RenderAllocationWatch watch;
    // A table of 1 at depth 1 pans hard right.
    auto right = render(256);
    EXPECT_NEAR(right->floatChannelData()[0][100], 0.0f, 1e-6f);
    EXPECT_NEAR(right->floatChannelData()[1][100], 0.5f, 1e-6f);
    // Depth 1 to 0 glides over the ramp duration instead of jumping.
    panner->setRampDuration(0.01);
    // The glide takes 0.01 s, 441 frames at 44100 Hz, which is the length of the next render.
    panner->setDepth(0.0);
    auto gliding = render(441);
    const float* left = gliding->floatChannelData()[0];
    // After a few frames the image is still near hard right. A jump to depth 0 would put the left
    // side at about 0.707 straight away.
    EXPECT_LT(left[8], 0.1f);
    EXPECT_GT(left[300], left[100]);
    EXPECT_LT(left[300], 0.7f);
    auto centred = render(256);
    EXPECT_NEAR(centred->floatChannelData()[0][100], std::sqrt(0.5f), 1e-6f);
    panner->stop();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][100], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][100], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
}

} // namespace
