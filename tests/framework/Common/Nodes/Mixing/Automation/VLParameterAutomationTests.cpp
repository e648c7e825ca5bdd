/*
 * Checks that parameter automation changes a parameter on the very frame asked for. The test unit
 * multiplies a constant input of 1 by its gain, so the output shows the gain in force at each
 * frame. Points are added first, startAutomationAt then ties their time 0 to a sample time of the
 * engine, and the tap moves the timeline along as the renderer runs the unit. stopAutomation ends
 * this and empties the table. Further tests cover the table's limit, the messages, allocation in
 * the callback, and stopping during a render on another thread.
 */
#include "framework/Common/Nodes/Mixing/Automation/VLParameterAutomation.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitBase.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// A kernel whose gain (address 0) jumps to the value of each parameter event at its frame.
class SteppedGainDSP final : public VLDSPBase {
public:
    // Writes just the frames from offset on, with one gain for the whole call. A gain set between
    // two calls therefore shows from the first frame of the later one.
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        for (std::uint32_t c = 0; c < outBufferListPtr->mNumberBuffers; ++c)
            for (std::uint32_t f = offset; f < offset + frames; ++f)
                outBufferListPtr->channel(c)[f] = inBufferListPtr->channel(c)[f] * gain;
    }
    // The ramp length is ignored, so the gain jumps and the tests can look for an exact value.
    // Other addresses have no effect.
    void startRamp(AUParameterAddress address, float value, std::uint32_t) noexcept override {
        if (address == 0) gain = value;
    }
    float gain = 1.0f;
};

class SteppedGainAudioUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channels) override {
        auto* dsp = new SteppedGainDSP();
        dsp->init(static_cast<int>(channels), sampleRate);
        return dsp;
    }
    // In-place work is possible because process reads a sample before it writes the one at the
    // same index.
    bool canProcessInPlace() const override { return true; }

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};

// Members are destroyed in reverse order, so the renderer and the automation go before the unit
// they were built on. Keep the unit declared first.
struct Rig {
    std::shared_ptr<AUAudioUnit> unit;
    std::shared_ptr<AVAudioUnit> node;
    std::shared_ptr<VLParameterAutomation> automation;
    std::unique_ptr<testkit::UnitRenderer> renderer;

    Rig() {
        unit = *AUAudioUnit::make<SteppedGainAudioUnit>(effectComponentDescription("tgan"), {});
        node = std::make_shared<AVAudioUnit>(unit);
        automation = VLParameterAutomation::create(unit, node);
        renderer = std::make_unique<testkit::UnitRenderer>(*unit, 2, [](std::uint32_t, std::int64_t) { return 1.0f; });
    }
    // The first frame at which channel 0 carries `gain`, from `from`; -1 when none.
    long firstFrameWith(float gain, std::size_t from = 0) const {
        // The output grows over successive render calls, so frames are counted from the rig's
        // first render, not from the latest one. Comparing floats exactly works because the input
        // is 1 and the gain passes through unchanged.
        const auto& out = renderer->output(0);
        for (std::size_t f = from; f < out.size(); ++f)
            if (out[f] == gain) return static_cast<long>(f);
        return -1;
    }
};

TEST(VLParameterAutomation, TapRendersBeforeTheUnitAndOwnsATimelineInTheUnitFormat)
{
    Rig rig;
    ASSERT_NE(rig.automation->tap(), nullptr);
    EXPECT_TRUE(rig.automation->tap()->preRender());
    EXPECT_EQ(rig.automation->tap()->timeline()->format.mSampleRate, VLSettings::sampleRate());
    EXPECT_FALSE(VLTimelineIsStarted(rig.automation->tap()->timeline()));
}

struct LandingCase {
    const char* name;
    std::int64_t pointTime;
    std::uint32_t cyclesBeforeStart;
    long expectedFrame; // counted from the first frame after the start
};

