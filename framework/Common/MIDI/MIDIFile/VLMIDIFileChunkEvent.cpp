#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunkEvent.hpp"

#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"

std::vector<std::uint8_t> VLMIDIFileChunkEvent::computedData() const {
    auto delta = VLMIDIVariableLengthQuantity::read(data);
    return std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(delta.byteCount), data.end());
}

int VLMIDIFileChunkEvent::position() const {
    return timeOffset + static_cast<int>(VLMIDIVariableLengthQuantity::read(data).value);
}
