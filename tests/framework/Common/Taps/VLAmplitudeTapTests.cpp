/*
 * Checks how an amplitude tap starts, publishes a value per channel, follows a change of input and
 * stops. The tests play a node, render buffers by hand and then poll the tap, because its values
 * may arrive after render has returned. The fixture's source gives 1.0 on the left and 0.5 on the
 * right, so swapped channels would show.
 */
#include "framework/Common/Taps/AmplitudeTap/VLAmplitudeTap.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "support/NodeGraph.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

namespace {

class VLAmplitudeTapTest : public testkit::NodeGraph {
protected:
    void renderBuffers(int count) {
        for (int i = 0; i < count; ++i) render(1024);
    }
    // Both channels have to match within the same poll; a half-updated pair just leads to another
    // try.
    static bool reaches(const VLAmplitudeTap& tap, float left, float right) {
        return testkit::waitUntil([&] {
            return std::abs(tap.leftAmplitude() - left) < 1e-5f && std::abs(tap.rightAmplitude() - right) < 1e-5f;
        });
    }
};

} // namespace

TEST_F(VLAmplitudeTapTest, MeasuresEachChannelOnceStartedAndStopZeroesBoth) {
    play(source->avAudioUnitOrNode());
    VLAmplitudeTap tap(source, 1024);
    EXPECT_FALSE(tap.isStarted());
    EXPECT_FALSE(source->avAudioUnitOrNode()->hasTap(0)) << "construction does not start the tap";
    tap.start();
    EXPECT_TRUE(tap.isStarted());
    renderBuffers(2);
    ASSERT_TRUE(reaches(tap, 1.0f, 0.5f));
    // The overall amplitude is the mean of the two channels: (1.0 + 0.5) / 2 = 0.75.
    EXPECT_FLOAT_EQ(tap.amplitude(), 0.75f);
    tap.stop();
    EXPECT_FALSE(tap.isStarted());
    EXPECT_EQ(tap.leftAmplitude(), 0.0f);
    EXPECT_EQ(tap.rightAmplitude(), 0.0f);
    EXPECT_FALSE(source->avAudioUnitOrNode()->hasTap(0));
}

TEST_F(VLAmplitudeTapTest, AMonoBufferUpdatesOnlyTheLeftValue) {
    VLSettings::setChannelCount(1);
    play(source->avAudioUnitOrNode());
    VLAmplitudeTap tap(source, 1024);
    tap.start();
    renderBuffers(2);
    // The result is kept and asserted later: a failed ASSERT leaves the test at once, and the
    // channel count, a shared setting, would stay at 1 for the tests that follow.
    const bool reached = reaches(tap, 1.0f, 0.0f);
    tap.stop();
    VLSettings::setChannelCount(2);
    ASSERT_TRUE(reached);
}

TEST_F(VLAmplitudeTapTest, StartingOnANodeOutsideAnEngineLogsAndStaysStarted) {
    platform::CapturedLog log;
    auto loose = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(1.0f, 1.0f), false);
    VLAmplitudeTap tap(loose, 1024);
    // The tap counts as started even though the node has no engine, which is why the second start
    // below logs nothing.
    tap.start();
    EXPECT_TRUE(tap.isStarted());
    EXPECT_TRUE(logged(log, "The tapped node isn't attached to the engine"));
    log.clear();
    tap.start();
    EXPECT_TRUE(log.messages().empty()) << "a second start does nothing";
    tap.dispose();
    EXPECT_FALSE(tap.isStarted());
    EXPECT_EQ(tap.input(), nullptr);
}

TEST_F(VLAmplitudeTapTest, AnotherInputWhileStartedMovesTheTapAndTheSameInputDoesNothing) {
    auto mixer = std::make_shared<AVAudioMixerNode>();
    engine->attach(mixer);
    auto quiet = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.25f, 0.125f), true);
    // Both nodes feed the mixer, so one render pulls them both and moving the tap needs no
    // rewiring.
    engine->connect(source->avAudioUnitOrNode(), mixer, 0, 0, format());
    engine->connect(quiet->avAudioUnitOrNode(), mixer, 0, 1, format());
    play(mixer);
    VLAmplitudeTap tap(source, 1024);
    tap.start();
    renderBuffers(2);
    ASSERT_TRUE(reaches(tap, 1.0f, 0.5f));
    tap.setInput(source);
    EXPECT_TRUE(source->avAudioUnitOrNode()->hasTap(0));
    EXPECT_FLOAT_EQ(tap.leftAmplitude(), 1.0f) << "the same node keeps the values";
    tap.setInput(quiet);
    EXPECT_FALSE(source->avAudioUnitOrNode()->hasTap(0));
    EXPECT_TRUE(quiet->avAudioUnitOrNode()->hasTap(0));
    renderBuffers(2);
    EXPECT_TRUE(reaches(tap, 0.25f, 0.125f));
    tap.dispose();
    EXPECT_FALSE(quiet->avAudioUnitOrNode()->hasTap(0));
}
