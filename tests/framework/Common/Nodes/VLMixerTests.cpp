/*
 * Checks the mixer, and the dry/wet mixer built from three of them, both as stored settings and as
 * sound rendered offline. Volume doubles as the running state: above zero means started, stop
 * saves the volume before zeroing it and start puts it back. The dry/wet mixer sends each side
 * through its own attenuator, and the two volumes add up to one. Mixers join the shared engine
 * when constructed and stay there until detach is called.
 */
#include "framework/Common/Internals/ManagerFixture.hpp"

#include "framework/Common/Nodes/VLDryWetMixer.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include <cmath>

using VLMixerNode = ManagerFixture;

TEST_F(VLMixerNode, ANewMixerIsStartedAtUnityAndReportsTheCentrePanItHas) {
    VLMixer m;
    EXPECT_EQ(m.volume(), 1.0);
    EXPECT_TRUE(m.isStarted());
    EXPECT_EQ(m.lastKnownVolume(), 1.0);
    EXPECT_EQ(m.pan(), 0.0);
    EXPECT_EQ(m.pan(), m.mixerAU()->pan());
    m.start();
    EXPECT_EQ(m.volume(), 1.0);
    EXPECT_EQ(m.mixerAU()->engine(), VLManager::engine());
}

// Volume has a floor of 0 but no ceiling at 1, so 2.0 is kept, while pan is held to -1..1.
// Not-a-number becomes 0 for both, which also makes the mixer count as stopped. The platform mixer
// holds floats, hence the float comparison there.
TEST_F(VLMixerNode, VolumeAndPanAreClampedAndSentToThePlatformMixer) {
    struct Case {
        const char* name;
        double volume, pan, storedVolume, storedPan;
        bool started;
    } cases[] = {
        {"negative volume", -0.5, 0.25, 0.0, 0.25, false},
        {"pan past right", 0.7, 1.7, 0.7, 1.0, true},
        {"pan past left", 2.0, -3.0, 2.0, -1.0, true},
        {"not-a-number", NAN, NAN, 0.0, 0.0, false},
    };
    for (const auto& c : cases) {
        VLMixer m;
        m.setVolume(c.volume);
        m.setPan(c.pan);
        EXPECT_EQ(m.volume(), c.storedVolume) << c.name;
        EXPECT_EQ(m.pan(), c.storedPan) << c.name;
        EXPECT_EQ(m.isStarted(), c.started) << c.name;
        EXPECT_FLOAT_EQ(m.mixerAU()->outputVolume(), static_cast<float>(c.storedVolume)) << c.name;
        EXPECT_FLOAT_EQ(m.mixerAU()->pan(), static_cast<float>(c.storedPan)) << c.name;
    }
}

TEST_F(VLMixerNode, StopSavesTheVolumeAndStartRestoresIt) {
    VLMixer m;
    m.setVolume(0.7);
    m.stop();
    EXPECT_EQ(m.volume(), 0.0);
    EXPECT_EQ(m.lastKnownVolume(), 0.7);
    // If the second stop saved again, it would store 0, and start would bring back silence instead
    // of 0.7.
    m.stop();
    EXPECT_EQ(m.lastKnownVolume(), 0.7) << "a second stop changes nothing";
    m.start();
    EXPECT_EQ(m.volume(), 0.7);

    VLMixer byHand;
    // Setting 0 by hand does not touch the saved volume, which is still the 1 from construction.
    byHand.setVolume(0);
    byHand.start();
    EXPECT_EQ(byHand.volume(), 1.0) << "never stopped: start brings back 1";
}

TEST_F(VLMixerNode, ConstructionWithInputsGivesEachPresentInputABusOfItsOwn) {
    auto a = constantNode(0.25f), b = constantNode(0.5f);
    // The null entry takes no bus, so b lands on bus 1, not bus 2.
    auto m = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{a, nullptr, b});
    auto engine = VLManager::engine();
    EXPECT_EQ(engine->inputConnectionPoint(m->avAudioNode(), 0)->node, a->outputNode());
    EXPECT_EQ(engine->inputConnectionPoint(m->avAudioNode(), 1)->node, b->outputNode());
    EXPECT_FALSE(engine->inputConnectionPoint(m->avAudioNode(), 2).has_value());
    VLManager::setOutput(m);
    m->setVolume(2);
    // The inputs are summed and then scaled, with no clipping at 1: (0.25 + 0.5) * 2 = 1.5.
    EXPECT_FLOAT_EQ(renderOffline()->floatChannelData()[0][5], 1.5f);
}

