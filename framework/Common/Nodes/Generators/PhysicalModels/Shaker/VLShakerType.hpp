#pragma once

#include <cstdint>
#include <optional>

// The shaker's instrument kinds, by raw value.
enum class VLShakerType : std::uint8_t {
    maraca = 0, cabasa = 1, sekere = 2, tambourine = 3, sleighBells = 4, bambooChimes = 5, sandPaper = 6,
    sodaCan = 7, sticks = 8, crunch = 9, bigRocks = 10, littleRocks = 11, nextMug = 12, pennyInMug = 13,
    nickleInMug = 14, dimeInMug = 15, quarterInMug = 16, francInMug = 17, pesoInMug = 18, guiro = 19,
    wrench = 20, waterDrops = 21, tunedBambooChimes = 22,
};

// The kind of raw value `raw`; none for 23 and above. Any thread.
constexpr std::optional<VLShakerType> VLShakerTypeFromRawValue(std::uint8_t raw) noexcept {
    if (raw > static_cast<std::uint8_t>(VLShakerType::tunedBambooChimes)) return std::nullopt;
    return static_cast<VLShakerType>(raw);
}
