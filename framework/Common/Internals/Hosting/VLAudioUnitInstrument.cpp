/*
 * Passes notes and MIDI controller events straight to a hosted instrument unit on the calling
 * thread. Each started note sets a bit for its channel in a 16-bit mask kept per note number, and
 * each stop clears it. The stop that names no channel reads that mask to find where the note still
 * sounds, then goes through the stop that does.
 */
#include "framework/Common/Internals/Hosting/VLAudioUnitInstrument.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"

std::shared_ptr<VLAudioUnitInstrument> VLAudioUnitInstrument::create(
    const std::shared_ptr<AVAudioUnitMIDIInstrument>& audioUnit) {
    // Plain `new` because the constructor is private and out of reach for `make_shared`. A null
    // unit still yields a node, whose calls then log and send nothing.
    std::shared_ptr<VLAudioUnitInstrument> node(new VLAudioUnitInstrument());
    node->openPrivateDestination();
    node->setMidiInstrument(audioUnit);
    if (audioUnit) {
        VLManager::engine()->attach(audioUnit);
        node->setAvAudioUnit(audioUnit);
        node->setAvAudioNode(audioUnit);
        node->setName(audioUnit->name());
    }
    return node;
}

std::shared_ptr<AVAudioUnitMIDIInstrument> VLAudioUnitInstrument::instrument() const {
    // Looked up on each call, so an instrument set later takes effect at once; one of another type
    // casts to null and counts as missing.
    return std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(midiInstrument());
}

void VLAudioUnitInstrument::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double) {
    auto unit = instrument();
    if (!unit) {
        VLLog("no midiInstrument exists");
        return;
    }
    // The bit is set only if the unit accepted the note, and the range tests guard the array index
    // and the shift. Note 60 on channel 3 sets the bit worth 8.
    if (unit->startNote(noteNumber, velocity, channel) && noteNumber < 128 && channel < 16)
        soundingChannels_[noteNumber].fetch_or(static_cast<std::uint16_t>(1u << channel));
}

void VLAudioUnitInstrument::stop(std::uint8_t noteNumber) {
    // The loop works on a copy because each inner stop clears bits in the live mask. A mask of 9
    // stops channels 0 and 3.
    const std::uint16_t channels = noteNumber < 128 ? soundingChannels_[noteNumber].load() : 0;
    if (channels == 0) {
        stop(noteNumber, 0, 0);
        return;
    }
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        if (channels & (1u << channel)) stop(noteNumber, channel, 0);
}

void VLAudioUnitInstrument::stop(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t) {
    auto unit = instrument();
    if (!unit) {
        VLLog("no midiInstrument exists");
        return;
    }
    // The unit gets the stop even when no bit is set. Clearing the bit atomically preserves bits
    // that another thread sets for other channels.
    unit->stopNote(noteNumber, channel);
    if (noteNumber < 128 && channel < 16)
        soundingChannels_[noteNumber].fetch_and(static_cast<std::uint16_t>(~(1u << channel)));
}

void VLAudioUnitInstrument::receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                                   std::optional<MIDIUniqueID>, std::uint64_t) {
    if (auto unit = instrument()) unit->sendController(controller, value, channel);
    else VLLog("no midiInstrument exists");
}

void VLAudioUnitInstrument::receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure,
                                                   std::uint8_t channel, std::optional<MIDIUniqueID>, std::uint64_t) {
    if (auto unit = instrument()) unit->sendPressureForKey(noteNumber, pressure, channel);
    else VLLog("no midiInstrument exists");
}

void VLAudioUnitInstrument::receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel,
                                                   std::optional<MIDIUniqueID>, std::uint64_t) {
    if (auto unit = instrument()) unit->sendPressure(pressure, channel);
    else VLLog("no midiInstrument exists");
}

void VLAudioUnitInstrument::receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                                   std::optional<MIDIUniqueID>, std::uint64_t) {
    // The 16-bit bend value goes on unscaled and unchecked; port and offset are dropped, as in the
    // other handlers here.
    if (auto unit = instrument()) unit->sendPitchBend(pitchWheelValue, channel);
    else VLLog("no midiInstrument exists");
}
