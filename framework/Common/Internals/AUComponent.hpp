#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/AUParameter.hpp"
#include "platform/audiounit/AudioComponentDescription.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// Component descriptions of the framework's units, and the interfaces that tie a
// node class to its description and unit class.

// Manufacturer code of every framework unit ("VeLr") and of the platform's own ("appl").
inline std::uint32_t veloraManufacturerCode() noexcept { return platform::fourCharCode("VeLr"); }
inline constexpr std::uint32_t kAppleManufacturerCode = platform::fourCharCode("appl");

// Builders: type "aufx", "augn", "aumu" or "aumx"; manufacturer "VeLr"; flags 2; mask 0.
// A subtype string must have four characters. Any thread.
AudioComponentDescription effectComponentDescription(std::string_view subType);
AudioComponentDescription effectComponentDescription(std::uint32_t subType);
AudioComponentDescription generatorComponentDescription(std::string_view subType);
AudioComponentDescription instrumentComponentDescription(std::string_view subType);
AudioComponentDescription mixerComponentDescription(std::string_view subType);
AudioComponentDescription componentDescription(std::uint32_t type, std::uint32_t subType);
// A built-in effect of the platform: type "aufx", manufacturer "appl", flags 0.
AudioComponentDescription appleEffectComponentDescription(std::uint32_t subType);

// The options readable, writable and can-ramp.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterOptionsDefault =
    kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_CanRamp;

// The version every framework unit registers under (the highest 32-bit value).
inline constexpr std::uint32_t kVLComponentVersion = std::numeric_limits<std::uint32_t>::max();

// A type that names itself.
template <class Self>
struct Aliased {
    using _Self = Self;
};

// A node class with a static component description: `Self::ComponentDescription()`.
template <class Self>
struct AUComponent : Aliased<Self> {};

// A node class backed by a unit class of its own. `Self` provides `ComponentDescription()`
// and `kClassName`; `AudioUnitType` is made by `AUAudioUnit::make<AudioUnitType>`.
template <class Self, class AudioUnitType>
struct VLComponent : AUComponent<Self> {
    using VLAudioUnitType = AudioUnitType;

    // Registers the unit class as "Local <class name>", version 4294967295. Control thread.
    static void registerComponent() {
        AUAudioUnit::registerSubclass(&AUAudioUnit::make<AudioUnitType>, Self::ComponentDescription(),
                                      std::string("Local ") + Self::kClassName, kVLComponentVersion);
    }
};
