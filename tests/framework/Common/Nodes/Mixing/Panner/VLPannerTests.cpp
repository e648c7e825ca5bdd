/*
 * Tests the panner node inside an offline engine graph, where the source gives 1 on the left and
 * 0.5 on the right. The node keeps its own copy of the pan and passes changes on to the audio
 * unit's parameter. The tests therefore compare three places: the node's getter, the unit's
 * parameter and the rendered samples.
 */
#include "framework/Common/Nodes/Mixing/Panner/VLPanner.hpp"

#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

namespace {

using PannerGraph = testkit::NodeGraph;

TEST_F(PannerGraph, ConstructionRegistersTheUnitAndAppliesThePanAtOnce)
{
    auto panner = VLPanner::create(source, -1.0);
    const auto registration = AUAudioUnit::registration(VLPanner::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLPanner");
    EXPECT_EQ(registration->version, 4294967295u);
    ASSERT_NE(panner->internalAU(), nullptr);
    ASSERT_NE(panner->panParameter(), nullptr);
    EXPECT_EQ(panner->pan(), -1.0);
    EXPECT_EQ(panner->rampDuration(), VLSettings::rampDuration());
    play(panner->outputNode());
    auto out = render();
    // Hard left from the very first frame shows that the constructor's pan does not glide in from
    // centre.
    EXPECT_EQ(out->floatChannelData()[0][0], 1.0f);
    EXPECT_EQ(out->floatChannelData()[1][0], 0.0f);
    EXPECT_EQ(out->floatChannelData()[1][255], 0.0f);
}

TEST_F(PannerGraph, PanChangeGlidesOverTenThousandFramesUntilTheRampDurationIsWritten)
{
    auto panner = VLPanner::create(source, 0.0);
    play(panner->outputNode());
    render(256);
    panner->setPan(1.0);
    // The getter returns the target at once, while the audio is still gliding.
    EXPECT_EQ(panner->pan(), 1.0);
    auto glide = render(4096);
    const float* left = glide->floatChannelData()[0];
    EXPECT_FLOAT_EQ(left[0], 0.70710677f);
    EXPECT_LT(left[4095], left[0]);
    // At frame 4096 the pan is about 0.41, giving a left gain of cos(1.41 * pi/4), roughly 0.45.
    EXPECT_GT(left[4095], 0.3f); // 4096 of 10000 frames: still on the way
    // Written before the pan so that the next change uses it. It amounts to 8 frames at 44100 Hz,
    // so frame 8 is the first at hard left.
    panner->setRampDuration(0.0002);
    panner->setPan(-1.0);
    auto jump = render(64);
    EXPECT_FLOAT_EQ(jump->floatChannelData()[0][8], 1.0f);
    EXPECT_NEAR(jump->floatChannelData()[1][8], 0.0f, 1e-7f);
}

TEST_F(PannerGraph, StoppedPannerPassesItsInputAndWritingTheSamePanSendsNothing)
{
    auto panner = VLPanner::create(source, 0.5);
    EXPECT_TRUE(panner->isStarted());
    panner->stop();
    EXPECT_FALSE(panner->isStarted());
    play(panner->outputNode());
    auto out = render();
    EXPECT_EQ(out->floatChannelData()[0][100], 1.0f);
    EXPECT_EQ(out->floatChannelData()[1][100], 0.5f);

    panner->panParameter()->setValue(0.9f); // moved behind the node's back
    render(8);
    panner->setPan(0.5); // equal to the stored value: nothing is sent
    render(8);
    // The unit still holds 0.9, so setPan compared its argument with the node's stored 0.5 and not
    // with the parameter.
    EXPECT_EQ(panner->internalAU()->parameterWithAddress(0), 0.9f);
}

TEST_F(PannerGraph, FailedInstantiationLogsAndLeavesANodeThatOnlyStoresValues)
{
    platform::CapturedLog log;
    AUAudioUnit::setInstantiationFault(VLPanner::ComponentDescription(), AUInstantiationFault::fail);
    auto panner = VLPanner::create(source, 0.25);
    // Cleared at once, because the fault would otherwise hit panners created by later tests.
    AUAudioUnit::setInstantiationFault(VLPanner::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    EXPECT_EQ(panner->internalAU(), nullptr);
    // 2 lies outside the parameter's range of -1 to 1, yet the node stores it as given.
    panner->setPan(2.0);
    EXPECT_EQ(panner->pan(), 2.0);
    EXPECT_FALSE(panner->isStarted());
}

} // namespace
