#pragma once

// The seven channel-message types; the raw value is the high four bits of the status byte.

#include <cstdint>
#include <optional>
#include <string>

enum class VLMIDIStatusType : std::uint8_t {
    noteOff = 8,
    noteOn = 9,
    polyphonicAftertouch = 10,
    controllerChange = 11,
    programChange = 12,
    channelAftertouch = 13,
    pitchWheel = 14,
};

// The type of raw value 8 to 14; none otherwise. Any thread.
std::optional<VLMIDIStatusType> vlMIDIStatusTypeFromRawValue(std::uint8_t rawValue);
// The type of a status byte 0x80-0xEF; none otherwise. Any thread.
std::optional<VLMIDIStatusType> vlMIDIStatusTypeFrom(std::uint8_t byte);
// Bytes of a whole message of the type (3, or 2 for program change and channel aftertouch). Any thread.
int length(VLMIDIStatusType type);
// Display text ("Note On", ...). Any thread.
std::string description(VLMIDIStatusType type);
