/*
 * Fixes, at compile time, the address, range, unit, default and flags of each synth parameter that
 * a host can see. A row reads identifier, display name, address, minimum, maximum, unit, default
 * and flags; filterCutoff, for one, sits at address 3, runs from 1 to 1000 and starts at 4. The
 * enumerators double as row positions, so a new parameter needs its address, its row and the
 * counts changed together.
 */
#pragma once

#include "framework/core/VLNodeParameter.hpp"

#include <cstddef>

// The synth's parameter addresses and the rows of its unit's parameter tree (addresses 0 … 13; the ramp
// duration, 14, exists in the kernel only).
struct VLSynthParameters {
    enum Address : AUParameterAddress {
        masterVolume = 0,
        pitchBend = 1,
        vibratoDepth = 2,
        filterCutoff = 3,
        filterStrength = 4,
        filterResonance = 5,
        attackDuration = 6,
        decayDuration = 7,
        sustainLevel = 8,
        releaseDuration = 9,
        filterAttackDuration = 10,
        filterDecayDuration = 11,
        filterSustainLevel = 12,
        filterReleaseDuration = 13,
        rampDuration = 14,
    };
    // One row for each address from 0 to 13. The count equals the value of rampDuration, the first
    // address without a row.
    static constexpr std::size_t kTreeCount = 14;
    // Must agree with the rows marked kRamped, which are the first six; the compiler does not
    // check this.
    static constexpr std::size_t kRampCount = 6; // addresses 0 … 5 glide

    static constexpr AudioUnitParameterOptions kRamped = VLNodeParameter::kStandardFlags;
    // Readable and writable only, with no ramp flag: the eight envelope rows, addresses 6 to 13,
    // use it.
    static constexpr AudioUnitParameterOptions kPlain =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    using Unit = AudioUnitParameterUnit;

    // The tree's children in address order; each default is the value the unit sets.
    static constexpr VLNodeParameter tree[] = {
        {"masterVolume", "Master Volume", masterVolume, 0, 1, Unit::Generic, 1, kRamped},
        {"pitchBend", "Pitch Offset (semitones)", pitchBend, -1000, 1000, Unit::RelativeSemiTones, 0, kRamped},
        {"vibratoDepth", "Vibrato amount (semitones)", vibratoDepth, 0, 24, Unit::RelativeSemiTones, 0, kRamped},
        {"filterCutoff", "Filter cutoff (harmonic))", filterCutoff, 1, 1000, Unit::Ratio, 4, kRamped},
        {"filterStrength", "Filter EG strength", filterStrength, 0, 1000, Unit::Ratio, 20, kRamped},
        {"filterResonance", "Filter resonance (dB))", filterResonance, -20, 20, Unit::Decibels, 0, kRamped},
        {"attackDuration", "Amplitude Attack duration (seconds)", attackDuration, 0, 1000, Unit::Seconds, 0, kPlain},
        {"decayDuration", "Amplitude Decay duration (seconds)", decayDuration, 0, 1000, Unit::Seconds, 0, kPlain},
        {"sustainLevel", "Amplitude Sustain level (fraction)", sustainLevel, 0, 1, Unit::Generic, 1, kPlain},
        {"releaseDuration", "Amplitude Release duration (seconds)", releaseDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"filterAttackDuration", "Filter Attack duration (seconds)", filterAttackDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"filterDecayDuration", "Filter Decay duration (seconds)", filterDecayDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"filterSustainLevel", "Filter Sustain level (fraction)", filterSustainLevel, 0, 1, Unit::Generic, 1, kPlain},
        {"filterReleaseDuration", "Filter Release duration (seconds)", filterReleaseDuration, 0, 1000, Unit::Seconds,
         0, kPlain},
    };
    // Catches a missing or surplus row, but not two rows in the wrong order or a row with the
    // wrong address.
    static_assert(std::size(tree) == kTreeCount);
};
