/*
 * Defines the numbers by which the unit, its tree and the kernel refer to the same sampler value,
 * together with the tree's rows and two setting orders. An address doubles as an index into arrays
 * sized by kAddressCount. The rows supply names, ranges and defaults to the tree, while the
 * kernel's own tables decide how a value is applied. The unit and node orders are separate lists,
 * so a new parameter has to be placed in each one that should set it.
 */
#pragma once

#include "framework/core/VLNodeParameter.hpp"

#include <cstddef>

// The sampler's parameter addresses and the rows of its unit's parameter tree.
struct VLSamplerParameters {
    // The values run from 0 to 40 without gaps because they index arrays directly. Related values
    // are not always neighbours: filterEnable and restartVoiceLFO sit between the filter and pitch
    // envelopes.
    enum Address : AUParameterAddress {
        masterVolume = 0,
        // In semitones; the kernel copies the ramped value into the core's pitchOffset.
        pitchBend = 1,
        vibratoDepth = 2,
        // In hertz. The kernel's ramp starts at 5, the same as the default in the tree.
        vibratoFrequency = 3,
        voiceVibratoDepth = 4,
        voiceVibratoFrequency = 5,
        // A ratio rather than a frequency: it ends up in the core's cutoffMultiple, and the tree
        // starts it at 4. The separate userCutoff is a different setting.
        filterCutoff = 6,
        // Reaches the core as cutoffEnvelopeStrength.
        filterStrength = 7,
        // Callers use decibels, from -20 to 20 in the tree. The kernel holds the converted factor,
        // 10 down to 0.1 over that range, and glides that factor, not the decibels.
        filterResonance = 8,
        // In seconds per octave, so at 0.5 a glide over two octaves would take 1 second.
        glideRate = 9,
        // The first of the envelope values, which are passed to the core's setters without a ramp;
        // changing rampDuration does not affect them.
        attackDuration = 10,
        holdDuration = 11,
        decayDuration = 12,
        // A fraction from 0 to 1 that defaults to 1, as filterSustainLevel does, whereas
        // pitchSustainLevel defaults to 0.
        sustainLevel = 13,
        releaseHoldDuration = 14,
        releaseDuration = 15,
        filterAttackDuration = 16,
        filterDecayDuration = 17,
        filterSustainLevel = 18,
        filterReleaseDuration = 19,
        // A flag that defaults to 0, so the unit sets the filter off at construction.
        filterEnable = 20,
        restartVoiceLFO = 21,
        pitchAttackDuration = 22,
        pitchDecayDuration = 23,
        pitchSustainLevel = 24,
        pitchReleaseDuration = 25,
        // Glides in the kernel although its row is marked kPlain: kRampAddresses decides what is
        // ramped, not the row's flags.
        pitchADSRSemitones = 26,
        // Also written by the unit's setLoop, whose bridge function sends 1 or 0 to this address.
        loopThruRelease = 27,
        monophonic = 28,
        legato = 29,
        isOSC = 30,
        // A whole number from 0 to 127 in the tree. The unit's setting order omits it, but the
        // node's push order includes it.
        oscWidth = 31,
        isVintageFilterADSR = 32,
        isJunoFilter = 33,
        isGlideOn = 34,
        // Handled as a whole number. The tree's default is also its upper limit, 22050.
        userCutoff = 35,
        keyATuning = 36,
        // The tree allows 1 to 64, but a direct kernel call can pass other numbers; the kernel
        // then reads back a value limited to its own range.
        numberOfVoices = 37,
        // Runs from -2 to 2 and is stored unconverted, since the unsigned conversion would turn
        // every negative setting into 0.
        keyTracking = 38,
        // A fraction from 0 to 1, also stored unconverted; treated as a flag, 0.4 would become 0.
        filterEnvelopeVelocityScaling = 39,
        // In seconds. It has no row in the tree, so it is set on the kernel directly, where it
        // changes the length of every ramp.
        rampDuration = 40,
    };
    // Must stay one above the largest address. It sizes the unit's numbers_ and the kernel's
    // readBack_, and the kernel indexes the latter without a bounds check.
    static constexpr std::size_t kAddressCount = 41;

