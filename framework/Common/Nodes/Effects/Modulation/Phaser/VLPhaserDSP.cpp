#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaserDSP.hpp"

VLPhaserDSP::~VLPhaserDSP() { sp_phaser_destroy(&phaser_); }

void VLPhaserDSP::init(int channelCount, double sampleRate) noexcept {
    VLEffectDSP::init(channelCount, sampleRate);
    sp_phaser_destroy(&phaser_);
    if (sp_phaser_create(&phaser_) != SP_OK) return;
    sp_phaser_init(sp, phaser_);
    loadModule();
}

void VLPhaserDSP::reset() noexcept {
    if (phaser_ == nullptr) return;
    sp_phaser_init(sp, phaser_);
    loadModule();
}

void VLPhaserDSP::deinit() noexcept { sp_phaser_destroy(&phaser_); }

void VLPhaserDSP::loadModule() noexcept {
    sp_phaser& p = *phaser_;
    p.MinNotch1Freq = value(notchMinimumFrequency);
    p.MaxNotch1Freq = value(notchMaximumFrequency);
    p.Notch_width = value(notchWidth);
    p.NotchFreq = value(notchFrequency);
    p.VibratoMode = value(vibratoMode);
    p.depth = value(depth);
    p.feedback_gain = value(feedback);
    p.invert = value(inverted);
    p.lfobpm = value(lfoBPM);
}

void VLPhaserDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    if (!started() || phaser_ == nullptr) return bypassStretch(s);
    sp_phaser& p = *phaser_;
    renderPair(
        s, [&] { loadModule(); },
        [&](float inLeft, float inRight, float& outLeft, float& outRight) {
            platform::soundpipe::phaserFrame(p, inLeft, inRight, outLeft, outRight);
        });
}

VLDSPBase* createPhaserDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPhaserDSP>(channelCount, sampleRate);
}