TEST_F(VLMixerNode, ConnectingInputsKeepsTheirOtherConnectionsAndAbsentInputsDoNothing) {
    auto a = constantNode(0.25f);
    auto other = std::make_shared<VLMixer>();
    a->connect(other);
    auto m = std::make_shared<VLMixer>();
    m->connectInput(a);
    m->connectInput(a);
    m->connectInput(nullptr);
    m->connectInput(nullptr, 4);
    // One connection to the other mixer plus two to m; a null input adds none, even with a bus
    // number given.
    EXPECT_EQ(a->connectionPoints().size(), 3u);
    EXPECT_EQ(m->mixerAU()->numberOfInputs(), 2u);
    VLManager::setOutput(m);
    EXPECT_FLOAT_EQ(renderOffline()->floatChannelData()[0][0], 0.5f) << "connected twice, summed twice";
}

TEST_F(VLMixerNode, AMixerDestroyedWithoutDetachStaysAttachedAndDetachRemovesIt) {
    std::shared_ptr<AVAudioMixerNode> platform;
    {
        VLMixer m;
        // Holding the platform node past the life of its wrapper lets the test ask afterwards
        // which engine it belongs to.
        platform = m.mixerAU();
    }
    EXPECT_EQ(platform->engine(), VLManager::engine());
    VLMixer m;
    m.detach();
    EXPECT_EQ(m.mixerAU()->engine(), nullptr);
    m.detach();
}

using VLDryWetMixerNode = ManagerFixture;

TEST_F(VLDryWetMixerNode, BalanceCrossfadesLinearlyAndIsClamped) {
    struct Case {
        const char* name;
        double balance, stored;
    } cases[] = {
        {"half", 0.5, 0.5}, {"quarter", 0.25, 0.25}, {"above one", 1.5, 1.0},
        {"below zero", -0.2, 0.0}, {"not-a-number", NAN, 0.0},
    };
    for (const auto& c : cases) {
        // The fixture is set up and torn down by hand for each case, inside the pair gtest itself
        // runs around the test, so SetUp and TearDown must bear being repeated.
        SetUp();
        auto dry = constantNode(1.0f), wet = constantNode(0.5f);
        auto mix = std::make_shared<VLDryWetMixer>(dry, wet, c.balance);
        EXPECT_EQ(mix->balance(), c.stored) << c.name;
        EXPECT_DOUBLE_EQ(mix->input1Attenuator()->volume(), 1 - c.stored) << c.name;
        EXPECT_DOUBLE_EQ(mix->input2Attentuator()->volume(), c.stored) << c.name;
        VLManager::setOutput(mix);
        // For balance 0.25 this is 0.75 * 1.0 + 0.25 * 0.5 = 0.875.
        const float expected = static_cast<float>((1 - c.stored) * 1.0 + c.stored * 0.5);
        EXPECT_NEAR(renderOffline()->floatChannelData()[0][3], expected, 1e-6) << c.name;
        TearDown();
    }
}

TEST_F(VLDryWetMixerNode, ANewDryWetMixerIsBalancedAndItsFlagHasNoEffect) {
    auto mix = std::make_shared<VLDryWetMixer>();
    EXPECT_EQ(mix->balance(), 0.5);
    EXPECT_EQ(mix->input1Attenuator()->volume(), 0.5);
    EXPECT_EQ(mix->input2Attentuator()->volume(), 0.5);
    EXPECT_TRUE(mix->isStarted());
    mix->setIsStarted(false);
    EXPECT_EQ(mix->input1Attenuator()->volume(), 0.5);
}

TEST_F(VLDryWetMixerNode, ANodeConnectedToTheMixerItselfIsHeardOnTheDrySide) {
    auto mix = std::make_shared<VLDryWetMixer>();
    auto source = constantNode(1.0f);
    source->connect(mix);
    // Connecting to the mixer resolves to its dry input, so the source meets the 1 - 0.25 = 0.75
    // attenuation below.
    EXPECT_EQ(source->connectionPoints()[0].node, mix->input1Attenuator()->avAudioNode());
    mix->setBalance(0.25);
    VLManager::setOutput(mix);
    EXPECT_FLOAT_EQ(renderOffline()->floatChannelData()[0][0], 0.75f);
    EXPECT_EQ(mix->dryInput().node, mix->input1Attenuator()->avAudioNode());
    EXPECT_EQ(mix->wetInput().node, mix->input2Attentuator()->avAudioNode());
}

TEST_F(VLDryWetMixerNode, DetachRemovesItsThreeMixers) {
    auto mix = std::make_shared<VLDryWetMixer>();
    mix->detach();
    EXPECT_EQ(mix->mixer()->avAudioNode()->engine(), nullptr);
    EXPECT_EQ(mix->input1Attenuator()->avAudioNode()->engine(), nullptr);
    EXPECT_EQ(mix->input2Attentuator()->avAudioNode()->engine(), nullptr);
    mix->detach(); // nothing attached any more: nothing happens
}
