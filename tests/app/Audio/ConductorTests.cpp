/*
 * Each test runs twice, as the standalone program and as the plug-in, on a conductor supplied by
 * the fixture. Time is moved by hand through the fixture's clock, which lets delayed steps and
 * timer firings fall at chosen moments. What the conductor does is then read from its public
 * state, from the fixture's recorder of LFO steps and beats, from the notifications gathered in
 * `seen`, and from captured output. Where the two deliverables differ, the expectation is written
 * in terms of `plugIn()`, so one body states both behaviours.
 */
#include "ConductorFixture.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

using Owner = ConductorFixture;

TEST_P(Owner, SchedulesTheClockTimerOneSecondInOnlyForThePlugInAndIsFullyLoadedAtFive) {
    testing::internal::CaptureStdout();
    // The two advances straddle the one-second mark, at 0.99 s and 1.01 s, and the later 4.0 s
    // ends at 5.01 s, just past the step that sets the loaded flag.
    clock->advance(0.99);
    EXPECT_EQ(conductor->lfoTimer, nullptr);
    clock->advance(0.02);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(conductor->lfoTimer != nullptr, plugIn());
    // Comparing with `plugIn()` checks both directions: the plug-in has to print the line and the
    // standalone program must not.
    EXPECT_EQ(printed.find("build 3:00") != std::string::npos, plugIn());
    EXPECT_FALSE(conductor->isFullyLoaded);
    clock->advance(4.0);
    EXPECT_TRUE(conductor->isFullyLoaded);
}

TEST_P(Owner, PrintsItsIdentityAtConstruction) {
    testing::internal::CaptureStdout();
    // The fixture's own conductor was built before the capture began, so the line found here can
    // only come from this second one.
    auto other = Conductor::create(GetParam());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("deboog: inited conductor " + other->uid), std::string::npos);
    EXPECT_NE(other->uid, conductor->uid);
    EXPECT_NE(other->instrument->uid, other->uid);
}

TEST_P(Owner, AReleasedOwnerLeavesNoTimerAndFreesItsGraph) {
    // Weak references let the test see the owner and its graph go without keeping either alive.
    std::weak_ptr<Conductor> weakOwner = conductor;
    std::weak_ptr<DvxInstrument> weakGraph = conductor->instrument;
    if (plugIn()) {
        clock->advance(1.1);
        ASSERT_NE(conductor->lfoTimer, nullptr);
    }
    // This copy keeps the timer object alive past its owner, so its validity can still be asked.
    // In the standalone program it is null and the check below is skipped.
    const auto timer = conductor->lfoTimer;
    conductor.reset();
    EXPECT_TRUE(weakOwner.expired()) << "the timer holds its owner weakly";
    EXPECT_TRUE(weakGraph.expired());
    if (timer) {
        EXPECT_FALSE(timer->isValid());
    }
    clock->advance(6.0); // the delayed steps find the owner gone
}

TEST_P(Owner, AReleaseBeforeOneSecondNeverSchedulesTheTimer) {
    std::weak_ptr<Conductor> weakOwner = conductor;
    conductor.reset();
    // Six seconds run past both delayed steps, at one and at five seconds, with the owner already
    // released.
    clock->advance(6.0);
    EXPECT_TRUE(weakOwner.expired());
}

