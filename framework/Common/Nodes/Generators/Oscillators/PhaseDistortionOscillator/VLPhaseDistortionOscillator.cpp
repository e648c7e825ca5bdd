/*
 * Creates phase-distortion oscillator nodes over a given table or, without arguments, over a sine.
 * Both routes end in the longer `create`, which builds the node and then instantiates its unit
 * together with the waveform.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillator.hpp"

namespace {
constexpr const char* kInitialiser =
    "init(waveform:frequency:amplitude:phaseDistortion:detuningOffset:detuningMultiplier:)";
}

const AudioComponentDescription& VLPhaseDistortionOscillator::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("phdo");
    return description;
}

std::shared_ptr<VLPhaseDistortionOscillator> VLPhaseDistortionOscillator::create() {
    return create(sineTable());
}

std::shared_ptr<VLPhaseDistortionOscillator> VLPhaseDistortionOscillator::create(
    std::shared_ptr<VLTable> waveform, double frequency, double amplitude, double phaseDistortion,
    double detuningOffset, double detuningMultiplier) {
    std::shared_ptr<VLPhaseDistortionOscillator> node(new VLPhaseDistortionOscillator(
        waveform, {frequency, amplitude, phaseDistortion, detuningOffset, detuningMultiplier}));
    // The constructor received a copy of the pointer, so `waveform` still holds the table here.
    node->instantiateWithWaveform({__FILE__, kInitialiser, __LINE__}, waveform);
    return node;
}
