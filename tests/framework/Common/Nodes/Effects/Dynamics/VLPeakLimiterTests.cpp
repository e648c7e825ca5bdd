/*
 * These tests check the peak limiter node at three levels: the parameters it writes to its unit,
 * the mixers that blend dry and wet signal, and the audio that comes out. Parameter tests open a
 * RecordingUnits object before building the node and read the recorded writes through unitOf.
 * Graph and render tests use the default unit. Stopping the node means moving the mix to 0 and
 * remembering the old one, so several tests follow that saved mix through stop, start and detach.
 */
#include "framework/Common/Nodes/Effects/Dynamics/PeakLimiter/VLPeakLimiter.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using testkit::RecordingUnits;

class VLPeakLimiterTest : public testkit::NodeGraph {
protected:
    // The lookup goes by the internal effect, so the recording has to be open before the node is
    // built.
    testkit::RecordingEffectUnit* unitOf(const VLPeakLimiter& node) { return RecordingUnits::of(node.internalEffect()); }
};

// All three arguments lie outside the ranges that the setters enforce: 0.5 is above 0.03, 0.0 is
// below the decay range the unit is given elsewhere, and -60 is below -40. They arrive unchanged
// because construction does not clamp.
TEST_F(VLPeakLimiterTest, InitialiserWritesItsArgumentsUnclampedInIdOrder) {
    RecordingUnits recording(VLPeakLimiter::ComponentDescription());
    auto node = std::make_shared<VLPeakLimiter>(source, 0.5, 0.0, -60.0);
    auto* unit = unitOf(*node);
    // An assertion rather than an expectation, because the next lines dereference the pointer.
    ASSERT_NE(unit, nullptr);
    const std::vector<std::pair<AudioUnitParameterID, float>> expected{{0, 0.5f}, {1, 0.0f}, {2, -60.0f}};
    EXPECT_EQ(unit->writes, expected);
    EXPECT_DOUBLE_EQ(node->attackDuration(), 0.5);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 1.0);
    EXPECT_TRUE(node->isStarted());
}

TEST_F(VLPeakLimiterTest, SettersClampStoreAndWrite) {
    // Member pointers let one loop run each setter with its matching getter, and the id names the
    // unit parameter the setter must reach.
    struct Case {
        const char* name;
        void (VLPeakLimiter::*set)(double);
        double (VLPeakLimiter::*get)() const;
        AudioUnitParameterID id;
        double written;
        double stored;
    };
    // Four rows end at a limit, for example an attack of 0.5 becoming 0.03 and a pre-gain of -60
    // becoming -40. The last row, 12.5, shows that a value inside the range is not altered.
    const Case cases[] = {
        {"attack above", &VLPeakLimiter::setAttackDuration, &VLPeakLimiter::attackDuration, 0, 0.5, 0.03},
        {"attack below", &VLPeakLimiter::setAttackDuration, &VLPeakLimiter::attackDuration, 0, 0.0, 0.001},
        {"decay above", &VLPeakLimiter::setDecayDuration, &VLPeakLimiter::decayDuration, 1, 0.1, 0.06},
        {"pre-gain below", &VLPeakLimiter::setPreGain, &VLPeakLimiter::preGain, 2, -60.0, -40.0},
        {"pre-gain inside", &VLPeakLimiter::setPreGain, &VLPeakLimiter::preGain, 2, 12.5, 12.5},
    };
    RecordingUnits recording(VLPeakLimiter::ComponentDescription());
    auto node = std::make_shared<VLPeakLimiter>(source);
    for (const auto& c : cases) {
        ((*node).*c.set)(c.written);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored) << c.name;
        EXPECT_FLOAT_EQ(unitOf(*node)->last(c.id), static_cast<float>(c.stored)) << c.name;
    }
}

