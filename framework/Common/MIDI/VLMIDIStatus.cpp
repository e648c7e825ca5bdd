/*
 * Builds, measures and describes a status byte, leaving the type and command lookups to the free
 * functions.
 */
#include "framework/Common/MIDI/VLMIDIStatus.hpp"

std::optional<VLMIDIStatus> VLMIDIStatus::fromByte(std::uint8_t byte) {
    if (byte < 0x80 || byte > 0xEF) return std::nullopt;
    return VLMIDIStatus(RawByte{}, byte);
}

// The channel must be 0 to 15, or it spills into the type bits. Note On (9) with channel 3 gives
// 0x80 + 16 + 3 = 0x93.
VLMIDIStatus::VLMIDIStatus(VLMIDIStatusType type, std::uint8_t channel)
    : byte(static_cast<std::uint8_t>(0x80 + 16 * (static_cast<int>(type) - 8) + channel)) {}

VLMIDIStatus::VLMIDIStatus(VLMIDISystemCommand command) : byte(static_cast<std::uint8_t>(command)) {}

int VLMIDIStatus::length() const {
    auto statusType = type();
    return statusType ? ::length(*statusType) : 0;
}

std::string VLMIDIStatus::description() const {
    if (auto statusType = type())
        return ::description(*statusType) + " channel " + std::to_string(channel());
    if (auto command = vlMIDISystemCommandFrom(byte)) return "Command: " + ::description(*command);
    return "Invalid message";
}
