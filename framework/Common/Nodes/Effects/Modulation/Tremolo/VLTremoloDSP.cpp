#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremoloDSP.hpp"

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
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        osc.freq = 0.5f * value(frequency);
        osc.amp = value(depth);
        for (std::uint32_t f = from; f < to; ++f)
            for (std::uint32_t c = 0; c < s.channels; ++c) {
                const float v = platform::soundpipe::oscStep(osc);
                out[c][f] = (1.0f - v) * in[c][f];
            }
    });
}

VLDSPBase* createTremoloDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLTremoloDSP>(channelCount, sampleRate);
}
