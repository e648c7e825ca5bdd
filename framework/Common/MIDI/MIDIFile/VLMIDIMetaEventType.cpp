/*
 * Translates a meta event's type byte into the enumeration and the enumeration into a display
 * name. The two functions are separate lists, so a new type needs its enumerator, its byte in the
 * first and its case in the second.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEventType.hpp"

// The list guards the cast, which would itself accept any byte. 0x0A and 0x0C pass, while 0x0B
// gives none, and VLMIDIMetaEvent::fromData then rejects the whole event.
std::optional<VLMIDIMetaEventType> vlMIDIMetaEventTypeFrom(std::uint8_t byte) {
    if (byte <= 0x0A || byte == 0x0C || byte == 0x20 || byte == 0x21 || byte == 0x2F || byte == 0x51 ||
        byte == 0x54 || byte == 0x58 || byte == 0x59 || byte == 0x7F)
        return static_cast<VLMIDIMetaEventType>(byte);
    return std::nullopt;
}

std::string description(VLMIDIMetaEventType type) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a missing name.
    switch (type) {
    case VLMIDIMetaEventType::sequenceNumber: return "Sequence Number";
    case VLMIDIMetaEventType::textEvent: return "Text Event";
    case VLMIDIMetaEventType::copyright: return "Copyright";
    case VLMIDIMetaEventType::trackName: return "Track Name";
    case VLMIDIMetaEventType::instrumentName: return "Instrument Name";
    case VLMIDIMetaEventType::lyric: return "Lyric";
    case VLMIDIMetaEventType::marker: return "Marker";
    case VLMIDIMetaEventType::cuePoint: return "Cue Point";
    case VLMIDIMetaEventType::programName: return "Program Name";
    case VLMIDIMetaEventType::devicePortName: return "Device (Port) Name";
    case VLMIDIMetaEventType::metaEvent10: return "Meta Event 10";
    case VLMIDIMetaEventType::metaEvent12: return "Meta Event 12";
    case VLMIDIMetaEventType::channelPrefix: return "Channel Prefix";
    case VLMIDIMetaEventType::midiPort: return "MIDI Port";
    case VLMIDIMetaEventType::endOfTrack: return "End of Track";
    case VLMIDIMetaEventType::setTempo: return "Set Tempo";
    case VLMIDIMetaEventType::smtpeOffset: return "SMPTE Offset";
    case VLMIDIMetaEventType::timeSignature: return "Time Signature";
    case VLMIDIMetaEventType::keySignature: return "Key Signature";
    case VLMIDIMetaEventType::sequencerSpecificMetaEvent: return "Sequence Specific";
    }
    // Reached only by a value without a case, which gets an empty name.
    return {};
}
