/*
 * Turns note calls into messages for one callback held by the instrument's unit. Creation
 * registers the component, instantiates the unit and then exposes its MIDI instrument. The node
 * keeps its own copy of the callback, and every use of the unit is guarded because it may be null.
 */
#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrument.hpp"

#include "framework/core/VLAudioUnitNode.hpp"
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"

const AudioComponentDescription& VLCallbackInstrument::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("clbk");
    return description;
}

std::shared_ptr<VLCallbackInstrument> VLCallbackInstrument::create() {
    // Registration comes first so that the description can be resolved when the unit is
    // instantiated.
    registerComponent();
    std::shared_ptr<VLCallbackInstrument> node(new VLCallbackInstrument());
    node->internalAU_ = instantiateNodeUnit<VLCallbackInstrumentAudioUnit>(
        node, ComponentDescription(), nullptr, [](VLCallbackInstrumentAudioUnit&) {},
        VLNodeLogSite{__FILE__, "create()", __LINE__});
    // The cast gives null when the platform unit is not a MIDI instrument, and that null is passed
    // on.
    node->setMidiInstrument(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(node->avAudioUnit()));
    return node;
}

VLCallbackInstrument::~VLCallbackInstrument() {
    if (internalAU_) internalAU_->destroy();
}

void VLCallbackInstrument::setCallback(Callback callback) {
    // The node's copy is stored first and then copied to the unit, so `callback()` still returns
    // it after installation.
    callback_ = std::move(callback);
    if (internalAU_) internalAU_->setCallback(callback_);
}

void VLCallbackInstrument::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t, double) {
    if (internalAU_) internalAU_->startNote(noteNumber, velocity);
}

void VLCallbackInstrument::stop(std::uint8_t noteNumber) {
    if (internalAU_) internalAU_->stopNote(noteNumber);
}
