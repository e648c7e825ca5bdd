#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTrackerDSPKernel.hpp"

#include "framework/Common/Nodes/Analysis/AmplitudeTracker/AmplitudeTrackingMode.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

VLAmplitudeTrackerDSPKernel::~VLAmplitudeTrackerDSPKernel() {
    destroyFollowers();
    sp_destroy(&sp);
}

void VLAmplitudeTrackerDSPKernel::init(int channelCount, double rate) noexcept {
    VLDSPKernel::init(channelCount, rate);
    sampleRate = static_cast<float>(rate);
    if (sp == nullptr && sp_create(&sp) != SP_OK) return;
    sp->sr = static_cast<int>(rate);
    sp->nchan = std::clamp(channelCount, 1, SP_MAX_CHANNELS);
    destroyFollowers();
    const float hz = halfPowerPoint.load(std::memory_order_relaxed);
    for (sp_rms** follower : {&leftRMS, &rightRMS}) {
        if (sp_rms_create(follower) != SP_OK) continue;
        (*follower)->ihp = hz;
        sp_rms_init(sp, *follower);
    }
}

void VLAmplitudeTrackerDSPKernel::destroyFollowers() noexcept {
    sp_rms_destroy(&leftRMS);
    sp_rms_destroy(&rightRMS);
}

void VLAmplitudeTrackerDSPKernel::setThresholdCallback(ThresholdCallback callback) {
    const ThresholdCallback* published = nullptr;
    if (callback) {
        callbacks_.push_back(std::make_unique<const ThresholdCallback>(std::move(callback)));
        published = callbacks_.back().get();
    }
    thresholdCallback.store(published, std::memory_order_release);
}

namespace {

// The level of one channel's stretch in `mode`, the follower (when measured) run on every
// sample; a null `in` is a stretch of silence, over which the follower decays until its power
// is flushed to 0, and from there on stays there without a sample computed.
float measure(sp_data* sp, sp_rms* follower, const float* in, std::uint32_t frameCount,
              AmplitudeTrackingMode mode) noexcept {
    float level = 0.0f;
    if (mode == AmplitudeTrackingMode::peak) {
        if (in == nullptr) return level;
        for (std::uint32_t i = 0; i < frameCount; ++i) level = std::max(level, std::abs(in[i]));
        return level;
    }
    if (follower == nullptr) return level;
    float r = 0.0f;
    if (in == nullptr) {
        static constexpr float kSilence = 0.0f;
        for (std::uint32_t i = 0; i < frameCount && follower->q != 0.0; ++i) {
            sp_rms_compute(sp, follower, &kSilence, &r);
            if (mode == AmplitudeTrackingMode::rms || r > level) level = r;
        }
        // Once the power is 0 every further sample gives 0, which the level already holds.
        return level;
    }
    // The root is taken once: of the last power, or of the largest (the root and the rounding
    // to float keep the order of powers, so this is the largest of the samples' values).
    const double c1 = follower->c1, c2 = follower->c2;
    double q = follower->q, largest = 0.0;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        q = platform::soundpipe::followPower(c1, c2, q, static_cast<double>(in[i]));
        largest = q > largest ? q : largest;
    }
    follower->q = q;
    return static_cast<float>(platform::soundpipe::powerRoot(mode == AmplitudeTrackingMode::rms ? q : largest));
}

// Four samples of a follower at once: c2^4 p + c1 (c2^3 x0^2 + c2^2 x1^2 + c2 x2^2 + x3^2),
// the power the four steps give, with the recursion waiting on one multiplication and one
// addition for the four. Where that power is not at least the flush level (a sample that is
// not a number, or power falling to silence) the four steps are taken one by one, so a
// sample that is not a number clears the follower where it comes, as one step at a time does.
struct FourSteps {
    double c1, c2, c2to4, w0, w1, w2;

    FourSteps(double weight, double feedback) noexcept
        : c1(weight), c2(feedback), c2to4(feedback * feedback * (feedback * feedback)),
          w0(weight * feedback * feedback * feedback), w1(weight * feedback * feedback), w2(weight * feedback) {}

    double operator()(double power, const float* x) const noexcept {
        const double x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
        const double next = c2to4 * power + ((w0 * x0 * x0 + w1 * x1 * x1) + (w2 * x2 * x2 + c1 * x3 * x3));
        if (next >= platform::soundpipe::kPowerFlush) return next;
        for (int k = 0; k < 4; ++k) power = platform::soundpipe::followPower(c1, c2, power, static_cast<double>(x[k]));
        return power;
    }
};

