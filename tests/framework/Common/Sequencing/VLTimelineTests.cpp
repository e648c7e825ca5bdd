/*
 * Drives a timeline through simulated render cycles and checks which stretches of timeline time it
 * hands to its callback. A fixture collects the stretches of one cycle, each with a timeline
 * position, a frame count and an offset into the buffer. Most tests render one buffer first, then
 * send a start, stop, loop or position change and look at the next cycle, where the change shows.
 * The last test renders from a second thread to check that stopping is a clean hand-over.
 */
#include "framework/Common/Sequencing/VLTimeline.hpp"

#include "platform/foundation/HostClock.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

struct Stretch {
    double sampleTime;
    std::uint32_t frames;
    std::uint32_t offset;
};

// A timeline driven by simulated render cycles whose stamps carry both times, on a host time
// base taken from the real clock (so stopping at "now" lands near the rendered time).
struct Fixture {
    std::unique_ptr<VLTimeline> timeline = std::make_unique<VLTimeline>();
    std::vector<Stretch> stretches;
    std::uint64_t hostBase = mach_absolute_time();

    Fixture()
    {
        // The timeline keeps this fixture's address for its callbacks, so the fixture must stay in
        // place while cycles run. An expectation is used because a fatal assertion cannot return
        // from a constructor.
        EXPECT_EQ(VLTimelineInit(timeline.get(), VLTimelineFormat{kRate, 2}, &Fixture::callback, this), 0);
    }

    // Static so that it can be passed as a plain function pointer; ref carries the fixture back
    // in. The frame count comes before the offset here.
    static void callback(void* ref, const AudioTimeStamp* t, std::uint32_t frames, std::uint32_t offset,
                         AudioBufferList* ioData)
    {
        EXPECT_EQ(ioData, nullptr);
        EXPECT_EQ(t->mFlags, kAudioTimeStampSampleHostTimeValid);
        static_cast<Fixture*>(ref)->stretches.push_back({t->mSampleTime, frames, offset});
    }

    AudioTimeStamp stamp(double sample) const
    {
        AudioTimeStamp t{};
        t.mSampleTime = sample;
        // Host time is counted in nanoseconds from the base: sample 44100 lies exactly 1e9 after
        // it.
        t.mHostTime = hostBase + static_cast<std::uint64_t>(std::llround(sample / kRate * 1e9));
        t.mFlags = kAudioTimeStampSampleHostTimeValid;
        return t;
    }

    // Leaves the host time at zero and unflagged, so the timeline has to place this moment by
    // sample time alone.
    static AudioTimeStamp sampleOnly(double sample)
    {
        AudioTimeStamp t{};
        t.mSampleTime = sample;
        t.mFlags = kAudioTimeStampSampleTimeValid;
        return t;
    }

    std::vector<Stretch> render(double sample, std::uint32_t frames = 512)
    {
        // Clearing first means the result holds the stretches of this cycle alone.
        stretches.clear();
        const AudioTimeStamp t = stamp(sample);
        VLTimelineRender(timeline.get(), &t, frames, nullptr);
        return stretches;
    }
};

TEST(VLTimeline, NewTimelineIsStoppedAtZeroAndCallsNothing)
{
    Fixture f;
    EXPECT_FALSE(VLTimelineIsStarted(f.timeline.get()));
    EXPECT_TRUE(f.render(0).empty());
    const AudioTimeStamp t = f.stamp(300);
    EXPECT_EQ(VLTimelineTimeAtTime(f.timeline.get(), &t), 0.0);
    EXPECT_GE(f.timeline->messageQueue.length, 4608);
}

TEST(VLTimeline, StartNowBeginsAtTheFirstFrameAfterTheLastRenderedBuffer)
{
    Fixture f;
    // Starting now needs a rendered buffer to count from. This one covers samples 0 to 511, so the
    // start falls on 512 and the next buffer is handed over whole, with offset 0.
    f.render(0);
    VLTimelineStart(f.timeline.get());
    ASSERT_TRUE(VLTimelineIsStarted(f.timeline.get()));
    const auto first = f.render(512);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].sampleTime, 0.0);
    EXPECT_EQ(first[0].frames, 512u);
    EXPECT_EQ(first[0].offset, 0u);
    const auto second = f.render(1024);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].sampleTime, 512.0);
}

