#pragma once

// A system-exclusive event of MIDI-file data: 0xF0, a variable-length payload
// length and the payload.

#include "framework/Common/MIDI/VLMIDIMessage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct MIDISysExMessage {
    std::vector<std::uint8_t> data; // the whole event
    std::int64_t length = 0;        // the payload length as stated

    // The system-exclusive event the bytes start with; none when they start with
    // none (the 0xF7 form is not one). Any thread.
    static std::optional<MIDISysExMessage> fromBytes(std::span<const std::uint8_t> bytes);

    // "MIDI SysEx message 5 bytes long". Any thread.
    std::string description() const;
};

inline std::vector<std::uint8_t> messageData(const MIDISysExMessage& message) { return message.data; }
inline std::string messageDescription(const MIDISysExMessage& message) { return message.description(); }

static_assert(VLMIDIMessage<MIDISysExMessage>);