TEST_P(Owner, TicksAdvanceTheLFOsAndTheFreeRunningClockByTheTransportState) {
    struct Case {
        const char* name;
        bool transport, offline, lfoEnabled;
        std::size_t lfoSteps, beats;
    };
    // With the host transport running no beats are expected, since the free-running clock rests.
    // LFO steps are missing in the offline render and when no LFO is enabled.
    const Case cases[] = {
        {"host transport, offline render", true, true, true, 0, 0},
        {"host transport, real-time render", true, false, true, 1, 0},
        {"free running, LFOs off", false, false, false, 0, 1},
        {"free running, LFOs on", false, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->lfoSteps.clear();
        recorder->beats.clear();
        // Without this reset the fourth case would start from the 0.025 beats left by the third,
        // and the position check below would fail.
        conductor->internalBeatPosition = 0;
        conductor->isTransportRunning = c.transport;
        conductor->isAUv3RenderingOffline = c.offline;
        conductor->instrument->lfoData.isLFO1Enabled = c.lfoEnabled;
        conductor->lfoRetrigger = false;
        // A firing counts the time since the one before: one period here.
        clock->advance(Conductor::kClockTimerPeriodSeconds);
        // The firing is made by hand. The four cases move the clock by only 0.05 s in all, well
        // short of the second at which the plug-in schedules its own timer, so each case sees
        // exactly one tick.
        conductor->fireLFOTimer();
        EXPECT_EQ(recorder->lfoSteps.size(), c.lfoSteps);
        if (!recorder->lfoSteps.empty()) {
            EXPECT_DOUBLE_EQ(recorder->lfoSteps[0], 0.0125);
        }
        // An assertion rather than an expectation, because the lines below index the first beat.
        // Its position is one period of 0.0125 s at two beats per second, which is 0.025 beats.
        ASSERT_EQ(recorder->beats.size(), c.beats);
        if (c.beats) {
            EXPECT_EQ(recorder->beats[0].frames, 256u);
            EXPECT_DOUBLE_EQ(recorder->beats[0].position, 120.0 / 4800.0);
        }
    }
}

TEST_P(Owner, ANewNoteRestartsTheLFOsOnTheNextTick) {
    conductor->instrument->lfoData.isLFO2Enabled = true;
    conductor->lfoRetrigger = true; // the default LFO mode runs freely
    conductor->lfoNewNote = true;
    // Any value but zero would do; it makes the reset to 0 visible after the tick.
    conductor->currentLFOTime = 3;
    conductor->fireLFOTimer();
    EXPECT_EQ(recorder->lfoSteps, std::vector<double>{0.0});
    EXPECT_FALSE(conductor->lfoNewNote);
    EXPECT_EQ(conductor->currentLFOTime, 0);
    // Snap-back on and no key held: the LFOs rest.
    conductor->instrument->isLFOSnapbackEnabled = true;
    conductor->fireLFOTimer();
    // The count is still the one from the first tick, so the second tick added no step.
    EXPECT_EQ(recorder->lfoSteps.size(), 1u);
}

TEST_P(Owner, TheClockTimerKeepsTempo) {
    if (!plugIn()) GTEST_SKIP() << "the standalone program schedules no clock timer";
    clock->advance(1.0);
    ASSERT_NE(conductor->lfoTimer, nullptr);
    // Read only once the timer exists, so the difference measures ticking time alone. One tick is
    // 0.0125 s, or 0.025 beats at this tempo, and the 0.026 allowed below adds a little room for
    // rounding.
    const double start = conductor->internalBeatPosition;
    clock->advance(2.0);
    // Two seconds at 120 beats per minute are four beats, give or take one tick.
    EXPECT_NEAR(conductor->internalBeatPosition - start, 4.0, 0.026);
}

// The plug-in's free-running clock against the set tempo: two seconds of its timer move the
// beat position by two seconds of beats and the LFOs by two seconds, whether the main loop runs
// at each of the timer's dates or only every 50 ms (a busy loop: the timer skips the dates that
// passed and its next firing stands for them).
TEST_P(Owner, TheFreeRunningClockKeepsTheSetTempoEvenWhenItsLoopIsLate) {
    if (!plugIn()) GTEST_SKIP() << "the standalone program schedules no clock timer";
    clock->advance(1.0);
    ASSERT_NE(conductor->lfoTimer, nullptr);
    conductor->instrument->lfoData.isLFO1Enabled = true;
    conductor->lfoRetrigger = false;
    const struct {
        double tempo;
        double loopEvery;
    } cases[] = {{120, 0}, {90, 0}, {120, 0.05}, {90, 0.05}, {140, 0.0371}};
    for (const auto& c : cases) {
        SCOPED_TRACE("tempo " + std::to_string(c.tempo) + ", loop every " + std::to_string(c.loopEvery) + " s");
        conductor->instrument->seq.tempo = c.tempo;
        clock->advance(0.1); // the first tick at this tempo
        // Cleared after the settling tenth of a second, so that steps taken before the measured
        // span are not summed with it.
        recorder->lfoSteps.clear();
        const double start = conductor->internalBeatPosition;
        if (c.loopEvery == 0) {
            clock->advance(2.0);
        } else {
            // Another thread moves the time on while this loop is held up; then the loop runs.
            for (double t = 0; t + 1e-9 < 2.0; t += c.loopEvery) {
                // The last step is cut to end the span at two seconds: with 0.0371 s, 53 steps
                // reach 1.9663 s and the 54th is only 0.0337 s. The 1e-9 in the loop condition
                // stops rounding in `t` from adding a tiny extra step.
                const double step = std::min(c.loopEvery, 2.0 - t);
                // Joining at once means the time has moved before `advance(0)` lets this thread's
                // loop serve the timer. With 0.05 s steps, four timer dates have passed by then
                // and one firing has to account for them.
                std::thread([&] { clock->advance(step); }).join();
                clock->advance(0);
            }
        }
        // The steps are summed, not counted, because a late firing covers several periods in one
        // step.
        double lfoSeconds = 0;
        for (const double step : recorder->lfoSteps) lfoSeconds += step;
        // Within one tick of the timer (its firings fall on its own dates, not on the span's ends).
        EXPECT_NEAR(lfoSeconds, 2.0, Conductor::kClockTimerPeriodSeconds + 1e-9);
        // At 90 beats per minute, for example, two seconds are 3 beats and the tolerance is one
        // tick, 1.5 * 0.0125 = 0.01875 beats.
        EXPECT_NEAR(conductor->internalBeatPosition - start, c.tempo / 60.0 * 2.0,
                    c.tempo / 60.0 * Conductor::kClockTimerPeriodSeconds + 1e-9);
    }
}

TEST_P(Owner, PostsTheTransportStateAndThePlugInResumesFromTheSequencer) {
    conductor->instrument->seq.previousBeatPosition = 12.5;
    conductor->isTransportRunning = true;
    conductor->postTransportState();
    conductor->isTransportRunning = false;
    conductor->postTransportState();
    EXPECT_EQ(names(), (std::vector<std::string>{"TransportStarted", "TransportStopped"}));
    // The pointer form of `any_cast` gives null when the held type differs, so this guards the
    // dereference on the next line.
    ASSERT_NE(std::any_cast<std::string>(&seen[0].object), nullptr);
    EXPECT_EQ(*std::any_cast<std::string>(&seen[0].object), conductor->instrument->uid);
    EXPECT_TRUE(seen[1].userInfo.empty());
    // Only the plug-in takes over the sequencer's 12.5; the standalone program's position stays at
    // 0.
    EXPECT_EQ(conductor->internalBeatPosition.load(), plugIn() ? 12.5 : 0.0);
}

TEST_P(Owner, SleepsUnlessBackgroundAudioIsOnAndWakesOnlyFromSleep) {
    // Waking a conductor that is not asleep must leave it awake.
    conductor->wakeIfNeeded();
    EXPECT_FALSE(conductor->isSleeping);
    conductor->backgroundAudioEnabled = true;
    conductor->sleepIfNeeded();
    EXPECT_FALSE(conductor->isSleeping);
    conductor->backgroundAudioEnabled = false;
    conductor->sleepIfNeeded();
    EXPECT_TRUE(conductor->isSleeping);
    conductor->wakeIfNeeded();
    EXPECT_FALSE(conductor->isSleeping);
    EXPECT_TRUE(engine->isRunning());
}

TEST_P(Owner, AFailedWakeIsLoggedAndTheNextWakeTriesAgain) {
    platform::CapturedLog log;
    conductor->sleepIfNeeded();
    auto session = AVAudioSession::sharedInstance();
    session->failCalls(AVAudioSession::Call::setActive, Error::withDescription("test", 1, "refused"));
    conductor->wakeIfNeeded();
    // The session is shared, so the injected failure has to be removed before the second wake can
    // succeed.
    session->clearFailures();
    // The sleeping flag must survive the failure, because a wake acts only on a sleeping conductor
    // and a cleared flag would leave nothing to retry.
    EXPECT_TRUE(conductor->isSleeping);
    EXPECT_TRUE(logged(log, "did not start on wake"));
    conductor->wakeIfNeeded();
    EXPECT_FALSE(conductor->isSleeping);
}

TEST_P(Owner, RouteChangesRestartOnNewOrLostDevicesAndAreAnnounced) {
    struct Case {
        const char* name;
        NotificationUserInfo info;
        bool announced;
        const char* printed;
    };
    const Case cases[] = {
        {"new device", {{AVAudioSessionRouteChangeReasonKey, AVAudioSessionRouteChangeReason::newDeviceAvailable}}, true, ""},
        {"category change", {{AVAudioSessionRouteChangeReasonKey, std::uint64_t{3}}}, true, ""},
        {"no user info", {}, false, "deboog: Got a ROUTE CHANGE but non-standard info"},
        {"not unsigned", {{AVAudioSessionRouteChangeReasonKey, std::string("1")}}, false, "non-standard info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        testing::internal::CaptureStdout();
        conductor->handleRouteChange({AVAudioSessionRouteChangeNotification, {}, c.info});
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(names(), c.announced ? std::vector<std::string>{"AudioRouteChange"} : std::vector<std::string>{});
        // For the announced cases the expected text is empty, which `find` matches at position 0,
        // so this line constrains only the refused ones.
        EXPECT_NE(printed.find(c.printed), std::string::npos);
    }
    testing::internal::CaptureStdout();
    // The same handler also receives the engine's configuration change; here only the printed
    // notification name is checked.
    conductor->handleRouteChange({AVAudioEngineConfigurationChangeNotification, {}, {}});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("AVAudioEngineConfigurationChange"), std::string::npos);
}

TEST_P(Owner, InterruptionsStopOrStartTheEngineAndAreAnnounced) {
    struct Case {
        const char* name;
        NotificationUserInfo info;
        std::vector<std::string> announced;
        const char* printed;
        bool runningAfter;
    };
    // The order matters, because the engine's state carries over from case to case: the first
    // starts it, the second stops it, and the last two, which are not understood, must leave it
    // stopped.
    const Case cases[] = {
        {"ended without a start", {{Conductor::kInterruptionTypeKey, std::uint64_t{0}}}, {"AudioInterruptionEnded"},
         "deboog: interrup ended", true},
        {"began", {{Conductor::kInterruptionTypeKey, std::uint64_t{1}}}, {"AudioInterruptionBegan"},
         "deboog: interrup began", false},
        {"other type", {{Conductor::kInterruptionTypeKey, std::uint64_t{5}}}, {}, "deboog: type : 5", false},
        {"no type", {}, {}, "deboog: Got an interruption but non-standard info", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        testing::internal::CaptureStdout();
        conductor->handleInterruption({AVAudioSessionInterruptionNotification, {}, c.info});
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(names(), c.announced);
        EXPECT_NE(printed.find(c.printed), std::string::npos);
        EXPECT_EQ(engine->isRunning(), c.runningAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(BothDeliverables, Owner, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

} // namespace
