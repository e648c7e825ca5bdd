#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"

// The parameter ids of the platform's distortion unit ('aufx' 'dist' 'appl').
enum class VLDistortionParameter : AudioUnitParameterID {
    delay = 0,           // milliseconds
    decay = 1,
    delayMix = 2,        // percent form
    decimation = 3,      // percent form
    rounding = 4,        // percent form
    decimationMix = 5,   // percent form
    linearTerm = 6,      // percent form
    squaredTerm = 7,     // percent form
    cubicTerm = 8,       // percent form
    polynomialMix = 9,   // percent form
    ringModFreq1 = 10,   // hertz
    ringModFreq2 = 11,   // hertz
    ringModBalance = 12, // percent form
    ringModMix = 13,     // percent form
    softClipGain = 14,   // decibels
    finalMix = 15,       // percent form
};

constexpr AudioUnitParameterID operator+(VLDistortionParameter id) noexcept {
    return static_cast<AudioUnitParameterID>(id);
}
