#pragma once

#include <cstdint>
#include <string_view>

// The record by which a unit class is found: type, subtype, manufacturer, flags and
// flags mask. Types, subtypes and manufacturers are four-character codes.
struct AudioComponentDescription {
    std::uint32_t componentType = 0;
    std::uint32_t componentSubType = 0;
    std::uint32_t componentManufacturer = 0;
    std::uint32_t componentFlags = 0;
    std::uint32_t componentFlagsMask = 0;

    bool operator==(const AudioComponentDescription&) const = default;
};

// Options of an instantiation request.
using AudioComponentInstantiationOptions = std::uint32_t;

// Component flag of units that are safe to load in a sandbox.
inline constexpr std::uint32_t kAudioComponentFlag_SandboxSafe = 2;

namespace platform {

// The code of a four-character string, first character in the most significant byte;
// 0 for a string of another length. Any thread.
constexpr std::uint32_t fourCharCode(std::string_view text) noexcept {
    if (text.size() != 4) return 0;
    std::uint32_t code = 0;
    for (char c : text) code = (code << 8) | static_cast<unsigned char>(c);
    return code;
}

} // namespace platform
