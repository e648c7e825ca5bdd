#pragma once

#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioPlayerNode.hpp"
#include "support/SoundMeasures.hpp"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace ratetest {

constexpr double kHz = 441.0; // 100 frames a period at 44.1 kHz, so a loop of periods is seamless
constexpr double kPhase = 0.3; // no sample of the sine is exactly 0, which would read as a dropout

// A 441 Hz sine at 0.5 that renders the cycle's frames and no others: a source at the graph's
// own pace.
class CycleSine : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            const auto v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kHz * double(frame_ + f) / 44100.0 + kPhase));
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[f] = v;
        }
        frame_ += cycle.frameCount;
    }

private:
    std::uint64_t frame_ = 0;
};

inline std::shared_ptr<VLNode> cycleSine() { return std::make_shared<VLNode>(std::make_shared<CycleSine>(), true); }

// A player looping 4410 frames of the same sine: a source that renders as many frames as asked.
inline std::shared_ptr<VLNode> playedSine(std::shared_ptr<AVAudioPlayerNode>& player) {
    player = std::make_shared<AVAudioPlayerNode>();
    auto node = std::make_shared<VLNode>(player, true);
    auto buffer = AVAudioPCMBuffer::create(*AVAudioFormat::standardFormat(44100, 2), 4410);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < 4410; ++f)
            buffer->floatChannelData()[c][f] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kHz * f / 44100.0 + kPhase));
    buffer->setFrameLength(4410);
    player->scheduleBuffer(buffer, std::nullopt, AVAudioPlayerNodeBufferLoops,
                           AVAudioPlayerNodeCompletionCallbackType::dataConsumed, {});
    return node;
}

// Channel 0 of `cycles` cycles of 512 frames rendered by `render`.
template <class Render>
std::vector<float> renderChannel(Render&& render, int cycles) {
    std::vector<float> out;
    for (int i = 0; i < cycles; ++i) {
        auto buffer = render(512);
        out.insert(out.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
    }
    return out;
}

} // namespace ratetest
