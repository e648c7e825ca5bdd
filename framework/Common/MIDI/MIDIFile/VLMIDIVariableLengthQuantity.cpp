/*
 * Decodes big-endian base-128 numbers: 0x81 0x48 gives (1 << 7) | 0x48 = 200 with byteCount 2.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"

VLMIDIVariableLengthQuantity VLMIDIVariableLengthQuantity::read(std::span<const std::uint8_t> bytes) {
    VLMIDIVariableLengthQuantity quantity;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        quantity.value = (quantity.value << 7) | (bytes[i] & 0x7Fu);
        quantity.byteCount = i + 1;
        if ((bytes[i] & 0x80) == 0) break;
    }
    return quantity;
}
