#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <vector>

namespace platform {

// The time-pitch of the built-in 'nutp' unit behind AVAudioUnitTimePitch: playback rate and
// pitch changed independently.
//
// Parameters: 0 rate, 1/32 to 32 [1]; 1 pitch, -2400 to 2400 cents [0]; 2 overlap, 3 to 32
// [8], the analysis window in units of 128 frames at 44.1 kHz (8: about 23 ms).
//
// For a pitch factor p = 2^(cents / 1200) the input is stretched in time by p / rate with
// waveform-similarity overlap-add (Verhelst and Roelands, "An overlap-add technique based on
// waveform similarity (WSOLA)", ICASSP 1993: Hann windows at half-window hops, each placed
// within a quarter window of its nominal position where it best continues the previous one,
// searched every fourth frame against every eighth sample, channels sharing the choice), then read p times faster through four-point Hermite
// interpolation, which moves the pitch by p and leaves the duration at 1 / rate.
//
// Each cycle of N output frames pulls rate × N input frames, the fraction carried. While
// rate is 1 and pitch 0 the input is copied bit for bit; the stretch starts afresh when they
// leave those values, silent until it holds a cycle and a reserve of two hops ahead of the
// read (its latency), so that no cycle runs out of stretched frames.
class TimePitchDSP final : public PullingEffectDSP {
public:
    TimePitchDSP() : PullingEffectDSP(kMaximumRate) {}

    enum Parameter { rate, pitch, overlap };
    static constexpr BuiltInParameter kParameters[] = {
        {0, 1.0f / 32.0f, 32.0f, 1.0f}, {1, -2400.0f, 2400.0f, 0.0f}, {2, 3.0f, 32.0f, 8.0f}};
    static constexpr double kMaximumRate = 32.0;

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    bool render(std::span<float> values, BuiltInEffectInput& input, float* const* output,
                std::uint32_t frames) noexcept override;
    bool needsInputAtItsOwnPace(std::span<const float> values) const noexcept override {
        return values[rate] != 1.0f;
    }
    void keepTheCyclesPace(std::span<float> values) const noexcept override { values[rate] = 1.0f; }

private:
    void restart(int window) noexcept;
    bool stretchOneFrame(double analysisHop) noexcept;

    int channels_ = 0;
    double sampleRate_ = 44100.0;
    std::uint32_t maximumFrames_ = 0;
    double carry_ = 0.0;
    bool stretching_ = false;

    int window_ = 0, hop_ = 0, search_ = 0;
    std::vector<float> hann_;
    // Input: channel c at [c * inputRoom_], absolute frame inputBase_ at index 0.
    std::vector<float> input_;
    std::size_t inputRoom_ = 0, inputCount_ = 0;
    std::int64_t inputBase_ = 0;
    double analysis_ = 0.0;             // nominal input position of the next window
    std::int64_t previous_ = -1;        // where the last window started, -1 before the first
    std::vector<float> sum_;            // overlap-add accumulator, channel c at [c * window_]
    // Stretched signal: channel c at [c * stretchedRoom_], absolute frame stretchedBase_ at 0.
    std::vector<float> stretched_;
    std::size_t stretchedRoom_ = 0, stretchedCount_ = 0;
    std::int64_t stretchedBase_ = 0;
    double readPosition_ = 1.0;         // absolute position in the stretched signal
    bool primed_ = false;               // the reserve ahead of the read has been built
};

} // namespace platform
