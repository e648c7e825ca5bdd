/*
 * Plays a constant stereo source through a fader node in an offline engine and checks the rendered
 * samples, from gain steps and channel routing to automation and the behaviour without a parameter
 * tree. Most tests create the fader on the fixture's source, connect it with play() and pull audio
 * with render(). Successive render() calls continue one timeline, so a write made between two of
 * them shows in the later buffer.
 */
#include "framework/Common/Nodes/Mixing/Fader/VLFader.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"

#include "support/NodeGraph.hpp"
#include "platform/foundation/HostClock.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using FaderGraph = testkit::NodeGraph;

TEST_F(FaderGraph, UnityFaderPassesAudioAndGainWritesJumpWithoutAGlide)
{
    auto fader = VLFader::create(source);
    ASSERT_NE(fader->internalAU(), nullptr);
    ASSERT_NE(fader->parameterAutomation(), nullptr);
    EXPECT_EQ(AUAudioUnit::registration(VLFader::ComponentDescription())->name, "Local VLFader");
    play(fader->outputNode());
    auto out = render();
    EXPECT_EQ(out->floatChannelData()[0][0], 1.0f);
    EXPECT_EQ(out->floatChannelData()[1][255], 0.5f);
    fader->setGain(0.5);
    EXPECT_EQ(fader->leftGain(), 0.5);
    EXPECT_EQ(fader->rightGain(), 0.5);
    // Half gain is 20 * log10(0.5) = -6.0206 dB.
    EXPECT_NEAR(fader->dB(), -6.0206, 1e-4);
    out = render();
    // Frame 0 already carries the new gain: 1 * 0.5 on the left and 0.5 * 0.5 = 0.25 on the right.
    // A glide would still start near the old level here.
    EXPECT_EQ(out->floatChannelData()[0][0], 0.5f);
    EXPECT_EQ(out->floatChannelData()[1][0], 0.25f);
    fader->setDB(-6.0);
    EXPECT_DOUBLE_EQ(fader->gain(), std::pow(10.0, -0.3));
}

TEST_F(FaderGraph, FlipAndMonoThroughTheTreeChangeTheRouting)
{
    auto fader = VLFader::create(source);
    play(fader->outputNode());
    fader->setFlipStereo(true);
    auto out = render();
    EXPECT_EQ(out->floatChannelData()[0][0], 0.5f);
    EXPECT_EQ(out->floatChannelData()[1][0], 1.0f);
    // Both sides become the mean (1 + 0.5) / 2 = 0.75. The flip stays set, but swapping the inputs
    // does not change a mean.
    fader->setMixToMono(true);
    out = render();
    EXPECT_EQ(out->floatChannelData()[0][0], 0.75f);
    EXPECT_EQ(out->floatChannelData()[1][0], 0.75f);
    EXPECT_TRUE(fader->flipStereo());
    fader->stop();
    EXPECT_FALSE(fader->isStarted());
    // A stopped fader ignores both flags, so the left side is back at the source's own 1.
    out = render();
    EXPECT_EQ(out->floatChannelData()[0][0], 1.0f);
}

struct AutomationCase {
    const char* name;
    std::int64_t pointTime;  // on the automation timeline
    std::int64_t startAfter; // frames rendered before the automation starts
    long expectedFrame;      // frame of the render where the gain is first 0.25
};

