/*
 * Tests the engine behind the sequencer's output unit, mostly by calling its render callback by
 * hand. A CycleDriver fetches that callback from the unit and runs one cycle per call, so a test
 * decides exactly when tempo, quantum and play requests are taken up. The callback that makeEngine
 * passes in stores what a cycle reports in the fixture's atomics, where the test reads it. Tests
 * that call start() use no driver, because only one thread may render at a time.
 */
#include "TempoSessionTestKit.hpp"

#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/AllocationCounter.hpp"
#include "support/PrivateHome.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace {

bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

// Each test plays on the paced thread with defaults of its own.
class SequencerAUTest : public ::testing::Test {
protected:
    SequencerAUTest() { home_.setVariable("VELORA_AUDIO_DEVICE", "null"); }

    // The lambda keeps a plain pointer to the fixture and may run on the stream's thread. It
    // therefore writes atomics only, and the engine has to be gone before the fixture is.
    std::shared_ptr<SequencerAU> makeEngine(double tempo = 120.0) {
        return SequencerAU::create(tempo, [this](std::uint32_t frames, double beat) {
            lastFrames_.store(frames);
            lastBeat_.store(beat);
            cycles_.fetch_add(1);
        });
    }

    testkit::PrivateHome home_;
    std::atomic<std::uint32_t> lastFrames_{0};
    // Starts as NaN so that a beat check fails when no cycle has reported one; a start value of 0
    // would pass as beat zero.
    std::atomic<double> lastBeat_{NAN};
    std::atomic<int> cycles_{0};
};

} // namespace

TEST_F(SequencerAUTest, ItMakesASixteenBitRemoteOutputUnitAndHandsItToTheCompletion) {
    AudioUnit handed = nullptr;
    auto engine = SequencerAU::create(
        120.0, [](std::uint32_t, double) {}, [&](AudioUnit unit) { handed = unit; });
    ASSERT_NE(engine->ioUnit(), nullptr);
    EXPECT_EQ(handed, engine->ioUnit());
    AudioStreamBasicDescription format;
    std::uint32_t size = sizeof format;
    ASSERT_EQ(AudioUnitGetProperty(engine->ioUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format,
                                   &size),
              noErr);
    EXPECT_EQ(format.mFormatID, kAudioFormatLinearPCMID);
    EXPECT_EQ(format.mFormatFlags, 44u);
    EXPECT_EQ(format.mBytesPerPacket, 2u);
    EXPECT_EQ(format.mFramesPerPacket, 1u);
    // Two bytes per frame with two channels of 16 bits means that a buffer holds one channel,
    // which is how CycleDriver lays out its two buffers.
    EXPECT_EQ(format.mBytesPerFrame, 2u);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    EXPECT_EQ(format.mBitsPerChannel, 16u);
    EXPECT_EQ(format.mSampleRate, engine->sampleRate());
    EXPECT_EQ(engine->sampleRate(), AVAudioSession::sharedInstance()->sampleRate());
    EXPECT_EQ(engine->quantum(), 4.0);
    EXPECT_FALSE(engine->isLinkEnabled());
    EXPECT_NE(engine->linkRef(), nullptr);
    EXPECT_DOUBLE_EQ(engine->bpm(), 120.0);
}

TEST_F(SequencerAUTest, EachCycleIsSilentAndHandsTheOwnerItsFramesAndBeat) {
    auto engine = makeEngine();
    tempotest::CycleDriver driver(*engine);
    ASSERT_TRUE(driver.usable());
    ASSERT_EQ(driver.cycle(), noErr);
    // The driver filled its samples with a non-zero pattern, so silence here means that the
    // callback wrote zeros over both whole buffers.
    EXPECT_TRUE(driver.silent());
    EXPECT_EQ(lastFrames_.load(), tempotest::CycleDriver::kFrames);
    const double first = lastBeat_.load();
    // Half a second later at 120 beats per minute: one beat on.
    ASSERT_EQ(driver.cycle(mach_absolute_time() + 500'000'000), noErr);
    // The allowance of 0.05 beat is 25 ms at this tempo and takes up the time that passes between
    // the two clock readings.
    EXPECT_NEAR(lastBeat_.load() - first, 1.0, 0.05);
}

