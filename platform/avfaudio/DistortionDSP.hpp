#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <limits>
#include <vector>

namespace platform {

// The distortion of the built-in 'dist' unit: five stages in a row, each mixed with its own
// input by its own mix, then a final mix with the unit's input.
//
// Parameters (percentages 0 to 100): 0 delay time, 0.1 to 500 ms [0.1]; 1 decay, the
// repeats over which echoes fall 60 dB, 0.1 to 50 [1]; 2 delay mix [50]; 3 decimation [50];
// 4 rounding [0]; 5 decimation mix [50]; 6, 7, 8 the polynomial's linear, squared and cubic
// terms [50 each]; 9 polynomial mix [50]; 10, 11 ring-modulator frequencies, 0.1 to 8000 Hz
// [100]; 12 ring-modulator balance [50]; 13 ring-modulator mix [0]; 14 soft-clip gain, -80 to
// 20 dB [-6]; 15 final mix [50].
//
// The defaults are the distortion node's initial values, deliberately: the decimator and
// ring-modulator nodes leave some stages' values unwritten (the decimator the decimation mix
// and the soft-clip gain, the ring modulator the delay, decimation and polynomial mixes), so
// those stages sound with these values.
//
// Stages: a feedback delay (echo gain 10^(-3 / decay), so `decay` repeats fall 60 dB) read
// with linear interpolation; sample-and-hold decimation (the held rate falls from the unit's
// rate at 0 % to 1 % of it at 100 %) with rounding to fewer bits (24 bits at 0 %, 1 bit at
// 100 %; 0 % leaves samples exact); the polynomial a·x + b·x² + c·x³; a ring modulator, the
// signal times (1 - balance)·sin(2π·f1·t) + balance·sin(2π·f2·t); a tanh soft clipper driven
// by its gain, tanh(g·x). A stage whose mix is 0 passes its input exactly.
class DistortionDSP final : public BuiltInEffectDSP {
public:
    enum Parameter {
        delayTime, decay, delayMix, decimation, rounding, decimationMix, linearTerm, squaredTerm, cubicTerm,
        polynomialMix, ringModFreq1, ringModFreq2, ringModBalance, ringModMix, softClipGain, finalMix
    };
    static constexpr BuiltInParameter kParameters[] = {
        {0, 0.1f, 500.0f, 0.1f},   {1, 0.1f, 50.0f, 1.0f},     {2, 0.0f, 100.0f, 50.0f},   {3, 0.0f, 100.0f, 50.0f},
        {4, 0.0f, 100.0f, 0.0f},   {5, 0.0f, 100.0f, 50.0f},   {6, 0.0f, 100.0f, 50.0f},   {7, 0.0f, 100.0f, 50.0f},
        {8, 0.0f, 100.0f, 50.0f},  {9, 0.0f, 100.0f, 50.0f},   {10, 0.1f, 8000.0f, 100.0f}, {11, 0.1f, 8000.0f, 100.0f},
        {12, 0.0f, 100.0f, 50.0f}, {13, 0.0f, 100.0f, 0.0f},   {14, -80.0f, 20.0f, -6.0f}, {15, 0.0f, 100.0f, 50.0f},
    };

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    void process(std::span<float> values, const float* const* input, float* const* output,
                 std::uint32_t frames) noexcept override;
    // Rung out once quiet for its echo line, over which the line refills from the quiet
    // output; a cycle left out moves the hold's and the ring modulator's clocks. Render thread.
    std::uint32_t silentInputTailFrames(std::span<const float>) const noexcept override { return mask_ + 1; }
    bool tailReadsValues() const noexcept override { return false; }
    void skipFrames(std::span<const float> values, std::uint32_t frames) noexcept override;

private:
    // Moves the hold's and the ring modulator's clocks over `frames` frames; answers the last
    // frame at which the hold took a sample, or -1.
    std::int64_t moveClocks(double holdStep, double ringStep1, double ringStep2, std::uint32_t frames) noexcept;
    // One clock over `frames` frames; answers the last frame at which it wrapped, or -1.
    static std::int64_t movePhase(double& phase, double step, std::uint32_t frames) noexcept;
    // Moves the clocks over the frames skipped since they last moved.
    void catchUp() noexcept;

    // Skipped frames whose clocks have not moved yet, and the steps they move by.
    static constexpr std::uint32_t kGatheredSkip = 1u << 16;
    struct Skipped {
        double holdStep = 0.0, ringStep1 = 0.0, ringStep2 = 0.0;
        std::uint32_t frames = 0;
    };
    Skipped skipped_;

    struct Channel {
        float held = 0.0f;
    };

    int channels_ = 0;
    double sampleRate_ = 44100.0;
    std::uint32_t mask_ = 0;
    std::uint32_t write_ = 0;
    std::vector<float> echoes_; // channel c at [c * (mask_ + 1)]: the delay stage's output line
    std::vector<Channel> state_;
    double holdPhase_ = 1.0;
    double ringPhase1_ = 0.0, ringPhase2_ = 0.0;
    // The gains of the values last seen, taken again only when a value changes (NaN: none yet).
    struct Cached {
        float from = std::numeric_limits<float>::quiet_NaN();
        float gain = 0.0f;
    };
    Cached drive_, echoGain_, levels_;
};

} // namespace platform
