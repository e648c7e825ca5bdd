#pragma once

// Byte helpers of the MIDI layer: static conversions, the bit and hexadecimal
// views of a byte and the hexadecimal reading of a byte list.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class MIDIHelper {
public:
    // msb × 2^24 + data1 × 2^16 + data2 × 2^8 + lsb. Any thread.
    static std::uint32_t convertTo32Bit(std::uint8_t msb, std::uint8_t data1, std::uint8_t data2, std::uint8_t lsb);
    // msb × 256 + lsb. Any thread.
    static std::uint16_t convertTo16Bit(std::uint8_t msb, std::uint8_t lsb);
    // The bytes in decimal with nothing between them ([1, 23] gives "123"). Any thread.
    static std::string convertToString(std::span<const std::uint8_t> bytes);
    // The bytes as UTF-8 text; none when they are not valid UTF-8. Any thread.
    static std::optional<std::string> convertToASCII(std::span<const std::uint8_t> bytes);

    MIDIHelper() = delete;
};

// The high four bits of a byte. Any thread.
constexpr std::uint8_t highBit(std::uint8_t byte) { return static_cast<std::uint8_t>((byte >> 4) & 0x0F); }
// The low four bits of a byte. Any thread.
constexpr std::uint8_t lowBit(std::uint8_t byte) { return static_cast<std::uint8_t>(byte & 0x0F); }
// "0x" and two upper-case hexadecimal digits. Any thread.
std::string hex(std::uint8_t byte);
// Every byte as two upper-case hexadecimal digits, nothing between them. Any thread.
std::string hexDigitString(std::span<const std::uint8_t> bytes);
// The bytes read as one big-endian signed 64-bit number; none when empty or too large. Any thread.
std::optional<std::int64_t> hexIntegerValue(std::span<const std::uint8_t> bytes);