TEST(VLTimeline, StartNowWithoutRenderingGivesUpAndStaysStopped)
{
    Fixture f;
    const auto before = std::chrono::steady_clock::now();
    // With no cycle rendered there is no moment to start from. The call has to return by itself
    // within the time limit and leave the timeline stopped.
    VLTimelineStart(f.timeline.get());
    EXPECT_FALSE(VLTimelineIsStarted(f.timeline.get()));
    EXPECT_LT(std::chrono::steady_clock::now() - before, testkit::kHungTestTimeout);
}

struct StartCase {
    const char* name;
    AudioTimeStamp at;
    double expectedSample;
    std::uint32_t frames;
    std::uint32_t offset;
};

TEST(VLTimeline, StartAtATimeInsideABufferHandsOverOnlyTheFramesFromThere)
{
    Fixture probe;
    const StartCase cases[] = {
        {"sample time 100 frames into the buffer", Fixture::sampleOnly(612), 0, 412, 100},
        {"host time 100 frames into the buffer", [&] {
             AudioTimeStamp t = probe.stamp(612);
             t.mFlags = kAudioTimeStampHostTimeValid;
             return t;
         }(), 0, 412, 100},
        {"start at the buffer's first frame", Fixture::sampleOnly(512), 0, 512, 0},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Both fixtures need the same base, or the host time taken from the probe would mean a
        // different sample here.
        f.hostBase = probe.hostBase;
        f.render(0);
        VLTimelineStartAtTime(f.timeline.get(), &c.at);
        const auto out = f.render(512);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0].sampleTime, c.expectedSample) << c.name;
        EXPECT_EQ(out[0].frames, c.frames) << c.name;
        EXPECT_EQ(out[0].offset, c.offset) << c.name;
    }
}

TEST(VLTimeline, BufferBeforeTheStartTimeIsNotHandedOver)
{
    Fixture f;
    f.render(0);
    // Sample 2000 lies in the third buffer, 1536 to 2047: 2000 - 1536 leaves 464 frames before it
    // and 48 from it on.
    const AudioTimeStamp at = Fixture::sampleOnly(2000);
    VLTimelineStartAtTime(f.timeline.get(), &at);
    EXPECT_TRUE(f.render(512).empty());
    EXPECT_TRUE(f.render(1024).empty());
    const auto out = f.render(1536);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].offset, 464u);
    EXPECT_EQ(out[0].frames, 48u);
}

TEST(VLTimeline, BufferCrossingTheLoopEndIsSplitIntoTwoStretches)
{
    Fixture f;
    f.render(0);
    VLTimelineSetLoop(f.timeline.get(), 0, 1000);
    const AudioTimeStamp at = Fixture::sampleOnly(512);
    // Giving a position together with a moment also sets a stopped timeline running, as no start
    // call is needed here. From 900 there are 100 frames to the loop end at 1000; the other 412
    // begin again at 0.
    VLTimelineSetTimeAtTime(f.timeline.get(), 900, &at);
    const auto out = f.render(512);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sampleTime, 900.0);
    EXPECT_EQ(out[0].frames, 100u);
    EXPECT_EQ(out[0].offset, 0u);
    EXPECT_EQ(out[1].sampleTime, 0.0);
    EXPECT_EQ(out[1].frames, 412u);
    EXPECT_EQ(out[1].offset, 100u);
    const AudioTimeStamp later = f.stamp(1100);
    // 588 samples after the anchor at 512, the position would be 1488; taking off one loop of 1000
    // gives 488.
    EXPECT_EQ(VLTimelineTimeAtTime(f.timeline.get(), &later), 488.0);
}

