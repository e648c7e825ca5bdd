#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillatorAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The phase-distortion oscillator node: its wave table read at a phase bent by
// `phaseDistortion` (0 reads it undistorted), silent until started. The table is sent once;
// a different table needs a new node. Values are not clamped. Control thread.
class VLPhaseDistortionOscillator
    : public VLDetunedOscillatorNode<VLPhaseDistortionOscillator, VLPhaseDistortionOscillatorAudioUnit> {
    using Row = VLPhaseDistortionOscillatorParameters;

public:
    static constexpr const char* kClassName = "VLPhaseDistortionOscillator";

    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);
    static constexpr ClosedRange<double> phaseDistortionRange = range(Row::phaseDistortion);
    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);
    static constexpr double defaultPhaseDistortion = defaultValue(Row::phaseDistortion);

    // Generator "phdo" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // An oscillator over a 4096-point sine table at the defaults.
    static std::shared_ptr<VLPhaseDistortionOscillator> create();

    // An oscillator over `waveform` (none: silence), its unit attached to the shared engine.
    static std::shared_ptr<VLPhaseDistortionOscillator> create(std::shared_ptr<VLTable> waveform,
                                                               double frequency = defaultFrequency,
                                                               double amplitude = defaultAmplitude,
                                                               double phaseDistortion = defaultPhaseDistortion,
                                                               double detuningOffset = defaultDetuningOffset,
                                                               double detuningMultiplier = defaultDetuningMultiplier);

    const std::shared_ptr<VLTable>& waveform() const noexcept { return waveform_; }

    const std::shared_ptr<AUParameter>& phaseDistortionParameter() const noexcept {
        return parameter(Row::phaseDistortion);
    }

    double phaseDistortion() const noexcept { return value(Row::phaseDistortion); }
    void setPhaseDistortion(double v) { setValue(Row::phaseDistortion, v); }

private:

    VLPhaseDistortionOscillator(std::shared_ptr<VLTable> waveform, std::initializer_list<double> values)
        : VLDetunedOscillatorNode(values), waveform_(std::move(waveform)) {}

    std::shared_ptr<VLTable> waveform_;
};
