/*
 * Checks when a dynamic player places a time-pitch unit between its player node and its fader, and
 * when it takes the unit out again. Each test works on a one-second 1 kHz stereo tone written
 * during set-up and rendered through the offline graph. The wiring is read back from the engine's
 * connection points, while the effect on the sound is judged by counting zero crossings and
 * looking for silence.
 */
#include "framework/Common/Nodes/Playback/Players/Player/VLDynamicPlayer.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <unistd.h>

namespace {

class VLDynamicPlayerTest : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        // The process id keeps test processes running side by side from writing the same path.
        path = std::filesystem::temp_directory_path() / ("dynamic-player-" + std::to_string(getpid()) + ".wav");
        const auto format = *AVAudioFormat::standardFormat(44100, 2);
        auto writer = AVAudioFile::forWriting(path, audioSettings(format));
        ASSERT_TRUE(writer.has_value());
        auto buffer = AVAudioPCMBuffer::create(format, 44100);
        buffer->setFrameLength(44100);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 44100; ++i)
                buffer->floatChannelData()[c][i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0));
        ASSERT_TRUE((*writer)->writeFromBuffer(*buffer).has_value());
    }
    // The graph goes first, so the tone is deleted only after the base class has taken down what
    // played it.
    void TearDown() override {
        NodeGraph::TearDown();
        std::filesystem::remove(path);
    }
    std::shared_ptr<VLDynamicPlayer> player() {
        auto file = AVAudioFile::forReading(path);
        EXPECT_TRUE(file.has_value());
        return VLDynamicPlayer::create(*file);
    }
    std::filesystem::path path;
};

} // namespace

TEST_F(VLDynamicPlayerTest, ARateInsertsATimePitchUnitThatThePlayerNodeServesOnDemand) {
    platform::CapturedLog log;
    auto p = player();
    EXPECT_EQ(p->rate(), 1.0);
    EXPECT_EQ(p->pitch(), 0.0);
    EXPECT_FALSE(p->timePitchNode());
    p->setRate(2.0);
    ASSERT_TRUE(p->timePitchNode());
    EXPECT_TRUE(logged(log, "👉 Creating VLTimePitch"));
    EXPECT_TRUE(logged(log, "👉 Player → Time Pitch → Fader using"));
    EXPECT_TRUE(p->timePitchNode()->isStarted());
    EXPECT_EQ(engine->inputConnectionPoint(p->timePitchNode()->outputNode(), 0)->node, p->playerNode());

    // One second of a 1 kHz tone at rate 2 lasts half a second and keeps its pitch.
    play(p->outputNode());
    p->play();
    std::vector<float> left;
    // 60 cycles of 512 make 30720 frames, well past the 22050 that the tone lasts at double rate.
    for (int i = 0; i < 60; ++i) {
        auto out = render(512);
        left.insert(left.end(), out->floatChannelData()[0], out->floatChannelData()[0] + 512);
    }
    int crossings = 0;
    // About 16000 frames after the onset are examined. At 44.1 frames per period and two sign
    // changes each, 1 kHz gives about 726 crossings; a tone raised to 2 kHz would give twice as
    // many.
    for (std::size_t i = 4001; i < 20000; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
    EXPECT_NEAR(crossings, 2.0 * (16000.0 / 44.1), 16.0);
    float tail = 0;
    // The 4096 extra frames leave time for the unit's output to die away after the tone's end at
    // 22050.
    for (std::size_t i = 22050 + 4096; i < left.size(); ++i) tail = std::max(tail, std::fabs(left[i]));
    EXPECT_LT(tail, 1e-3f);

    // Stopping bypasses the unit, playing starts it again.
    p->stop();
    EXPECT_FALSE(p->timePitchNode()->isStarted());
    p->play();
    EXPECT_TRUE(p->timePitchNode()->isStarted());
}

TEST_F(VLDynamicPlayerTest, TheUnitLeavesAtRateOneAnytimeButAtPitchZeroOnlyWhileStopped) {
    auto p = player();
    play(p->outputNode());
    // A pitch other than 0 is enough to insert the unit, without a rate change.
    p->setPitch(300);
    p->play();
    p->setPitch(0); // playing: the unit stays with pitch 0
    ASSERT_TRUE(p->timePitchNode());
    EXPECT_EQ(p->pitch(), 0.0);
    p->stop();
    p->setPitch(100);
    p->setPitch(0); // stopped: removed
    EXPECT_FALSE(p->timePitchNode());

    p->setRate(0.5);
    p->play();
    p->setRate(1.0); // playing: removed, and playback restarts at the window's start
    EXPECT_FALSE(p->timePitchNode());
    EXPECT_TRUE(p->isPlaying());
    // With the unit gone the fader must be fed by the player node directly, or the chain would be
    // left broken.
    EXPECT_EQ(engine->inputConnectionPoint(p->faderNode()->avAudioUnitOrNode(), 0)->node, p->playerNode());
}
