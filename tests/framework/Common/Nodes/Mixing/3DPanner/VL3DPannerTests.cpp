/*
 * Checks a 3D panner that turns its position into a listener position with the coordinates
 * negated, and feeds its environment node through an input mixer. The shared graph supplies the
 * engine, a stereo source and the play and render steps, so the tests can read both the wiring and
 * the samples.
 */
#include "framework/Common/Nodes/Mixing/3DPanner/VL3DPanner.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using VL3DPannerTest = testkit::NodeGraph;

TEST_F(VL3DPannerTest, TheListenerStandsOppositeThePositionAndEachSetterMovesOneCoordinate) {
    auto panner = std::make_shared<VL3DPanner>(source, 2, 0, -1);
    EXPECT_EQ(panner->environmentNode()->listenerPosition(), (AVAudio3DPoint{-2, 0, 1}));
    EXPECT_DOUBLE_EQ(panner->x(), 2);
    panner->setX(3);
    EXPECT_EQ(panner->environmentNode()->listenerPosition(), (AVAudio3DPoint{-3, 0, 1}));
    // Large coordinates are kept as they are, not clamped.
    panner->setX(1000);
    EXPECT_DOUBLE_EQ(panner->x(), 1000);
    // NaN becomes 0 and leaves the other coordinates alone.
    panner->setY(std::nan(""));
    EXPECT_DOUBLE_EQ(panner->y(), 0);
    EXPECT_EQ(panner->environmentNode()->listenerPosition(), (AVAudio3DPoint{-1000, 0, 1}));
}

TEST_F(VL3DPannerTest, AStereoInputReachesTheEnvironmentAsOneChannelAndIsPlaced) {
    auto panner = std::make_shared<VL3DPanner>(source, 5, 0, 0); // five metres to the right
    auto bus = engine->inputConnectionPoint(panner->environmentNode(), 0);
    ASSERT_TRUE(bus.has_value());
    EXPECT_EQ(bus->node, panner->inputMixer()->avAudioNode());
    play(panner->avAudioNode());
    // This block is rendered before the watch begins, so allocations made on first use are not
    // counted.
    render(256);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    // The mixer sums left 1 and right 0.5 into one channel; full right at a fifth of the level.
    const float mono = buffer->floatChannelData()[1][255] * 5.0f;
    // The right channel alone would give 0.5, so a larger value proves that left was mixed in.
    EXPECT_GT(mono, 0.5f);
    EXPECT_NEAR(buffer->floatChannelData()[0][255], 0.0f, 1e-6f);
}

TEST_F(VL3DPannerTest, ASecondSourceJoinsTheInputMixerAndDetachLeavesOthersAlone) {
    auto panner = std::make_shared<VL3DPanner>(source, 0, 0, -1);
    auto second = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.1f, 0.1f), true);
    second->connect(panner);
    // The first source holds bus 0, so the second must appear on bus 1.
    EXPECT_TRUE(engine->inputConnectionPoint(panner->inputMixer()->avAudioNode(), 1).has_value());
    panner->detach();
    EXPECT_EQ(panner->environmentNode()->engine(), nullptr);
    EXPECT_EQ(panner->inputMixer()->avAudioNode()->engine(), nullptr);
    EXPECT_NE(second->avAudioNode()->engine(), nullptr);
}

} // namespace