// The levels of two channels' stretches in `mode` (rms or maxRMS), both measured and sounding:
// what `measure` gives for each, the two followers run side by side, so each recursion
// overlaps the other's instead of waiting for it. The last power (rms) is taken four samples a
// step, which moves it by rounding only (relative 1e-15, far below a float level's precision).
template <AmplitudeTrackingMode kMode>
void measureBoth(sp_rms& left, sp_rms& right, const float* inLeft, const float* inRight, std::uint32_t frameCount,
                 float levels[2]) noexcept {
    const double c1L = left.c1, c2L = left.c2, c1R = right.c1, c2R = right.c2;
    double qL = left.q, qR = right.q, largestL = 0.0, largestR = 0.0;
    std::uint32_t i = 0;
    if constexpr (kMode == AmplitudeTrackingMode::rms) {
        const FourSteps fourL(c1L, c2L), fourR(c1R, c2R);
        for (; i + 4 <= frameCount; i += 4) {
            qL = fourL(qL, inLeft + i);
            qR = fourR(qR, inRight + i);
        }
    }
    for (; i < frameCount; ++i) {
        qL = platform::soundpipe::followPower(c1L, c2L, qL, static_cast<double>(inLeft[i]));
        qR = platform::soundpipe::followPower(c1R, c2R, qR, static_cast<double>(inRight[i]));
        if constexpr (kMode == AmplitudeTrackingMode::maxRMS) {
            largestL = qL > largestL ? qL : largestL;
            largestR = qR > largestR ? qR : largestR;
        }
    }
    left.q = qL;
    right.q = qR;
    const bool last = kMode == AmplitudeTrackingMode::rms;
    levels[0] = static_cast<float>(platform::soundpipe::powerRoot(last ? qL : largestL));
    levels[1] = static_cast<float>(platform::soundpipe::powerRoot(last ? qR : largestR));
}

} // namespace

void VLAmplitudeTrackerDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const out = outBufferListPtr;
    const AudioBufferList* const in = inBufferListPtr;
    if (frameCount == 0 || out == nullptr || in == nullptr) return;
    const std::uint32_t channelCount =
        std::min({static_cast<std::uint32_t>(std::max(channels, 0)), in->mNumberBuffers, out->mNumberBuffers});
    const float* sources[2] = {nullptr, nullptr};
    for (std::uint32_t c = 0; c < channelCount; ++c) {
        const float* src = in->channel(c) + bufferOffset;
        float* dst = out->channel(c) + bufferOffset;
        if (c < 2) sources[c] = src;
        // The signal passes unchanged in every mode, measured or not.
        if (dst != src) std::memcpy(dst, src, frameCount * sizeof(float));
    }
    track(sources, std::min(channelCount, 2u), frameCount);
}

void VLAmplitudeTrackerDSPKernel::skip(std::uint32_t frameCount) noexcept {
    if (frameCount == 0) return;
    const float* silence[2] = {nullptr, nullptr};
    track(silence, static_cast<std::uint32_t>(std::clamp(channels, 0, 2)), frameCount);
}

void VLAmplitudeTrackerDSPKernel::track(const float* const sources[2], std::uint32_t measuredChannels,
                                        std::uint32_t frameCount) noexcept {
    const bool measuring = started.load(std::memory_order_relaxed);
    const auto trackingMode = amplitudeTrackingModeFromRawValue(mode.load(std::memory_order_relaxed));
    const float hz = halfPowerPoint.load(std::memory_order_relaxed);
    sp_rms* const followers[2] = {leftRMS, rightRMS};
    for (sp_rms* follower : followers) {
        if (follower == nullptr || follower->ihp == hz) continue;
        follower->ihp = hz;
        platform::soundpipe::rmsRetune(sp, *follower);
    }
    const bool followed = trackingMode && *trackingMode != AmplitudeTrackingMode::peak;
    if (measuring && followed && measuredChannels == 2 && followers[0] && followers[1] && sources[0] && sources[1]) {
        float levels[2];
        if (*trackingMode == AmplitudeTrackingMode::rms)
            measureBoth<AmplitudeTrackingMode::rms>(*followers[0], *followers[1], sources[0], sources[1], frameCount, levels);
        else
            measureBoth<AmplitudeTrackingMode::maxRMS>(*followers[0], *followers[1], sources[0], sources[1], frameCount,
                                                       levels);
        leftAmplitude.store(levels[0], std::memory_order_relaxed);
        rightAmplitude.store(levels[1], std::memory_order_relaxed);
    } else {
        for (std::uint32_t c = 0; c < measuredChannels; ++c) {
            const float level =
                measuring && trackingMode ? measure(sp, followers[c], sources[c], frameCount, *trackingMode) : 0.0f;
            (c == 0 ? leftAmplitude : rightAmplitude).store(level, std::memory_order_relaxed);
        }
    }

    const float mean =
        (leftAmplitude.load(std::memory_order_relaxed) + rightAmplitude.load(std::memory_order_relaxed)) / 2.0f;
    const float limit = threshold.load(std::memory_order_relaxed);
    const bool wasAbove = isAboveThreshold;
    const ThresholdCallback* callback = thresholdCallback.load(std::memory_order_acquire);
    if (mean > limit * 1.05f && !wasAbove) {
        isAboveThreshold = true;
        if (callback != nullptr) (*callback)(true);
    } else if (wasAbove && mean < limit * 0.95f) {
        isAboveThreshold = false;
        if (callback != nullptr) (*callback)(false);
    }
}
