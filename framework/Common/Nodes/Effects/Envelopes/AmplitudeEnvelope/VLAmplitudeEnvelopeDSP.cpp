#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelopeDSP.hpp"

#include "framework/core/VLNodeFullRendering.hpp"
#include "platform/foundation/VectorMath.hpp"

#include <algorithm>

VLAmplitudeEnvelopeDSP::~VLAmplitudeEnvelopeDSP() { sp_adsr_destroy(&adsr_); }

void VLAmplitudeEnvelopeDSP::init(int channelCount, double sampleRate) noexcept {
    VLEffectDSP::init(channelCount, sampleRate);
    sp_adsr_destroy(&adsr_);
    if (sp_adsr_create(&adsr_) != SP_OK) return;
    sp_adsr_init(sp, adsr_);
    loadModule();
}

void VLAmplitudeEnvelopeDSP::reset() noexcept {
    if (adsr_ == nullptr) return;
    sp_adsr_init(sp, adsr_);
    adsr_->atk = 0.1f;
    adsr_->dec = 0.1f;
    adsr_->sus = 1.0f;
    adsr_->rel = 0.1f;
}

void VLAmplitudeEnvelopeDSP::deinit() noexcept { sp_adsr_destroy(&adsr_); }

void VLAmplitudeEnvelopeDSP::start() noexcept {
    gate_.store(1.0f, std::memory_order_relaxed);
    VLEffectDSP::start();
}

void VLAmplitudeEnvelopeDSP::stop() noexcept {
    gate_.store(0.0f, std::memory_order_relaxed);
    VLEffectDSP::stop();
}

void VLAmplitudeEnvelopeDSP::loadModule() noexcept {
    adsr_->atk = value(attackDuration);
    adsr_->dec = value(decayDuration);
    adsr_->sus = value(sustainLevel);
    adsr_->rel = value(releaseDuration);
}

void VLAmplitudeEnvelopeDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    if (adsr_ == nullptr) return bypassStretch(s);
    sp_adsr& adsr = *adsr_;
    if (idle() && !VLNodeFullRendering::isOn()) {
        // An idle voice: silence, and only the ramps move (the module takes their values when
        // the gate rises).
        for (std::uint32_t c = 0; c < s.channels; ++c) vDSP_vclr(s.out->channel(c) + s.begin, 1, s.end - s.begin);
        return stepRampsThrough(s);
    }
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        loadModule();
        // The envelope of a chunk of frames (the gate read once per chunk), then one
        // multiplication per channel sample. An idle envelope under a closed gate stays idle
        // at 0 for the whole chunk (its rates are derived again when the gate rises), so its
        // output is silence without stepping or multiplying.
        constexpr std::uint32_t kChunk = 64;
        float envelope[kChunk];
        for (std::uint32_t begin = from; begin < to; begin += kChunk) {
            const std::uint32_t count = std::min(kChunk, to - begin);
            const float gate = gate_.load(std::memory_order_relaxed);
            const bool silent = adsr.stage == sp_adsr::Stage::idle && !adsr.gateOpen && !(gate > 0.0f);
            if (silent) {
                for (std::uint32_t c = 0; c < s.channels; ++c) vDSP_vclr(s.out->channel(c) + begin, 1, count);
                continue;
            }
            platform::soundpipe::adsrBlock(adsr, gate, envelope, static_cast<int>(count));
            for (std::uint32_t c = 0; c < s.channels; ++c)
                vDSP_vmul(s.in->channel(c) + begin, 1, envelope, 1, s.out->channel(c) + begin, 1, count);
        }
    });
}

VLDSPBase* createAmplitudeEnvelopeDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLAmplitudeEnvelopeDSP>(channelCount, sampleRate);
}
