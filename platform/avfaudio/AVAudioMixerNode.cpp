#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

AVAudioMixerNode::AVAudioMixerNode() = default;

void AVAudioMixerNode::setOutputVolume(float volume) noexcept {
    if (!(volume > 0.0f)) volume = 0.0f;
    outputVolume_.store(volume, std::memory_order_relaxed);
}

void AVAudioMixerNode::setPan(float pan) noexcept {
    if (std::isnan(pan)) pan = 0.0f;
    pan_.store(std::clamp(pan, -1.0f, 1.0f), std::memory_order_relaxed);
}

AVAudioNodeBus AVAudioMixerNode::nextAvailableInputBus() const {
    auto e = engine();
    if (!e) return 0;
    for (AVAudioNodeBus bus = 0;; ++bus) {
        if (!e->inputConnectionPoint(std::const_pointer_cast<AVAudioNode>(shared_from_this()), bus))
            return bus;
    }
}

namespace {

// out = in * gain, or out += in * gain.
inline void mixChannel(float* __restrict out, const float* __restrict in, float gain, std::uint32_t frames,
                       bool first) noexcept {
    if (first) {
        for (std::uint32_t i = 0; i < frames; ++i) out[i] = in[i] * gain;
    } else {
        for (std::uint32_t i = 0; i < frames; ++i) out[i] += in[i] * gain;
    }
}

inline void mixAveraged(float* __restrict out, const float* __restrict a, const float* __restrict b,
                        float gain, std::uint32_t frames, bool first) noexcept {
    const float g = 0.5f * gain;
    if (first) {
        for (std::uint32_t i = 0; i < frames; ++i) out[i] = (a[i] + b[i]) * g;
    } else {
        for (std::uint32_t i = 0; i < frames; ++i) out[i] += (a[i] + b[i]) * g;
    }
}

} // namespace

void AVAudioMixerNode::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    const std::uint32_t frames = cycle.frameCount;
    const std::uint32_t outChannels = output.mNumberBuffers;
    if (frames == 0 || outChannels == 0) return;

    // Per-output-channel gains: volume, then the pan law on a stereo output.
    const float volume = outputVolume();
    float gains[AudioBufferList::kMaxBuffers];
    for (std::uint32_t c = 0; c < outChannels; ++c) gains[c] = volume;
    if (outChannels == 2) {
        const float p = pan();
        const float far = std::cos(std::fabs(p) * std::numbers::pi_v<float> * 0.5f);
        if (p > 0.0f) gains[0] *= far;
        else if (p < 0.0f) gains[1] *= far;
    }

    bool first = true;
    const std::uint32_t inputs = cycle.inputCount();
    for (std::uint32_t bus = 0; bus < inputs; ++bus) {
        const AudioBufferList* in = cycle.input(bus);
        if (!in || in->mNumberBuffers == 0) continue;
        const std::uint32_t inChannels = in->mNumberBuffers;
        for (std::uint32_t c = 0; c < outChannels; ++c) {
            float* out = output.channel(c);
            if (outChannels == 1 && inChannels == 2) {
                mixAveraged(out, in->channel(0), in->channel(1), gains[c], frames, first);
            } else {
                const std::uint32_t sc = c < inChannels ? c : inChannels - 1;
                mixChannel(out, in->channel(sc), gains[c], frames, first);
            }
        }
        first = false;
    }
    if (first) output.clear(frames);
}
