#pragma once

// A variable-length quantity of MIDI-file data: seven bits a byte, most
// significant first, the top bit set on every byte but the last.

#include <cstddef>
#include <cstdint>
#include <span>

struct VLMIDIVariableLengthQuantity {
    std::uint32_t value = 0;
    std::size_t byteCount = 0; // bytes the quantity takes (0 when there are none to read)

    // Reads while the continuation bit is set, with no limit on the byte count,
    // stopping at the end of `bytes`; bits shifted past bit 31 are lost. Any thread.
    static VLMIDIVariableLengthQuantity read(std::span<const std::uint8_t> bytes);
};
