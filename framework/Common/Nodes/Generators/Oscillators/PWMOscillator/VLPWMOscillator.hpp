#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillatorAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The pulse-width oscillator node: a band-limited pulse at frequency x detuning multiplier +
// detuning offset, silent until started. Values are not clamped; changes glide over
// `rampDuration` once the unit is set up. Control thread.
class VLPWMOscillator : public VLGeneratorNode<VLPWMOscillator, VLPWMOscillatorAudioUnit> {
public:
    static constexpr const char* kClassName = "VLPWMOscillator";

    static constexpr ClosedRange<double> frequencyRange{0.0, 20000.0};
    static constexpr ClosedRange<double> amplitudeRange{0.0, 10.0};
    static constexpr ClosedRange<double> pulseWidthRange{0.0, 1.0};
    static constexpr ClosedRange<double> detuningOffsetRange{-1000.0, 1000.0};
    static constexpr ClosedRange<double> detuningMultiplierRange{0.9, 1.11};
    static constexpr double defaultFrequency = 440.0;
    static constexpr double defaultAmplitude = 1.0;
    static constexpr double defaultPulseWidth = 0.5;
    static constexpr double defaultDetuningOffset = 0.0;
    static constexpr double defaultDetuningMultiplier = 1.0;

    // Generator "pwmo" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // An oscillator with these values, its unit attached to the shared engine.
    static std::shared_ptr<VLPWMOscillator> create(double frequency = defaultFrequency,
                                                   double amplitude = defaultAmplitude,
                                                   double pulseWidth = defaultPulseWidth,
                                                   double detuningOffset = defaultDetuningOffset,
                                                   double detuningMultiplier = defaultDetuningMultiplier);

    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return parameter(Row::frequency); }
    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return parameter(Row::amplitude); }
    const std::shared_ptr<AUParameter>& pulseWidthParameter() const noexcept { return parameter(Row::pulseWidth); }
    const std::shared_ptr<AUParameter>& detuningOffsetParameter() const noexcept {
        return parameter(Row::detuningOffset);
    }
    const std::shared_ptr<AUParameter>& detuningMultiplierParameter() const noexcept {
        return parameter(Row::detuningMultiplier);
    }

    double frequency() const noexcept { return value(Row::frequency); }
    void setFrequency(double v) { setValue(Row::frequency, v); }
    double amplitude() const noexcept { return value(Row::amplitude); }
    void setAmplitude(double v) { setValue(Row::amplitude, v); }
    double pulseWidth() const noexcept { return value(Row::pulseWidth); }
    void setPulseWidth(double v) { setValue(Row::pulseWidth, v); }
    double detuningOffset() const noexcept { return value(Row::detuningOffset); }
    void setDetuningOffset(double v) { setValue(Row::detuningOffset, v); }
    double detuningMultiplier() const noexcept { return value(Row::detuningMultiplier); }
    void setDetuningMultiplier(double v) { setValue(Row::detuningMultiplier, v); }

private:
    using Row = VLPWMOscillatorParameters;
    using VLGeneratorNode::VLGeneratorNode;
};
