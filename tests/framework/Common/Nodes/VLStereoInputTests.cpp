/*
 * Checks that a stereo input node turns audio input on and connects the engine's input to a mixer
 * of its own. Volume is the running state: above zero means started, and stop saves the value that
 * start restores. The audio input setting is shared by these nodes, so it goes off when the last
 * one is destroyed, not the first.
 */
#include "framework/Common/Internals/ManagerFixture.hpp"

#include "framework/Common/Nodes/VLStereoInput.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

using VLStereoInputNode = ManagerFixture;

TEST_F(VLStereoInputNode, ConstructionSwitchesInputOnAndFeedsTheEngineInputIntoItsMixer) {
    auto input = std::make_shared<VLStereoInput>();
    EXPECT_TRUE(VLSettings::audioInputEnabled());
    EXPECT_EQ(input->volume(), 1.0);
    EXPECT_TRUE(input->isStarted());
    auto point = VLManager::engine()->inputConnectionPoint(input->mixer(), 0);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->node, VLManager::engine()->inputNode());
}

TEST_F(VLStereoInputNode, VolumeStartAndStopWorkByVolume) {
    VLStereoInput input;
    input.setVolume(-1);
    EXPECT_EQ(input.volume(), 0.0);
    EXPECT_FALSE(input.isStarted());
    // The 0 came from setVolume, not from stop, so nothing was saved and start returns to the
    // initial 1.
    input.start();
    EXPECT_EQ(input.volume(), 1.0);
    input.setVolume(0.6);
    input.stop();
    EXPECT_EQ(input.volume(), 0.0);
    EXPECT_EQ(input.lastKnownVolume(), 0.6);
    input.start();
    EXPECT_EQ(input.volume(), 0.6);
    EXPECT_FLOAT_EQ(input.mixer()->outputVolume(), 0.6f);
}

TEST_F(VLStereoInputNode, InputStaysOnUntilTheLastStereoInputIsGone) {
    auto first = std::make_shared<VLStereoInput>();
    auto second = std::make_shared<VLStereoInput>();
    auto engineInput = VLManager::engine()->inputNode();
    EXPECT_EQ(VLManager::engine()->outputConnectionPoints(engineInput, 0).size(), 2u)
        << "the first connection stays when the second is made";
    first.reset();
    EXPECT_TRUE(VLSettings::audioInputEnabled()) << "the other stereo input still needs input";
    second.reset();
    EXPECT_FALSE(VLSettings::audioInputEnabled());
}