// A NaN compares false with both limits, so a plain clamp could let it through to the unit. The
// setters must refuse it before storing or writing.
TEST_F(VLPeakLimiterTest, NaNIsRefusedWithALoggedErrorAndNothingWritten) {
    platform::CapturedLog log;
    RecordingUnits recording(VLPeakLimiter::ComponentDescription());
    auto node = std::make_shared<VLPeakLimiter>(source);
    // Taken after construction, so the initialiser's own writes are already counted and any
    // increase comes from the two setters.
    const auto writes = unitOf(*node)->writes.size();
    node->setPreGain(std::nan(""));
    node->setDryWetMix(std::nan(""));
    EXPECT_DOUBLE_EQ(node->preGain(), 0.0);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 1.0);
    EXPECT_EQ(unitOf(*node)->writes.size(), writes);
    EXPECT_TRUE(logged(log, "refused a value that is not a number for preGain"));
}

// The mix is clamped to 0..1 first, then the dry gain becomes 1 - mix and the wet gain becomes
// mix. A mix of 0.25 gives 0.75 dry and 0.25 wet, and 1.5 counts as 1.
TEST_F(VLPeakLimiterTest, CrossfadeSetsTheBranchVolumes) {
    struct Case {
        double mix, stored, dry, wet;
    };
    const Case cases[] = {{0.25, 0.25, 0.75, 0.25}, {1.5, 1.0, 0.0, 1.0}, {-1.0, 0.0, 1.0, 0.0}};
    auto node = std::make_shared<VLPeakLimiter>(source);
    for (const auto& c : cases) {
        node->setDryWetMix(c.mix);
        EXPECT_DOUBLE_EQ(node->dryWetMix(), c.stored) << c.mix;
        EXPECT_DOUBLE_EQ(node->inputGain()->volume(), c.dry) << c.mix;
        EXPECT_DOUBLE_EQ(node->effectGain()->volume(), c.wet) << c.mix;
        // The volume must also arrive at the underlying mixer, not just in the node's stored
        // value.
        EXPECT_FLOAT_EQ(node->effectGain()->mixerAU()->outputVolume(), static_cast<float>(c.wet)) << c.mix;
    }
}

// The saved mix changes only at a stop that really stops. It is 0.7 from the first stop onwards,
// so both later starts return to 0.7 whatever was set in between.
TEST_F(VLPeakLimiterTest, MixToggleSavesAndRestoresTheMix) {
    auto node = std::make_shared<VLPeakLimiter>(source);
    node->setDryWetMix(0.7);
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.0);
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.7);
    // If this call saved again, it would store the current mix of 0 and the next start would leave
    // the node silent on its wet side.
    node->stop(); // a second stop changes nothing
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.7);
    node->setDryWetMix(0.2); // written while stopped, replaced at start
    node->start();
    EXPECT_TRUE(node->isStarted());
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.7);
    node->setDryWetMix(0.4);
    node->start(); // started: nothing changes even though the saved mix differs
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.4);
    // Clearing the flag saves nothing, yet it makes the next start take effect. That start
    // therefore brings back the old 0.7 and drops the 0.4 in use.
    node->setIsStarted(false); // the plain flag changes neither mix nor unit
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.4);
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.7);
}

// The input mixer splits into a dry gain and an effect gain, and the output mixer joins them again
// with the limiter on its bus 1.
TEST_F(VLPeakLimiterTest, GraphFeedsTheInputMixerAndOutputsFromTheMixer) {
    auto node = std::make_shared<VLPeakLimiter>(source);
    EXPECT_EQ(node->avAudioNode(), node->mixer()->avAudioNode());
    // The node's output is a mixer, so no single unit stands for it.
    EXPECT_EQ(node->avAudioUnit(), nullptr);
    EXPECT_EQ(node->inputNode(), node->inputMixer()->avAudioNode());
    const auto fanOut = engine->outputConnectionPoints(node->inputMixer()->avAudioNode(), 0);
    // Asserted because the next two lines index both elements.
    ASSERT_EQ(fanOut.size(), 2u);
    EXPECT_EQ(fanOut[0].node, node->inputGain()->avAudioNode());
    EXPECT_EQ(fanOut[1].node, node->effectGain()->avAudioNode());
    const auto wet = engine->inputConnectionPoint(node->mixer()->avAudioNode(), 1);
    ASSERT_TRUE(wet.has_value());
    EXPECT_EQ(wet->node, node->internalEffect());
    // A later connection lands on the input mixer's next free bus.
    auto second = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.0f, 0.0f), true);
    // Bus 0 is already taken by the source given to the constructor, so the second connection must
    // show up on bus 1 without displacing it.
    second->connect(node);
    EXPECT_TRUE(engine->inputConnectionPoint(node->inputMixer()->avAudioNode(), 1).has_value());
}

