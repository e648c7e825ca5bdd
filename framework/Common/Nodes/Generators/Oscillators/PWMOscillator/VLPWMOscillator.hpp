#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillatorAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The pulse-width oscillator node: a band-limited pulse at frequency x detuning multiplier +
// detuning offset, silent until started. Values are not clamped; changes glide over
// `rampDuration` once the unit is set up. Control thread.
class VLPWMOscillator : public VLDetunedOscillatorNode<VLPWMOscillator, VLPWMOscillatorAudioUnit> {
    using Row = VLPWMOscillatorParameters;

public:
    static constexpr const char* kClassName = "VLPWMOscillator";

    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);
    static constexpr ClosedRange<double> pulseWidthRange = range(Row::pulseWidth);
    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);
    static constexpr double defaultPulseWidth = defaultValue(Row::pulseWidth);

    // Generator "pwmo" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // An oscillator with these values, its unit attached to the shared engine.
    static std::shared_ptr<VLPWMOscillator> create(double frequency = defaultFrequency,
                                                   double amplitude = defaultAmplitude,
                                                   double pulseWidth = defaultPulseWidth,
                                                   double detuningOffset = defaultDetuningOffset,
                                                   double detuningMultiplier = defaultDetuningMultiplier);

    const std::shared_ptr<AUParameter>& pulseWidthParameter() const noexcept { return parameter(Row::pulseWidth); }

    double pulseWidth() const noexcept { return value(Row::pulseWidth); }
    void setPulseWidth(double v) { setValue(Row::pulseWidth, v); }

private:
    using VLDetunedOscillatorNode::VLDetunedOscillatorNode;
};
