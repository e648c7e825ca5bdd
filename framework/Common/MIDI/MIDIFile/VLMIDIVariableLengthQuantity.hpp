#pragma once

// A variable-length quantity of MIDI-file data: seven bits a byte, most
// significant first, the top bit set on every byte but the last.

#include <cstddef>
#include <cstdint>
#include <span>

struct VLMIDIVariableLengthQuantity {
    std::uint32_t value = 0;
    std::size_t byteCount = 0; // bytes the quantity takes (0 when there are none to read)

    // Reads at most four bytes, stopping at the end of `bytes`. Any thread.
    static VLMIDIVariableLengthQuantity read(std::span<const std::uint8_t> bytes);
};
