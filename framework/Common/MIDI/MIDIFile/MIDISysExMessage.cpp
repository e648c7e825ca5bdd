/*
 * Reads a system-exclusive event from the start of MIDI-file bytes, keeping the stated payload
 * length apart from the bytes copied.
 */
#include "framework/Common/MIDI/MIDIFile/MIDISysExMessage.hpp"

#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"

std::optional<MIDISysExMessage> MIDISysExMessage::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3 || bytes[0] != 0xF0) return std::nullopt;
    auto quantity = VLMIDIVariableLengthQuantity::read(bytes.subspan(1));
    MIDISysExMessage message;
    message.length = static_cast<std::int64_t>(quantity.value);
    const std::size_t wanted = 1 + quantity.byteCount + quantity.value;
    // Input cut short is accepted: F0 05 and three payload bytes want 7 bytes, take 5 and still
    // report a length of 5.
    const std::size_t taken = wanted < bytes.size() ? wanted : bytes.size();
    message.data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    return message;
}

std::string MIDISysExMessage::description() const {
    return "MIDI SysEx message " + std::to_string(length) + " bytes long";
}
