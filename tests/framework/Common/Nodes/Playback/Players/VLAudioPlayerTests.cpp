/*
 * Exercises an audio player on small generated WAV files, first through the buffer it builds and
 * then through offline rendering. Many of the files store each frame's index divided by 100000, so
 * a sample value tells which file frame was read. Windows, reversal and fades are checked on the
 * buffer; pausing, looping and completion need the player attached to the graph. Time advances by
 * rendered frames or by a virtual clock, and completions that come from rendering are collected by
 * running the main loop.
 */
#include "framework/Common/Nodes/Playback/Players/VLAudioPlayer.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "PlayerGraph.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

class VLAudioPlayerTest : public playertest::PlayerGraph {
protected:
    std::shared_ptr<VLAudioPlayer> player(const std::shared_ptr<VLAudioFile>& file) {
        auto made = VLAudioPlayer::create(file);
        EXPECT_TRUE(made.has_value());
        return *made;
    }
};

} // namespace

TEST_F(VLAudioPlayerTest, TheWindowKeepsItsRulesAndAReversedWindowIsMeasuredFromTheEnd) {
    platform::CapturedLog log;
    auto p = player(wav("ten.wav", 1000, 1, 10000, numbered));
    // 10000 frames at 1000 Hz last 10 s, so in this test a time in seconds times 1000 is a frame
    // number.
    EXPECT_DOUBLE_EQ(p->duration(), 10.0);
    EXPECT_EQ(p->framesToPlayCount(), 10000u);

    p->setEndTime(6);
    EXPECT_EQ(p->endingFrame(), 6000u);
    // Kept to be compared by identity: a rebuild would show up as a different buffer.
    const auto built = p->bufferWithoutBuilding();
    p->setEndTime(6); // the accepted value again: nothing happens
    EXPECT_EQ(p->bufferWithoutBuilding(), built);
    // A start of 7 lies behind the accepted end of 6, so the call is refused and the start stays
    // at frame 0.
    p->setStartTime(7);
    EXPECT_TRUE(logged(log, "cannot set a startTime bigger than the endTime: 6"));
    EXPECT_EQ(p->startingFrame(), 0u);
    p->setEndTime(12);
    EXPECT_TRUE(logged(log, "cannot set an endTime more than file's duration: 10"));
    EXPECT_EQ(p->endingFrame(), 6000u);
    p->setEndTime(0); // the whole file, without a rebuild
    EXPECT_EQ(p->endingFrame(), 10000u);
    EXPECT_EQ(p->bufferWithoutBuilding(), built);

    // Reversed, start 2 s and end 5 s play file seconds 8 down to 5.
    p->setEndTime(5);
    p->setStartTime(2);
    p->setReversed(true);
    auto buffer = p->audioFileBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->frameLength(), 3000u);
    // Counted from the end of 10 s, start 2 becomes second 8 and end 5 becomes second 5. The
    // buffer therefore begins with file frame 7999 and runs down to 5000, which is 3000 frames.
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][0], 7999 / 100000.0f);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][2999], 5000 / 100000.0f);

    // An empty file builds no buffer and names itself.
    auto empty = player(wav("empty.wav", 1000, 1, 0, numbered));
    EXPECT_FALSE(empty->bufferWithoutBuilding());
    EXPECT_TRUE(logged(log, "VLAudioPlayer Warning:  \"empty.wav\" is an empty file"));
}

TEST_F(VLAudioPlayerTest, ABakedFadeStepsOncePerFrameSoMonoAndStereoFadeAlike) {
    for (AVAudioChannelCount channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        // With every sample at 1.0 the buffer's contents are the gain curve itself.
        auto p = player(wav("ones" + std::to_string(channels) + ".wav", 1000, channels, 2000,
                            [](int, int) { return 1.0f; }));
        p->setFadeInTime(0.5);
        p->setFadeOutTime(0.5);
        auto buffer = p->audioFileBuffer();
        ASSERT_TRUE(buffer);
        // The gain grows from 0.01 to 1, a factor of 100, in 500 equal ratios of 10^(2/500), about
        // 1.00925. The first step is already applied to frame 0. Stepping per sample instead of
        // per frame would bring stereo to full gain in half the time.
        const double inFactor = std::exp(2.0 * std::log(10.0) / 500.0);
        for (AVAudioChannelCount c = 0; c < channels; ++c) {
            const float* x = buffer->floatChannelData()[c];
            EXPECT_NEAR(x[0], 0.01 * inFactor, 1e-6);
            EXPECT_NEAR(x[499], 1.0, 1e-3); // the fade-in ends at full gain
            // The fades cover frames 0 to 499 and 1500 to 1999, so frame 1000 lies between them
            // and is untouched.
            EXPECT_FLOAT_EQ(x[1000], 1.0f);
            EXPECT_NEAR(x[1999], 1.0 / 625.0, 1e-4); // the fade-out's end
        }
    }
}

