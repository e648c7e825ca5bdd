#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A built-in effect unit of the platform: one input bus, one output bus, parameters by
// numeric id in the global scope, element 0, and a processor that renders them.
//
// A parameter write clamps the value to the parameter's range (a rate-relative maximum at
// the output bus's rate) and ignores a value that is not a number; a meter refuses writes
// (-10865); an unknown id, scope or element gives a non-zero status and leaves every value as
// it was. Values are atomics the render thread reads once per cycle; a new value takes
// effect at the next cycle. A bypassed unit copies its input to its output.
class BuiltInEffectUnit : public AUAudioUnit {
public:
    using MakeDSP = std::function<std::unique_ptr<BuiltInEffectDSP>()>;

    // Builds a unit of the description with the given parameters and processor; the factory
    // the registry keeps. Control thread.
    static std::expected<std::shared_ptr<AUAudioUnit>, Error> make(const AudioComponentDescription& description,
                                                                   AudioComponentInstantiationOptions options,
                                                                   std::vector<BuiltInParameter> parameters,
                                                                   const MakeDSP& makeDSP);

    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override { return inputs_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }
    bool canProcessInPlace() const override { return true; }
    bool pullsInputAtOwnPace() const override { return dsp_->pullsItsInput(); }
    // An input that gives only the cycle's frames holds a pulling processor to rate 1, with a
    // logged line while its settings ask for another rate; paced until told otherwise.
    // Control thread (the engine, when it plans the graph).
    void setInputPacedByUnit(bool paced);

    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;

    OSStatus setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, std::uint32_t bufferOffsetInFrames) override;

    // The processor (for tests and benchmarks). Any thread.
    BuiltInEffectDSP& dsp() noexcept { return *dsp_; }
    const std::vector<BuiltInParameter>& parameters() const noexcept { return parameters_; }

protected:
    BuiltInEffectUnit(const AudioComponentDescription& description, AudioComponentInstantiationOptions options,
                      std::vector<BuiltInParameter> parameters, std::unique_ptr<BuiltInEffectDSP> dsp);

    std::expected<void, Error> initWithComponentDescription() override;
    // The processor's tail and clock; a bypassed unit copies its input, so it has neither.
    AUAudioFrameCount silentInputTailFrames() const noexcept override;
    bool soundsWithoutInput() const noexcept override { return false; }
    AUAudioFrameCount ownSilentInputTail() const noexcept override { return silentInputTailFrames(); }
    void skipFrames(AUEventSampleTime sampleTime, AUAudioFrameCount frames) noexcept override;
    bool skipMovesNothing() const noexcept override;
    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

    // Points `out` at the output's buffers, giving those without memory the unit's. Render thread.
    void pointOutput(AudioBufferList& output, AUAudioFrameCount frameCount, float** out) noexcept;
    // A cycle of a processor that pulls its own input. Render thread.
    OSStatus renderPulling(const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount, AudioBufferList* outputData,
                           AURenderPullInputBlock pullInputBlock) noexcept;

    // The output bus's sample rate. Control thread.
    double sampleRate() const;

private:
    static constexpr std::size_t kMaximumParameters = 32;

    // The parameters' values now, in `values`. Render thread.
    std::span<const float> currentValues(std::array<float, kMaximumParameters>& values) const noexcept;

    std::vector<BuiltInParameter> parameters_;
    std::unique_ptr<BuiltInEffectDSP> dsp_;
    // What the processor says of itself, asked once: whether it pulls its own input, and
    // whether its tail and its skip read the values.
    bool pullsItsInput_ = false;
    bool tailReadsValues_ = true;
    bool skipReadsValues_ = true;
    AUParameterValues* values_ = nullptr; // owned by the base
    std::vector<std::size_t> slots_;      // the value slot of each parameter row
    std::shared_ptr<AUAudioUnitBusArray> inputs_;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::unique_ptr<float[]> inputBuffer_;
    std::unique_ptr<float[]> outputBuffer_;
    std::uint32_t inputCapacity_ = 0; // input frames per channel
    std::uint32_t inputChannels_ = 0;
    std::uint32_t outputChannels_ = 0;
    std::atomic<bool> inputPaced_{true};
    bool paceRefusalLogged_ = false; // control thread

    // Logs, once each time they begin to, that the settings ask for a pace the input cannot give. Control thread.
    void reportPaceRefusal();
};

} // namespace platform
