/*
 * Checks the named setters of four filter synth units by the same table-driven helper as the
 * banks, checkNamedSetters, which takes a setter, a getter, the parameter's name, an input and the
 * value expected back. The long table runs on the pulse-width synth and covers the amplitude,
 * filter and pitch envelopes, the filter with its LFO, and the monophonic and legato switches. The
 * morphing, phase-distortion and FM tables add the values of their own oscillators.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PolysynthTesting.hpp"

#include <gtest/gtest.h>

namespace {

using polytest::checkNamedSetters;

// Accepted ranges can be wider than the declared ones, so rows named "above its declared maximum"
// or "below the declared minimum" expect the input back unchanged. Narrowing a setter to its
// declared range would fail them.
TEST(VLFilterSynthAudioUnit, NamedSettersHoldValuesToTheAcceptedRangesAndTheTreeReadsThemBack) {
    using U = VLPWMOscillatorFilterSynthAudioUnit;
    // Inputs just past a limit show where it lies: 601 becomes 600 for the vibrato rate, and a
    // resonance of 1 becomes 0.99. The bend reaches 127 semitones down here, against 48 for the
    // bank's setter. The monophonic and legato switches are numbers held between 0 and 1, so 4
    // reads back as 1 and -1 as 0.
    const polytest::NamedSetterCase<U> cases[] = {
        {"attack", &U::setAttackDuration, &U::attackDuration, "attackDuration", 150, 99},
        {"decay above its declared maximum", &U::setDecayDuration, &U::decayDuration, "decayDuration", 3, 3},
        {"sustain", &U::setSustainLevel, &U::sustainLevel, "sustainLevel", 0.5f, 0.5f},
        {"release below", &U::setReleaseDuration, &U::releaseDuration, "releaseDuration", -2, 0},
        {"bend", &U::setPitchBend, &U::pitchBend, "pitchBend", -200, -127},
        {"vibrato depth", &U::setVibratoDepth, &U::vibratoDepth, "vibratoDepth", 25, 24},
        {"vibrato rate", &U::setVibratoRate, &U::vibratoRate, "vibratoRate", 601, 600},
        {"cutoff", &U::setFilterCutoffFrequency, &U::filterCutoffFrequency, "filterCutoffFrequency", 30000, 22050},
        {"resonance", &U::setFilterResonance, &U::filterResonance, "filterResonance", 1, 0.99f},
        {"filter attack", &U::setFilterAttackDuration, &U::filterAttackDuration, "filterAttackDuration", 100, 99},
        {"filter decay", &U::setFilterDecayDuration, &U::filterDecayDuration, "filterDecayDuration", 4, 4},
        {"filter sustain", &U::setFilterSustainLevel, &U::filterSustainLevel, "filterSustainLevel", -1, 0},
        {"filter release", &U::setFilterReleaseDuration, &U::filterReleaseDuration, "filterReleaseDuration", 7, 7},
        {"envelope strength", &U::setFilterEnvelopeStrength, &U::filterEnvelopeStrength, "filterEnvelopeStrength", 2,
         1},
        {"key tracking", &U::setFilterKeyTracking, &U::filterKeyTracking, "filterKeyTracking", 0.25f, 0.25f},
        {"velocity above its declared maximum", &U::setFilterVelocity, &U::filterVelocity, "filterVelocity", 1.5f,
         1.5f},
        {"velocity", &U::setFilterVelocity, &U::filterVelocity, "filterVelocity", 3, 2},
        {"LFO depth", &U::setFilterLFODepth, &U::filterLFODepth, "filterLFODepth", 2, 1},
        {"LFO rate", &U::setFilterLFORate, &U::filterLFORate, "filterLFORate", 700, 600},
        {"pitch semitones", &U::setPitchADSRSemitones, &U::pitchADSRSemitones, "pitchADSRSemitones", -200, -100},
        {"pitch attack", &U::setPitchAttackDuration, &U::pitchAttackDuration, "pitchAttackDuration", 100, 99},
        {"pitch decay", &U::setPitchDecayDuration, &U::pitchDecayDuration, "pitchDecayDuration", 0.5f, 0.5f},
        {"pitch sustain", &U::setPitchSustainLevel, &U::pitchSustainLevel, "pitchSustainLevel", -3, 0},
        {"pitch release", &U::setPitchReleaseDuration, &U::pitchReleaseDuration, "pitchReleaseDuration", 2, 2},
        {"monophonic", &U::setIsMonophonic, &U::isMonophonic, "isMonophonic", 4, 1},
        {"legato", &U::setIsLegato, &U::isLegato, "isLegato", -1, 0},
        {"pulse width", &U::setPulseWidth, &U::pulseWidth, "pulseWidth", 1.5f, 1},
    };
    checkNamedSetters<U>(cases);

    using M = VLMorphingOscillatorFilterSynthAudioUnit;
    // As in the morphing bank, the index ends at 3.
    const polytest::NamedSetterCase<M> morph[] = {{"index", &M::setIndex, &M::index, "index", 5, 3}};
    checkNamedSetters<M>(morph);
    using P = VLPhaseDistortionOscillatorFilterSynthAudioUnit;
    // The negative half is accepted here too, so -0.5 must come back as it went in.
    const polytest::NamedSetterCase<P> pd[] = {{"phase distortion below the declared minimum", &P::setPhaseDistortion,
                                                &P::phaseDistortion, "phaseDistortion", -0.5f, -0.5f}};
    checkNamedSetters<P>(pd);
    // The FM member's own values sit at 18, 26 and 27, clear of the pitch envelope's 19 and 20.
    using FM = VLFMOscillatorFilterSynthAudioUnit;
    // The two pitch envelope rows guard against a clash of addresses, since 19 and 20 lie directly
    // after the FM value at 18. Their inputs, 7 semitones and 0.3 seconds, are within range, so
    // any other value read back would point to the wrong parameter being reached rather than to
    // clamping.
    const polytest::NamedSetterCase<FM> fm[] = {
        {"carrier", &FM::setCarrierMultiplier, &FM::carrierMultiplier, "carrierMultiplier", 2000, 1000},
        {"modulator", &FM::setModulatingMultiplier, &FM::modulatingMultiplier, "modulatingMultiplier", 3, 3},
        {"index", &FM::setModulationIndex, &FM::modulationIndex, "modulationIndex", 5, 5},
        {"pitch semitones beside them", &FM::setPitchADSRSemitones, &FM::pitchADSRSemitones, "pitchADSRSemitones", 7,
         7},
        {"pitch attack beside them", &FM::setPitchAttackDuration, &FM::pitchAttackDuration, "pitchAttackDuration", 0.3f,
         0.3f},
    };
    checkNamedSetters<FM>(fm);
}

}  // namespace
