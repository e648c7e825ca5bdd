/*
 * Plays a wrapped polyphonic node from a virtual MIDI destination. `create` builds the object and
 * then opens the destination; arriving packets are split into events by the reader, and
 * `handleMIDI` turns them into play and stop calls. `receivedMIDINoteOn` makes the same calls for
 * direct callers. With no wrapped node, notes are dropped.
 */
#include "framework/Common/MIDI/VLMIDINode.hpp"

#include "framework/Common/Internals/CheckError.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/MIDI/VLMIDI.hpp"

std::shared_ptr<VLMIDINode> VLMIDINode::create(std::shared_ptr<VLPolyphonicNode> node,
                                               std::optional<std::string> midiOutputName) {
    // The shared pointer must own the object before `enableMIDI` runs, because that method calls
    // `shared_from_this`; this is why the constructor does not open the destination itself.
    std::shared_ptr<VLMIDINode> midiNode(new VLMIDINode(std::move(node)));
    midiNode->enableMIDI(VLManager::midi()->client(), midiOutputName.value_or(kDefaultDestinationName));
    return midiNode;
}

VLMIDINode::VLMIDINode(std::shared_ptr<VLPolyphonicNode> node) : internalNode_(std::move(node)) {
    // A null node is accepted: the platform node and unit are then left unset.
    if (!internalNode_) return;
    setAvAudioNode(internalNode_->avAudioNode());
    setAvAudioUnit(internalNode_->avAudioUnit());
}

void VLMIDINode::enableMIDI(MIDIClientRef client, const std::string& name) {
    auto self = std::dynamic_pointer_cast<VLMIDINode>(shared_from_this());
    const OSStatus status = MIDIDestinationCreateWithBlock(
        client, name, &midiIn_, [self](const MIDIPacketList* list, void*) { self->handlePacketList(list); });
    CheckError(status);
}

void VLMIDINode::handlePacketList(const MIDIPacketList* list) {
    reader_.read(list, [this](const VLMIDIEvent& event) {
        // A leading clock byte or another short message no longer hides the notes after it.
        if (event.data.size() >= 3) handleMIDI(event.data[0], event.data[1], event.data[2]);
    });
}

void VLMIDINode::handleMIDI(std::uint8_t data1, std::uint8_t data2, std::uint8_t data3) {
    // Drops data bytes and system messages; a system message of three bytes or more does get this
    // far from `handlePacketList`.
    if (data1 < 0x80 || data1 > 0xEF || !internalNode_) return;
    const std::uint8_t kind = data1 & 0xF0;
    // For example, 0x93, 60, 100 gives kind 0x90 and plays note 60 at velocity 100 on channel 3,
    // while 0x93, 60, 0 stops note 60. The stop call carries no channel.
    if (kind == 0x90 && data3 > 0) internalNode_->play(data2, data3, static_cast<std::uint8_t>(data1 & 0x0F), 0.0);
    else if (kind == 0x90 || kind == 0x80) internalNode_->stop(data2);
}

void VLMIDINode::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    std::uint64_t) {
    if (!internalNode_) return;
    if (velocity > 0) internalNode_->play(noteNumber, velocity, channel, 0.0);
    else internalNode_->stop(noteNumber);
}
