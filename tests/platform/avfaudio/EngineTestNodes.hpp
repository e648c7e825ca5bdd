#pragma once

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace enginetest {

// A source that writes a constant value on every channel and counts its cycles.
class ConstantSource : public AVAudioNode {
public:
    explicit ConstantSource(float value, AVAudioChannelCount naturalChannels = 0)
        : value_(value), naturalChannels_(naturalChannels) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void setValue(float v) { value_.store(v); }
    int cycles() const { return cycles_.load(); }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        cycles_.fetch_add(1);
        const float v = value_.load(std::memory_order_relaxed);
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            float* out = output.channel(c);
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i) out[i] = v;
        }
    }

protected:
    std::optional<AVAudioFormat> naturalOutputFormat() const override {
        if (naturalChannels_ == 0) return std::nullopt;
        return AVAudioFormat::standardFormat(44100, naturalChannels_);
    }

private:
    std::atomic<float> value_;
    AVAudioChannelCount naturalChannels_;
    std::atomic<int> cycles_{0};
};

// A source whose left channel counts frames up from the cycle's sample time.
class RampSource : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            float* out = output.channel(c);
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i)
                out[i] = static_cast<float>((cycle.sampleTime + i) % 1000) / 1000.0f;
        }
    }
};

// Passes input 0 through and records, per cycle, its sample time, frame count and
// first sample, into storage reserved up front (no allocation while rendering).
class Probe : public AVAudioNode {
public:
    struct Record {
        AVAudioFramePosition sampleTime;
        AVAudioFrameCount frames;
        float first;
    };
    explicit Probe(std::size_t capacity) : records_(capacity) {}
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        cycle.pullInput(0, output);
        const std::size_t n = count_.load(std::memory_order_relaxed);
        if (n < records_.size()) {
            records_[n] = {cycle.sampleTime, cycle.frameCount, output.channel(0)[0]};
            count_.store(n + 1, std::memory_order_release);
        }
    }
    std::size_t count() const { return count_.load(std::memory_order_acquire); }
    const Record& record(std::size_t i) const { return records_[i]; }

private:
    std::vector<Record> records_;
    std::atomic<std::size_t> count_{0};
};

inline AVAudioFormat stereo(double rate = 44100) { return *AVAudioFormat::standardFormat(rate, 2); }
inline AVAudioFormat mono(double rate = 44100) { return *AVAudioFormat::standardFormat(rate, 1); }

// An engine in offline manual rendering mode with the given format.
inline std::shared_ptr<AVAudioEngine> offlineEngine(AVAudioFormat format = stereo(),
                                                    AVAudioFrameCount maxFrames = 512) {
    auto engine = std::make_shared<AVAudioEngine>();
    (void)engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, maxFrames);
    return engine;
}

} // namespace enginetest