// A loop whose end is not past its start would make the render step loop for ever.
TEST(VLTimeline, ZeroLengthLoopsAreTakenAsNoLoopAndRenderingAlwaysAdvances)
{
    struct LoopCase {
        const char* name;
        double start;
        double duration;
    };
    const LoopCase cases[] = {
        {"zero duration", 500, 0},
        {"duration below one sample", 500, 0.5},
        {"zero duration at zero", 0, 0},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.render(0);
        VLTimelineSetLoop(f.timeline.get(), c.start, c.duration);
        // An end of 0 stands for no loop. A start of 500 with a duration of 0.5 gives an end that
        // is still 500 in whole samples, so it counts as empty too.
        EXPECT_EQ(f.timeline->loopEnd, 0u) << c.name;
        const AudioTimeStamp at = Fixture::sampleOnly(512);
        VLTimelineSetTimeAtTime(f.timeline.get(), 700, &at);
        const auto out = f.render(512);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0].frames, 512u) << c.name;
    }
    Fixture f;
    f.render(0);
    const AudioTimeStamp at = Fixture::sampleOnly(512);
    // This call takes the loop bounds directly instead of a duration, so the empty loop has to be
    // caught here as well.
    VLTimelineSetState(f.timeline.get(), 700, 700, 700, &at);
    EXPECT_EQ(f.timeline->loopEnd, 0u);
    EXPECT_EQ(f.render(512).size(), 1u);
}

TEST(VLTimeline, FractionalPositionJustBeforeTheLoopEndStillAdvances)
{
    Fixture f;
    f.render(0.0);
    VLTimelineSetLoop(f.timeline.get(), 0, 100);
    const AudioTimeStamp at = Fixture::sampleOnly(512.0);
    VLTimelineSetTimeAtTime(f.timeline.get(), 0, &at);
    // Only half a frame is left before the loop end. Truncated to whole frames that is 0, and a
    // step of 0 frames would leave the render loop where it was.
    const auto out = f.render(611.5, 64); // timeline 99.5: half a sample before the end
    ASSERT_FALSE(out.empty());
    std::uint32_t total = 0;
    for (const auto& s : out) total += s.frames;
    // The split into stretches is left open; what counts is that the 64 frames are handed over
    // with none lost or repeated.
    EXPECT_EQ(total, 64u);
}

TEST(VLTimeline, StopKeepsThePositionAndStartResumesFromIt)
{
    Fixture f;
    // The simulated cycles end now on the real host clock, which the stop reads.
    f.hostBase = mach_absolute_time() - static_cast<std::uint64_t>(1536 / kRate * 1e9);
    f.render(0);
    VLTimelineStart(f.timeline.get());
    f.render(512);
    f.render(1024);
    VLTimelineStop(f.timeline.get());
    EXPECT_FALSE(VLTimelineIsStarted(f.timeline.get()));
    const double reached = f.timeline->idleTime;
    // The cycles at 512 and 1024 played 1024 frames. The stop reads the real clock, so the
    // position may lie further on, and up to a second of delay is allowed for a slow machine.
    EXPECT_GE(reached, 1024.0);
    EXPECT_LT(reached, 1024.0 + kRate);
    // A moment far in the future: a stopped timeline gives its idle position whatever time is
    // asked for.
    const AudioTimeStamp probe = f.stamp(1e9);
    EXPECT_EQ(VLTimelineTimeAtTime(f.timeline.get(), &probe), reached);
    EXPECT_TRUE(f.render(1536).empty());
    const AudioTimeStamp at = Fixture::sampleOnly(2048);
    VLTimelineStartAtTime(f.timeline.get(), &at);
    const auto out = f.render(2048);
    ASSERT_EQ(out.size(), 1u);
    // The idle position may have a fraction, while the resumed stretch starts on the whole sample
    // below it.
    EXPECT_EQ(out[0].sampleTime, std::trunc(reached));
}

TEST(VLTimeline, SettingTheTimeWhileStoppedOnlyMovesTheIdlePosition)
{
    Fixture f;
    f.render(0);
    // Unlike setting a position at a given moment, this leaves a stopped timeline stopped; the new
    // position is used at the next start.
    VLTimelineSetTime(f.timeline.get(), 4410);
    EXPECT_FALSE(VLTimelineIsStarted(f.timeline.get()));
    const AudioTimeStamp t = f.stamp(99);
    EXPECT_EQ(VLTimelineTimeAtTime(f.timeline.get(), &t), 4410.0);
    EXPECT_TRUE(f.render(512).empty());
    const AudioTimeStamp at = Fixture::sampleOnly(1024);
    VLTimelineStartAtTime(f.timeline.get(), &at);
    const auto out = f.render(1024);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sampleTime, 4410.0);
}

