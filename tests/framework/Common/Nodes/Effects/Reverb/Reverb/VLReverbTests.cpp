/*
 * Tests the node around the platform's reverb unit, whose mix runs from 0 to 100 while the node's
 * runs from 0 to 1. The constructor keeps an out-of-range mix as given, and the setter clamps it.
 * Stopping sets the mix to 0 and remembers the old one, which starting writes back.
 */
#include "framework/Common/Nodes/Effects/Reverb/Reverb/VLReverb.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using VLReverbTest = testkit::NodeGraph;

TEST_F(VLReverbTest, TheMixClampsInTheSetterOnlyAndReachesTheUnitInPercent) {
    auto built = std::make_shared<VLReverb>(source, 1.2);
    EXPECT_DOUBLE_EQ(built->dryWetMix(), 1.2);
    EXPECT_FLOAT_EQ(built->reverbAU()->wetDryMix(), 100.0f); // 120 written; the unit holds 100 at most
    auto node = std::make_shared<VLReverb>(source);
    node->setDryWetMix(1.2);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 1.0);
    node->setDryWetMix(0.25);
    EXPECT_FLOAT_EQ(node->reverbAU()->wetDryMix(), 25.0f);
    EXPECT_EQ(node->avAudioNode(), node->reverbAU());
}

TEST_F(VLReverbTest, StopSilencesTheReverbAndStartRestoresIt) {
    auto node = std::make_shared<VLReverb>(source, 0.4);
    node->stop();
    EXPECT_FLOAT_EQ(node->reverbAU()->wetDryMix(), 0.0f);
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.4);
    // Loading a preset while stopped must neither bring the reverb back nor replace the remembered
    // 0.4.
    node->loadFactoryPreset(AVAudioUnitReverbPreset::largeHall);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.0);
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.4);
    node->start();
    EXPECT_FLOAT_EQ(node->reverbAU()->wetDryMix(), 40.0f);
}

TEST_F(VLReverbTest, RendersInTheGraphWithoutAllocating) {
    auto node = std::make_shared<VLReverb>(source, 0.5);
    node->loadFactoryPreset(AVAudioUnitReverbPreset::mediumHall);
    play(node->avAudioNode());
    // One cycle runs before the watch begins, so allocations of the first render are not counted.
    render(1024);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(1024);
    EXPECT_EQ(watch.allocations(), 0u);
    for (std::uint32_t f = 0; f < 1024; ++f) ASSERT_TRUE(std::isfinite(buffer->floatChannelData()[1][f]));
    node->stop(); // mix 0: the input only
    buffer = render(256);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][255], 1.0f);
}

} // namespace
