#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelay.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

namespace {

using StereoDelayGraph = testkit::NodeGraph;
using Row = VLStereoDelayParameters;

TEST_F(StereoDelayGraph, TheInstrumentsSettingsEchoLeftThenRight) {
    auto delay = VLStereoDelay::create(nullptr, 2, 0, 0, 0.5, false);
    EXPECT_EQ(AUAudioUnit::registration(VLStereoDelay::ComponentDescription())->name, "Local VLStereoDelay");
    EXPECT_FALSE(delay->pingPong());
    ASSERT_NE(delay->pingPongParameter(), nullptr);
    EXPECT_EQ(delay->pingPongParameter()->flags() & kAudioUnitParameterFlag_CanRamp, 0u);
    delay->setDryWetMix(0.5);
    delay->setFeedback(0.5);
    delay->setTime(0.3);
    delay->setPingPong(true);
    EXPECT_TRUE(delay->pingPong());
    EXPECT_EQ(delay->internalAU()->parameterWithAddress(Row::pingPong), 1.0f);
    // The source is constant: 1 on the left, 0.5 on the right.
    engine->connect(source->outputNode(), delay->outputNode(), format());
    play(delay->outputNode());
    testkit::RenderAllocationWatch watch;
    std::vector<float> left;
    std::vector<float> right;
    for (int i = 0; i < 8; ++i) {
        auto out = render(4096);
        left.insert(left.end(), out->floatChannelData()[0], out->floatChannelData()[0] + 4096);
        right.insert(right.end(), out->floatChannelData()[1], out->floatChannelData()[1] + 4096);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    // Before the first echo the output is half the input (the time glides from 0 to 0.3 s over
    // 10000 frames, always ahead of the elapsed time); later the echoes of the mean 0.75 add in.
    EXPECT_FLOAT_EQ(left[100], 0.5f) << "before the first echo: half the input";
    EXPECT_GT(left[20000], 0.5f);
    EXPECT_FLOAT_EQ(right[100], 0.25f);
    delay->clear();
    delay->stop();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[0][0], 1.0f);
    EXPECT_EQ(passed->floatChannelData()[1][0], 0.5f);
}

} // namespace
