#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"

#include <cstdint>
#include <span>

namespace platform {

// One parameter of a built-in effect unit: its numeric id, range and initial value. A meter
// is read-only and written by the unit's render. A maximum given per sample rate
// (`maximumPerRate` above 0) is that fraction of the unit's rate.
struct BuiltInParameter {
    AudioUnitParameterID id = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float initial = 0.0f;
    bool meter = false;
    float maximumPerRate = 0.0f;

    // The upper bound at a sample rate. Any thread.
    constexpr float upperBound(double sampleRate) const noexcept {
        return maximumPerRate > 0.0f ? static_cast<float>(maximumPerRate * sampleRate) : maximum;
    }
};

// The input of a processor that reads at its own pace (see BuiltInEffectDSP::render).
class BuiltInEffectInput {
public:
    // Pulls `frames` frames (at most capacity()) from upstream into the unit's input buffers
    // and returns one pointer per channel; null when upstream refuses. Render thread.
    virtual const float* const* pull(std::uint32_t frames) noexcept = 0;
    virtual std::uint32_t capacity() const noexcept = 0;

protected:
    ~BuiltInEffectInput() = default;
};

// The signal processing of a built-in effect unit. Values arrive in the order of the unit's
// parameter table, already clamped; the processor writes the table's meter slots.
class BuiltInEffectDSP {
public:
    virtual ~BuiltInEffectDSP() = default;

    // Sizes the state for a format; may allocate. Control thread.
    virtual void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) = 0;
    // Clears the rendering state, as if freshly prepared. Control thread, not rendering.
    virtual void reset() noexcept = 0;
    // Renders `frames` frames of every channel; `input` and `output` may be the same buffers.
    // Render thread: never allocates, locks or waits.
    virtual void process(std::span<float> values, const float* const* input, float* const* output,
                         std::uint32_t frames) noexcept = 0;

    // A processor whose input and output counts differ says so and renders through `render`,
    // which pulls its input and returns false when upstream refused; the unit sizes its input
    // buffers for `maximumInputRatio()` input frames per output frame.
    virtual bool pullsItsInput() const noexcept { return false; }
    virtual double maximumInputRatio() const noexcept { return 1.0; }
    virtual bool render(std::span<float>, BuiltInEffectInput&, float* const*, std::uint32_t) noexcept { return false; }

    // Whether `values` ask for input at another pace than the output's (a rate other than 1).
    // Any thread.
    virtual bool needsInputAtItsOwnPace(std::span<const float> values) const noexcept {
        (void)values;
        return false;
    }
    // Brings `values` to the output's pace (rate 1) for an input that gives only the cycle's
    // frames. Render thread.
    virtual void keepTheCyclesPace(std::span<float> values) const noexcept { (void)values; }

    // For an engine that leaves out what cannot be heard (see "Silence" in AVAudioNode.hpp):
    // the frames of quiet output after which the processor's tail has rung out under `values`
    // (the default, `kUnboundedTail`, has it rendered every cycle), and the move of its clocks
    // over frames left out. Render thread.
    static constexpr std::uint32_t kUnboundedTail = ~std::uint32_t{0};
    virtual std::uint32_t silentInputTailFrames(std::span<const float> values) const noexcept {
        (void)values;
        return kUnboundedTail;
    }
    virtual void skipFrames(std::span<const float> values, std::uint32_t frames) noexcept {
        (void)values;
        (void)frames;
    }
    // Whether `skipFrames` moves nothing, whatever the values and the frames (see
    // AUAudioUnit::skipMovesNothing). Fixed for the processor. Render thread.
    virtual bool skipMovesNothing() const noexcept { return false; }
    // Whether `silentInputTailFrames` and `skipFrames` read their values: a processor that says
    // not is handed none, and its unit gathers none for it. Fixed for the processor. Any thread.
    virtual bool tailReadsValues() const noexcept { return true; }
    virtual bool skipReadsValues() const noexcept { return true; }
};

// A processor whose input and output counts differ: it renders only through `render`.
class PullingEffectDSP : public BuiltInEffectDSP {
public:
    // Not used: the unit renders such a processor through `render`.
    void process(std::span<float>, const float* const*, float* const*, std::uint32_t) noexcept final {}
    bool pullsItsInput() const noexcept final { return true; }
    double maximumInputRatio() const noexcept final { return maximumInputRatio_; }

protected:
    explicit PullingEffectDSP(double maximumInputRatio) : maximumInputRatio_(maximumInputRatio) {}

private:
    double maximumInputRatio_;
};

} // namespace platform
