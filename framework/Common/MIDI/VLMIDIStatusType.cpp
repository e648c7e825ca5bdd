/*
 * Converts raw values and status bytes to channel-message types, and gives each type its message
 * length and text. Both conversions check the range before the cast, so a returned type is one of
 * the seven enumerators.
 */
#include "framework/Common/MIDI/VLMIDIStatusType.hpp"

std::optional<VLMIDIStatusType> vlMIDIStatusTypeFromRawValue(std::uint8_t rawValue) {
    if (rawValue < 8 || rawValue > 14) return std::nullopt;
    return static_cast<VLMIDIStatusType>(rawValue);
}

std::optional<VLMIDIStatusType> vlMIDIStatusTypeFrom(std::uint8_t byte) {
    if (byte < 0x80 || byte > 0xEF) return std::nullopt;
    // The shift drops the channel: 0x93 becomes 9, Note On.
    return static_cast<VLMIDIStatusType>(byte >> 4);
}

int length(VLMIDIStatusType type) {
    return type == VLMIDIStatusType::programChange || type == VLMIDIStatusType::channelAftertouch ? 2 : 3;
}

std::string description(VLMIDIStatusType type) {
    switch (type) {
    case VLMIDIStatusType::noteOff: return "Note Off";
    case VLMIDIStatusType::noteOn: return "Note On";
    case VLMIDIStatusType::polyphonicAftertouch: return "Polyphonic Aftertouch / Pressure";
    case VLMIDIStatusType::controllerChange: return "Control Change";
    case VLMIDIStatusType::programChange: return "Program Change";
    case VLMIDIStatusType::channelAftertouch: return "Channel Aftertouch / Pressure";
    case VLMIDIStatusType::pitchWheel: return "Pitch Wheel";
    }
    // Reached only by a value cast from outside the enumerators.
    return {};
}