    // Carried by the rows of addresses 0 to 9. It describes the parameter to users of the tree and
    // does not itself cause a glide.
    static constexpr AudioUnitParameterOptions kRamped = VLNodeParameter::kStandardFlags;
    static constexpr AudioUnitParameterOptions kPlain =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    using Unit = AudioUnitParameterUnit;

    // The tree's children in their order; each default is the value the unit sets.
    static constexpr VLNodeParameter tree[] = {
        {"masterVolume", "Master Volume", masterVolume, 0, 1, Unit::Generic, 1, kRamped},
        {"pitchBend", "Pitch Offset (semitones)", pitchBend, -1000, 1000, Unit::RelativeSemiTones, 0, kRamped},
        {"vibratoDepth", "Vibrato amount (semitones)", vibratoDepth, 0, 24, Unit::RelativeSemiTones, 0, kRamped},
        {"vibratoFrequency", "Vibrato Speed (hz)", vibratoFrequency, 0, 200, Unit::Hertz, 5, kRamped},
        {"voiceVibratoDepth", "Per-Voice Vibrato amount (semitones)", voiceVibratoDepth, 0, 24,
         Unit::RelativeSemiTones, 0, kRamped},
        {"voiceVibratoFrequency", "Per-Voice Vibrato Speed (hz)", voiceVibratoFrequency, 0, 200, Unit::Hertz, 5,
         kRamped},
        {"filterCutoff", "Filter cutoff (harmonic))", filterCutoff, 1, 1000, Unit::Ratio, 4, kRamped},
        {"filterStrength", "Filter EG strength", filterStrength, 0, 1000, Unit::Ratio, 20, kRamped},
        {"filterResonance", "Filter resonance (dB))", filterResonance, -20, 20, Unit::Decibels, 0, kRamped},
        {"glideRate", "Glide rate (sec/octave))", glideRate, 0, 10, Unit::Seconds, 0, kRamped},
        {"attackDuration", "Amplitude Attack duration (seconds)", attackDuration, 0, 1000, Unit::Seconds, 0, kPlain},
        {"holdDuration", "Amplitude Hold duration (seconds)", holdDuration, 0, 1000, Unit::Seconds, 0, kPlain},
        {"decayDuration", "Amplitude Decay duration (seconds)", decayDuration, 0, 1000, Unit::Seconds, 0, kPlain},
        {"sustainLevel", "Amplitude Sustain level (fraction)", sustainLevel, 0, 1, Unit::Generic, 1, kPlain},
        {"releaseHoldDuration", "Amplitude Release-Hold duration (seconds)", releaseHoldDuration, 0, 1000,
         Unit::Seconds, 0, kPlain},
        {"releaseDuration", "Amplitude Release duration (seconds)", releaseDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"filterAttackDuration", "Filter Attack duration (seconds)", filterAttackDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"filterDecayDuration", "Filter Decay duration (seconds)", filterDecayDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"filterSustainLevel", "Filter Sustain level (fraction)", filterSustainLevel, 0, 1, Unit::Generic, 1, kPlain},
        {"filterReleaseDuration", "Filter Release duration (seconds)", filterReleaseDuration, 0, 1000, Unit::Seconds,
         0, kPlain},
        {"filterEnable", "Filter Enable", filterEnable, 0, 1, Unit::Boolean, 0, kPlain},
        {"restartVoiceLFO", "Restart Voice LFO", restartVoiceLFO, 0, 1, Unit::Boolean, 0, kPlain},
        {"pitchAttackDuration", "Pitch Attack duration (seconds)", pitchAttackDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"pitchDecayDuration", "Pitch Decay duration (seconds)", pitchDecayDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"pitchSustainLevel", "Pitch Sustain level (fraction)", pitchSustainLevel, 0, 1, Unit::Generic, 0, kPlain},
        {"pitchReleaseDuration", "Pitch Release duration (seconds)", pitchReleaseDuration, 0, 1000, Unit::Seconds, 0,
         kPlain},
        {"pitchADSRSemitones", "Pitch EG Amount", pitchADSRSemitones, -100, 100, Unit::Generic, 0, kPlain},
        {"loopThruRelease", "Loop Thru Release", loopThruRelease, 0, 1, Unit::Boolean, 0, kPlain},
        {"monophonic", "Monophonic Mode", monophonic, 0, 1, Unit::Boolean, 0, kPlain},
        {"legato", "Legato Mode", legato, 0, 1, Unit::Boolean, 0, kPlain},
        {"isOSC", "OSC Mode", isOSC, 0, 1, Unit::Boolean, 0, kPlain},
        {"oscWidth", "Osc Width", oscWidth, 0, 127, Unit::Generic, 0, kPlain},
        {"keyTracking", "Key Tracking", keyTracking, -2, 2, Unit::Generic, 1, kPlain},
        {"filterEnvelopeVelocityScaling", "Filter Envelope Velocity Scaling", filterEnvelopeVelocityScaling, 0, 1,
         Unit::Generic, 0, kPlain},
        {"isVintageFilterADSR", "Vintage Filter ADSR", isVintageFilterADSR, 0, 1, Unit::Boolean, 0, kPlain},
        {"isJunoFilter", "Juno Filter", isJunoFilter, 0, 1, Unit::Boolean, 0, kPlain},
        {"isGlideOn", "Glide On", isGlideOn, 0, 1, Unit::Boolean, 1, kPlain},
        {"keyATuning", "Key A Tuning", keyATuning, 100, 1000, Unit::Generic, 440, kPlain},
        {"numberOfVoices", "Number of Voices", numberOfVoices, 1, 64, Unit::Generic, 64, kPlain},
        {"userCutoff", "User Cutoff", userCutoff, 0, 22050, Unit::Generic, 22050, kPlain},
    };

