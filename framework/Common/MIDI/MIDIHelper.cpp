/*
 * Packs bytes into integers and turns byte lists into decimal, hexadecimal or checked UTF-8 text.
 * The functions share no state and work only on their arguments. The two that can refuse input
 * return an empty optional, and hex passes its byte to hexDigitString as a one-element span.
 */
#include "framework/Common/MIDI/MIDIHelper.hpp"

#include <limits>

std::uint32_t MIDIHelper::convertTo32Bit(std::uint8_t msb, std::uint8_t data1, std::uint8_t data2, std::uint8_t lsb) {
    return (std::uint32_t{msb} << 24) | (std::uint32_t{data1} << 16) | (std::uint32_t{data2} << 8) | lsb;
}

std::uint16_t MIDIHelper::convertTo16Bit(std::uint8_t msb, std::uint8_t lsb) {
    return static_cast<std::uint16_t>(msb * 256 + lsb);
}

std::string MIDIHelper::convertToString(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t b : bytes) text += std::to_string(b);
    return text;
}

std::optional<std::string> MIDIHelper::convertToASCII(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        std::size_t extra;
        std::uint32_t codePoint;
        if (lead < 0x80) { extra = 0; codePoint = lead; }
        else if ((lead & 0xE0) == 0xC0) { extra = 1; codePoint = lead & 0x1F; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; codePoint = lead & 0x0F; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; codePoint = lead & 0x07; }
        else return std::nullopt;
        // Refuses a sequence cut off by the end of the list before the loop below reads past it: a
        // two-byte lead at the last index gives i + 1 == size.
        if (i + extra >= bytes.size() && extra > 0) return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return std::nullopt;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // Smallest code point for each count of extra bytes, so overlong forms are refused: 0xC0
        // 0x80 decodes to 0, which is below 0x80.
        const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < minimum[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return std::nullopt;
        i += extra + 1;
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string hex(std::uint8_t byte) { return "0x" + hexDigitString(std::span<const std::uint8_t>(&byte, 1)); }

std::string hexDigitString(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::optional<std::int64_t> hexIntegerValue(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (std::uint8_t b : bytes) {
        // Tested before the shift, since a value above 2^55 - 1 would leave the signed range once
        // moved up eight bits. Leading zero bytes keep the value at 0, so they may be of any
        // number.
        if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) >> 8)) {
            if (value != 0) return std::nullopt;
        }
        value = (value << 8) | b;
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}
