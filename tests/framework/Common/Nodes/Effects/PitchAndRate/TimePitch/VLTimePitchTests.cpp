/*
 * Tests the time and pitch node, both as a holder of clamped settings and as a processor in a
 * running graph. Each setting lives in the node as a double and in its unit as a float, and the
 * tests compare the two. Audio is judged by its spectral peak and by runs of zeros, which would
 * mean dropouts. Two kinds of source matter: a player that renders as many frames as it is asked
 * for, and a sine tied to the graph's cycle, which cannot feed a rate other than 1.
 */
#include "framework/Common/Nodes/Effects/PitchAndRate/TimePitch/VLTimePitch.hpp"

#include "support/AllocationCounter.hpp"
#include "framework/Common/Nodes/Effects/PitchAndRate/RateSources.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using VLTimePitchTest = testkit::NodeGraph;

TEST_F(VLTimePitchTest, SettersClampWithNotANumberAtTheLowerBound) {
    struct Case {
        const char* name;
        // Pointers to members let each row name its setter, the node's getter and the unit's
        // getter, so a single loop checks both places where the value is held.
        void (VLTimePitch::*set)(double);
        double (VLTimePitch::*get)() const;
        float (AVAudioUnitTimePitch::*unit)() const;
        double value, stored;
    };
    const double nan = std::nan("");
    // The accepted ranges are 1/32 to 32 for the rate, -2400 to 2400 for the pitch and 3 to 32 for
    // the overlap. Not-a-number ends at the lower bound, so a pitch of NaN becomes -2400 and not
    // 0.
    const Case cases[] = {
        {"rate high", &VLTimePitch::setRate, &VLTimePitch::rate, &AVAudioUnitTimePitch::rate, 100, 32},
        {"rate zero", &VLTimePitch::setRate, &VLTimePitch::rate, &AVAudioUnitTimePitch::rate, 0, 0.03125},
        {"rate lowest", &VLTimePitch::setRate, &VLTimePitch::rate, &AVAudioUnitTimePitch::rate, 0.03125, 0.03125},
        {"rate nan", &VLTimePitch::setRate, &VLTimePitch::rate, &AVAudioUnitTimePitch::rate, nan, 0.03125},
        {"pitch high", &VLTimePitch::setPitch, &VLTimePitch::pitch, &AVAudioUnitTimePitch::pitch, 3000, 2400},
        {"pitch low", &VLTimePitch::setPitch, &VLTimePitch::pitch, &AVAudioUnitTimePitch::pitch, -5000, -2400},
        {"pitch nan", &VLTimePitch::setPitch, &VLTimePitch::pitch, &AVAudioUnitTimePitch::pitch, nan, -2400},
        {"overlap low", &VLTimePitch::setOverlap, &VLTimePitch::overlap, &AVAudioUnitTimePitch::overlap, 1, 3},
        {"overlap high", &VLTimePitch::setOverlap, &VLTimePitch::overlap, &AVAudioUnitTimePitch::overlap, 64, 32},
    };
    auto node = std::make_shared<VLTimePitch>(source);
    for (const auto& c : cases) {
        ((*node).*c.set)(c.value);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored) << c.name;
        EXPECT_FLOAT_EQ(((*node->timePitchAU()).*c.unit)(), static_cast<float>(c.stored)) << c.name;
    }
}

TEST_F(VLTimePitchTest, TheInitialiserAppliesItsValuesAndStopBypassesKeepingThem) {
    auto node = std::make_shared<VLTimePitch>(source, 2, 300, 12);
    EXPECT_FLOAT_EQ(node->timePitchAU()->rate(), 2.0f);
    EXPECT_FLOAT_EQ(node->timePitchAU()->pitch(), 300.0f);
    EXPECT_TRUE(node->isStarted());
    node->stop();
    EXPECT_FALSE(node->isStarted());
    // Stopping only bypasses the unit. The settings are not touched, so `start` has nothing to
    // restore beyond lifting the bypass.
    EXPECT_TRUE(node->timePitchAU()->bypass());
    node->start();
    EXPECT_DOUBLE_EQ(node->rate(), 2);
    EXPECT_DOUBLE_EQ(node->pitch(), 300);
    EXPECT_DOUBLE_EQ(node->overlap(), 12);
    EXPECT_FALSE(node->timePitchAU()->bypass());
}

TEST_F(VLTimePitchTest, InTheGraphThePlayersSettingsPassTheInputAndBypassToo) {
    // Rate 1 and pitch 0 change nothing, so the constant must come through even while the unit is
    // active.
    auto node = std::make_shared<VLTimePitch>(source, 1, 0, 8);
    play(node->avAudioNode());
    testkit::RenderAllocationWatch watch;
    auto buffer = render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][255], 1.0f);
    node->stop();
    buffer = render(256);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[1][255], 0.5f);
}

TEST_F(VLTimePitchTest, HalfRateKeepsThePitchOfASourceThatRendersOnDemand) {
    std::shared_ptr<AVAudioPlayerNode> player;
    auto node = std::make_shared<VLTimePitch>(ratetest::playedSine(player), 0.5, 0, 8);
    play(node->avAudioNode());
    // The player is started after the graph, since a player node can play only in a running
    // engine. `playedSine` hands it back through its argument for this purpose.
    player->play();
    const auto out = ratetest::renderChannel([&](AVAudioFrameCount n) { return render(n); }, 80);
    // 80 cycles of 512 give 40960 frames; measuring the last 16384 keeps the start-up out. Plain
    // slowed playback would put the peak at 220.5 Hz, far outside the tolerance.
    EXPECT_NEAR(testkit::spectralPeakFrequency(out.data() + out.size() - 16384, 16384, 44100), ratetest::kHz, 2.0);
    // Zeros at the start are the delay before the first sound and are skipped. After that the
    // sine's phase offset keeps its samples off 0, so a run of zeros is a gap.
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    const auto runs = testkit::zeroRuns(out.data() + first, out.size() - first);
    EXPECT_TRUE(runs.empty()) << "continuous: " << runs.size() << " runs of zeros, the first at frame "
                              << (runs.empty() ? 0 : first + runs[0].first) << ", "
                              << (runs.empty() ? 0 : runs[0].length) << " long";
}

TEST_F(VLTimePitchTest, ARateASourceAtTheCyclesPaceCannotFollowIsRefusedWithALogAndThePitchStillApplies) {
    platform::CapturedLog log;
    auto node = std::make_shared<VLTimePitch>(ratetest::cycleSine(), 1, 0, 8);
    play(node->avAudioNode());
    // The node is already playing, so the refusal is exercised on a connected input.
    node->setRate(0.5);
    EXPECT_TRUE(logged(log, "plays at rate 1: a rate of 0.5 needs an input that renders on demand"));
    auto out = ratetest::renderChannel([&](AVAudioFrameCount n) { return render(n); }, 40);
    EXPECT_NEAR(testkit::spectralPeakFrequency(out.data() + out.size() - 8192, 8192, 44100), ratetest::kHz, 2.0);
    // 1200 cents are one octave, hence a peak at 882 Hz, with the tolerance doubled along with the
    // frequency. The same node keeps rendering, so this also shows that the refused rate does not
    // block later settings.
    node->setPitch(1200);
    out = ratetest::renderChannel([&](AVAudioFrameCount n) { return render(n); }, 80);
    EXPECT_NEAR(testkit::spectralPeakFrequency(out.data() + out.size() - 16384, 16384, 44100), 2 * ratetest::kHz, 4.0);
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    EXPECT_TRUE(testkit::zeroRuns(out.data() + first, out.size() - first).empty()) << "continuous";
}

} // namespace