    // The order in which the unit sets its tree's values at construction ("Osc Width" is left unset).
    static constexpr Address unitSettingOrder[] = {
        masterVolume, pitchBend, vibratoDepth, vibratoFrequency, voiceVibratoDepth, voiceVibratoFrequency,
        filterCutoff, filterStrength, filterResonance, glideRate, attackDuration, holdDuration, decayDuration,
        sustainLevel, releaseHoldDuration, releaseDuration, filterAttackDuration, filterDecayDuration,
        filterSustainLevel, filterReleaseDuration, filterEnable, restartVoiceLFO, pitchAttackDuration,
        pitchDecayDuration, pitchSustainLevel, pitchReleaseDuration, pitchADSRSemitones, loopThruRelease,
        monophonic, legato, isOSC, isVintageFilterADSR, isJunoFilter, isGlideOn, userCutoff, keyATuning,
        numberOfVoices, keyTracking, filterEnvelopeVelocityScaling,
    };

    // The order in which the node pushes its values to the kernel at construction.
    static constexpr Address nodePushOrder[] = {
        masterVolume, pitchBend, vibratoDepth, vibratoFrequency, voiceVibratoDepth, voiceVibratoFrequency,
        filterCutoff, filterStrength, filterResonance, attackDuration, holdDuration, decayDuration, sustainLevel,
        releaseHoldDuration, releaseDuration, filterAttackDuration, filterDecayDuration, filterSustainLevel,
        filterReleaseDuration, filterEnable, restartVoiceLFO, pitchAttackDuration, pitchDecayDuration,
        pitchSustainLevel, pitchReleaseDuration, pitchADSRSemitones, glideRate, loopThruRelease, monophonic, legato,
        keyTracking, filterEnvelopeVelocityScaling, isOSC, oscWidth, isVintageFilterADSR, isJunoFilter, isGlideOn,
        userCutoff, keyATuning, numberOfVoices,
    };
};
