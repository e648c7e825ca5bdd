/*
 * Checks a player's wiring, its time and gain rules, segment playback, looping and fades on
 * generated WAV files. Most tests render offline and identify frames by the numbers stored in the
 * samples, then run the main loop to receive completion handlers. Fade automation is inspected as
 * scheduled points rather than by listening. The timed fade-out instead needs an engine outside
 * manual rendering and a virtual clock that the test advances itself.
 */
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "PlayerGraph.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <unistd.h>

namespace {

class VLPlayerTest : public playertest::PlayerGraph {
};

} // namespace

TEST_F(VLPlayerTest, AFileOfAnotherFormatGetsAMixerAndAMissingFileNoPlayer) {
    platform::CapturedLog log;
    auto same = VLPlayer::create(wav("same.wav", 44100, 2, 100, numbered));
    EXPECT_FALSE(same->mixerNode());
    EXPECT_FALSE(logged(log, "different format than VLSettings"));
    // One case differs only in sample rate and the other only in channel count: either is enough
    // to need a mixer.
    for (auto [rate, channels] : {std::pair{48000.0, 2u}, std::pair{44100.0, 1u}}) {
        auto other = VLPlayer::create(wav("other.wav", rate, channels, 100, numbered));
        ASSERT_TRUE(other->mixerNode());
        auto into = engine->inputConnectionPoint(other->mixerNode(), 0);
        ASSERT_TRUE(into);
        EXPECT_EQ(into->node.get(), other->playerNode().get());
    }
    EXPECT_TRUE(logged(log, "⚠️ Warning: This file is a different format than VLSettings. A mixer is being placed in line."));
    // The count is compared afterwards to show that a missing path yields no player and logs
    // nothing either.
    const auto before = log.messages().size();
    EXPECT_FALSE(VLPlayer::create(folder / "missing.wav"));
    EXPECT_EQ(log.messages().size(), before);
}

TEST_F(VLPlayerTest, TimesGainAndLoadingFollowThePlayerRules) {
    auto p = VLPlayer::create(wav("ten.wav", 1000, 1, 10000, numbered));
    EXPECT_DOUBLE_EQ(p->gain(), 1.0);
    EXPECT_FALSE(p->isFaded());
    p->setStartTime(-2);
    EXPECT_EQ(p->startTime(), 0.0);
    struct Case { double set; double read; };
    // An end of 0 stands for the whole file, 12 is limited to the duration of 10, and 4 is taken
    // as given.
    for (auto c : {Case{0, 10}, Case{12, 10}, Case{4, 4}}) {
        p->setEndTime(c.set);
        EXPECT_DOUBLE_EQ(p->endTime(), c.read) << c.set;
    }
    // The loop's own end governs endTime while looping is on, so 6 is read although the end was
    // last set to 4.
    p->loop.setEnd(6);
    p->setLooping(true);
    EXPECT_DOUBLE_EQ(p->endTime(), 6);
    p->setLooping(false);

    // The fader runs only while it has something to change; at gain 1 it is bypassed.
    p->setGain(0.5);
    EXPECT_TRUE(p->faderNode()->isStarted());
    p->setGain(1.0);
    EXPECT_FALSE(p->faderNode()->isStarted());

    // A start of 5 behind an end of 2 falls back to 0. In the next call the end of 0 again means
    // the end of the file, 10 s.
    p->preroll(5, 2);
    EXPECT_EQ(p->startTime(), 0.0);
    EXPECT_EQ(p->endTime(), 2.0);
    p->preroll(1, 0);
    EXPECT_EQ(p->startTime(), 1.0);
    EXPECT_EQ(p->endTime(), 10.0);

    // Neither writing the skew directly nor setting the same fade time again marks the fade as
    // changed; a new time does.
    p->fade.inSkew = 0.9;
    EXPECT_FALSE(p->fade.needsUpdate);
    p->fade.setInTime(p->fade.inTime());
    EXPECT_FALSE(p->fade.needsUpdate);
    p->fade.setInTime(1);
    EXPECT_TRUE(p->fade.needsUpdate);

    platform::CapturedLog log;
    // A refused load must leave the current file in place, which the unchanged duration shows. The
    // matching file loaded afterwards brings its own end time of 5 s.
    auto loaded = p->load(wav("stereo.wav", 48000, 2, 10, numbered));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().domain, "Processing format doesn't match");
    EXPECT_DOUBLE_EQ(p->duration(), 10.0);
    ASSERT_TRUE(p->load(wav("five.wav", 1000, 1, 5000, numbered)));
    EXPECT_DOUBLE_EQ(p->endTime(), 5.0);
}

