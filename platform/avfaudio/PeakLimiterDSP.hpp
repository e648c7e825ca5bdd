#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <limits>
#include <memory>
#include <vector>

namespace platform {

// The peak limiter of the built-in 'lmtr' unit: a look-ahead limiter whose output never
// exceeds 0 dBFS.
//
// Parameters: 0 attack time, 0.001 to 0.03 s [0.012]; 1 decay time, 0.001 to 0.06 s [0.024];
// 2 pre-gain, -40 to 40 dB [0].
//
// The input, after the pre-gain, is delayed by the attack time. The gain each sample needs
// (1 / its peak over all channels, at most 1) passes a running minimum over the attack
// window and then a moving average of the same length, so the gain is fully down when the
// delayed peak arrives and falls without a step; the gain recovers exponentially with the
// decay time as its time constant and never rises above what the average allows. Channels
// share one gain, so the stereo image holds. (The minimum-then-average smoother is the
// classic look-ahead design, e.g. Giannoulis, Massberg and Reiss, "Digital Dynamic Range
// Compressor Design", JAES 2012, and Zoelzer, "DAFX", chapter 4.)
class PeakLimiterDSP final : public BuiltInEffectDSP {
public:
    enum Parameter { attackTime, decayTime, preGain };
    static constexpr BuiltInParameter kParameters[] = {
        {0, 0.001f, 0.03f, 0.012f}, {1, 0.001f, 0.06f, 0.024f}, {2, -40.0f, 40.0f, 0.0f}};

    // The frames the output lags the input for an attack time (seconds, kept to the
    // parameter's range) at a rate: the attack in whole frames, at least one. Any thread.
    static std::uint32_t lookAheadFrames(float attackSeconds, double sampleRate) noexcept;

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    void process(std::span<float> values, const float* const* input, float* const* output,
                 std::uint32_t frames) noexcept override;
    // Rung out once quiet for its whole delay line and until the gain has recovered to within
    // -140 dB of unity; a cycle left out then moves the windows' clock. Render thread.
    std::uint32_t silentInputTailFrames(std::span<const float> values) const noexcept override;
    void skipFrames(std::span<const float> values, std::uint32_t frames) noexcept override;
    bool skipReadsValues() const noexcept override { return false; }

private:
    void restartWindows(std::uint32_t lookahead) noexcept;
    // At rest (every window holds unity and the gain stays where it is) and with no sample of
    // the block over full scale after the pre-gain, the block's output is its delayed input
    // times the resting gain: renders it so, moving the state as the full loop would, and
    // answers true. Otherwise renders nothing and answers false.
    bool processAtRest(float pre, float recovery, const float* const* input, float* const* output,
                       std::uint32_t frames) noexcept;

    int channels_ = 0;
    double sampleRate_ = 44100.0;
    std::uint32_t mask_ = 0;            // ring sizes are powers of two
    std::vector<float> delay_;          // channel c at [c * (mask_ + 1)]
    std::vector<float> held_;           // running minimum, the moving average's window
    std::vector<std::uint32_t> minIndex_; // the running minimum's candidates (a ring)
    std::vector<float> minValue_;
    std::uint32_t minHead_ = 0, minTail_ = 0;
    std::uint32_t lookahead_ = 0;       // 0: not yet started
    std::uint32_t position_ = 0;        // frames since the windows started
    double heldSum_ = 0.0;
    // The pre-gain and the recovery of the values last seen, taken again only when one changes.
    float preGainFrom_ = std::numeric_limits<float>::quiet_NaN(), pre_ = 1.0f;
    float decayFrom_ = std::numeric_limits<float>::quiet_NaN(), recovery_ = 0.0f;
    float envelope_ = 1.0f;
    std::uint32_t unityRun_ = 0;        // the latest frames whose running minimum was 1 (at most mask_ + 1)
};

} // namespace platform
