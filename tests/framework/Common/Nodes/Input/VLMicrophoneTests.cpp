/*
 * Checks a microphone node against an engine whose input is a known 440 Hz tone: how it is wired
 * to that input, how stop, start and volume work on each other, and what reaches a tracker and the
 * output. The fixture makes the tone's engine the manager's before each test, since a new
 * microphone joins the engine held there. The audio input setting is cleared first, so a test that
 * finds it on knows that creating the microphone did it.
 */
#include "framework/Common/Nodes/Input/VLMicrophone.hpp"

#include "framework/Common/Internals/VLDevice.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTracker.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/ToneInputEngine.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Microphone : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        VLSettings::setAudioInputEnabled(false);
        VLManager::setEngine(tone.engine());
    }
    void TearDown() override {
        // The tone's engine is stopped before the manager is given another, so no later test finds
        // it still installed or running.
        tone.engine()->stop();
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        VLSettings::setAudioInputEnabled(false);
    }
    bool logged(const std::string& text) const {
        for (const auto& message : log_.messages())
            if (message.find(text) != std::string::npos) return true;
        return false;
    }

    testkit::ToneInputEngine tone{44100, 440};
    platform::CapturedLog log_;
};

TEST_F(Microphone, IsAMixerFedByTheEngineInputAndTurnsAudioInputOn) {
    auto mic = VLMicrophone::create();
    ASSERT_NE(mic, nullptr);
    EXPECT_TRUE(VLSettings::audioInputEnabled());
    EXPECT_EQ(mic->avAudioNode(), mic->mixer());
    EXPECT_EQ(mic->mixer()->engine(), tone.engine());
    const auto point = tone.engine()->inputConnectionPoint(mic->mixer(), 0);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->node, tone.engine()->inputNode());
    EXPECT_TRUE(mic->isStarted());
    EXPECT_EQ(mic->volume(), 1.0);
}

TEST_F(Microphone, StopAndStartSwitchTheVolumeAndRememberIt) {
    auto mic = VLMicrophone::create(tone.format());
    ASSERT_NE(mic, nullptr);
    // The steps run in order on one microphone, so a row's expected values depend on the rows
    // above it and the order matters. The remembered volume changes only at a stop that ends a
    // started state: setting 0.4 leaves it at 1.0, and the stop after that makes it 0.4. A second
    // stop must not store the 0 then in force, or start would bring back silence.
    struct Step {
        const char* name;
        std::function<void(VLMicrophone&)> action;
        double volume;
        bool started;
        double lastKnown;
    } steps[] = {
        {"start while started changes nothing", [](VLMicrophone& m) { m.start(); }, 1.0, true, 1.0},
        {"a new volume", [](VLMicrophone& m) { m.setVolume(0.4); }, 0.4, true, 1.0},
        {"stop remembers it", [](VLMicrophone& m) { m.stop(); }, 0.0, false, 0.4},
        {"stop while stopped changes nothing", [](VLMicrophone& m) { m.stop(); }, 0.0, false, 0.4},
        {"start brings it back", [](VLMicrophone& m) { m.start(); }, 0.4, true, 0.4},
        {"a negative volume is 0", [](VLMicrophone& m) { m.setVolume(-2); }, 0.0, false, 0.4},
        {"start after a volume of 0 restores the last stop's", [](VLMicrophone& m) { m.start(); }, 0.4, true, 0.4},
        {"NaN is 0", [](VLMicrophone& m) { m.setVolume(NAN); }, 0.0, false, 0.4},
    };
    for (const auto& s : steps) {
        s.action(*mic);
        EXPECT_EQ(mic->volume(), s.volume) << s.name;
        EXPECT_EQ(mic->isStarted(), s.started) << s.name;
        EXPECT_EQ(mic->lastKnownVolume(), s.lastKnown) << s.name;
        // The node keeps a double and the mixer a float, so 0.4 is compared at float precision.
        EXPECT_FLOAT_EQ(mic->mixer()->outputVolume(), static_cast<float>(s.volume)) << s.name;
    }
}

TEST_F(Microphone, BringsTheInputIntoTheGraphWhereATrackerHearsIt) {
    auto mic = VLMicrophone::create(tone.format());
    ASSERT_NE(mic, nullptr);
    auto tracker = VLFrequencyTracker::create(mic, 2048, 20);
    ASSERT_NE(tracker->internalAU(), nullptr);
    tone.engine()->connect(tracker->avAudioNode(), tone.engine()->outputNode(), tone.format());
    ASSERT_TRUE(tone.start());
    auto out = tone.render(32768);
    EXPECT_NEAR(tracker->frequency(), 440.0, 1.5);
    // The tone's peak is 0.5, so the expected amplitude is its RMS value, about 0.354.
    EXPECT_NEAR(tracker->amplitude(), 0.5 / std::sqrt(2.0), 0.01);
    // Equal samples at the first, a middle and the last frame show that microphone and tracker add
    // neither gain nor delay.
    for (std::int64_t f : {0, 1000, 32767}) EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f)], tone.inputSample(f)) << f;

    mic->stop();
    out = tone.render(512);
    for (float sample : out) ASSERT_EQ(sample, 0.0f) << "a stopped microphone is muted";
    mic->start();
    out = tone.render(512);
    // The input runs on while the microphone is muted, so the 512 silent frames count too: frame
    // 100 of this block is input sample 33380.
    EXPECT_FLOAT_EQ(out[100], tone.inputSample(32768 + 512 + 100));
}

TEST_F(Microphone, AFailedDeviceChangeIsLoggedAndNotPassedOn) {
    auto mic = VLMicrophone::create(tone.format());
    ASSERT_NE(mic, nullptr);
    mic->setDevice(VLDevice("No Such Microphone", "no-such-device", ""));
    EXPECT_TRUE(logged("Could not set input device"));
    // The failed change must leave the microphone running as it was.
    EXPECT_TRUE(mic->isStarted());
}

} // namespace
