#pragma once

#include "platform/audiounit/AudioComponentDescription.hpp"

#include <cstdint>

namespace platform {

// The platform's built-in effect units, each a unit class registered under its platform
// description: type 'aufx', its subtype, manufacturer 'appl', flags 0.

// The description of a built-in effect of `subType`. Any thread.
constexpr AudioComponentDescription builtInEffectDescription(std::uint32_t subType) noexcept {
    return {fourCharCode("aufx"), subType, fourCharCode("appl"), 0, 0};
}

// Registers (again) every built-in effect unit class; registering again restores a class
// a test replaced. Control thread.
void registerBuiltInEffectUnits();

// Registers them once per process; `AVAudioUnitEffect::create` calls it. Control thread.
void ensureBuiltInEffectUnits();

} // namespace platform
