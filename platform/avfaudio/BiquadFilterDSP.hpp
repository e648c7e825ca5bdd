#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <vector>

namespace platform {

// The response of a built-in filter unit.
enum class BiquadKind { highPass, lowPass, lowShelf, highShelf };

// The built-in filter units ('hpas', 'lpas', 'lshf', 'hshf'): one second-order section per
// channel from R. Bristow-Johnson's "Cookbook formulae for audio EQ biquad filter
// coefficients".
//
// Parameters: 0 cutoff (pass filters) or corner (shelves), 10 Hz to 0.45 × the rate; 1 the
// pass filters' resonance, -20 to 40 dB, with Q = 10^(dB / 20) / √2 (0 dB is the Butterworth
// response), or the shelves' gain, -40 to 40 dB, with slope 1. Defaults: high- and low-pass
// 6900 Hz, 0 dB; low shelf 80 Hz, 0 dB; high shelf 10000 Hz, 0 dB.
//
// Coefficients are computed in double precision when a value changed, before the cycle's
// samples; the sections run in transposed direct form II.
template <BiquadKind Kind>
class BiquadFilterDSP final : public BuiltInEffectDSP {
public:
    static constexpr bool kShelf = Kind == BiquadKind::lowShelf || Kind == BiquadKind::highShelf;
    static constexpr float kDefaultCutoff =
        Kind == BiquadKind::lowShelf ? 80.0f : (Kind == BiquadKind::highShelf ? 10000.0f : 6900.0f);
    static constexpr BuiltInParameter kParameters[] = {
        {0, 10.0f, 0.0f, kDefaultCutoff, false, 0.45f},
        {1, kShelf ? -40.0f : -20.0f, 40.0f, 0.0f},
    };

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    void process(std::span<float> values, const float* const* input, float* const* output,
                 std::uint32_t frames) noexcept override;
    // Rung out once quiet for a period of the lowest cutoff (a ringing section is never quiet
    // that long); no clock. Render thread.
    std::uint32_t silentInputTailFrames(std::span<const float>) const noexcept override {
        return static_cast<std::uint32_t>(sampleRate_ / 10.0) + 1;
    }
    bool tailReadsValues() const noexcept override { return false; }
    bool skipMovesNothing() const noexcept override { return true; }

private:
    void design(float cutoff, float second) noexcept;

    struct State {
        double z1 = 0.0, z2 = 0.0;
    };

    double sampleRate_ = 44100.0;
    std::vector<State> state_;
    float designedCutoff_ = -1.0f, designedSecond_ = 0.0f;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
};

extern template class BiquadFilterDSP<BiquadKind::highPass>;
extern template class BiquadFilterDSP<BiquadKind::lowPass>;
extern template class BiquadFilterDSP<BiquadKind::lowShelf>;
extern template class BiquadFilterDSP<BiquadKind::highShelf>;

} // namespace platform
