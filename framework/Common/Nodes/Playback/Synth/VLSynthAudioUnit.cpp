/*
 * Binds the synth kernel to the audio unit base: it supplies the kernel, builds the parameter tree
 * once the base is initialized, and passes note calls to the bridge functions with the unit's
 * current kernel.
 */
#include "framework/Common/Nodes/Playback/Synth/VLSynthAudioUnit.hpp"

#include "framework/Common/Nodes/Playback/Synth/VLSynthDSP.hpp"
#include "framework/core/VLParameterFactory.hpp"

// The factory takes its arguments in the opposite order, channel count first.
VLDSPBase* VLSynthAudioUnit::initDSP(double sampleRate, std::uint32_t channelCount) {
    return createVLSynthDSP(static_cast<int>(channelCount), sampleRate);
}

std::expected<void, Error> VLSynthAudioUnit::initWithComponentDescription() {
    // A base failure is returned before any tree is built.
    if (auto base = VLGeneratorAudioUnitBase::initWithComponentDescription(); !base) return base;
    auto tree = VLParameterFactory::treeWithTable(VLSynthParameters::tree);
    setParameterTree(tree);
    VLParameterFactory::setDefaultValues(*tree, VLSynthParameters::tree);
    return {};
}

void VLSynthAudioUnit::playNote(std::uint8_t noteNumber, std::uint8_t velocity, float noteFrequency) {
    doVLSynthPlayNote(dsp(), noteNumber, velocity, noteFrequency);
}

void VLSynthAudioUnit::stopNote(std::uint8_t noteNumber, bool immediate) {
    doVLSynthStopNote(dsp(), noteNumber, immediate);
}

void VLSynthAudioUnit::sustainPedal(bool down) { doVLSynthSustainPedal(dsp(), down); }
