/*
 * Tests the stereo field limiter node inside an offline engine graph, comparing the node's stored
 * values, the unit's parameter and the rendered samples. A test creates the limiter, connects it
 * for playback and renders; changes made in between appear in the next buffer. The mono test first
 * has to set the engine up again with a one-channel format.
 */
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiter.hpp"

#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

namespace {

using LimiterGraph = testkit::NodeGraph;

TEST_F(LimiterGraph, ConstructionRegistersTheUnitAndAppliesTheAmountAtOnce)
{
    struct Case {
        const char* name;
        double amount;
        float left;
        float right;
    };
    // Source: left 1, right 0.5.
    const Case cases[] = {
        {"amount 0 passes", 0.0, 1.0f, 0.5f},
        {"amount 1 gives the mid", 1.0, 0.75f, 0.75f},
        {"amount 0.5", 0.5, 0.875f, 0.625f},
    };
    // With inputs 1 and 0.5, amount 0.5 keeps three quarters of the own side and adds a quarter of
    // the other: 0.75 + 0.125 = 0.875 on the left and 0.375 + 0.25 = 0.625 on the right.
    for (const auto& c : cases) {
        // Gives each case a new graph, so no ramp or amount carries over from the one before.
        SetUp();
        auto limiter = VLStereoFieldLimiter::create(source, c.amount);
        ASSERT_NE(limiter->internalAU(), nullptr) << c.name;
        ASSERT_NE(limiter->amountParameter(), nullptr) << c.name;
        play(limiter->outputNode());
        auto out = render();
        EXPECT_FLOAT_EQ(out->floatChannelData()[0][0], c.left) << c.name;
        EXPECT_FLOAT_EQ(out->floatChannelData()[1][255], c.right) << c.name;
        TearDown();
    }
    // The registration belongs to the component description, so it can still be read after the
    // last graph is gone.
    EXPECT_EQ(AUAudioUnit::registration(VLStereoFieldLimiter::ComponentDescription())->name,
              "Local VLStereoFieldLimiter");
}

TEST_F(LimiterGraph, AmountChangeGlidesAndTheRampDurationShortensIt)
{
    auto limiter = VLStereoFieldLimiter::create(source, 0.0);
    play(limiter->outputNode());
    render(256);
    limiter->setAmount(1.0);
    auto glide = render(4096);
    EXPECT_FLOAT_EQ(glide->floatChannelData()[0][0], 1.0f);
    // 0.75 is the left level at full amount. After 4096 of 10000 frames the amount is about 0.41
    // and the level about 0.9.
    EXPECT_GT(glide->floatChannelData()[0][4095], 0.75f);
    // Set before the amount so that the old long glide does not apply to it. One step of eight
    // frames later the level for amount 0.5 is reached.
    limiter->setRampDuration(0.0);
    limiter->setAmount(0.5);
    auto jump = render(64);
    EXPECT_FLOAT_EQ(jump->floatChannelData()[0][8], 0.875f);
    EXPECT_EQ(limiter->rampDuration(), 0.0);
}

TEST_F(LimiterGraph, StoppedLimiterPassesTheSignalAndSameAmountSendsNothing)
{
    auto limiter = VLStereoFieldLimiter::create(source, 1.0);
    limiter->stop();
    EXPECT_FALSE(limiter->isStarted());
    play(limiter->outputNode());
    auto out = render();
    EXPECT_EQ(out->floatChannelData()[0][10], 1.0f);
    EXPECT_EQ(out->floatChannelData()[1][10], 0.5f);
    limiter->amountParameter()->setValue(0.3f); // moved behind the node's back
    render(8);
    limiter->setAmount(1.0); // equal to the stored value: nothing is sent
    render(8);
    // The unit keeps 0.3 because setAmount compares with the node's stored 1.0, not with the
    // parameter's current value.
    EXPECT_FLOAT_EQ(limiter->internalAU()->parameterWithAddress(0), 0.3f);
}

TEST_F(LimiterGraph, MonoGraphPassesTheSingleChannel)
{
    // The engine is stopped and taken out of manual rendering before that mode is enabled again
    // with another format.
    engine->stop();
    engine->disableManualRenderingMode();
    ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format(1), 4096));
    // Created without an input so that the connection below can be made explicitly with the mono
    // format.
    auto limiter = VLStereoFieldLimiter::create(nullptr, 1.0);
    engine->connect(source->outputNode(), limiter->outputNode(), format(1));
    play(limiter->outputNode(), 1);
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 4096);
    ASSERT_TRUE(engine->renderOffline(128, *buffer).has_value());
    // Full amount changes nothing here, since a single channel has no opposite side to blend with.
    EXPECT_EQ(buffer->floatChannelData()[0][64], 1.0f);
}

} // namespace
