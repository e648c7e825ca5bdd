/*
 * Multiplies each channel by one minus an oscillator value, or only advances that oscillator when
 * a cycle is left out. Both paths read frequency and depth once per glide piece and move the
 * oscillator one step per channel and frame. They must keep to the same count, or rendering after
 * a skipped cycle would resume at another phase.
 */
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremoloDSP.hpp"

#include "framework/core/VLNodeFullRendering.hpp"

#include <cstring>

void VLTremoloDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    if (!started() || !ready()) return bypassStretch(s);
    sp_osc& osc = oscillator();
    const float* in[AudioBufferList::kMaxBuffers];
    float* out[AudioBufferList::kMaxBuffers];
    for (std::uint32_t c = 0; c < s.channels; ++c) {
        in[c] = s.in->channel(c);
        out[c] = s.out->channel(c);
    }
    const bool shortcuts = !VLNodeFullRendering::isOn();
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        // Two channels take two steps per frame, which doubles the speed, so 10 Hz sets the
        // oscillator to 5 Hz.
        osc.freq = 0.5f * value(frequency);
        osc.amp = value(depth);
        if (shortcuts && osc.amp == 0.0f) {
            // At depth 0 every gain is exactly 1: the input passes and the oscillator only
            // moves on, so a later depth finds the phase the long way would have left.
            for (std::uint32_t c = 0; c < s.channels; ++c)
                if (out[c] != in[c]) std::memcpy(out[c] + from, in[c] + from, (to - from) * sizeof(float));
            // Leaves only the current piece; later pieces still run. Eight frames of two channels
            // skip 16 steps.
            return platform::soundpipe::oscSkip(osc, (to - from) * s.channels);
        }
        // Frames stay outside and channels inside: swapping the loops would give each channel a
        // different run of oscillator values.
        for (std::uint32_t f = from; f < to; ++f)
            for (std::uint32_t c = 0; c < s.channels; ++c) {
                const float v = platform::soundpipe::oscStep(osc);
                out[c][f] = (1.0f - v) * in[c][f];
            }
    });
}

void VLTremoloDSP::skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept {
    if (!started() || !ready()) return skipRamps(sampleTime, frames);
    sp_osc& osc = oscillator();
    const auto channels = static_cast<std::uint32_t>(channelCount);
    now = sampleTime;
    // The callback touches no samples, so the buffer pointers are null.
    glide(Stretch{nullptr, nullptr, channels, 0, frames}, [&](std::uint32_t from, std::uint32_t to) {
        osc.freq = 0.5f * value(frequency);
        osc.amp = value(depth);
        platform::soundpipe::oscSkip(osc, (to - from) * channels);
    });
}

VLDSPBase* createTremoloDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLTremoloDSP>(channelCount, sampleRate);
}
