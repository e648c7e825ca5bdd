#pragma once

#include <cstdint>
#include <string_view>

// A four-character code from a string: `fourCC("aufx")` (Swift `fourCC(_:)`).
// The four UTF-8 bytes in order, the first in the most significant byte:
// "aufx" gives 1635083896. A string that is not exactly four bytes long gives 0
// (every caller passes a four-character literal). Pure; any thread.
constexpr std::uint32_t fourCC(std::string_view code) noexcept {
    if (code.size() != 4) return 0;
    std::uint32_t result = 0;
    for (char c : code) result = (result << 8) + static_cast<unsigned char>(c);
    return result;
}
