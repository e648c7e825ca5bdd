#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynthAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PolysynthTesting.hpp"

#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using polytest::UnitRig;
using F = VLFilterSynthParameters;

template <class Unit>
void openFilter(Unit& unit) {
    unit.setValue(F::filterCutoffFrequency, 22050.0f);
}

template <class Unit>
void checkOpenPitch(const char* name) {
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

TEST(VLFilterSynthDSPKernel, AFullVoiceGivesHalfItsFiltersOutput) {
    // A constant table at velocity 127 through a separately run ladder of the same settings.
    struct Case { float cutoff, resonance; };
    for (const Case c : {Case{22050, 0}, Case{800, 0.5f}, Case{200, 0.99f}}) {
        SCOPED_TRACE(c.cutoff);
        UnitRig<VLOscillatorFilterSynthAudioUnit> rig;
        polytest::fillTables(*rig.unit, 256, 1.0f);
        rig.unit->setValue(F::attackDuration, 0.0f);
        rig.unit->setValue(F::filterCutoffFrequency, c.cutoff);
        rig.unit->setValue(F::filterResonance, c.resonance);
        rig.unit->startNote(60, 127);
        rig.render(2048);
        sp_data data;
        data.sr = 44100;
        sp_moogladder ladder;
        sp_moogladder_init(&data, &ladder);
        ladder.freq = c.cutoff;
        ladder.res = c.resonance;
        for (std::size_t i = 0; i < 2048; ++i) {
            const float y = platform::soundpipe::moogladderStep(ladder, 1.0f);
            ASSERT_NEAR(rig.channel(0)[i], 0.5f * y, 1e-6f) << i;
            ASSERT_EQ(rig.channel(1)[i], rig.channel(0)[i]);
        }
    }
}

TEST(VLFilterSynthDSPKernel, KeyTrackingFollowsTheNoteAsAnIndependentComputationSays) {
    struct Case { float bent, cutoff, tracking; };
    const Case cases[] = {{261.62f, 1000, 0.5f}, {523.24f, 2000, 1.0f}, {10000, 100, 0.25f}, {150, 22050, 1}};
    for (const Case& c : cases) {
        const double r = c.bent / 130.81;
        const double e = std::max(1.0 / (12.0 - std::log2(r)), 1.0 / 24.0);
        const double expected = (22050.0 - c.cutoff) / 3.33 * (std::pow(r, e) - 1.0) * c.tracking;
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
        double sum = 0.0;
        for (float x : rig.tail(4096)) sum += double(x) * x;
        return sum;
    };
    EXPECT_GT(level(72, 1.0f), 2.0 * level(72, 0.0f)) << "note 72 at 523 Hz";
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
    for (std::size_t from = 0; from + 441 <= rig.channel(0).size(); from += 110)
        track.push_back(polytest::crossingFrequency(rig.channel(0), 44100.0, from, from + 441));
    int rises = 0;
    for (std::size_t i = 1; i < track.size(); ++i) rises += track[i - 1] < 440.0 && track[i] >= 440.0;
    return rises;
}

TEST(VLFilterSynthDSPKernel, TheMorphingMembersVibratoRunsAtTwiceTheRate) {
    EXPECT_NEAR(vibratoCycles<VLPWMOscillatorFilterSynthAudioUnit>(), 10, 1);
    EXPECT_NEAR(vibratoCycles<VLOscillatorFilterSynthAudioUnit>(), 10, 1);
    EXPECT_NEAR(vibratoCycles<VLMorphingOscillatorFilterSynthAudioUnit>(), 20, 1);
}

TEST(VLFilterSynthDSPKernel, ValuesAreHeldToTheirAcceptedRangesOnEveryPath) {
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
        rig.unit->parameterTree()->parameterWithAddress(c.address)->setValue(c.input);
        EXPECT_EQ(rig.kernel().getParameter(c.address), c.held);
    }
    UnitRig<VLPhaseDistortionOscillatorFilterSynthAudioUnit> pd(2, false);
    pd.unit->setValue(VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion, -0.5f);
    EXPECT_EQ(pd.unit->value(VLPhaseDistortionOscillatorFilterSynthMember::phaseDistortion), -0.5f);
    UnitRig<VLOscillatorFilterSynthAudioUnit> osc(2, false);
    osc.kernel().setParameter(18, 1.0f);
    osc.kernel().setParameter(26, 1.0f);
    EXPECT_EQ(osc.kernel().getParameter(18), 0.0f) << "the oscillator member has no address 18";
    EXPECT_EQ(osc.kernel().getParameter(26), 0.0f);
    UnitRig<VLMorphingOscillatorFilterSynthAudioUnit> morph(2, false);
    morph.unit->setValue(VLMorphingOscillatorFilterSynthMember::index, 5.0f);
    EXPECT_EQ(morph.unit->value(VLMorphingOscillatorFilterSynthMember::index), 3.0f);
}

TEST(VLFilterSynthDSPKernel, TheFMMembersOwnValuesLeaveThePitchEnvelopesAddressesAlone) {
    UnitRig<VLFMOscillatorFilterSynthAudioUnit> rig(2, false);
    const AUParameterTree& tree = *rig.unit->parameterTree();
    EXPECT_EQ(tree["modulatingMultiplier"]->address(), 26u);
    EXPECT_EQ(tree["modulationIndex"]->address(), 27u);
    EXPECT_EQ(tree["pitchADSRSemitones"]->address(), 19u);
    EXPECT_EQ(tree["pitchAttackDuration"]->address(), 20u);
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
    EXPECT_EQ(rig.kernel().value(27), 5.0f);
}

// Square tables, two held notes, every modulation on.
template <class Kernel>
testkit::KernelKitOptions kitOptions(const char* name) {
    return polytest::kitOptions<Kernel>(
        name, [](std::uint32_t i) { return i < 256 ? 1.0f : -1.0f; },
        [](Kernel& kernel) {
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
    const polytest::PinnedPassage cases[] = {
        {"pulse-width filter synth", &polytest::renderChecksum<VLPWMOscillatorFilterSynthAudioUnit>, 517090965832464599ull,
         936247698605298215ull},
        {"morphing filter synth", &polytest::renderChecksum<VLMorphingOscillatorFilterSynthAudioUnit>, 13657618014240121923ull,
         13906289639941373035ull},
        {"phase-distortion filter synth", &polytest::renderChecksum<VLPhaseDistortionOscillatorFilterSynthAudioUnit>, 9263885128003080759ull,
         7213727651369697847ull},
        {"oscillator filter synth", &polytest::renderChecksum<VLOscillatorFilterSynthAudioUnit>, 1663029942522817599ull,
         7878104199408660483ull},
        {"FM filter synth", &polytest::renderChecksum<VLFMOscillatorFilterSynthAudioUnit>, 1663029942522817599ull,
         7878104199408660483ull},
    };
    polytest::checkPinnedPassages(cases);
}

} // namespace