// Inputs of 40 and -20 are far beyond full scale and of opposite sign, so the check needs the
// absolute value on both channels.
TEST_F(VLPeakLimiterTest, LimitsALoudInputInTheGraphWithoutAllocating) {
    auto loud = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(40.0f, -20.0f), true);
    auto node = std::make_shared<VLPeakLimiter>(loud, 0.001, 0.024, 0.0);
    play(node->avAudioNode());
    // The first block is discarded so that the limiter's attack is over before the peaks are
    // checked.
    render(512);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(512);
    EXPECT_EQ(watch.allocations(), 0u);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < 512; ++f) ASSERT_LE(std::fabs(buffer->floatChannelData()[c][f]), 1.0f);
    // Without this check a silent output would also satisfy the ceiling of 1.
    EXPECT_NEAR(buffer->floatChannelData()[0][511], 1.0f, 1e-3f);

    node->stop(); // dry only: the input at unity
    buffer = render(256);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][255], 40.0f);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[1][255], -20.0f);
}

TEST_F(VLPeakLimiterTest, TheInstrumentsSecondLimiterAttenuatesTwentyDecibels) {
    auto node = std::make_shared<VLPeakLimiter>(source, 0.012, 0.024, 0.0);
    // Replaces the constructor's attack of 0.012 through the setter, so the settings tested are
    // reached by both routes.
    node->setAttackDuration(0.001);
    node->setPreGain(-20.0);
    play(node->avAudioNode());
    render(1024);
    auto buffer = render(256);
    // The source carries 1.0 on the left and 0.5 on the right. A gain of -20 dB is a factor of
    // 10^(-20/20) = 0.1, and both results stay below the limit, so only the pre-gain acts.
    EXPECT_NEAR(buffer->floatChannelData()[0][255], 0.1f, 1e-4f);
    EXPECT_NEAR(buffer->floatChannelData()[1][255], 0.05f, 1e-4f);
}

TEST_F(VLPeakLimiterTest, DetachStopsFirstAndRemovesEveryInternalNode) {
    auto node = std::make_shared<VLPeakLimiter>(source);
    node->setDryWetMix(0.6);
    node->detach();
    for (const auto& n : {node->inputMixer()->avAudioNode(), node->inputGain()->avAudioNode(),
                          node->effectGain()->avAudioNode(), node->mixer()->avAudioNode()})
        EXPECT_EQ(n->engine(), nullptr);
    EXPECT_EQ(node->internalEffect()->engine(), nullptr);
    // Detaching takes out just the nodes that the limiter created; the source stays on the engine.
    EXPECT_NE(source->avAudioNode()->engine(), nullptr);
    // The mix of 0.6 can come back only if detach stopped the node first and so saved it.
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.6);
}

TEST_F(VLPeakLimiterTest, ARefusedWriteIsLoggedOncePerId) {
    platform::CapturedLog log;
    RecordingUnits recording(VLPeakLimiter::ComponentDescription());
    auto node = std::make_shared<VLPeakLimiter>(source);
    // Set after construction, so the initialiser's write to id 2 succeeds and the only refused
    // writes are the two below.
    unitOf(*node)->failures[2] = AUStatus::invalidParameter;
    node->setPreGain(3.0);
    node->setPreGain(4.0);
    EXPECT_DOUBLE_EQ(node->preGain(), 4.0); // the node keeps its own value
    const auto messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("kAudioUnitErr_InvalidParameter") != std::string::npos; }),
              1);
}

} // namespace
