/*
 * Tests the varispeed node, whose started state is nothing but a rate other than 1. Stopping saves
 * the current rate and sets 1, and starting puts the saved rate back, so the order and number of
 * these calls decide which rate survives. The graph tests measure the tone: a player that renders
 * on demand is really slowed, while a source bound to the graph's cycle keeps playing at rate 1.
 * The node's stored rate and the unit's rate can therefore differ.
 */
#include "framework/Common/Nodes/Effects/PitchAndRate/VariSpeed/VLVariSpeed.hpp"

#include "support/AllocationCounter.hpp"
#include "framework/Common/Nodes/Effects/PitchAndRate/RateSources.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using VLVariSpeedTest = testkit::NodeGraph;

TEST_F(VLVariSpeedTest, StartedMeansARateOtherThanOne) {
    auto node = std::make_shared<VLVariSpeed>(source, 1.0);
    EXPECT_FALSE(node->isStarted());
    node->setRate(1.5);
    EXPECT_TRUE(node->isStarted());
    EXPECT_FLOAT_EQ(node->variSpeedAU()->rate(), 1.5f);
    // The unit serves both as the node to connect and as the audio unit; there is no wrapper
    // around it.
    EXPECT_EQ(node->avAudioNode(), node->variSpeedAU());
    EXPECT_EQ(node->avAudioUnit(), node->variSpeedAU());
}

TEST_F(VLVariSpeedTest, StopAndStartSaveAndRestoreTheRateWithoutAGuard) {
    auto node = std::make_shared<VLVariSpeed>(source, 2.0);
    node->stop();
    EXPECT_DOUBLE_EQ(node->rate(), 1.0);
    EXPECT_DOUBLE_EQ(node->lastKnownRate(), 2.0);
    node->start();
    EXPECT_DOUBLE_EQ(node->rate(), 2.0);
    node->stop();
    node->stop(); // the second stop saves rate 1
    EXPECT_DOUBLE_EQ(node->lastKnownRate(), 1.0);
    // What comes back is the 1 saved by the second stop. The original 2.0 is gone, and the node
    // still counts as not started.
    node->start();
    EXPECT_DOUBLE_EQ(node->rate(), 1.0);
}

TEST_F(VLVariSpeedTest, TheInitialiserStoresItsArgumentAndTheSetterClamps) {
    auto node = std::make_shared<VLVariSpeed>(source, 10.0);
    EXPECT_DOUBLE_EQ(node->rate(), 10.0);
    EXPECT_DOUBLE_EQ(node->lastKnownRate(), 10.0);
    // The constructor stores 10 as given, so node and unit disagree until the setter runs.
    EXPECT_FLOAT_EQ(node->variSpeedAU()->rate(), 4.0f); // the unit clamps what it is given
    node->stop();
    // `stop` saved the 10, and `start` brings it back through the clamping setter, which is why
    // the node now holds 4.
    node->start();
    EXPECT_DOUBLE_EQ(node->rate(), 4.0);
    struct Case {
        double value, stored;
    };
    // The range is 0.25 to 4. NaN goes to the lower bound, and 0.7 shows that a value inside the
    // range is kept as it is.
    for (const auto& c : {Case{0.1, 0.25}, Case{0.25, 0.25}, Case{std::nan(""), 0.25}, Case{7, 4}, Case{0.7, 0.7}}) {
        node->setRate(c.value);
        EXPECT_DOUBLE_EQ(node->rate(), c.stored) << c.value;
    }
}

TEST_F(VLVariSpeedTest, InTheGraphRateOnePassesTheInputAndASlowerRateRendersWithoutAllocating) {
    auto node = std::make_shared<VLVariSpeed>(source, 1.0);
    play(node->avAudioNode());
    auto buffer = render(256);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][255], 1.0f);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[1][255], 0.5f);
    node->setRate(0.5); // the constant source gives the cycle's frames: the unit holds rate 1
    // Lets the change of rate settle before the allocations are counted and the sample is read.
    render(4096);
    testkit::RenderAllocationWatch watch;
    buffer = render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_NEAR(buffer->floatChannelData()[0][255], 1.0f, 1e-3f);
}

TEST_F(VLVariSpeedTest, HalfRateHalvesTheToneOfASourceThatRendersOnDemand) {
    std::shared_ptr<AVAudioPlayerNode> player;
    auto node = std::make_shared<VLVariSpeed>(ratetest::playedSine(player), 0.5);
    play(node->avAudioNode());
    player->play();
    const auto out = ratetest::renderChannel([&](AVAudioFrameCount n) { return render(n); }, 80);
    // Unlike the time and pitch unit, this one lets the pitch follow the rate: 441 Hz at half
    // speed is 220.5 Hz.
    EXPECT_NEAR(testkit::spectralPeakFrequency(out.data() + out.size() - 16384, 16384, 44100), ratetest::kHz / 2, 0.5);
    // The first 4096 frames are left out so that silence at the start does not count as a dropout.
    EXPECT_TRUE(testkit::zeroRuns(out.data() + 4096, out.size() - 4096).empty()) << "continuous";
}

TEST_F(VLVariSpeedTest, ARateASourceAtTheCyclesPaceCannotFollowIsRefusedWithALogAndTheInputPlaysOn) {
    platform::CapturedLog log;
    auto node = std::make_shared<VLVariSpeed>(ratetest::cycleSine(), 1.0);
    play(node->avAudioNode());
    node->setRate(0.5);
    EXPECT_TRUE(logged(log, "plays at rate 1: a rate of 0.5 needs an input that renders on demand"));
    EXPECT_DOUBLE_EQ(node->rate(), 0.5) << "the node keeps what it was given";
    const auto out = ratetest::renderChannel([&](AVAudioFrameCount n) { return render(n); }, 80);
    // The full 441 Hz shows that the unit stayed at rate 1, although the node reports 0.5.
    EXPECT_NEAR(testkit::spectralPeakFrequency(out.data() + out.size() - 16384, 16384, 44100), ratetest::kHz, 0.5);
    EXPECT_TRUE(testkit::zeroRuns(out.data(), out.size()).empty());
    // A 441 Hz sine at 0.5 moves by at most 0.5 x 2 x pi x 441 / 44100, about 0.031, from one
    // frame to the next. The limit of 0.05 leaves some room above that and still catches a break
    // in the phase.
    for (std::size_t i = 1; i < out.size(); ++i)
        ASSERT_LT(std::fabs(out[i] - out[i - 1]), 0.05f) << "a jump at frame " << i;
}

} // namespace