TEST(VLTimeline, FullQueueDropsTheOldestRecordsAndTheNextCycleAppliesTheNewest)
{
    Fixture f;
    f.render(0);
    // Scales with the real queue length, with the division rounding down. A length of 4608 gives
    // 30 * 3, or 90 pushes, and a last loop end of 1090.
    const int pushes = f.timeline->messageQueue.length / 152 * 3;
    // No cycle runs between these calls, so nothing empties the queue while it fills.
    for (int i = 1; i <= pushes; ++i) VLTimelineSetLoop(f.timeline.get(), 0, 1000 + i);
    f.render(512);
    // Every push has its own loop end, so this value shows that the last one was applied and not
    // an older one that still fitted.
    EXPECT_EQ(f.timeline->_loopEnd, static_cast<std::uint32_t>(1000 + pushes));
    EXPECT_EQ(f.timeline->messageQueue.fillCount.load(), 0);
}

TEST(VLTimeline, RenderStepAllocatesNothing)
{
    Fixture f;
    // The callback appends to this vector, and its growth would count as an allocation of the
    // render step. A 512-frame buffer over a 300-frame loop gives at most 3 stretches, far below
    // 64, and clearing keeps the capacity.
    f.stretches.reserve(64);
    f.render(0);
    VLTimelineSetLoop(f.timeline.get(), 0, 300);
    VLTimelineStart(f.timeline.get());
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        for (int i = 1; i < 20; ++i) {
            f.stretches.clear();
            const AudioTimeStamp t = f.stamp(512.0 * i);
            // Called directly, because the fixture's own render method returns a copy of the
            // vector, which would allocate.
            VLTimelineRender(f.timeline.get(), &t, 512, nullptr);
        }
    }
    EXPECT_EQ(watch.allocations(), 0u);
}

// Once stop returns, no render cycle calls back with the state from before it.
TEST(VLTimeline, StopIsAHandOverWithARenderThreadThatKeepsRendering)
{
    // Repeated so that the stop meets the render thread at different points of its cycle.
    for (int round = 0; round < 20; ++round) {
        auto timeline = std::make_unique<VLTimeline>();
        std::atomic<int> calls{0};
        auto callback = [](void* ref, const AudioTimeStamp*, std::uint32_t, std::uint32_t, AudioBufferList*) {
            static_cast<std::atomic<int>*>(ref)->fetch_add(1);
        };
        // Comes before the thread is started, so a failure here cannot leave the test with a
        // running thread that was not joined.
        ASSERT_EQ(VLTimelineInit(timeline.get(), VLTimelineFormat{kRate, 2}, callback, &calls), 0);
        std::atomic<bool> running{true};
        const std::uint64_t base = mach_absolute_time();
        // Renders 64-frame cycles without pause, so simulated time does not keep step with the
        // real clock. The thread uses the timeline and both flags by reference.
        std::thread render([&] {
            for (double sample = 0; running.load(); sample += 64) {
                AudioTimeStamp t{};
                t.mSampleTime = sample;
                t.mHostTime = base + static_cast<std::uint64_t>(sample / kRate * 1e9);
                t.mFlags = kAudioTimeStampSampleHostTimeValid;
                VLTimelineRender(timeline.get(), &t, 64, nullptr);
            }
        });
        // The thread supplies the rendered cycle that starting now depends on. Waiting for three
        // callbacks then shows that the timeline is running before it is stopped.
        VLTimelineStart(timeline.get());
        while (calls.load() < 3) std::this_thread::yield();
        VLTimelineStop(timeline.get());
        // Read as soon as the stop returns. The sleep leaves the render thread time for further
        // cycles, and one late callback would raise the count.
        const int atStop = calls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(calls.load(), atStop) << "round " << round;
        running.store(false);
        // Must happen before the end of the round, when the timeline and the counter the thread
        // works on are destroyed.
        render.join();
    }
}

} // namespace
