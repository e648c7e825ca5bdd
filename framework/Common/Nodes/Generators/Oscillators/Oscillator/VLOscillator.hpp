#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillatorAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The table oscillator node: one wave table read at frequency x detuning multiplier +
// detuning offset, silent until started. Values are not clamped by the node (the kernel
// holds them within its bounds); changes glide over `rampDuration`. Control thread.
class VLOscillator : public VLDetunedOscillatorNode<VLOscillator, VLOscillatorAudioUnit> {
    using Row = VLOscillatorParameters;

public:
    static constexpr const char* kClassName = "VLOscillator";

    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);
    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);

    // Generator "oscl" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // An oscillator over a 4096-point sine table at the defaults.
    static std::shared_ptr<VLOscillator> create();

    // An oscillator over `waveform` (none: silence), its unit attached to the shared engine.
    static std::shared_ptr<VLOscillator> create(std::shared_ptr<VLTable> waveform,
                                                double frequency = defaultFrequency,
                                                double amplitude = defaultAmplitude,
                                                double detuningOffset = defaultDetuningOffset,
                                                double detuningMultiplier = defaultDetuningMultiplier);

    const std::shared_ptr<VLTable>& waveform() const noexcept { return waveform_; }



private:

    VLOscillator(std::shared_ptr<VLTable> waveform, std::initializer_list<double> values)
        : VLDetunedOscillatorNode(values), waveform_(std::move(waveform)) {}

    std::shared_ptr<VLTable> waveform_;
};
