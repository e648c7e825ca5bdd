/*
 * Keeps the synth's values on the control side and forwards changes to its audio unit, while notes
 * go straight to the kernel. Creation fills the value array, instantiates the unit, collects its
 * tree parameters and then pushes all values at once. Afterwards the setters compare with the
 * stored value, send a change and store it. One address indexes the values, the parameters and the
 * kernel's own settings, so the three must agree.
 */
#include "framework/Common/Nodes/Playback/Synth/VLSynth.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Playback/Synth/VLSynthDSP.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <string>

const AudioComponentDescription& VLSynth::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("VLsy");
    return description;
}

std::shared_ptr<VLSynth> VLSynth::create(const Settings& settings) {
    // The constructor is private, so `make_shared` cannot be used here.
    std::shared_ptr<VLSynth> node(new VLSynth());
    node->rampDuration_ = VLSettings::rampDuration();
    // The array is indexed by parameter address, so this order must follow the addresses;
    // `filterEnable` has no slot.
    node->values_ = {settings.masterVolume,         settings.pitchBend,           settings.vibratoDepth,
                     settings.filterCutoff,         settings.filterStrength,      settings.filterResonance,
                     settings.attackDuration,       settings.decayDuration,       settings.sustainLevel,
                     settings.releaseDuration,      settings.filterAttackDuration, settings.filterDecayDuration,
                     settings.filterSustainLevel,   settings.filterReleaseDuration};
    registerComponent();
    node->internalAU_ = instantiateNodeUnit<VLSynthAudioUnit>(node, ComponentDescription(), nullptr);
    VLSynthAudioUnit* unit = node->internalAU_.get();
    // The node is still returned and keeps its values, but its parameter pointers stay null. If
    // only the tree is missing, ramped setters send nothing while direct ones still reach the
    // unit.
    if (unit == nullptr || !unit->parameterTree()) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    const AUParameterTree& tree = *unit->parameterTree();
    for (const VLNodeParameter& row : P::tree) node->parameters_[row.address] = tree[row.identifier];
    // The ramps start at the construction values; the ramp duration stays 0 until it is written.
    for (std::size_t address = 0; address < P::kTreeCount; ++address)
        unit->setParameterImmediatelyWithAddress(address, static_cast<float>(node->values_[address]));
    return node;
}

std::shared_ptr<VLSynth> VLSynth::create() { return create(Settings()); }

std::shared_ptr<AUParameter> VLSynth::parameter(AUParameterAddress address) const {
    return address < parameters_.size() ? parameters_[address] : nullptr;
}

// Sent without comparing: after creation the stored time comes from the global settings while the
// kernel still has 0, so a comparison would swallow a first write of that same time.
void VLSynth::setRampDuration(double seconds) {
    if (internalAU_) internalAU_->setParameterWithAddress(P::rampDuration, static_cast<float>(seconds));
    rampDuration_ = seconds;
}

// Goes through the tree parameter and skips unchanged values. The address is not checked, so it
// must be below the array size.
void VLSynth::setRamped(AUParameterAddress address, double value) {
    if (value != values_[address] && internalAU_ && parameters_[address])
        parameters_[address]->setValue(static_cast<AUValue>(value));
    values_[address] = value;
}

// Calls the unit itself instead of the tree parameter, so it works without a tree.
void VLSynth::setDirect(AUParameterAddress address, double value) {
    if (value != values_[address] && internalAU_)
        internalAU_->setParameterWithAddress(address, static_cast<float>(value));
    values_[address] = value;
}

// Differs from `stop` only in the immediate flag. `kernel()` may be null here, which the bridge
// function accepts.
void VLSynth::silence(std::uint8_t noteNumber) { doVLSynthStopNote(kernel(), noteNumber, true); }

void VLSynth::sustainPedal(bool pedalDown) { doVLSynthSustainPedal(kernel(), pedalDown); }

void VLSynth::play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t) {
    doVLSynthPlayNote(kernel(), noteNumber, velocity, static_cast<float>(frequency));
}

void VLSynth::stop(std::uint8_t noteNumber) { doVLSynthStopNote(kernel(), noteNumber, false); }
