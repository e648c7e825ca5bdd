/*
 * Pans a stereo pair by turning the ramped pan into a left and a right gain for each run of frames
 * and applying both to that run. `init` supplies the module that `process` checks for, and
 * `process` passes its input through while there is none.
 */
#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"

VLPannerDSP::~VLPannerDSP() { sp_panst_destroy(&panst_); }

void VLPannerDSP::init(int channels, double rate) noexcept
{
    // The base goes first, since the module is then initialised with `sp`.
    VLSoundpipeDSPBase::init(channels, rate);
    // A repeated init keeps the module it has and only resets it, so nothing leaks.
    if (panst_ == nullptr) sp_panst_create(&panst_);
    if (panst_ != nullptr) {
        sp_panst_init(sp, panst_);
        panst_->pan = 0.0f;
    }
}

void VLPannerDSP::deinit() noexcept { sp_panst_destroy(&panst_); }

void VLPannerDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept
{
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    // Only a pair can be panned; one channel, or no module, passes through.
    if (!started() || s.channels < 2 || panst_ == nullptr) {
        passThrough(s);
        // The ramp keeps moving while the kernel passes through.
        stepRampsThrough(s);
        return;
    }
    const float* inLeft = s.in->channel(0);
    const float* inRight = s.in->channel(1);
    float* outLeft = s.out->channel(0);
    float* outRight = s.out->channel(1);
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        panst_->pan = value(pan);
        double leftGain = 0.0;
        double rightGain = 0.0;
        platform::soundpipe::panstGains(panst_->pan, leftGain, rightGain);
        platform::soundpipe::panstApplyRun(leftGain, rightGain, inLeft + from, inRight + from, outLeft + from,
                                           outRight + from, to - from);
    });
}

VLDSPBase* createPannerDSP(int channelCount, double sampleRate)
{
    return makeNodeDSP<VLPannerDSP>(channelCount, sampleRate);
}