TEST_F(VLPlayerTest, PlaysSegmentsOfAFileOfflineAndCompletesOnTheMainQueue) {
    auto p = VLPlayer::create(wav("half.wav", 44100, 2, 22050, numbered));
    play(p->outputNode());
    int completions = 0;
    p->completionHandler = [&] { ++completions; };
    // From 0.1 s to 0.2 s are 4410 frames beginning at file frame 4410, so output frame i holds
    // 4410 + i and silence follows.
    p->play(0.1, 0.2);
    auto left = renderLeft(8192);
    for (int i = 0; i < 4410; i += 31) ASSERT_FLOAT_EQ(left[i], (4410 + i) / 100000.0f) << i;
    EXPECT_EQ(left[4420], 0.0f);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return completions == 1; }, testkit::kHungTestSeconds));
    EXPECT_FALSE(p->isPlaying());

    platform::CapturedLog log;
    p->play(0.2, 0.2);
    EXPECT_TRUE(logged(log, "Unable to schedule file. totalFrames to play is 0. audioFile.length is 22050"));
    p->stop();

    // Looping without a buffer restarts each pass and calls the loop handler, not the completion.
    int passes = 0;
    p->loopCompletionHandler = [&] { ++passes; };
    p->setLooping(true);
    p->loop.setEnd(0.05);
    p->play(0, 0.05);
    // Rendering alternates with running the main loop because the pass count rises only when the
    // loop handler has been delivered there. One pass is 2205 frames, so each 4096-frame round
    // covers at least one.
    for (int i = 0; i < 3 && passes < 2; ++i) {
        renderLeft(4096);
        RunLoop::main().runUntil([&] { return passes > i; }, testkit::kHungTestSeconds);
    }
    EXPECT_GE(passes, 2);
    // The one completion is from the first segment; looping passes must add none.
    EXPECT_EQ(completions, 1);
    p->stop();
}

TEST_F(VLPlayerTest, AFileAt48kHzOrMonoRendersAtTheSettingsFormat) {
    // One second at 48000 Hz has to come out as 44100 frames, with the tone still at 1 kHz.
    auto p = VLPlayer::create(wav("tone48.wav", 48000, 1, 48000, [](int, int i) {
        return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0));
    }));
    ASSERT_TRUE(p->mixerNode());
    play(p->outputNode());
    p->play();
    auto left = renderLeft(44100 + 2048);
    int crossings = 0;
    for (std::size_t i = 2001; i < 42000; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
    // About 40000 frames at 44.1 per period give some 1814 crossings. Reading the file unconverted
    // would lower the tone to 919 Hz and give about 1667, far outside the tolerance.
    EXPECT_NEAR(crossings, 2.0 * (40000.0 / 44.1), 4.0);
    float after = 0;
    // The 700 frames after the nominal end leave room for the conversion's tail.
    for (std::size_t i = 44100 + 700; i < left.size(); ++i) after = std::max(after, std::fabs(left[i]));
    EXPECT_LT(after, 1e-3f);
}

TEST_F(VLPlayerTest, FadeAutomationLandsOnTheFramesOfThePlaybackStart) {
    auto p = VLPlayer::create(wav("five.wav", 44100, 2, 5 * 44100, numbered));
    auto automation = p->faderNode()->parameterAutomation();
    ASSERT_TRUE(automation);
    // Looks at the point added last, so each check concerns the most recent scheduleFader call.
    auto lastPoint = [&] { return automation->point(automation->numberOfPoints() - 1); };
    p->fade.setInTime(2);
    p->setOffsetTime(0.5);
    p->scheduleFader(AVAudioTime::withSampleTime(0, 44100), 512);
    EXPECT_EQ(lastPoint().sampleTime, 512);
    EXPECT_EQ(lastPoint().rampDuration, 88200u);
    // An offset of 3 s lies beyond the 2 s fade-in, so no ramp remains to be placed and the last
    // point takes effect immediately.
    p->setOffsetTime(3);
    p->scheduleFader(AVAudioTime::withSampleTime(0, 44100), 512);
    EXPECT_EQ(lastPoint().sampleTime, VLAbstractPlayer::kImmediateSampleTime);

    p->fade.setInTime(0);
    p->setOffsetTime(0);
    p->fade.setOutTime(1);
    p->setEndTime(5);
    p->scheduleFader(AVAudioTime::withSampleTime(0, 44100), 512);
    // A fade-out of 1 s before an end of 5 s begins at 4 s, or 176400 frames, shifted by the 512
    // passed to scheduleFader.
    EXPECT_EQ(lastPoint().sampleTime, 512 + 176400);
    EXPECT_EQ(lastPoint().rampDuration, 44100u);
    EXPECT_EQ(lastPoint().value, 0.0f);
}

TEST_F(VLPlayerTest, APendingFadeOutTimerNeverStopsALaterPlayback) {
    auto p = VLPlayer::create(wav("second.wav", 44100, 2, 44100, numbered));
    engine->stop();
    engine->disableManualRenderingMode(); // a real-time engine, not started
    VirtualClock clock;
    platform::CapturedLog log;
    p->play();
    p->fadeOutAndStop(0.5);
    EXPECT_TRUE(logged(log, "starting stopEnvelopeTime fade of 0.5"));
    // Stopping and playing again must invalidate the first fade's timer; advancing 1 s, past its
    // 0.5 s, would otherwise end the new playback.
    p->stop();
    p->play();
    clock.advance(1.0);
    EXPECT_TRUE(p->isPlaying());
    // Left alone, the timer stops the player when the fade has ended.
    p->fadeOutAndStop(0.5);
    // 0.4 s is still inside the fade of 0.5 s; the next step reaches 0.6 s and lets the timer
    // fire.
    clock.advance(0.4);
    EXPECT_TRUE(p->isPlaying());
    clock.advance(0.2);
    EXPECT_FALSE(p->isPlaying());
    p->stop();
}