TEST(VLParameterAutomation, PointsChangeTheParameterOnTheExactFrame)
{
    const LandingCase cases[] = {
        {"point at 100 lands on frame 100 of the first cycle", 100, 0, 100},
        {"immediate point lands on the first frame", kAutomationImmediateTime, 0, 0},
        {"point in the third cycle", 1100, 0, 1100},
        {"point at 100 after the engine rendered for a while", 100, 3, 100},
        {"point at the last frame of a cycle", 511, 1, 511},
    };
    for (const auto& c : cases) {
        Rig rig;
        // These cycles move the engine's clock ahead of the automation's: after three of them the
        // start is at frame 1536, and a point at 100 must land on frame 1636.
        for (std::uint32_t i = 0; i < c.cyclesBeforeStart; ++i) rig.renderer->render(512);
        const long startFrame = static_cast<long>(512 * c.cyclesBeforeStart);
        rig.automation->addPoint(0, 0.5f, c.pointTime, 0, 0);
        // The engine's offline sample time marks where the automation starts.
        rig.automation->startAutomationAt(AVAudioTime::withSampleTime(startFrame, 44100), std::nullopt);
        // Four cycles make 2048 frames, enough to reach the latest point, at 1100.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(rig.renderer->render(512), 0) << c.name;
        EXPECT_EQ(rig.firstFrameWith(0.5f), startFrame + c.expectedFrame) << c.name;
        rig.automation->stopAutomation();
    }
}

TEST(VLParameterAutomation, StartInsideACycleKeepsPointsOnTheirFrames)
{
    Rig rig;
    rig.renderer->render(512);
    rig.automation->addPoint(0, 0.25f, 0, 0, 0);
    rig.automation->addPoint(0, 0.75f, 100, 0, 0);
    // Frame 612 lies 100 frames into the second cycle, which covers 512 to 1023. Points at 0 and
    // 100 must therefore land on 612 and 712, not on the cycle's own first frames.
    rig.automation->startAutomationAt(AVAudioTime::withSampleTime(612, 44100), std::nullopt);
    rig.renderer->render(512);
    rig.renderer->render(512);
    EXPECT_EQ(rig.firstFrameWith(0.25f), 612);
    EXPECT_EQ(rig.firstFrameWith(0.75f), 712);
}

TEST(VLParameterAutomation, TableHoldsTwoThousandFortySevenPointsAndLogsTheRefusal)
{
    VLSettings::setEnableLogging(true);
    Rig rig;
    platform::CapturedLog log;
    for (int i = 0; i < 2047; ++i) rig.automation->addPoint(0, 1.0f, i, 0, 0);
    // Filling the table to its limit logs nothing, so the single message found below comes from
    // the refused point.
    EXPECT_TRUE(log.messages().empty());
    rig.automation->addPoint(0, 1.0f, 9999, 0, 0);
    EXPECT_EQ(rig.automation->numberOfPoints(), 2047);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Max number of points was reached."), std::string::npos);
}

TEST(VLParameterAutomation, StartingTwiceKeepsTheFirstAnchorAndSaysSo)
{
    Rig rig;
    rig.renderer->render(256);
    testing::internal::CaptureStderr();
    // The one cycle rendered so far began at sample 0, and the last render time is that beginning,
    // not the end at 256. This is why the message below reports 0.
    rig.automation->startAutomationAt(AVAudioTime::withSampleTime(256, 44100), AVAudioTime::withSampleTime(1000, 44100));
    rig.automation->startAutomationAt(AVAudioTime::withSampleTime(9000, 44100), std::nullopt);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("starting automation at time 256, lastRenderTime 0.000000, duration 1000"), std::string::npos);
    const auto first = console.find("startAutomationAt() Timeline is already running");
    EXPECT_NE(first, std::string::npos);
    // Searching on from just past the first match shows that the notice was written once, by the
    // second start.
    EXPECT_EQ(console.find("startAutomationAt() Timeline is already running", first + 1), std::string::npos);
    ASSERT_TRUE(rig.automation->anchorTime().has_value());
    EXPECT_EQ(rig.automation->anchorTime()->sampleTime(), 256);
    EXPECT_EQ(rig.automation->endTime(), 1000);
}

