#pragma once

// One status byte: for a channel message the type in the high four bits and
// the channel in the low four.

#include "framework/Common/MIDI/VLMIDIStatusType.hpp"
#include "framework/Common/MIDI/VLMIDISystemCommand.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VLMIDIStatus {
    std::uint8_t byte = 0x80;

    // A status only for the bytes 0x80-0xEF. Any thread.
    static std::optional<VLMIDIStatus> fromByte(std::uint8_t byte);
    // 0x80 + 16 × (type − 8) + channel. Any thread.
    VLMIDIStatus(VLMIDIStatusType type, std::uint8_t channel);
    // The command's byte. Any thread.
    explicit VLMIDIStatus(VLMIDISystemCommand command);

    std::optional<VLMIDIStatusType> type() const { return vlMIDIStatusTypeFrom(byte); }
    std::uint8_t channel() const { return byte & 0x0F; }
    // 3 or 2 for a channel status, 0 otherwise.
    int length() const;
    std::vector<std::uint8_t> data() const { return {byte}; }
    // "Note On channel 3", "Command: Timing Clock" or "Invalid message". Any thread.
    std::string description() const;

    bool operator==(const VLMIDIStatus&) const = default;

private:
    struct RawByte {};
    VLMIDIStatus(RawByte, std::uint8_t value) : byte(value) {}
};
