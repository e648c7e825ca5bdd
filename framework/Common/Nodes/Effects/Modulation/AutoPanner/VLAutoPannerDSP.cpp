/*
 * Renders the auto-panner: a table oscillator is read once a frame, its value becomes a pan
 * position, and the stereo panner weights the two channels by it. init makes the panner module,
 * process and skipFrames move the oscillator over the runs that glide hands out, and deinit or the
 * destructor releases the module. Both render paths need a started kernel that is ready and has a
 * panner; otherwise process bypasses and skipFrames moves the ramps alone.
 */
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPannerDSP.hpp"

#include "framework/core/VLNodeFullRendering.hpp"

#include <algorithm>

VLAutoPannerDSP::~VLAutoPannerDSP() { sp_panst_destroy(&panner_); }

void VLAutoPannerDSP::init(int channelCount, double sampleRate) noexcept {
    Frame::init(channelCount, sampleRate);
    // A repeated init releases the earlier panner before a new one is made.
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
    const float* inLeft = s.in->channel(0);
    float* outLeft = s.out->channel(0);
    const bool stereo = s.channels >= 2;
    const float* inRight = stereo ? s.in->channel(1) : inLeft;
    // Null marks a mono stretch; the writes to the right output below test for it.
    float* outRight = stereo ? s.out->channel(1) : nullptr;
    const bool shortcuts = !VLNodeFullRendering::isOn();
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        // Frequency and depth are read once a run and hold for all its frames.
        osc.freq = value(frequency);
        osc.amp = 1.0f;
        const float depthNow = value(depth);
        // With full rendering on, depth 0 takes the general loop below instead.
        if (shortcuts && depthNow == 0.0f) {
            // At depth 0 every pan position is 0: each frame takes the centre's gains and the
            // oscillator only moves on, one step a frame.
            platform::soundpipe::oscSkip(osc, to - from);
            panner.pan = 0.0f;
            // Gains are worked out again only when the position changed; the negated equality also
            // counts a NaN in cachedPan as changed.
            if (!(panner.pan == panner.cachedPan)) {
                platform::soundpipe::panstGains(panner.pan, panner.leftGain, panner.rightGain);
                panner.cachedPan = panner.pan;
            }
            const double leftGain = panner.leftGain;
            const double rightGain = panner.rightGain;
            if (outRight != nullptr)
                return platform::soundpipe::panstApplyRun(leftGain, rightGain, inLeft + from, inRight + from,
                                                          outLeft + from, outRight + from, to - from);
            for (std::uint32_t f = from; f < to; ++f) {
                const double left = static_cast<double>(inLeft[f]);
                const double right = static_cast<double>(inRight[f]);
                outLeft[f] = static_cast<float>(leftGain * left);
                if (outRight != nullptr) outRight[f] = static_cast<float>(rightGain * right);
            }
            return;
        }
        for (std::uint32_t f = from; f < to; ++f) {
            const float v = platform::soundpipe::oscStep(osc);
            // Maps v from 0...1 to -1...1, then scales: v 0.75 at depth 0.5 gives 0.25. A table
            // value of -1 at depth 1 gives -3, held to -1.
            panner.pan = std::clamp((2.0f * v - 1.0f) * depthNow, -1.0f, 1.0f);
            float left = 0.0f;
            float right = 0.0f;
            sp_panst_compute(sp, &panner, &inLeft[f], &inRight[f], &left, &right);
            outLeft[f] = left;
            if (outRight != nullptr) outRight[f] = right;
        }
    });
    passThrough(s, 2);
}

void VLAutoPannerDSP::skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept {
    if (!started() || !ready() || panner_ == nullptr) return skipRamps(sampleTime, frames);
    sp_osc& osc = oscillator();
    now = sampleTime;
    // The callback touches no samples, so null buffers and no channels will do.
    glide(Stretch{nullptr, nullptr, 0, 0, frames}, [&](std::uint32_t from, std::uint32_t to) {
        osc.freq = value(frequency);
        osc.amp = 1.0f;
        platform::soundpipe::oscSkip(osc, to - from);
    });
}

VLDSPBase* createAutoPannerDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLAutoPannerDSP>(channelCount, sampleRate);
}