TEST_F(SequencerAUTest, RequestsReachTheSessionInTheNextCycle) {
    struct Case {
        const char* name;
        std::function<void(SequencerAU&)> request;
        // Cycles run between the request and the check. With 0 the expected values are what a
        // reader sees before any cycle has taken the request.
        int cycles;
        bool playing;
        double bpm;
        double quantum;
    };
    const Case cases[] = {
        {"nothing asked", [](SequencerAU&) {}, 1, false, 120.0, 4.0},
        {"start", [](SequencerAU& e) { e.setIsPlaying(true); }, 1, true, 120.0, 4.0},
        {"start before a cycle: not yet playing", [](SequencerAU& e) { e.setIsPlaying(true); }, 0, false, 120.0, 4.0},
        {"start then stop before a cycle ends stopped",
         [](SequencerAU& e) {
             e.setIsPlaying(true);
             e.setIsPlaying(false);
         },
         1, false, 120.0, 4.0},
        {"toggle from stopped starts", [](SequencerAU& e) { e.toggleAudioUnitPlayPause(); }, 1, true, 120.0, 4.0},
        {"a tempo waits for the next cycle", [](SequencerAU& e) { e.setBpm(133.0); }, 0, false, 120.0, 4.0},
        {"a tempo is committed by the next cycle", [](SequencerAU& e) { e.setBpm(133.0); }, 1, false, 133.0, 4.0},
        {"the last proposal of a cycle wins",
         [](SequencerAU& e) {
             e.setBpm(90.0);
             e.setBpm(101.0);
         },
         2, false, 101.0, 4.0},
        {"a new quantum at once for readers", [](SequencerAU& e) { e.setQuantum(3.0); }, 0, false, 120.0, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = makeEngine();
        tempotest::CycleDriver driver(*engine);
        c.request(*engine);
        for (int i = 0; i < c.cycles; ++i) ASSERT_EQ(driver.cycle(), noErr);
        EXPECT_EQ(engine->quantum(), c.quantum);
        if (c.cycles == 0) {
            EXPECT_EQ(engine->isPlaying(), c.playing);
            EXPECT_DOUBLE_EQ(engine->bpm(), c.bpm);
            continue;
        }
        // The session hands a cycle's commit on to the application's view a moment later.
        EXPECT_TRUE(testkit::waitUntil([&] { return engine->isPlaying() == c.playing && near(engine->bpm(), c.bpm); }));
        // Once a later commit shows, the cycle's own has shown too.
        engine->setBpm(61.0);
        ASSERT_EQ(driver.cycle(), noErr);
        // No case uses 61, so seeing it proves that this later commit has arrived. A play state
        // that was only briefly right would have changed by then.
        EXPECT_TRUE(testkit::waitUntil([&] { return near(engine->bpm(), 61.0); }));
        EXPECT_EQ(engine->isPlaying(), c.playing);
    }
}

TEST_F(SequencerAUTest, StartingPutsBeatZeroAtTheStartInTheCurrentQuantum) {
    for (const double quantum : {4.0, 3.0}) {
        SCOPED_TRACE(quantum);
        auto engine = makeEngine();
        tempotest::CycleDriver driver(*engine);
        engine->setQuantum(quantum);
        // Runs while the session is still stopped, so the beat 0 checked below must come from the
        // start and not from the engine's first cycle.
        ASSERT_EQ(driver.cycle(), noErr);
        engine->setIsPlaying(true);
        ASSERT_EQ(driver.cycle(), noErr);
        // The cycle that starts the session hears beat 0 at its output time.
        EXPECT_NEAR(lastBeat_.load(), 0.0, 1e-3);
        ASSERT_EQ(driver.cycle(mach_absolute_time() + 250'000'000), noErr);
        EXPECT_NEAR(lastBeat_.load(), 0.5, 0.05);
    }
}

TEST_F(SequencerAUTest, TheRenderCallbackAllocatesNothingWithRequestsPending) {
    auto engine = makeEngine();
    tempotest::CycleDriver driver(*engine);
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 64; ++i) {
        // The requests differ from pass to pass: playing is asked for at 0, 3, 6 and so on, the
        // tempo climbs from 100 to 163, and the quantum alternates between 3 and 4. So each cycle
        // finds something new to take up.
        engine->setIsPlaying(i % 3 == 0);
        engine->setBpm(100.0 + i);
        engine->setQuantum(i % 2 ? 4.0 : 3.0);
        // Opened after the three requests, so that the pass's cycle runs inside the scope and the
        // requests themselves do not.
        platform::RenderThreadScope scope;
        ASSERT_EQ(driver.cycle(), noErr);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

TEST_F(SequencerAUTest, AStartedEngineTicksOnItsOwnThreadAndStopsBeforeRelease) {
    auto engine = makeEngine();
    testkit::RenderAllocationWatch watch;
    engine->start();
    EXPECT_TRUE(AVAudioSession::sharedInstance()->isActive());
    ASSERT_TRUE(testkit::waitUntil([&] { return cycles_.load() >= 4; }));
    EXPECT_GT(lastFrames_.load(), 0u);
    engine->stop();
    EXPECT_FALSE(AVAudioSession::sharedInstance()->isActive());
    EXPECT_EQ(watch.allocations(), 0u) << "the stream's thread allocated inside its cycles";
    engine.reset();
}

TEST_F(SequencerAUTest, ARouteChangeTakesTheDevicesOutputLatency) {
    auto engine = makeEngine();
    double seconds = 0;
    std::uint32_t size = sizeof seconds;
    ASSERT_EQ(AudioUnitGetProperty(engine->ioUnit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size),
              noErr);
    EXPECT_GT(seconds, 0.0);
    // Seconds become whole nanoseconds by truncation, so 0.02 s gives 20,000,000. The comparison
    // is exact and needs the same arithmetic on both sides.
    EXPECT_EQ(engine->outputLatency(), static_cast<std::uint64_t>(1e9 * seconds));
    AVAudioSession::sharedInstance()->setRoute(AVAudioSession::sharedInstance()->currentRoute(),
                                               AVAudioSessionRouteChangeReason::newDeviceAvailable);
    EXPECT_EQ(engine->outputLatency(), static_cast<std::uint64_t>(1e9 * seconds));
}

TEST_F(SequencerAUTest, AFormatNoticeAtTheSameRateLeavesTheUnitAlone) {
    auto engine = makeEngine();
    const AudioUnit before = engine->ioUnit();
    before->unit->propertyChanged(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0);
    // Runs whatever the notice queued on the main loop; comparing earlier could miss a unit
    // replaced there.
    RunLoop::main().runPending();
    EXPECT_EQ(engine->ioUnit(), before);
}

TEST_F(SequencerAUTest, OutputUnitFailuresAreLogged) {
    platform::CapturedLog log;
    auto engine = makeEngine();
    EXPECT_NE(AudioUnitSetProperty(engine->ioUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   nullptr, 0),
              noErr);
    // Disposing of it leaves no unit to start; starting says so in the log.
    engine->deallocAudioEngine();
    EXPECT_EQ(engine->ioUnit(), nullptr);
    engine->start();
    engine->setupAudioEngine();
    EXPECT_NE(engine->ioUnit(), nullptr);
    // One injected error serves both calls: start() fails to activate the session and stop() fails
    // to deactivate it, each with its own log line.
    AVAudioSession::sharedInstance()->failCalls(AVAudioSession::Call::setActive,
                                                Error::withDescription("test", 1, "no session today"));
    engine->start();
    engine->stop();
    // The session is shared by the whole process, so a failure left in place would reach later
    // tests.
    AVAudioSession::sharedInstance()->clearFailures();
    EXPECT_TRUE(testkit::waitForLogLine(log, "Couldn't activate audio session: no session today"));
    EXPECT_TRUE(testkit::waitForLogLine(log, "Couldn't deactivate audio session: no session today"));
}
