/*
 * Turns note and controller calls into MIDI events for the hosted instrument. The named sends go
 * through sendChannelMessage, which joins message kind and channel into the status byte; the raw
 * sends pass their status on unchanged. Each event is sent with frame offset 0, and any status but
 * noErr becomes false.
 */
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"

#include "platform/audiounit/MusicDevice.hpp"

bool AVAudioUnitMIDIInstrument::sendChannelMessage(std::uint8_t kind, std::uint8_t channel, std::uint8_t data1,
                                                   std::uint8_t data2) noexcept {
    // A larger channel would spill into the kind bits: 0x80 | 16 is 0x90, which turns a note off
    // into a note on.
    if (channel > 15) return false;
    return MusicDeviceMIDIEvent(audioUnit(), kind | channel, data1, data2, 0) == noErr;
}

bool AVAudioUnitMIDIInstrument::startNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) noexcept {
    return sendChannelMessage(0x90, channel, note, velocity);
}

bool AVAudioUnitMIDIInstrument::stopNote(std::uint8_t note, std::uint8_t channel) noexcept {
    return sendChannelMessage(0x80, channel, note, 0);
}

bool AVAudioUnitMIDIInstrument::sendController(std::uint8_t controller, std::uint8_t value,
                                               std::uint8_t channel) noexcept {
    return sendChannelMessage(0xB0, channel, controller, value);
}

bool AVAudioUnitMIDIInstrument::sendPressureForKey(std::uint8_t key, std::uint8_t value,
                                                   std::uint8_t channel) noexcept {
    return sendChannelMessage(0xA0, channel, key, value);
}

bool AVAudioUnitMIDIInstrument::sendPressure(std::uint8_t pressure, std::uint8_t channel) noexcept {
    // Channel pressure has a single data byte, so the second is 0.
    return sendChannelMessage(0xD0, channel, pressure, 0);
}

bool AVAudioUnitMIDIInstrument::sendPitchBend(std::uint16_t pitchbend, std::uint8_t channel) noexcept {
    // From 16384 on, the high part would be 128 or more, which no longer fits a seven-bit data
    // byte.
    if (pitchbend > 0x3FFF) return false;
    // The low seven bits go first: 8192 is sent as 0 and 64, 16383 as 127 and 127.
    return sendChannelMessage(0xE0, channel, pitchbend & 0x7F, static_cast<std::uint8_t>(pitchbend >> 7));
}

bool AVAudioUnitMIDIInstrument::sendMIDIEvent(std::uint8_t midiStatus, std::uint8_t data1,
                                              std::uint8_t data2) noexcept {
    return MusicDeviceMIDIEvent(audioUnit(), midiStatus, data1, data2, 0) == noErr;
}

bool AVAudioUnitMIDIInstrument::sendMIDIEvent(std::uint8_t midiStatus, std::uint8_t data1) noexcept {
    // The event call takes two data bytes, so the unused one is filled with 0.
    return MusicDeviceMIDIEvent(audioUnit(), midiStatus, data1, 0, 0) == noErr;
}
