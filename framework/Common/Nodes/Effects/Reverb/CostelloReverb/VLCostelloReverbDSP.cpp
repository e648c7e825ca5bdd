#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverbDSP.hpp"

VLCostelloReverbDSP::~VLCostelloReverbDSP() { sp_revsc_destroy(&reverb_); }

void VLCostelloReverbDSP::init(int channelCount, double sampleRate) noexcept {
    VLEffectDSP::init(channelCount, sampleRate);
    sp_revsc_destroy(&reverb_);
    if (sp_revsc_create(&reverb_) != SP_OK) return;
    if (sp_revsc_init(sp, reverb_) != SP_OK) {
        sp_revsc_destroy(&reverb_);
        return;
    }
    loadModule();
}

void VLCostelloReverbDSP::reset() noexcept {
    if (reverb_ == nullptr) return;
    sp_revsc_init(sp, reverb_);
    loadModule();
}

void VLCostelloReverbDSP::deinit() noexcept { sp_revsc_destroy(&reverb_); }

void VLCostelloReverbDSP::loadModule() noexcept {
    reverb_->feedback = value(feedback);
    reverb_->lpfreq = value(cutoffFrequency);
}

void VLCostelloReverbDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    if (!started() || reverb_ == nullptr) return bypassStretch(s);
    sp_revsc& reverb = *reverb_;
    renderPair(
        s, [&] { loadModule(); },
        [&](float inLeft, float inRight, float& outLeft, float& outRight) {
            platform::soundpipe::revscFrame(reverb, inLeft, inRight, outLeft, outRight);
        });
}

VLDSPBase* createCostelloReverbDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLCostelloReverbDSP>(channelCount, sampleRate);
}
