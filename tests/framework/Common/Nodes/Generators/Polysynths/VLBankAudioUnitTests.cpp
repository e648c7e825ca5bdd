/*
 * Runs tables of cases through the shared checkNamedSetters to pin how the named setters of four
 * oscillator bank units, pulse-width, morphing, phase-distortion and FM, clamp what they are
 * given. A row joins a setter, its getter and the parameter's name to an input and the value
 * expected back, so a change of range in a unit shows up as one failing row. A separate test reads
 * two getters on a unit that has had no set.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PolysynthTesting.hpp"

#include <gtest/gtest.h>

namespace {

using polytest::UnitRig;
using polytest::checkNamedSetters;

TEST(VLBankAudioUnit, NamedSettersHoldValuesToTheSetterRangesAndTheTreeReadsThemBack) {
    using U = VLPWMOscillatorBankAudioUnit;
    // The last two numbers of a row are the input and the value read back. Equal numbers mean the
    // input is accepted as it stands, as with an attack of 5; different ones show the limit, as
    // with 150 held to 99.
    const polytest::NamedSetterCase<U> cases[] = {
        {"attack above its declared maximum", &U::setAttackDuration, &U::attackDuration, "attackDuration", 5, 5},
        {"attack", &U::setAttackDuration, &U::attackDuration, "attackDuration", 150, 99},
        {"decay", &U::setDecayDuration, &U::decayDuration, "decayDuration", 2.5f, 2.5f},
        {"sustain below", &U::setSustainLevel, &U::sustainLevel, "sustainLevel", -1, 0},
        {"release", &U::setReleaseDuration, &U::releaseDuration, "releaseDuration", 120, 99},
        // The setter takes twice the bend the tree and ramps may.
        {"bend past the tree's range", &U::setPitchBend, &U::pitchBend, "pitchBend", 36, 36},
        {"bend below", &U::setPitchBend, &U::pitchBend, "pitchBend", -60, -48},
        {"vibrato depth", &U::setVibratoDepth, &U::vibratoDepth, "vibratoDepth", 30, 24},
        {"vibrato rate", &U::setVibratoRate, &U::vibratoRate, "vibratoRate", 1000, 600},
        {"detuning", &U::setDetuningOffset, &U::detuningOffset, "detuningOffset", -150, -100},
        {"pulse width", &U::setPulseWidth, &U::pulseWidth, "pulseWidth", 1.5f, 1},
    };
    checkNamedSetters<U>(cases);

    using M = VLMorphingOscillatorBankAudioUnit;
    // Index 5 stops at 3, the highest table number the morphing bank takes.
    const polytest::NamedSetterCase<M> morph[] = {{"index", &M::setIndex, &M::index, "index", 5, 3}};
    checkNamedSetters<M>(morph);
    using P = VLPhaseDistortionOscillatorBankAudioUnit;
    // The setter's range runs below the declared minimum, so -0.5 comes back unchanged, while 2 is
    // cut to the upper limit of 1.
    const polytest::NamedSetterCase<P> pd[] = {
        {"phase distortion below the declared minimum", &P::setPhaseDistortion, &P::phaseDistortion,
         "phaseDistortion", -0.5f, -0.5f},
        {"phase distortion", &P::setPhaseDistortion, &P::phaseDistortion, "phaseDistortion", 2, 1},
    };
    checkNamedSetters<P>(pd);
    using FM = VLFMOscillatorBankAudioUnit;
    const polytest::NamedSetterCase<FM> fm[] = {
        {"carrier", &FM::setCarrierMultiplier, &FM::carrierMultiplier, "carrierMultiplier", 2000, 1000},
        {"modulator", &FM::setModulatingMultiplier, &FM::modulatingMultiplier, "modulatingMultiplier", 3, 3},
        {"index", &FM::setModulationIndex, &FM::modulationIndex, "modulationIndex", -1, 0},
    };
    checkNamedSetters<FM>(fm);
}

// Both getters must read 0 on a fresh unit, so a caller can't take them for the defaults the sound
// starts from.
TEST(VLBankAudioUnit, ANamedGetterIsZeroBeforeItsFirstSet) {
    UnitRig<VLPWMOscillatorBankAudioUnit> rig(2, false);
    EXPECT_EQ(rig.unit->sustainLevel(), 0.0f);
    EXPECT_EQ(rig.unit->pulseWidth(), 0.0f);
}

}  // namespace
