/*
 * Feeds a sampler unit from a virtual MIDI destination. The read block passes each packet list to
 * the reader, whose events are filtered by size and status and end as note or controller calls on
 * the unit. Creation needs two steps, since the block captures a weak pointer that exists once a
 * shared pointer owns the sampler. The endpoint is the state shared between threads and is
 * therefore atomic.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLMIDISampler.hpp"

#include "framework/Common/Internals/CheckError.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/MIDI/VLMIDI.hpp"

std::shared_ptr<VLMIDISampler> VLMIDISampler::create(std::optional<std::string> midiOutputName) {
    // The constructor is private, which rules out make_shared. Ownership has to be in place before
    // enableMIDI() calls shared_from_this().
    std::shared_ptr<VLMIDISampler> sampler(new VLMIDISampler());
    sampler->enableMIDI(VLManager::midi()->client(), midiOutputName ? *midiOutputName : sampler->name_);
    // Other programs do not list the destination.
    MIDIObjectSetIntegerProperty(sampler->midiIn(), kMIDIPropertyPrivate, 1);
    return sampler;
}

void VLMIDISampler::enableMIDI(MIDIClientRef midiClient, const std::string& name) {
    std::weak_ptr<VLMIDISampler> weak = std::dynamic_pointer_cast<VLMIDISampler>(shared_from_this());
    MIDIEndpointRef endpoint = 0;
    const OSStatus status = MIDIDestinationCreateWithBlock(midiClient, name, &endpoint,
                                                           [weak](const MIDIPacketList* list, void*) {
                                                               if (auto self = weak.lock()) self->handlePacketList(list);
                                                           });
    CheckError(status);
    // Stored on success alone, so a failed creation leaves midiIn() unchanged.
    if (status == noErr) midiIn_.store(endpoint);
}

void VLMIDISampler::handlePacketList(const MIDIPacketList* list) {
    reader_.read(list, [this](const VLMIDIEvent& event) {
        // Two-byte messages such as program change, and system exclusive data of other lengths,
        // end here.
        if (event.data.size() != 3) return;
        handleMIDIMessage(event.data[0], event.data[1], event.data[2]);
    });
}

void VLMIDISampler::handleMIDIMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // Below 0x80 is a data byte, above 0xEF a system message without a channel. Status 0x93 splits
    // into note-on (0x90) and channel 3.
    if (status < 0x80 || status > 0xEF) return;
    const std::uint8_t channel = status & 0x0F;
    // Starts out as success, so controllers and ignored messages log nothing.
    std::expected<void, Error> handled;
    switch (status & 0xF0) {
    case 0x90: handled = receivedMIDINoteOn(data1, data2, channel); break;
    // A note-off stops its note, as a note-on of velocity 0 does.
    case 0x80: handled = stop(data1, channel); break;
    case 0xB0: midiCC(data1, data2, channel); break;
    default: break;
    }
    if (!handled)
        VLLogTo(VLLogCategory::midi(), OSLogType::error, "Exception handling MIDI event: " + handled.error().description());
}

std::expected<void, Error> VLMIDISampler::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity,
                                                             std::uint8_t channel) {
    if (velocity > 0) return play(noteNumber, velocity, channel);
    return stop(noteNumber, channel);
}

void VLMIDISampler::midiCC(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) {
    samplerUnit()->sendController(controller, value, channel);
}

std::expected<void, Error> VLMIDISampler::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel) {
    return startNoteOnUnit(noteNumber, velocity, channel);
}

std::expected<void, Error> VLMIDISampler::stop(std::uint8_t noteNumber, std::uint8_t channel) {
    return stopNoteOnUnit(noteNumber, channel);
}

void VLMIDISampler::destroyEndpoint() {
    // The exchange hands the endpoint to one caller, so a repeated call finds 0 and disposes of
    // nothing.
    const MIDIEndpointRef endpoint = midiIn_.exchange(0);
    if (endpoint != 0) MIDIEndpointDispose(endpoint);
}