TEST_F(FaderGraph, AutomationPointsLandOnTheExactFrame)
{
    const AutomationCase cases[] = {
        {"point at 100 of the first cycle", 100, 0, 100},
        {"immediate point at the first frame", kAutomationImmediateTime, 0, 0},
        {"point in a later cycle after a late start", 700, 512, 1212},
    };
    for (const auto& c : cases) {
        // A fresh graph per case restarts the timeline at frame 0. GoogleTest also calls SetUp
        // before and TearDown after the test body, so the fixture must bear repeated calls.
        SetUp();
        auto fader = VLFader::create(source);
        play(fader->outputNode());
        std::vector<float> left;
        auto collect = [&](AVAudioFrameCount frames) {
            auto b = render(frames);
            left.insert(left.end(), b->floatChannelData()[0], b->floatChannelData()[0] + frames);
        };
        if (c.startAfter > 0) collect(static_cast<AVAudioFrameCount>(c.startAfter));
        fader->stopAutomation();
        fader->addAutomationPoint(0.25, c.pointTime, 0, 0, std::nullopt, std::nullopt, std::nullopt);
        // Point times count from this anchor, not from the first rendered frame: 512 + 700 gives
        // frame 1212 in the last case.
        fader->startAutomation(AVAudioTime::withSampleTime(c.startAfter, 44100), std::nullopt);
        for (int i = 0; i < 4; ++i) collect(512);
        // The left source is constantly 1, so the samples equal the gain and can be searched for
        // an exact 0.25.
        const auto it = std::find(left.begin(), left.end(), 0.25f);
        ASSERT_NE(it, left.end()) << c.name;
        EXPECT_EQ(it - left.begin(), c.expectedFrame) << c.name;
        // The frame before the point must still have unity gain, which rules out an early ramp. A
        // point at frame 0 has no frame before it, so frame 0 itself is checked.
        EXPECT_EQ(left[static_cast<std::size_t>(c.expectedFrame - (c.expectedFrame > 0 ? 1 : 0))],
                  c.expectedFrame > 0 ? 1.0f : 0.25f)
            << c.name;
        TearDown();
    }
}

TEST_F(FaderGraph, FadeFollowsItsTaperFromTheStartOfTheFirstCycle)
{
    auto fader = VLFader::create(source);
    play(fader->outputNode());
    fader->stopAutomation();
    fader->addAutomationPoint(0.0, kAutomationImmediateTime, 0, 100, 2.0, std::nullopt, std::nullopt);
    fader->startAutomation(AVAudioTime::withHostTime(mach_absolute_time()), std::nullopt);
    auto out = render(256);
    const float* left = out->floatChannelData()[0];
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_NEAR(left[50], 1.0f - 0.25f, 1e-5f); // taper 2: a quarter of the way at half time
    // The 100-frame fade ends here, and the target gain holds for the rest of the cycle.
    EXPECT_EQ(left[100], 0.0f);
    EXPECT_EQ(left[255], 0.0f);
}

TEST_F(FaderGraph, FaderWithoutParametersLogsAndSchedulesNothing)
{
    platform::CapturedLog log;
    AUAudioUnit::setInstantiationFault(VLFader::ComponentDescription(), AUInstantiationFault::noParameterTree);
    auto fader = VLFader::create(source);
    // The fault is set through a static call for the component description, so it is cleared right
    // after creation to keep it away from faders created later.
    AUAudioUnit::setInstantiationFault(VLFader::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    EXPECT_EQ(fader->parameterAutomation(), nullptr);
    fader->addAutomationPoint(0.5, 0, 0, 0, 1.0, 0.0, 0u);
    EXPECT_TRUE(logged(log, "Param addresses aren't valid"));
    // The node still stores the gain although there is no parameter to send it to.
    fader->setGain(0.3);
    EXPECT_EQ(fader->gain(), 0.3);
}

TEST_F(FaderGraph, GainRangeAppliesToFadersCreatedAfterTheChange)
{
    auto before = VLFader::create(nullptr);
    VLFader::setGainRange({0.0, 2.0});
    auto after = VLFader::create(nullptr);
    // The range is shared by all faders, so it is put back for later tests. The unit of `after`
    // was built before this line and keeps its maximum of 2.
    VLFader::setGainRange({0.0, 4.0});
    EXPECT_EQ((*before->internalAU()->parameterTree())["leftGain"]->maxValue(), 4.0f);
    EXPECT_EQ((*after->internalAU()->parameterTree())["rightGain"]->maxValue(), 2.0f);
}

// The last call has no expectation: the test passes if starting without an automation simply
// returns.
TEST_F(FaderGraph, DetachDropsTheAutomation)
{
    auto fader = VLFader::create(source);
    ASSERT_NE(fader->parameterAutomation(), nullptr);
    fader->detach();
    EXPECT_EQ(fader->parameterAutomation(), nullptr);
    fader->startAutomation(std::nullopt, std::nullopt); // nothing to start
}

} // namespace
