/*
 * Checks that VLMIDIVariableLengthQuantity reads seven bits per byte, high bits first, and reports
 * both the value and the bytes used.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// For example, 0x81 0x00 is 1 * 128 + 0 = 128. Input that ends early yields what was read so far,
// and bits shifted past 31 are lost: the leading 1 of six bytes vanishes.
TEST(VLMIDIVariableLengthQuantity, ReadsWhileTheContinuationBitIsSet) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t byteCount;
        std::uint32_t value;
    } cases[] = {
        {"one byte", {0x7F}, 1, 127},
        {"two bytes", {0x81, 0x00}, 2, 128},
        {"four bytes", {0xFF, 0xFF, 0xFF, 0x7F}, 4, 268435455},
        {"stops at its last byte", {0x81, 0x00, 0x7F}, 2, 128},
        {"ends with the input", {0x81}, 1, 1},
        {"ends with the input after two", {0x81, 0x81}, 2, 129},
        {"five bytes keep the low 32 bits", {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 5, 0xFFFFFFFF},
        {"six bytes wrap past bit 31", {0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, 6, 1},
        {"none to read", {}, 0, 0},
    };
    for (const auto& c : cases) {
        auto quantity = VLMIDIVariableLengthQuantity::read(c.bytes);
        EXPECT_EQ(quantity.byteCount, c.byteCount) << c.name;
        EXPECT_EQ(quantity.value, c.value) << c.name;
    }
}

// Length has no cap: all 100001 bytes are consumed, and the zero payloads leave just the final 5.
TEST(VLMIDIVariableLengthQuantity, ReadsARunOfContinuationBytesToItsEnd) {
    std::vector<std::uint8_t> bytes(100000, 0x80);
    bytes.push_back(0x05);
    auto quantity = VLMIDIVariableLengthQuantity::read(bytes);
    EXPECT_EQ(quantity.byteCount, bytes.size());
    EXPECT_EQ(quantity.value, 5u);
}

} // namespace
