/*
 * Drives a microphone tracker from an engine whose input is a generated 440 Hz tone at 48 kHz, so
 * no real device is needed. The tone engine has to be installed before a tracker is built, which
 * `SetUp` ensures. Tests then alternate between rendering input and running the main queue until
 * the estimates reach the expected values.
 */
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLMicrophoneTracker.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/ToneInputEngine.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MicrophoneTracker : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        VLManager::setEngine(tone.engine());
    }
    void TearDown() override {
        tone.engine()->stop();
        // The manager's engine is static state that outlives the fixture, so the tone engine must
        // not stay behind for later tests.
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
    }
    // Renders in cycles and runs the main queue until `condition` holds.
    bool renderUntil(const std::function<bool()>& condition) {
        // Each pass renders 512 frames before checking the condition. The time limit turns a
        // condition that never holds into a failed assertion instead of a hang.
        return RunLoop::main().runUntil(
            [&] {
                tone.render(512);
                return condition();
            },
            testkit::kHungTestSeconds);
    }

    testkit::ToneInputEngine tone{48000, 440};
    platform::CapturedLog log_;
};

TEST_F(MicrophoneTracker, TracksTheInputNodeAtTheDeviceRateWithoutBeingInTheGraph) {
    VLMicrophoneTracker tracker(2048, 20);
    EXPECT_EQ(tracker.engine()->sampleRate(), 48000.0);
    EXPECT_FALSE(tracker.engine()->isFetching());
    ASSERT_TRUE(tone.start());
    tracker.start();
    EXPECT_TRUE(tracker.engine()->isFetching());
    // The first analyses see the tone over part of their window only; later ones see it whole.
    ASSERT_TRUE(renderUntil([&] {
        return std::fabs(tracker.frequency() - 440.0) < 1.5 && std::fabs(tracker.amplitude() - 0.5 / std::sqrt(2.0)) < 0.01;
    })) << "frequency " << tracker.frequency() << ", amplitude " << tracker.amplitude();
    tracker.stop();
    // Stopping must also take the tap off bus 0 of the input node.
    EXPECT_FALSE(tone.engine()->inputNode()->hasTap(0));
}

TEST_F(MicrophoneTracker, AZeroFrameBufferStoresNoFrequencyAndNoAmplitude) {
    VLMicrophoneTracker tracker(1024, 20);
    ASSERT_TRUE(tone.start());
    tracker.start();
    // Waits for a real estimate first; otherwise the zero expected below could simply be the
    // initial value.
    ASSERT_TRUE(renderUntil([&] { return tracker.frequency() > 400.0; }));
    tracker.stop();
    // Delivered by hand after `stop`, so no tone buffer follows to overwrite the result. The zero
    // is then awaited on the main queue.
    tracker.engine()->microphone(nullptr, 0, 1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return tracker.frequency() == 0.0; }, testkit::kHungTestSeconds));
    EXPECT_EQ(tracker.amplitude(), 0.0);
}

TEST_F(MicrophoneTracker, RefusesHopSizesAndPeakCountsOutOfRangeWithALoggedError) {
    // Both arguments are out of range, and each must produce its own message.
    VLMicrophoneTracker tracker(-5, 1000);
    EXPECT_TRUE(testkit::waitForLogLine(log_, "VLMicrophoneTracker hop size -5 is outside 64 to 16384; using 4096"));
    EXPECT_TRUE(testkit::waitForLogLine(log_, "VLMicrophoneTracker peak count 1000 is outside 1 to 100; using 20"));
}

} // namespace