TEST_F(VLAudioPlayerTest, PlaysItsWindowOfflineAndCompletesOnceOnTheMainQueue) {
    auto file = wav("quarter.wav", 44100, 2, 11025, numbered);
    auto p = player(file);
    play(p->avAudioNode());
    int completions = 0;
    p->setCompletionHandler([&] { ++completions; });

    platform::CapturedLog log;
    // Equal start and end leave no frames to play, so the request is refused before playback
    // begins.
    p->play(0.1, 0.1);
    EXPECT_TRUE(logged(log, "ERROR VLaudioPlayer: cannot play, quarter.wav is empty or segment is too short"));
    EXPECT_FALSE(p->isPlayingNow());

    // 0.2 s are 8820 frames. The second call is refused and must leave the first playback
    // undisturbed, which the numbered frames below confirm.
    p->play(0.0, 0.2);
    p->play(std::optional<AVAudioTime>{});
    EXPECT_TRUE(logged(log, "VLAudioPlayer Warning: already playing"));
    auto left = renderLeft(9216);
    for (int i = 0; i < 8820; i += 97) ASSERT_FLOAT_EQ(left[i], i / 100000.0f) << i;
    EXPECT_EQ(left[8830], 0.0f);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return completions == 1; }, testkit::kHungTestSeconds));
    EXPECT_FALSE(p->isPlayingNow());

    // Paused, then started: it continues where it paused; stopped, it reads 0 and its start.
    p->play(0.1, 0.2);
    renderLeft(1024);
    p->pause();
    // The position counts to the start of the last rendered cycle, so 1024 rendered frames read as
    // 512.
    EXPECT_NEAR(p->currentTime(), 1024 / 44100.0 - 512 / 44100.0, 1e-9); // the last cycle began at 512
    // A cycle rendered while paused must use up no file frames; the resumed value below would
    // otherwise be 512 frames further on.
    renderLeft(512);
    p->start();
    auto resumed = renderLeft(512);
    // The window starts at 0.1 s, frame 4410, and 1024 frames were heard before the pause.
    EXPECT_FLOAT_EQ(resumed[0], (4410 + 1024) / 100000.0f);
    p->stop();
    EXPECT_EQ(p->currentTime(), 0.0);
    EXPECT_DOUBLE_EQ(p->playhead(), p->startTime());
    // A stopped player's flushed buffer calls no handler: its report reaches the main queue
    // before the next window's end, which is the only one counted.
    p->play(0.0, 0.05);
    renderLeft(4096);
    // Waiting for at least two lets a surplus call be caught by the exact comparison that follows.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return completions >= 2; }, testkit::kHungTestSeconds));
    EXPECT_EQ(completions, 2);
}

TEST_F(VLAudioPlayerTest, PausingWhileStoppedIsRefusedAndThePlayheadWrapsWhileLooping) {
    platform::CapturedLog log;
    auto p = player(wav("short.wav", 44100, 1, 4410, numbered));
    p->pause();
    EXPECT_TRUE(logged(log, "VLAudioPlayer Warning: Cannot pause when not playing"));
    EXPECT_DOUBLE_EQ(p->playhead(), 0.0);
    play(p->avAudioNode());
    p->setLooping(true);
    p->play();
    // One pass is 4410 frames long, so output frame 4420 must hold file frame 10 of the second
    // pass.
    auto left = renderLeft(4410 + 1000);
    EXPECT_FLOAT_EQ(left[4410 + 10], 10 / 100000.0f); // the loop starts again
    EXPECT_GE(p->playhead(), 0.0);
    EXPECT_LT(p->playhead(), p->endTime());
    p->stop();
}

TEST_F(VLAudioPlayerTest, AStopAtTheLoopEndRunsOnceUnlessAStopDropsIt) {
    auto p = player(wav("tenth.wav", 44100, 1, 4410, numbered));
    play(p->avAudioNode());
    int completions = 0;
    p->setCompletionHandler([&] { ++completions; });
    VirtualClock clock;
    p->setLooping(true);
    p->play();
    // Turning looping off during playback leaves a stop pending on the clock. The explicit stop
    // must discard it, or it would end the playback started next once the clock moves past 0.1 s.
    p->setLooping(false); // stops after the 0.1 s left of the window
    p->stop();
    p->play();
    clock.advance(1.0);
    EXPECT_TRUE(p->isPlayingNow());
    EXPECT_EQ(completions, 0);

    p->setLooping(true);
    p->setLooping(false);
    // This time nothing cancels the pending stop, so it fires and accounts for the single
    // completion.
    clock.advance(1.0);
    EXPECT_FALSE(p->isPlayingNow());
    EXPECT_EQ(completions, 1);
}
