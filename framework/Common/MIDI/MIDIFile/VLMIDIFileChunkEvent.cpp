/*
 * Separates a track event's delta time from its own bytes, decoding the delta time from the data
 * again on each call.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunkEvent.hpp"

#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"
#include "framework/Common/MIDI/VLMIDISystemCommand.hpp"

std::vector<std::uint8_t> VLMIDIFileChunkEvent::computedData() const {
    auto delta = VLMIDIVariableLengthQuantity::read(data);
    return std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(delta.byteCount), data.end());
}

// With an offset of 960 and delta bytes 83 60, which encode 480, the position is 1440.
std::int64_t VLMIDIFileChunkEvent::position() const {
    return timeOffset + static_cast<std::int64_t>(VLMIDIVariableLengthQuantity::read(data).value);
}

std::optional<std::size_t> VLMIDIFileChunkEvent::typeIndex() const {
    const std::size_t p = VLMIDIVariableLengthQuantity::read(data).byteCount;
    if (p >= data.size()) return std::nullopt;
    const std::uint8_t byte = data[p];
    // A 0xFF that ends the data has no type byte after it and goes on to the system command test.
    if (byte == 0xFF && p + 1 < data.size()) return p + 1;
    if (byte >= 0x80 && byte <= 0xEF) return p;
    if (vlMIDISystemCommandFrom(byte)) return p;
    return std::nullopt;
}
