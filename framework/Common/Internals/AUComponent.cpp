/*
 * Fills in component descriptions, the records by which an audio unit is identified. The builders
 * for the framework's own units all go through one helper, so manufacturer and flags are set in a
 * single place and the callers differ only in type and subtype.
 */
#include "framework/Common/Internals/AUComponent.hpp"

namespace {

AudioComponentDescription veloraDescription(std::uint32_t type, std::uint32_t subType) {
    return AudioComponentDescription{type, subType, veloraManufacturerCode(), kAudioComponentFlag_SandboxSafe, 0};
}

} // namespace

AudioComponentDescription effectComponentDescription(std::string_view subType) {
    return veloraDescription(platform::fourCharCode("aufx"), platform::fourCharCode(subType));
}

// Takes a subtype that is already a packed code, so no string is converted.
AudioComponentDescription effectComponentDescription(std::uint32_t subType) {
    return veloraDescription(platform::fourCharCode("aufx"), subType);
}

AudioComponentDescription generatorComponentDescription(std::string_view subType) {
    return veloraDescription(platform::fourCharCode("augn"), platform::fourCharCode(subType));
}

AudioComponentDescription instrumentComponentDescription(std::string_view subType) {
    return veloraDescription(platform::fourCharCode("aumu"), platform::fourCharCode(subType));
}

AudioComponentDescription mixerComponentDescription(std::string_view subType) {
    return veloraDescription(platform::fourCharCode("aumx"), platform::fourCharCode(subType));
}

AudioComponentDescription componentDescription(std::uint32_t type, std::uint32_t subType) {
    return veloraDescription(type, subType);
}

// Bypasses the shared helper because both the manufacturer and the flags differ from the
// framework's own units.
AudioComponentDescription appleEffectComponentDescription(std::uint32_t subType) {
    return AudioComponentDescription{platform::fourCharCode("aufx"), subType, kAppleManufacturerCode, 0, 0};
}
