/*
 * Creates the sampler's kernel, publishes its parameter tree and forwards sample, key map, note
 * and pedal commands to it. Parameter defaults are set through the tree, while commands hand dsp()
 * to a bridge function that looks up the core inside the kernel. The base must initialise
 * successfully before the tree is built and filled. The numbers_ table stands apart from both
 * paths: writing to it changes neither the tree nor the kernel.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerAudioUnit.hpp"

#include "framework/Common/Nodes/Playback/Sampler/VLSamplerBridge.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"
#include "framework/core/VLParameterFactory.hpp"

// The channel count is unused because the kernel receives one later, in its own init.
VLDSPBase* VLSamplerAudioUnit::initDSP(double sampleRate, std::uint32_t) { return createVLSamplerDSP(sampleRate); }

// Addresses run from 0 to 40, so 41 and above read 0 instead of indexing past the table.
double VLSamplerAudioUnit::number(AUParameterAddress address) const noexcept {
    return address < numbers_.size() ? numbers_[address] : 0.0;
}

void VLSamplerAudioUnit::setNumber(AUParameterAddress address, double value) noexcept {
    if (address < numbers_.size()) numbers_[address] = value;
}

std::expected<void, Error> VLSamplerAudioUnit::initWithComponentDescription() {
    using P = VLSamplerParameters;
    numbers_.fill(0.0);
    numbers_[P::vibratoFrequency] = 5;
    numbers_[P::voiceVibratoFrequency] = 5;
    numbers_[P::filterCutoff] = 4;
    numbers_[P::filterStrength] = 20;
    numbers_[P::isGlideOn] = 1;
    numbers_[P::keyATuning] = 440;
    numbers_[P::numberOfVoices] = 64;
    numbers_[P::keyTracking] = 1;
    // A base failure is returned before any tree exists, so the tree is only built on an
    // initialised base.
    if (auto base = VLGeneratorAudioUnitBase::initWithComponentDescription(); !base) return base;
    // Notes and sample loads reach the kernel's core past the unit (the node's commands), so the
    // unit cannot tell when the core stops being quiet: an engine asks it every cycle.
    setCountsItsChanges(false);
    auto tree = VLParameterFactory::treeWithTable(P::tree);
    setParameterTree(tree);
    // The outer loop fixes the order of setting, which differs from the order of the rows:
    // userCutoff is the last row but is set before keyATuning. An address missing from
    // unitSettingOrder, such as oscWidth, gets no setValue here.
    for (P::Address address : P::unitSettingOrder) {
        for (const VLNodeParameter& row : P::tree) {
            if (row.address != address) continue;
            if (auto parameter = tree->parameterWithAddress(address)) parameter->setValue(row.defaultValue);
        }
    }
    return {};
}

void VLSamplerAudioUnit::stopAllVoices() { doVLSamplerStopAllVoices(dsp()); }
void VLSamplerAudioUnit::restartGlobalVibrato() { doVLSamplerRestartGlobalVibratoLFO(dsp()); }
void VLSamplerAudioUnit::restartVoices() { doVLSamplerRestartVoices(dsp()); }
bool VLSamplerAudioUnit::loadSampleData(const VLSampleDataDescriptor& d) { return doVLSamplerLoadData(dsp(), d); }
bool VLSamplerAudioUnit::loadCompressedSampleFile(const VLSampleFileDescriptor& d) {
    return doVLSamplerLoadCompressedFile(dsp(), d);
}
void VLSamplerAudioUnit::unloadAllSamples() { doVLSamplerUnloadAllSamples(dsp()); }
void VLSamplerAudioUnit::setNoteFrequency(std::int32_t noteNumber, float noteFrequency) {
    doVLSamplerSetNoteFrequency(dsp(), noteNumber, noteFrequency);
}
void VLSamplerAudioUnit::buildSimpleKeyMap() { doVLSamplerBuildSimpleKeyMap(dsp()); }
void VLSamplerAudioUnit::buildKeyMap() { doVLSamplerBuildKeyMap(dsp()); }
void VLSamplerAudioUnit::setLoop(bool thruRelease) { doVLSamplerSetLoopThruRelease(dsp(), thruRelease); }
void VLSamplerAudioUnit::playNote(std::uint8_t noteNumber, std::uint8_t velocity, double perNoteAdjustment) {
    doVLSamplerPlayNote(dsp(), noteNumber, velocity, perNoteAdjustment);
}
void VLSamplerAudioUnit::stopNote(std::uint8_t noteNumber, bool immediate) {
    doVLSamplerStopNote(dsp(), noteNumber, immediate);
}
void VLSamplerAudioUnit::sustainPedal(bool down) { doVLSamplerSustainPedal(dsp(), down); }