TEST(VLParameterAutomation, StopClearsThePointsAlsoWhenStoppedAndKeepsTheLastRenderTime)
{
    Rig rig;
    rig.automation->addPoint(0, 0.5f, 100, 7, 3);
    // Nothing has been started yet; stopping must drop the points all the same.
    rig.automation->stopAutomation();
    EXPECT_EQ(rig.automation->numberOfPoints(), 0);
    EXPECT_EQ(rig.automation->lastRenderTime(), 0.0);

    rig.automation->startAutomationAt(AVAudioTime::withSampleTime(0, 44100), std::nullopt);
    rig.renderer->render(512);
    // This point is due far beyond the rendered frames, so it is still waiting when the stop
    // comes.
    rig.automation->addPoint(0, 0.5f, 100000, 0, 0);
    rig.automation->stopAutomation();
    EXPECT_EQ(rig.automation->lastRenderTime(), 0.0); // the cycle at sample 0 was the last rendered
    EXPECT_EQ(rig.automation->numberOfPoints(), 0);
    EXPECT_FALSE(VLTimelineIsStarted(rig.automation->tap()->timeline()));
    rig.renderer->render(512);
    // Neither the point dropped before the start nor the one still waiting may change the gain
    // afterwards.
    EXPECT_EQ(rig.firstFrameWith(0.5f), -1);
}

TEST(VLParameterAutomation, SchedulingCallbackAllocatesNothing)
{
    Rig rig;
    // The points lie 30 frames apart, from 0 to 1890. The cycle from 512 that is called by hand
    // below finds 17 of them due, 540 to 1020, so the allocation count covers real scheduling
    // work.
    for (int i = 0; i < 64; ++i) rig.automation->addPoint(0, 0.5f + 0.001f * i, i * 30, 0, 0);
    rig.automation->startAutomationAt(AVAudioTime::withSampleTime(0, 44100), std::nullopt);
    rig.renderer->render(512); // the renderer grows its own output buffers: warm them first
    testkit::RenderAllocationWatch watch;
    VLTimeline* timeline = rig.automation->tap()->timeline();
    // The block is fetched before the measured scope, which then holds little more than the call
    // itself.
    auto block = rig.automation->timelineBlock();
    {
        platform::RenderThreadScope scope;
        AudioTimeStamp t{};
        t.mSampleTime = 512;
        t.mFlags = kAudioTimeStampSampleTimeValid;
        block(timeline, &t, 0, 512, nullptr);
    }
    EXPECT_EQ(watch.allocations(), 0u);
}

TEST(VLParameterAutomation, StoppingWhileAnotherThreadRendersNeverLetsItReadAClearedTable)
{
    Rig rig;
    std::atomic<bool> running{true};
    std::thread render([&] {
        while (running.load()) rig.renderer->render(64);
    });
    for (int round = 0; round < 50; ++round) {
        // Immediate points are due in whichever cycle comes next, so the render thread has work in
        // hand when the stop arrives.
        for (int i = 0; i < 200; ++i) rig.automation->addPoint(0, 0.5f, kAutomationImmediateTime, 0, 0);
        rig.automation->startAutomationAt(std::nullopt, std::nullopt);
        // Yielding gives the render thread a chance to enter a cycle between start and stop.
        std::this_thread::yield();
        rig.automation->stopAutomation();
        // The table must be empty as soon as stop returns, even with the other thread still
        // rendering.
        ASSERT_EQ(rig.automation->numberOfPoints(), 0);
    }
    // The render loop ends on this flag alone, so it is cleared before the join.
    running.store(false);
    render.join();
}

TEST(VLParameterAutomation, NodeWithoutAnAudioUnitGivesNoTapAndSchedulesNothing)
{
    VLSettings::setEnableLogging(true);
    platform::CapturedLog log;
    auto automation = VLParameterAutomation::create(nullptr, nullptr);
    EXPECT_EQ(automation->tap(), nullptr);
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.find("doesn't have an accessible audioUnit, can't set render notify!") != std::string::npos;
    }));
    // Without a tap these calls must still return normally, and after the stop no point may be
    // left.
    automation->addPoint(0, 1.0f, 0, 0, 0);
    automation->startAutomationAt(std::nullopt, std::nullopt);
    automation->stopAutomation();
    EXPECT_EQ(automation->numberOfPoints(), 0);
}

} // namespace
