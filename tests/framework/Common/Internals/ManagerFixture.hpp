#pragma once

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

// A source node writing a constant on every channel.
class ConstantNode : public AVAudioNode {
public:
    explicit ConstantNode(float value) : value_(value) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    std::string description() const override { return "ConstantNode"; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i) output.channel(c)[i] = value_;
    }

private:
    float value_;
};

// A framework node over a constant source.
inline std::shared_ptr<VLNode> constantNode(float value, bool attach = true) {
    return std::make_shared<VLNode>(std::make_shared<ConstantNode>(value), attach);
}

// Default settings, a fresh session, and a fresh facade engine on the null
// device without output or final mixer, for each test.
class ManagerFixture : public testing::Test {
protected:
    void SetUp() override {
        VLSettings::restoreDefaults();
        VLSettings::setEnableLogging(true);
        AVAudioSession::sharedInstance()->reset();
        VLManager::setInternalConnections({});
        VLManager::setOutput(nullptr);
        VLManager::setFinalMixer(nullptr);
        // A fresh engine last, so the mixer the output rule made is not in it.
        auto engine = std::make_shared<AVAudioEngine>();
        engine->setDevice(AVAudioEngineDevice::null);
        VLManager::setEngine(engine);
        VLManager::setShouldBeRunning(false);
        AVAudioSession::sharedInstance()->clearCalls();
        log.clear();
    }
    void TearDown() override {
        (void)VLManager::stop();
        VLManager::engine()->stop();
        VLManager::setOutput(nullptr);
        VLManager::setFinalMixer(nullptr);
        VLSettings::restoreDefaults();
        AVAudioSession::sharedInstance()->reset();
    }

    bool logged(const std::string& text) const {
        auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    // Starts the facade engine in offline manual mode and renders one cycle of `frames`.
    std::shared_ptr<AVAudioPCMBuffer> renderOffline(AVAudioFrameCount frames = 64) {
        auto engine = VLManager::engine();
        if (!engine->isInManualRenderingMode()) {
            EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                                          VLSettings::audioFormat(), 1024));
        }
        if (!engine->isRunning()) {
            EXPECT_TRUE(engine->start());
        }
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 1024);
        auto status = engine->renderOffline(frames, *buffer);
        EXPECT_TRUE(status && *status == AVAudioEngineManualRenderingStatus::success);
        return buffer;
    }

    platform::CapturedLog log;
};
