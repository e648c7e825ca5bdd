#pragma once

// A meta event of MIDI-file data: 0xFF, the type byte, a variable-length
// payload length and the payload.

#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEventType.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct VLMIDIMetaEvent {
    std::optional<double> positionInBeats;
    std::vector<std::uint8_t> data; // the whole event
    VLMIDIMetaEventType type = VLMIDIMetaEventType::textEvent;
    std::int64_t length = 0;        // the payload length as stated

    // The meta event the bytes start with; none when they start with none. Any thread.
    static std::optional<VLMIDIMetaEvent> fromData(std::span<const std::uint8_t> bytes);

    // The payload as UTF-8 text; none when it is not valid UTF-8. Any thread.
    std::optional<std::string> name() const;
    // The type's description, the length and, for name-like types, the text. Any thread.
    std::string description() const;
};
