/*
 * Renders audio nodes offline from a source of known constant levels, so that a test can judge a
 * node by the samples it gives. SetUp installs a new engine and makes the source, play connects a
 * node to the output and starts the engine, and only then do render and peakOfCycles pull blocks
 * from it.
 */
#pragma once

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace testkit {

// A source writing a constant level per channel: `left` on channel 0, `right` on the others.
class PairSource : public AVAudioNode {
public:
    PairSource(float left, float right) : left_(left), right_(right) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        // Unequal levels tell the channels apart: with 1.0 and 0.5, channel 0 holds 1.0 and any
        // further channel 0.5.
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < cycle.frameCount; ++f) output.channel(c)[f] = c == 0 ? left_ : right_;
    }

private:
    float left_;
    float right_;
};

// A fresh engine of the facade in offline manual rendering, with a constant stereo source.
class NodeGraph : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        // Each test gets its own engine, installed before the source node is made; the fixture
        // reads it back so that it holds the one VLManager hands out.
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        engine = VLManager::engine();
        // Comes before play starts the engine, as the rendering mode is changed while it is
        // stopped. The 4096 is the most frames one render call may ask for, and matches the buffer
        // capacity in render.
        ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format(), 4096));
        source = std::make_shared<VLNode>(std::make_shared<PairSource>(1.0f, 0.5f), true);
    }
    void TearDown() override {
        engine->stop();
        engine->disableManualRenderingMode();
    }
    static AVAudioFormat format(AVAudioChannelCount channels = 2) {
        return *AVAudioFormat::standardFormat(44100, channels);
    }
    void play(const std::shared_ptr<AVAudioNode>& node, AVAudioChannelCount channels = 2) {
        engine->connect(node, engine->outputNode(), format(channels));
        ASSERT_TRUE(engine->start());
    }
    std::shared_ptr<AVAudioPCMBuffer> render(AVAudioFrameCount frames = 256) {
        // A new buffer for each call, so a result kept from an earlier render is not overwritten.
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 4096);
        auto status = engine->renderOffline(frames, *buffer);
        EXPECT_TRUE(status.has_value());
        return buffer;
    }
    // The largest magnitude of the stereo output over `cycles` cycles of 256 frames.
    float peakOfCycles(int cycles) {
        float peak = 0;
        for (int c = 0; c < cycles; ++c) {
            const auto buffer = render(256);
            // Both channels exist whatever count play was given, because SetUp fixed the rendering
            // format at stereo.
            for (std::uint32_t ch = 0; ch < 2; ++ch)
                for (std::uint32_t f = 0; f < 256; ++f) peak = std::max(peak, std::fabs(buffer->floatChannelData()[ch][f]));
        }
        return peak;
    }
    static bool logged(const platform::CapturedLog& log, const std::string& text) {
        const auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    std::shared_ptr<AVAudioEngine> engine;
    std::shared_ptr<VLNode> source;
};

} // namespace testkit
