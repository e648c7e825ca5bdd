#pragma once

// The type of a MIDI-file meta event; the raw value is the type byte after 0xFF.

#include <cstdint>
#include <optional>
#include <string>

enum class VLMIDIMetaEventType : std::uint8_t {
    sequenceNumber = 0x00,
    textEvent = 0x01,
    copyright = 0x02,
    trackName = 0x03,
    instrumentName = 0x04,
    lyric = 0x05,
    marker = 0x06,
    cuePoint = 0x07,
    programName = 0x08,
    devicePortName = 0x09,
    metaEvent10 = 0x0A,
    metaEvent12 = 0x0C,
    channelPrefix = 0x20,
    midiPort = 0x21,
    endOfTrack = 0x2F,
    setTempo = 0x51,
    smtpeOffset = 0x54,
    timeSignature = 0x58,
    keySignature = 0x59,
    sequencerSpecificMetaEvent = 0x7F,
};

// The type of a byte; none for bytes that name no type. Any thread.
std::optional<VLMIDIMetaEventType> vlMIDIMetaEventTypeFrom(std::uint8_t byte);
// Display text ("Track Name", ...). Any thread.
std::string description(VLMIDIMetaEventType type);
