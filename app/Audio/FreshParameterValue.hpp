#pragma once

#include "app/Audio/BaseParameter.hpp"

// The value a parameter holds in a new instrument, which a preset or a saved state that gives
// none of it restores: its default, except the two layer modes, which a new instrument turns to
// its samplers for the default sounds (1, sampler; 0 is the oscillator banks). Any thread.
inline float freshParameterValue(BaseParameter parameter) noexcept {
    if (parameter == BaseParameter::layer1OscMode || parameter == BaseParameter::layer2OscMode) return 1.0f;
    return defaultValue(parameter);
}
