#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillatorAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>
#include <vector>

// The morphing wave-table oscillator node: four wave tables of one length, cross-faded at
// `index` (0 the first table, 3 the last), silent until started. The unit receives the index
// divided by 3 (a table position from 0 to 1). Values are not clamped by the node; changes
// glide over `rampDuration` once the unit is set up. Control thread.
class VLMorphingOscillator : public VLDetunedOscillatorNode<VLMorphingOscillator, VLMorphingOscillatorAudioUnit> {
    using Row = VLMorphingOscillatorParameters;

public:
    static constexpr const char* kClassName = "VLMorphingOscillator";
    static constexpr std::size_t kTableCount = VLMorphingOscillatorDSP::kTableCount;

    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);
    static constexpr ClosedRange<double> indexRange{0.0, 3.0};
    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);
    static constexpr double defaultIndex = defaultValue(Row::index);
    static constexpr double defaultPhase = 0.0;

    // Generator "morf" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // An oscillator over four 4096-point tables (triangle, square, sine, sawtooth) at the defaults.
    static std::shared_ptr<VLMorphingOscillator> create();

    // An oscillator over `waveformArray`, its unit attached to the shared engine. Anything but
    // four tables of one length logs an error and gives a node without unit.
    static std::shared_ptr<VLMorphingOscillator> create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                        double frequency = defaultFrequency,
                                                        double amplitude = defaultAmplitude,
                                                        double index = defaultIndex,
                                                        double detuningOffset = defaultDetuningOffset,
                                                        double detuningMultiplier = defaultDetuningMultiplier,
                                                        double phase = defaultPhase);

    const std::vector<std::shared_ptr<VLTable>>& waveformArray() const noexcept { return waveformArray_; }
    // Kept on the node; the module starts every cycle at phase 0.
    double phase() const noexcept { return phase_; }

    const std::shared_ptr<AUParameter>& indexParameter() const noexcept { return parameter(Row::index); }

    // The table index; the unit receives it divided by 3.
    double index() const noexcept { return index_; }
    void setIndex(double v);

private:

    VLMorphingOscillator(std::vector<std::shared_ptr<VLTable>> tables, double frequency, double amplitude,
                         double index, double detuningOffset, double detuningMultiplier, double phase);

    // The index as the unit receives it, divided in single precision.
    static double tablePosition(double index);

    std::vector<std::shared_ptr<VLTable>> waveformArray_;
    double index_;
    double phase_;
};
