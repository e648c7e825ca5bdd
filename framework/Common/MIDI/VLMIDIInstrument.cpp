/*
 * Gives an instrument its own virtual MIDI destination and turns the packets that arrive there
 * into calls of overridable methods. Packets run from the destination's handler through
 * handlePacketList and the reader to dispatch, which calls start, stop and the controller-type
 * methods directly. receivedMIDINoteOn and receivedMIDINoteOff are a second way in, for direct
 * callers, and also keep the list of active notes under notesMutex_. The base methods do little or
 * nothing, and subclasses override those they need.
 */
#include "framework/Common/MIDI/VLMIDIInstrument.hpp"

#include "framework/Common/Internals/CheckError.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/MIDI/VLMIDI.hpp"

#include <algorithm>

// Creation takes two steps because enableMIDI calls shared_from_this, which works only once a
// shared_ptr owns the instrument.
std::shared_ptr<VLMIDIInstrument> VLMIDIInstrument::create(std::optional<std::string> midiInputName) {
    std::shared_ptr<VLMIDIInstrument> instrument(new VLMIDIInstrument(std::move(midiInputName)));
    instrument->openPrivateDestination();
    return instrument;
}

VLMIDIInstrument::VLMIDIInstrument(std::optional<std::string> midiInputName) {
    // Without a name, name_ keeps the value it already has.
    if (midiInputName) name_ = std::move(*midiInputName);
}

void VLMIDIInstrument::openPrivateDestination() {
    // Must run first: it fills midiIn_, which the property call below uses.
    enableMIDI(VLManager::midi()->client(), name_);
    // Other programs do not list the destination; a failure changes nothing of interest.
    MIDIObjectSetIntegerProperty(midiIn_, kMIDIPropertyPrivate, 1);
}

void VLMIDIInstrument::enableMIDI(MIDIClientRef client, const std::string& name) {
    // The handler captures this strong pointer, so the instrument lives at least as long as the
    // destination's handler. The cast is needed because shared_from_this returns a pointer to a
    // base type.
    auto self = std::dynamic_pointer_cast<VLMIDIInstrument>(shared_from_this());
    const OSStatus status = MIDIDestinationCreateWithBlock(
        client, name, &midiIn_, [self](const MIDIPacketList* list, void*) { self->handlePacketList(list); });
    CheckError(status);
}

std::vector<VLMIDIActiveNote> VLMIDIInstrument::mpeActiveNotes() const {
    std::lock_guard lock(notesMutex_);
    // Returns a copy made under the lock, so the caller can walk it while notes come and go.
    return mpeActiveNotes_;
}

void VLMIDIInstrument::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                          std::uint64_t) {
    // By MIDI convention a note-on with velocity 0 is a note-off; without this test it would be
    // recorded as sounding.
    if (velocity == 0) {
        receivedMIDINoteOff(noteNumber, velocity, channel, std::nullopt, 0);
        return;
    }
    {
        // A repeated note-on leaves one record, so the list stays bounded by notes × channels.
        const VLMIDIActiveNote pair{noteNumber, channel};
        std::lock_guard lock(notesMutex_);
        if (std::find(mpeActiveNotes_.begin(), mpeActiveNotes_.end(), pair) == mpeActiveNotes_.end())
            mpeActiveNotes_.push_back(pair);
    }
    // Called after the lock is released, so an override may take its time or call
    // mpeActiveNotes().
    start(noteNumber, velocity, channel, 0);
}

void VLMIDIInstrument::receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t, std::uint8_t channel,
                                           std::optional<MIDIUniqueID>, std::uint64_t) {
    // The note leaves the list only after stop returns, so an override of stop still finds it
    // there. Erasing a note that was never recorded does nothing.
    stop(noteNumber, channel, 0);
    std::lock_guard lock(notesMutex_);
    std::erase(mpeActiveNotes_, VLMIDIActiveNote{noteNumber, channel});
}

// This and the empty methods below are defaults that ignore the message.
void VLMIDIInstrument::receivedMIDIController(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                              std::uint64_t) {}

void VLMIDIInstrument::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                              std::uint64_t) {}

void VLMIDIInstrument::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                              std::uint64_t) {}

void VLMIDIInstrument::receivedMIDIPitchWheel(std::uint16_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                              std::uint64_t) {}

void VLMIDIInstrument::start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, std::uint64_t) {
    play(noteNumber, velocity, channel, 0.0);
}

void VLMIDIInstrument::stop(std::uint8_t, std::uint8_t, std::uint64_t) {}

void VLMIDIInstrument::receivedMIDIProgramChange(std::uint8_t, std::uint8_t, std::uint64_t) {}

void VLMIDIInstrument::handlePacketList(const MIDIPacketList* list) {
    // The reader keeps partial system-exclusive data between calls, so lists must arrive one at a
    // time and in order.
    reader_.read(list, [this](const VLMIDIEvent& event) { dispatch(event); });
}

void VLMIDIInstrument::dispatch(const VLMIDIEvent& event) {
    const auto& bytes = event.data;
    if (bytes.empty()) return;
    const std::uint8_t status = bytes[0];
    // Channel messages hold the type in the high four bits and the channel in the low four: 0x93
    // is a note-on for channel 3.
    const std::uint8_t channel = status & 0x0F;
    const std::size_t length = bytes.size();
    switch (status & 0xF0) {
    case 0x80:
        // The length tests here and below drop a truncated message before its missing bytes are
        // read.
        if (length >= 3) stop(bytes[1], channel, 0);
        break;
    case 0x90:
        if (length < 3) break;
        if (bytes[2] > 0) start(bytes[1], bytes[2], channel, 0);
        else stop(bytes[1], channel, 0);
        break;
    case 0xA0:
        if (length >= 3) receivedMIDIAftertouch(bytes[1], bytes[2], channel, std::nullopt, 0);
        break;
    case 0xB0:
        if (length >= 3) receivedMIDIController(bytes[1], bytes[2], channel, std::nullopt, 0);
        break;
    case 0xC0:
        // Program change and channel pressure carry one data byte, so two bytes are enough.
        if (length >= 2) receivedMIDIProgramChange(bytes[1], channel, 0);
        break;
    case 0xD0:
        if (length >= 2) receivedMIDIAftertouch(bytes[1], channel, std::nullopt, 0);
        break;
    case 0xE0:
        // The first data byte holds the low seven bits: 127 and 63 give 127 + 128 * 63 = 8191, one
        // below the centre.
        if (length >= 3)
            receivedMIDIPitchWheel(static_cast<std::uint16_t>(bytes[1] + 128 * bytes[2]), channel, std::nullopt, 0);
        break;
    default: // system messages
        break;
    }
}
