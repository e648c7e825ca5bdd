/*
 * Pans and attenuates a mono input according to where the listener stands. The listener's
 * coordinates live in three atomics, which the setter stores and each render with input loads
 * once. From them gains() works out one pair of factors that then applies to the whole cycle.
 */
#include "platform/avfaudio/AVAudioEnvironmentNode.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

AVAudio3DPoint AVAudioEnvironmentNode::listenerPosition() const noexcept {
    return {x_.load(std::memory_order_relaxed), y_.load(std::memory_order_relaxed), z_.load(std::memory_order_relaxed)};
}

void AVAudioEnvironmentNode::setListenerPosition(AVAudio3DPoint p) noexcept {
    // One bad coordinate rejects the whole point, so NaN never reaches the gains.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    x_.store(p.x, std::memory_order_relaxed);
    y_.store(p.y, std::memory_order_relaxed);
    z_.store(p.z, std::memory_order_relaxed);
}

std::optional<AVAudioFormat> AVAudioEnvironmentNode::naturalOutputFormat() const {
    return AVAudioFormat::standardFormat(44100, 2);
}

void AVAudioEnvironmentNode::gains(AVAudio3DPoint listener, float& left, float& right) noexcept {
    // The source (at the origin) as the listener sees it: right is +x, ahead is -z.
    const double dx = -listener.x, dy = -listener.y, dz = -listener.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double azimuth = std::atan2(dx, -dz);
    // With the source at, above or below the listener there is no horizontal direction, so the pan
    // is centred.
    const double pan = (dx == 0 && dz == 0) ? 0.0 : std::sin(azimuth);
    // Maps pan -1..1 to 0..π/2, where cos² + sin² = 1 keeps the power constant. A listener at (-2,
    // 0, 0) has pan 1 and level 0.5, so left is about 0 and right 0.5.
    const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
    const double level = 1.0 / std::max(1.0, distance);
    left = static_cast<float>(std::cos(angle) * level);
    right = static_cast<float>(std::sin(angle) * level);
}

void AVAudioEnvironmentNode::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    const AudioBufferList* in = cycle.input(0);
    const std::uint32_t frames = cycle.frameCount;
    if (in == nullptr || in->mNumberBuffers == 0) {
        output.clear(frames);
        return;
    }
    float left = 0, right = 0;
    gains(listenerPosition(), left, right);
    const float* mono = in->channel(0);
    float* outL = output.channel(0);
    float* outR = output.channel(1);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float x = mono[f];
        if (outR) {
            outL[f] = left * x;
            outR[f] = right * x;
        } else {
            // With no second channel the two gains are averaged into one.
            outL[f] = (left + right) * 0.5f * x;
        }
    }
    for (std::uint32_t c = 2; c < output.mNumberBuffers; ++c) std::fill_n(output.channel(c), frames, 0.0f);
}
