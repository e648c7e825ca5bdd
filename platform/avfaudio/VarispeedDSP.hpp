#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"
#include "platform/foundation/Resampler.hpp"

#include <memory>
#include <vector>

namespace platform {

// The varispeed of the built-in 'vari' unit behind AVAudioUnitVarispeed: the input played
// faster or slower, its pitch following, through the shared streaming resampler.
//
// Parameter: 0 rate, 0.25 to 4 [1].
//
// Each cycle of N output frames pulls rate × N input frames, the fraction carried to the
// next cycle, so the input is read at exactly the rate over time. While the rate has been 1
// since the unit was prepared or reset the input is copied bit for bit; once it leaves 1 the
// resampler runs (without a gap: it primes itself with what it copied) and what it makes
// passes a small queue that evens out its block sizes; a cycle the queue cannot fill holds
// its last sample.
class VarispeedDSP final : public PullingEffectDSP {
public:
    VarispeedDSP() : PullingEffectDSP(kMaximumRate) {}

    static constexpr BuiltInParameter kParameters[] = {{0, 0.25f, 4.0f, 1.0f}};
    static constexpr double kMaximumRate = 4.0;

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    bool render(std::span<float> values, BuiltInEffectInput& input, float* const* output,
                std::uint32_t frames) noexcept override;
    bool needsInputAtItsOwnPace(std::span<const float> values) const noexcept override { return values[0] != 1.0f; }
    void keepTheCyclesPace(std::span<float> values) const noexcept override { values[0] = 1.0f; }

private:
    int channels_ = 0;
    std::uint32_t maximumFrames_ = 0;
    std::unique_ptr<Resampler> resampler_;
    bool resampling_ = false;
    double carry_ = 0.0;
    std::vector<std::vector<float>> pending_; // input the resampler left, per channel
    std::size_t pendingCount_ = 0;
    std::vector<std::vector<float>> queue_;   // output made ahead, per channel
    std::size_t queueCount_ = 0;
    std::vector<float> last_;
};

} // namespace platform
