/*
 * Checks the five filter synth units by rendering notes through a UnitRig and measuring pitch,
 * level, spectrum, vibrato and held parameter values. The sound tests follow one order: set tables
 * and parameters, start a note, render, then measure a stretch after the onset. Several compare a
 * unit with a figure worked out independently or with the oscillator bank of the same kind.
 * Templates over the unit class let one check serve different members. The last two tests hand the
 * members to shared kits, one for general kernel checks and one for fixed checksums.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PolysynthTesting.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/PhysicalModelTesting.hpp"
#include "framework/Common/Nodes/Generators/SoundMeasures.hpp"

#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using polytest::UnitRig;
using F = VLFilterSynthParameters;

// Puts the cutoff at 22050 Hz, the top of its accepted range and half the 44100 Hz rate, so the
// filter takes as little as possible from the note being measured. The address belongs to the
// filter synths' parameter set; openNote looks rows up by identifier instead, because it serves
// the banks too.
template <class Unit>
void openFilter(Unit& unit) {
    unit.setValue(F::filterCutoffFrequency, 22050.0f);
}

// Renders one second per case and estimates the pitch from the signal's crossings between samples
// 2000 and 44100, which leaves out the first 45 ms. The result must lie within 0.05 percent, which
// is 0.22 Hz at 440 Hz.
template <class Unit>
void checkOpenPitch(const char* name) {
    // The bend counts semitones: note 60 bent by 12 must sound as note 72 at 523.251 Hz, and note
    // 69 bent by -12 falls an octave from 440 to 220 Hz.
    struct Case { int note; float bend; double expected; };
    for (const Case c : {Case{69, 0, 440.0}, Case{60, 12, 523.251}, Case{69, -12, 220.0}}) {
        SCOPED_TRACE(std::string(name) + " note " + std::to_string(c.note) + " bend " + std::to_string(c.bend));
        UnitRig<Unit> rig;
        polytest::prepareSine(*rig.unit);
        openFilter(*rig.unit);
        rig.unit->setValue(F::attackDuration, 0.0f);
        rig.unit->setValue(F::pitchBend, c.bend);
        rig.unit->startNote(static_cast<std::uint8_t>(c.note), 127);
        rig.render(44100);
        // Both channels must carry identical samples, so the pitch needs measuring on one of them
        // only.
        EXPECT_EQ(rig.channel(0), rig.channel(1));
        EXPECT_NEAR(polytest::crossingFrequency(rig.channel(0), 44100.0, 2000, 44100), c.expected,
                    0.0005 * c.expected);
    }
}

TEST(VLFilterSynthDSPKernel, EveryMemberSoundsItsNoteUnderTheBend) {
    checkOpenPitch<VLPWMOscillatorFilterSynthAudioUnit>("pulse width");
    checkOpenPitch<VLMorphingOscillatorFilterSynthAudioUnit>("morphing");
    checkOpenPitch<VLPhaseDistortionOscillatorFilterSynthAudioUnit>("phase distortion");
    checkOpenPitch<VLOscillatorFilterSynthAudioUnit>("oscillator");
    checkOpenPitch<VLFMOscillatorFilterSynthAudioUnit>("FM");
}

TEST(VLFilterSynthDSPKernel, AFullVoiceSettlesAtHalfTheLaddersPassBandGain) {
    // A constant table at velocity 127: the ladder passes a constant with the gain
    // 1 / (1 + 2.05 resonance) of its feedback loop, and the mix halves every voice.
    struct Case { float cutoff, resonance; };
    // The expected levels are 0.5 / 1 = 0.5 at resonance 0, 0.5 / 2.025 = 0.247 at 0.5 and 0.5 /
    // 3.0295 = 0.165 at 0.99. The cutoff changes as well but is absent from the formula, since a
    // constant lies in the pass band whatever the cutoff.
    for (const Case c : {Case{22050, 0}, Case{800, 0.5f}, Case{200, 0.99f}}) {
        SCOPED_TRACE(c.cutoff);
        UnitRig<VLOscillatorFilterSynthAudioUnit> rig;
        polytest::fillTables(*rig.unit, 256, 1.0f);
        rig.unit->setValue(F::attackDuration, 0.0f);
        rig.unit->setValue(F::filterCutoffFrequency, c.cutoff);
        rig.unit->setValue(F::filterResonance, c.resonance);
        rig.unit->startNote(60, 127);
        // Only the last sample is compared, so the render must outlast the filter's settling;
        // 16384 frames are about 0.37 s.
        rig.render(16384);
        const double expected = 0.5 / (1.0 + 2.05 * c.resonance);
        EXPECT_NEAR(rig.channel(0).back(), expected, 0.002 * expected);
        EXPECT_EQ(rig.channel(1), rig.channel(0));
    }
}

// The unit's address of the row `identifier`.
template <class Unit>
AUParameterAddress addressOf(const char* identifier) {
    // Wrapping the identifier in a string_view makes this a comparison of characters, not of
    // pointers.
    for (const VLPolyphonicParameter& row : Unit::KernelType::table)
        if (std::string_view(row.tree.identifier) == identifier) return row.tree.address;
    // ADD_FAILURE marks the test as failed without stopping it, so the caller carries on with
    // address 0 and what it measures afterwards says nothing about the wanted parameter.
    ADD_FAILURE() << "no row " << identifier;
    return 0;
}

// Note 69 from a fresh unit playing sines (a pulse of width 0.5 on the pulse-width members)
// at no attack, its filter fully open where it has one.
template <class Unit>
std::vector<float> openNote(std::uint8_t velocity) {
    UnitRig<Unit> rig;
    polytest::prepareSine(*rig.unit);
    rig.unit->setValue(addressOf<Unit>("attackDuration"), 0.0f);
    // The unit may be a bank, whose table need not have filter rows, so the optional settings are
    // found by walking the table and a missing one is passed over silently. The attack goes
    // through addressOf, which reports a missing row.
    for (const VLPolyphonicParameter& row : Unit::KernelType::table) {
        const std::string_view id = row.tree.identifier;
        if (id == "filterCutoffFrequency") rig.unit->setValue(row.tree.address, 22050.0f);
        if (id == "filterResonance") rig.unit->setValue(row.tree.address, 0.0f);
        if (id == "pulseWidth") rig.unit->setValue(row.tree.address, 0.5f);
    }
    rig.unit->startNote(69, velocity);
    // The 32768 frames reach exactly the end of the window that checkOpenAsTheBank measures, so
    // the two numbers have to change together.
    rig.render(32768);
    return rig.channel(0);
}

// `curve`: the synth's velocity 64 against 127 where it is not the bank's (the pulse-width
// synth's is linear).
template <class Synth, class Bank>
void checkOpenAsTheBank(const char* name, bool sine, double curve = 0.0) {
    SCOPED_TRACE(name);
    // Each note comes from a fresh unit, so the loud and soft takes of one class differ in
    // velocity alone. Levels are measured from sample 4096, about 93 ms after the start.
    const auto synthLoud = openNote<Synth>(127), synthSoft = openNote<Synth>(64);
    const auto bankLoud = openNote<Bank>(127), bankSoft = openNote<Bank>(64);
    const double synth = pmtest::rms(synthLoud, 4096, 32768), bank = pmtest::rms(bankLoud, 4096, 32768);
    // A margin of 0.1 dB is a difference of about 1.2 percent in amplitude.
    EXPECT_NEAR(20.0 * std::log10(synth / bank), 0.0, 0.1) << "level " << synth << " where the bank gives " << bank;
    const double synthCurve = pmtest::rms(synthSoft, 4096, 32768) / synth;
    // A positive curve replaces the bank's measured ratio: the pulse-width synth passes 64 / 127,
    // about 0.504. The default of 0 makes the bank's own soft-to-loud ratio the reference.
    const double bankCurve = curve > 0.0 ? curve : pmtest::rms(bankSoft, 4096, 32768) / bank;
    EXPECT_NEAR(synthCurve, bankCurve, 0.005 * bankCurve) << "velocity 64 against 127";
    // A pure sine has nothing at 880 or 1320 Hz, so these levels show distortion added on the way
    // out. -60 dB is one thousandth of the amplitude. The pulse-width pair passes false because a
    // pulse has harmonics of its own.
    if (sine) {
        const soundmeasure::Spectrum spectrum(synthLoud, 44100.0, 4096, 16384);
        EXPECT_LT(spectrum.levelDb(3 * 440.0, 440.0), -60.0) << "the third harmonic of a sine";
        EXPECT_LT(spectrum.levelDb(2 * 440.0, 440.0), -60.0) << "the second harmonic of a sine";
    }
}

TEST(VLFilterSynthDSPKernel, WithItsFilterOpenEveryMemberSoundsAsItsOscillatorBank) {
    checkOpenAsTheBank<VLOscillatorFilterSynthAudioUnit, VLOscillatorBankAudioUnit>("oscillator", true);
    checkOpenAsTheBank<VLFMOscillatorFilterSynthAudioUnit, VLFMOscillatorBankAudioUnit>("FM", true);
    checkOpenAsTheBank<VLMorphingOscillatorFilterSynthAudioUnit, VLMorphingOscillatorBankAudioUnit>("morphing", true);
    checkOpenAsTheBank<VLPhaseDistortionOscillatorFilterSynthAudioUnit, VLPhaseDistortionOscillatorBankAudioUnit>(
        "phase distortion", true);
    checkOpenAsTheBank<VLPWMOscillatorFilterSynthAudioUnit, VLPWMOscillatorBankAudioUnit>("pulse width", false,
                                                                                          64.0 / 127.0);
}

TEST(VLFilterSynthDSPKernel, KeyTrackingFollowsTheNoteAsAnIndependentComputationSays) {
    struct Case { float bent, cutoff, tracking; };
    const Case cases[] = {{261.62f, 1000, 0.5f}, {523.24f, 2000, 1.0f}, {10000, 100, 0.25f}, {150, 22050, 1}};
    // For 261.62 Hz, r is 2, so e = 1 / (12 - 1) = 0.0909 and 2^e - 1 = 0.065. With (22050 - 1000)
    // / 3.33 = 6321 and tracking 0.5 the offset is 205.6, the figure tested again after the loop.
    // The last case has its cutoff at 22050, where the first factor, and with it the offset, is 0.
    for (const Case& c : cases) {
        const double r = c.bent / 130.81;
        const double e = std::max(1.0 / (12.0 - std::log2(r)), 1.0 / 24.0);
        const double expected = (22050.0 - c.cutoff) / 3.33 * (std::pow(r, e) - 1.0) * c.tracking;
        // The tolerance is relative for offsets above 1 and fixed at 0.001 below that, so the case
        // expecting 0 still has a margin.
        EXPECT_NEAR(keyTrackingOffset(c.bent, c.cutoff, c.tracking), expected, 1e-3 * std::max(1.0, expected))
            << c.bent;
    }
    EXPECT_NEAR(keyTrackingOffset(261.62f, 1000, 0.5f), 205.6f, 0.1f);

    // In sound: a low cutoff opens with key tracking for a note above 130.81 Hz only.
    auto level = [](int note, float tracking) {
        UnitRig<VLPWMOscillatorFilterSynthAudioUnit> rig;
        rig.unit->setValue(F::attackDuration, 0.0f);
        rig.unit->setValue(F::filterCutoffFrequency, 100.0f);
        rig.unit->setValue(F::filterKeyTracking, tracking);
        rig.unit->startNote(static_cast<std::uint8_t>(note), 127);
        rig.render(8192);
        // Summing squares over the last 4096 frames gives energy, not amplitude, so the factor of
        // 2 asked for below is about 3 dB.
        double sum = 0.0;
        for (float x : rig.tail(4096)) sum += double(x) * x;
        return sum;
    };
    EXPECT_GT(level(72, 1.0f), 2.0 * level(72, 0.0f)) << "note 72 at 523 Hz";
    // The comparison is exact: below 130.81 Hz the tracking amount must not alter the result even
    // by rounding.
    EXPECT_EQ(level(47, 1.0f), level(47, 0.0f)) << "note 47 at 123 Hz gets no offset";
}

// The number of vibrato cycles over two seconds of a 440 Hz note at 5 Hz, one semitone.
template <class Unit>
int vibratoCycles() {
    UnitRig<Unit> rig;
    polytest::prepareSine(*rig.unit);
    openFilter(*rig.unit);
    rig.unit->setValue(F::attackDuration, 0.0f);
    rig.unit->setValue(F::vibratoDepth, 1.0f);
    rig.unit->setValue(F::vibratoRate, 5.0f);
    rig.unit->startNote(69, 127, 440.0f);
    rig.render(88200, 100);
    std::vector<double> track;
    // Each window of 441 samples spans 10 ms, or 4.4 periods of 440 Hz, and starts 2.5 ms after
    // the previous one. Even a vibrato at 10 Hz then has about 40 windows per cycle, enough to
    // follow its sweep.
    for (std::size_t from = 0; from + 441 <= rig.channel(0).size(); from += 110)
        track.push_back(polytest::crossingFrequency(rig.channel(0), 44100.0, from, from + 441));
    int rises = 0;
    // A cycle counts once, where the track climbs from below 440 Hz to 440 or above. Two seconds
    // at 5 Hz give 10 climbs.
    for (std::size_t i = 1; i < track.size(); ++i) rises += track[i - 1] < 440.0 && track[i] >= 440.0;
    return rises;
}

// The margin of 1 allows for a cycle cut off at either end of the render. The morphing unit is
// given the same rate of 5 and must still show 20 climbs, which is 10 Hz.
TEST(VLFilterSynthDSPKernel, TheMorphingMembersVibratoRunsAtTwiceTheRate) {
    EXPECT_NEAR(vibratoCycles<VLPWMOscillatorFilterSynthAudioUnit>(), 10, 1);
    EXPECT_NEAR(vibratoCycles<VLOscillatorFilterSynthAudioUnit>(), 10, 1);
    EXPECT_NEAR(vibratoCycles<VLMorphingOscillatorFilterSynthAudioUnit>(), 20, 1);
}

TEST(VLFilterSynthDSPKernel, ValuesAreHeldToTheirAcceptedRangesOnEveryPath) {
    // The held value is what must come back: 150 is lowered to 99 and -200 raised to -127, while
    // filterVelocity keeps 1.5 because that lies within its range.
    struct Case { AUParameterAddress address; float input, held; };
    const Case cases[] = {
        {F::attackDuration, 150, 99}, {F::filterResonance, 1, 0.99f}, {F::pitchBend, -200, -127},
        {F::filterVelocity, 1.5f, 1.5f}, {F::filterCutoffFrequency, 30000, 22050}, {F::pitchADSRSemitones, 200, 100},
        {VLPWMOscillatorFilterSynthMember::pulseWidth, 1.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        UnitRig<VLPWMOscillatorFilterSynthAudioUnit> rig(2, false);
        rig.unit->setValue(c.address, c.input);
        EXPECT_EQ(rig.unit->value(c.address), c.held);
        // The same input goes in again through the parameter tree and is read at the kernel, so
        // the limits are required of tree users as well as of callers of the unit's setter.
        rig.unit->parameterTree()->parameterWithAddress(c.address)->setValue(c.input);
        EXPECT_EQ(rig.kernel().getParameter(c.address), c.held);
    }
    UnitRig<VLPhaseDistortionOscillatorFilterSynthAudioUnit> pd(2, false);
    pd.unit->setValue(VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion, -0.5f);
    EXPECT_EQ(pd.unit->value(VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion), -0.5f);
    UnitRig<VLOscillatorFilterSynthAudioUnit> osc(2, false);
    // A write to an address this member lacks must be dropped and read back as 0. In the FM member
    // the same numbers are real parameters: 18 is the carrier multiplier and 26 the modulating
    // multiplier.
    osc.kernel().setParameter(18, 1.0f);
    osc.kernel().setParameter(26, 1.0f);
    EXPECT_EQ(osc.kernel().getParameter(18), 0.0f) << "the oscillator member has no address 18";
    EXPECT_EQ(osc.kernel().getParameter(26), 0.0f);
    UnitRig<VLMorphingOscillatorFilterSynthAudioUnit> morph(2, false);
    // The index runs up to 3, the last of four tables counted from 0, so 5 is held at 3.
    morph.unit->setValue(VLMorphingOscillatorFilterSynthMember::index, 5.0f);
    EXPECT_EQ(morph.unit->value(VLMorphingOscillatorFilterSynthMember::index), 3.0f);
}

TEST(VLFilterSynthDSPKernel, TheFMMembersOwnValuesLeaveThePitchEnvelopesAddressesAlone) {
    UnitRig<VLFMOscillatorFilterSynthAudioUnit> rig(2, false);
    const AUParameterTree& tree = *rig.unit->parameterTree();
    // The FM member's own values are not in one block: the carrier multiplier sits at 18 and the
    // other two at 26 and 27, because the pitch envelope's addresses begin at 19.
    EXPECT_EQ(tree["modulatingMultiplier"]->address(), 26u);
    EXPECT_EQ(tree["modulationIndex"]->address(), 27u);
    EXPECT_EQ(tree["pitchADSRSemitones"]->address(), 19u);
    EXPECT_EQ(tree["pitchAttackDuration"]->address(), 20u);
    // Writing 2000 must store the limit of 1000 at address 18 and leave 19 to the pitch envelope.
    // Address 26 is not written here and has to keep its 1.
    tree["carrierMultiplier"]->setValue(2000.0f);
    tree["pitchADSRSemitones"]->setValue(7.0f);
    tree["modulationIndex"]->setValue(3.0f);
    EXPECT_EQ(rig.kernel().getParameter(18), 1000.0f);
    EXPECT_EQ(rig.kernel().getParameter(19), 7.0f);
    EXPECT_EQ(rig.kernel().getParameter(27), 3.0f);
    EXPECT_EQ(rig.kernel().getParameter(26), 1.0f);
    EXPECT_EQ(tree.allParameters().size(), 28u);
}

TEST(VLFilterSynthDSPKernel, OnlyTheMorphingMemberIsSetUpFromItsConstruction) {
    UnitRig<VLMorphingOscillatorFilterSynthAudioUnit> morph(2, false);
    EXPECT_TRUE(morph.unit->isSetUp());
    UnitRig<VLPWMOscillatorFilterSynthAudioUnit> pwm(2, false);
    EXPECT_FALSE(pwm.unit->isSetUp());
    ASSERT_TRUE(pwm.unit->allocateRenderResources());
    EXPECT_TRUE(pwm.unit->isSetUp());
    EXPECT_EQ(pwm.kernel().playingNotesCount, 0);
}

TEST(VLFilterSynthDSPKernel, AnOwnTreeValueSetBeforeAllocationSoundsFromTheAllocation) {
    // Every member's init makes its own rampers current, not only the pulse-width member's.
    UnitRig<VLFMOscillatorFilterSynthAudioUnit> rig(2, false);
    rig.unit->parameterTree()->parameterWithAddress(27)->setValue(5.0f);
    ASSERT_TRUE(rig.unit->allocateRenderResources());
    // The value is read with no render in between, so a ramper still on its way to 5 would fail
    // here.
    EXPECT_EQ(rig.kernel().value(27), 5.0f);
}

// Square tables, two held notes, every modulation on.
template <class Kernel>
testkit::KernelKitOptions kitOptions(const char* name) {
    return polytest::kitOptions<Kernel>(
        name, [](std::uint32_t i) { return i < 256 ? 1.0f : -1.0f; },
        [](Kernel& kernel) {
            // The depths and strengths are non-zero so that the modulation paths affect the
            // output, and a cutoff of 3000 leaves them room to move it before the limit of 22050.
            kernel.setDirectly(F::attackDuration, 0.001f);
            kernel.setDirectly(F::filterCutoffFrequency, 3000.0f);
            kernel.setDirectly(F::filterResonance, 0.7f);
            kernel.setDirectly(F::filterEnvelopeStrength, 0.5f);
            kernel.setDirectly(F::filterLFODepth, 0.5f);
            kernel.setDirectly(F::filterLFORate, 2.0f);
            kernel.setDirectly(F::vibratoDepth, 0.5f);
            kernel.setDirectly(F::vibratoRate, 3.0f);
            kernel.setDirectly(F::pitchADSRSemitones, 3.0f);
            kernel.setDirectly(F::filterKeyTracking, 0.5f);
        },
        64);
}

TEST(VLFilterSynthDSPKernel, EveryMemberPassesTheKernelKit) {
    testkit::runKernelChecks(kitOptions<VLPWMOscillatorFilterSynthDSPKernel>("pulse-width filter synth"));
    testkit::runKernelChecks(kitOptions<VLMorphingOscillatorFilterSynthDSPKernel>("morphing filter synth"));
    testkit::runKernelChecks(
        kitOptions<VLPhaseDistortionOscillatorFilterSynthDSPKernel>("phase-distortion filter synth"));
    testkit::runKernelChecks(kitOptions<VLOscillatorFilterSynthDSPKernel>("oscillator filter synth"));
    testkit::runKernelChecks(kitOptions<VLFMOscillatorFilterSynthDSPKernel>("FM filter synth"));
}

TEST(VLFilterSynthDSPKernel, AFixedPassageRendersTheSameBitsAsBefore) {
    // The checksums depend on the exact output bits, so even a reordered floating-point sum can
    // change them, and a deliberate change of sound needs new constants. The oscillator and FM
    // rows hold the same pair, so those two members are expected to agree on this passage.
    const polytest::PinnedPassage cases[] = {
        {"pulse-width filter synth", &polytest::renderChecksum<VLPWMOscillatorFilterSynthAudioUnit>, 6824710261977199403ull,
         11024382915787858563ull},
        {"morphing filter synth", &polytest::renderChecksum<VLMorphingOscillatorFilterSynthAudioUnit>, 2328321697768609131ull,
         3363169418953412059ull},
        {"phase-distortion filter synth", &polytest::renderChecksum<VLPhaseDistortionOscillatorFilterSynthAudioUnit>, 11972747428338807331ull,
         2972342830977728531ull},
        {"oscillator filter synth", &polytest::renderChecksum<VLOscillatorFilterSynthAudioUnit>, 4409028662399971991ull,
         4106116041254413451ull},
        {"FM filter synth", &polytest::renderChecksum<VLFMOscillatorFilterSynthAudioUnit>, 4409028662399971991ull,
         4106116041254413451ull},
    };
    polytest::checkPinnedPassages(cases);
}

} // namespace
