#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPannerDSP.hpp"

#include <algorithm>

VLAutoPannerDSP::~VLAutoPannerDSP() { sp_panst_destroy(&panner_); }

void VLAutoPannerDSP::init(int channelCount, double sampleRate) noexcept {
    Frame::init(channelCount, sampleRate);
    sp_panst_destroy(&panner_);
    if (sp_panst_create(&panner_) == SP_OK) sp_panst_init(sp, panner_);
}

void VLAutoPannerDSP::deinit() noexcept {
    Frame::deinit();
    sp_panst_destroy(&panner_);
}

void VLAutoPannerDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    if (!started() || !ready() || panner_ == nullptr) return bypassStretch(s);
    sp_osc& osc = oscillator();
    sp_panst& panner = *panner_;
    float depthNow = 0.0f;
    renderPair(
        s,
        [&] {
            osc.freq = value(frequency);
            osc.amp = 1.0f;
            depthNow = value(depth);
        },
        [&](float inLeft, float inRight, float& outLeft, float& outRight) {
            const float v = platform::soundpipe::oscStep(osc);
            panner.pan = std::clamp((2.0f * v - 1.0f) * depthNow, -1.0f, 1.0f);
            sp_panst_compute(sp, &panner, &inLeft, &inRight, &outLeft, &outRight);
        });
}

VLDSPBase* createAutoPannerDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLAutoPannerDSP>(channelCount, sampleRate);
}
