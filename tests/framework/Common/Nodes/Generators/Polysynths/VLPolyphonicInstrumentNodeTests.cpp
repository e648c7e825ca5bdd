/*
 * Checks the polyphonic nodes that wrap the bank and filter synth units: how they register, obtain
 * their unit, pass values on and play notes. A node keeps its own values as doubles and hands them
 * on as floats, directly until the unit is set up and through the parameter tree from then on. The
 * engine tests use the PolyGraph fixture, whose own play puts an output into the running engine,
 * whereas play on a node starts a note. Nodes must also go on holding values when they get no unit
 * or one of the wrong class.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <type_traits>
#include <utility>

namespace {

using PolyGraph = gentest::GeneratorGraph;
using B = VLBankParameters;
using F = VLFilterSynthParameters;

// Every property a node sent at construction holds at the unit (through its direct setter).
template <class Node>
void checkConstruction(const std::shared_ptr<Node>& node, const char* name) {
    // The ASSERT lines return from this helper only, so after a failure the test goes on to the
    // next node; the trace name tells which node failed.
    SCOPED_TRACE(name);
    auto registration = AUAudioUnit::registration(Node::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, std::string("Local ") + Node::kClassName);
    // 4294967295 is the largest value of an unsigned 32-bit integer.
    EXPECT_EQ(registration->version, 4294967295u);
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(node->midiInstrument()), nullptr)
        << "an instrument unit is the platform's MIDI instrument";
    EXPECT_EQ(node->avAudioNode(), node->avAudioUnit());
    const typename Node::Parameters defaults;
    // Each property pairs a unit address with a pointer to a member of Parameters, so one loop
    // covers every node class. The unit is compared after a cast to float, since a double such as
    // 0.1 does not equal its float form, while the node must return the double unchanged.
    for (const auto& p : Node::kProperties) {
        EXPECT_EQ(node->internalAU()->value(p.address), static_cast<float>(defaults.*p.value)) << p.address;
        EXPECT_EQ(node->value(p.address), defaults.*p.value);
        EXPECT_NE(node->parameter(p.address), nullptr) << p.address;
    }
}

TEST_F(PolyGraph, EveryNodeRegistersInstantiatesAndSendsItsValuesThroughTheDirectSetters) {
    checkConstruction(VLPWMOscillatorBank::create(), "pulse-width bank");
    checkConstruction(VLMorphingOscillatorBank::create(), "morphing bank");
    checkConstruction(VLPhaseDistortionOscillatorBank::create(), "phase-distortion bank");
    checkConstruction(VLOscillatorBank::create(), "oscillator bank");
    checkConstruction(VLFMOscillatorBank::create(), "FM bank");
    checkConstruction(VLPWMOscillatorFilterSynth::create(), "pulse-width filter synth");
    checkConstruction(VLPhaseDistortionOscillatorFilterSynth::create(), "phase-distortion filter synth");
    checkConstruction(VLOscillatorFilterSynth::create(), "oscillator filter synth");
    checkConstruction(VLFMOscillatorFilterSynth::create(), "FM filter synth");
    auto morph = VLMorphingOscillatorFilterSynth::create();
    // The morphing units are set up from their construction, so their values go through the tree.
    EXPECT_TRUE(morph->internalAU()->isSetUp());
    // The morphing synth gets separate checks here because its values take the other route; 1.0
    // and 0.01 are defaults of the node, not of the unit's table.
    EXPECT_EQ(morph->filterReleaseDuration(), 1.0);
    EXPECT_EQ(morph->pitchReleaseDuration(), 0.01);
    EXPECT_EQ(morph->waveformArray().size(), 4u);

    // The count is taken just before the construction and compared with itself plus one, because
    // registrations outlast a single node and earlier ones have already raised it.
    auto before = AUAudioUnit::registration(VLPWMOscillatorBank::ComponentDescription())->timesRegistered;
    auto a = VLPWMOscillatorBank::create({.pulseWidth = 0.25, .attackDuration = 0.2});
    EXPECT_EQ(AUAudioUnit::registration(VLPWMOscillatorBank::ComponentDescription())->timesRegistered, before + 1)
        << "every construction registers again";
    EXPECT_EQ(a->pulseWidth(), 0.25);
    EXPECT_EQ(a->attackDuration(), 0.2);
    EXPECT_EQ(a->internalAU()->value(VLPWMOscillatorBankMember::pulseWidth), 0.25f);
}

TEST_F(PolyGraph, NamedConstructorValuesReachTheNodeAndTheUnitAndTheRestKeepTheirDefaults) {
    // Designated initialisers name only the values that change, and the others keep the defaults
    // of Parameters, as the attack of 0.1 shows. The table is a separate argument, and its 512
    // samples must come back from the node.
    auto pd = VLPhaseDistortionOscillatorBank::create(std::make_shared<VLTable>(VLTableType::sine, 0.0f, 512),
                                                      {.phaseDistortion = -0.5, .vibratoRate = 6.0});
    EXPECT_EQ(pd->phaseDistortion(), -0.5);
    EXPECT_EQ(pd->vibratoRate(), 6.0);
    EXPECT_EQ(pd->attackDuration(), 0.1);
    EXPECT_EQ(pd->internalAU()->phaseDistortion(), -0.5f);
    EXPECT_EQ(pd->internalAU()->vibratoRate(), 6.0f);
    EXPECT_EQ(pd->waveform()->count(), 512);

    // The morphing synth takes its tables first, so the default set has to be passed explicitly
    // before any named value can follow. The pitch release is not named and stays at 0.01.
    auto morph = VLMorphingOscillatorFilterSynth::create(
        VLMorphingOscillatorFilterSynth::defaultTables(),
        {.index = 2.0, .filterCutoffFrequency = 1000.0, .filterKeyTracking = 0.5, .isLegato = 1.0});
    EXPECT_EQ(morph->index(), 2.0);
    EXPECT_EQ(morph->filterCutoffFrequency(), 1000.0);
    EXPECT_EQ(morph->filterKeyTracking(), 0.5);
    EXPECT_EQ(morph->isLegato(), 1.0);
    EXPECT_EQ(morph->pitchReleaseDuration(), 0.01);
    EXPECT_EQ(morph->internalAU()->index(), 2.0f);
    EXPECT_EQ(morph->internalAU()->filterCutoffFrequency(), 1000.0f);

    // Both an oscillator value and a filter value are named, so the check covers the FM member's
    // own parameters as well as the shared ones. The carrier multiplier is left out and remains 1.
    auto fm = VLFMOscillatorFilterSynth::create(std::make_shared<VLTable>(VLTableType::sine, 0.0f, 4096),
                                                {.modulationIndex = 3.0, .filterLFORate = 2.0});
    EXPECT_EQ(fm->modulationIndex(), 3.0);
    EXPECT_EQ(fm->carrierMultiplier(), 1.0);
    EXPECT_EQ(fm->internalAU()->modulationIndex(), 3.0f);
    EXPECT_EQ(fm->internalAU()->filterLFORate(), 2.0f);
}

// Every argument-less value of `Node` equals its parameter's initial value in the unit's
// table, except the `differing` ones, which equal the values given there.
template <class Node>
void checkDefaultsFollowTheTable(const char* name, std::initializer_list<std::pair<AUParameterAddress, double>> differing = {}) {
    SCOPED_TRACE(name);
    // No node is built: the defaults come from a value-initialised Parameters, and the unit's
    // class is worked out from the return type of internalAU without calling it. That is why the
    // test using this helper needs no engine fixture.
    const typename Node::Parameters defaults;
    for (const auto& p : Node::kProperties) {
        using Unit = typename std::remove_cvref_t<decltype(std::declval<Node&>().internalAU())>::element_type;
        const VLPolyphonicParameter* row = findPolyphonicRow(Unit::KernelType::table, p.address);
        // The row is dereferenced just below, so a property whose address is missing from the
        // table has to end the check here.
        ASSERT_NE(row, nullptr) << p.address;
        float expected = row->tree.defaultValue;
        // An address listed in differing replaces the table's value. For a filter synth the cutoff
        // is then expected to be 22050, whatever the table says, while unlisted addresses still
        // follow the table.
        for (const auto& [address, value] : differing)
            if (address == p.address) expected = static_cast<float>(value);
        EXPECT_EQ(static_cast<float>(defaults.*p.value), expected) << row->tree.identifier;
    }
}

TEST(VLPolyphonicInstrumentNode, ArgumentLessValuesAreTheTablesInitialValuesSaveTheFilterSynthsOwn) {
    checkDefaultsFollowTheTable<VLPWMOscillatorBank>("pulse-width bank");
    checkDefaultsFollowTheTable<VLMorphingOscillatorBank>("morphing bank");
    checkDefaultsFollowTheTable<VLPhaseDistortionOscillatorBank>("phase-distortion bank");
    checkDefaultsFollowTheTable<VLOscillatorBank>("oscillator bank");
    checkDefaultsFollowTheTable<VLFMOscillatorBank>("FM bank");
    // The filter synth nodes open the filter and hold its release longer than the unit's
    // initial values; the morph synth's pitch envelope is shorter, the pulse-width one's longer.
    const std::initializer_list<std::pair<AUParameterAddress, double>> filter = {
        {F::filterCutoffFrequency, 22050.0}, {F::filterReleaseDuration, 1.0}};
    // The three members without pitch envelope values of their own share one list. The other two
    // write theirs out, because they also differ at the pitch attack, decay and release.
    checkDefaultsFollowTheTable<VLOscillatorFilterSynth>("oscillator filter synth", filter);
    checkDefaultsFollowTheTable<VLFMOscillatorFilterSynth>("FM filter synth", filter);
    checkDefaultsFollowTheTable<VLPhaseDistortionOscillatorFilterSynth>("phase-distortion filter synth", filter);
    // The morphing node sets pitch attack and decay to 0.001 and release to 0.01, where the
    // pulse-width node below has 0.1 for all three.
    checkDefaultsFollowTheTable<VLMorphingOscillatorFilterSynth>(
        "morphing filter synth", {{F::filterCutoffFrequency, 22050.0}, {F::filterReleaseDuration, 1.0},
                                  {F::pitchAttackDuration, 0.001}, {F::pitchDecayDuration, 0.001},
                                  {F::pitchReleaseDuration, 0.01}});
    checkDefaultsFollowTheTable<VLPWMOscillatorFilterSynth>(
        "pulse-width filter synth", {{F::filterCutoffFrequency, 22050.0}, {F::filterReleaseDuration, 1.0},
                                     {F::pitchAttackDuration, 0.1}, {F::pitchDecayDuration, 0.1},
                                     {F::pitchReleaseDuration, 0.1}});
}

TEST_F(PolyGraph, ThePropertyRuleSendsChangesAtOnceBeforeSetUpAndThroughTheTreeAfter) {
    auto node = VLPWMOscillatorBank::create();
    auto& unit = *node->internalAU();
    auto sent = observe(unit);
    // 1.0 is already the sustain level, so the setter has nothing to pass on. The list stays empty
    // after the next change too, because a direct set does not go through the tree being observed.
    node->setSustainLevel(1.0);
    EXPECT_TRUE(sent->empty()) << "an equal value sends nothing";
    node->setPitchBend(36.0);
    EXPECT_EQ(unit.value(B::pitchBend), 36.0f) << "the direct setter before set-up";
    EXPECT_TRUE(sent->empty());
    // Playing the node sets its unit up, and from here the same setter takes the tree route. The
    // observer must then see exactly one change, with the pitch bend address and 30.
    play(node->outputNode());
    ASSERT_TRUE(unit.isSetUp());
    node->setPitchBend(30.0);
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back(), std::make_pair(AUParameterAddress{B::pitchBend}, 30.0f));
    EXPECT_EQ(node->pitchBend(), 30.0);

    // The ramp duration is no tree parameter, so it is checked at the unit and at the node
    // directly.
    node->setRampDuration(0.02);
    EXPECT_EQ(unit.rampDuration(), 0.02);
    EXPECT_EQ(node->rampDuration(), 0.02);
}

TEST_F(PolyGraph, NotesPlayOnAnyChannelAndNumbersAbove127AreIgnored) {
    auto node = VLOscillatorFilterSynth::create();
    play(node->outputNode());
    VLPolyphonicDSPKernel& kernel = *node->internalAU()->kernelPtr();
    // The note is started on different channels but stopped without naming one, so the stop must
    // find it anyway. A render follows each step because the count is read only after the kernel
    // has run; 64 frames are about 1.5 ms, so the voice has to be gone right after the reset.
    for (std::uint8_t channel : {0, 3, 15}) {
        node->play(60, 100, 261.63, channel);
        render(64);
        EXPECT_EQ(kernel.playingNotesCount, 1) << int(channel);
        node->stop(60);
        node->reset();
        render(64);
        EXPECT_EQ(kernel.playingNotesCount, 0);
    }
    // MIDI notes end at 127. The numbers 200, 255 and 128 fit the 8-bit type but must be dropped
    // before they reach a voice, so the count stays 0.
    node->play(200, 100, 440.0, 0);
    node->stop(255);
    node->VLPolyphonicNode::play(128, 100, 0, 0.0);
    render(64);
    EXPECT_EQ(kernel.playingNotesCount, 0);
    // Naming the base class selects its play without a frequency argument, so the pitch has to be
    // looked up from the note number: 69 gives 440 Hz.
    node->VLPolyphonicNode::play(69, 127, 0, 0.0);
    std::vector<float> left, right;
    // Eleven blocks of 4096 make 45056 frames, just over a second. The first block is left out of
    // the measurement below so that the onset does not disturb it.
    for (int i = 0; i < 11; ++i) append(render(4096), left, right);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(gentest::crossingFrequency(left, 44100.0, 4096, left.size()), 440.0, 0.1)
        << "the tuning table's frequency";
}

TEST_F(PolyGraph, ABankAndTheFilterSynthOfOneDescriptionBothSoundInEitherOrder) {
    // A bank and its filter synth register under the same component description, so each
    // construction must register its own class before it asks for a unit. The pulse-width and FM
    // pairs build the bank first and the phase-distortion pair the synth first.
    auto bank = VLPWMOscillatorBank::create();
    auto synth = VLPWMOscillatorFilterSynth::create();
    auto bank2 = VLFMOscillatorBank::create();
    auto synth2 = VLFMOscillatorFilterSynth::create();
    auto synth3 = VLPhaseDistortionOscillatorFilterSynth::create();
    auto bank3 = VLPhaseDistortionOscillatorBank::create();
    ASSERT_NE(bank->internalAU(), nullptr);
    ASSERT_NE(synth->internalAU(), nullptr);
    ASSERT_NE(bank2->internalAU(), nullptr);
    ASSERT_NE(synth2->internalAU(), nullptr);
    ASSERT_NE(synth3->internalAU(), nullptr);
    ASSERT_NE(bank3->internalAU(), nullptr);
    auto mixer = std::make_shared<AVAudioMixerNode>();
    engine->attach(mixer);
    const std::shared_ptr<VLPolyphonicNode> nodes[] = {bank, synth, bank2, synth2, synth3, bank3};
    // Each node gets its own mixer input bus, numbered by its place in the array, so that none
    // replaces another's connection.
    for (std::size_t i = 0; i < std::size(nodes); ++i)
        engine->connect(nodes[i]->outputNode(), mixer, 0, static_cast<AVAudioNodeBus>(i), format());
    play(mixer);
    for (const auto& node : nodes) node->play(64, 127, 330.0, 0);
    render(4096);
    for (std::size_t i = 0; i < std::size(nodes); ++i) {
        // The nodes are held by their common base, so the unit is reached through the platform's
        // audio unit and cast to the polyphonic base class. A note count of 1 shows that the note
        // arrived at that very unit.
        auto* unit = dynamic_cast<VLPolyphonicAudioUnit*>(
            std::static_pointer_cast<AVAudioUnit>(nodes[i]->avAudioUnit())->auAudioUnit().get());
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->kernelPtr()->playingNotesCount, 1) << "node " << i << " sounds";
    }
}

// A node whose description yields a unit of another class than its own.
class Mismatched final
    : public VLPolyphonicInstrumentNode<Mismatched, VLPWMOscillatorFilterSynthAudioUnit> {
public:
    static constexpr const char* kClassName = "Mismatched";
    static constexpr const char* kUnitClassName = "VLPWMOscillatorFilterSynthAudioUnit";
    static constexpr const char* kInitialiser = "init()";
    struct Parameters {
        double attackDuration = 0.1;
    };
    // A single property is enough to show that values are still stored without a unit.
    static constexpr VLPolyphonicProperty<Parameters> kProperties[] = {{F::attackDuration, &Parameters::attackDuration}};
    // The description is the pulse-width bank's, so the platform creates a bank unit, while the
    // base class is told to expect the filter synth's unit.
    static const AudioComponentDescription& ComponentDescription() { return VLPWMOscillatorBank::ComponentDescription(); }
    // The bank's class goes under the shared description instead of this node's.
    static void registerComponent() { VLComponent<VLPWMOscillatorBank, VLPWMOscillatorBankAudioUnit>::registerComponent(); }
    // The unit is requested only in instantiate, after the constructor has finished, so a node
    // needs both steps before its internalAU can be looked at.
    static std::shared_ptr<Mismatched> create() {
        std::shared_ptr<Mismatched> node(new Mismatched(Parameters{}));
        node->instantiate();
        return node;
    }

private:
    using VLPolyphonicInstrumentNode::VLPolyphonicInstrumentNode;
};

TEST_F(PolyGraph, AUnitOfAnotherClassIsNoUnitAndTheNodeNamesTheClassItExpected) {
    // The capture has to exist before the node does, because both messages are logged while the
    // node is being created.
    platform::CapturedLog log;
    auto node = Mismatched::create();
    EXPECT_EQ(node->internalAU(), nullptr);
    EXPECT_TRUE(logged(log, "not a VLPWMOscillatorFilterSynthAudioUnit"));
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    // With no unit to receive it, the value must still be stored and returned by the node, and the
    // note calls below must do nothing and return normally.
    node->setValue(F::attackDuration, 0.5);
    EXPECT_EQ(node->value(F::attackDuration), 0.5);
    node->play(60, 100, 261.0, 0);
    node->stop(60);
}

TEST_F(PolyGraph, ANodeWithoutAUnitKeepsValuesAndPlaysNothing) {
    // The fault is tied to the component description, not to a node, so it is taken back straight
    // after the one construction it is meant for. Left in place, it would reach later nodes with
    // that description, including the FM filter synth.
    AUAudioUnit::setInstantiationFault(VLFMOscillatorBank::ComponentDescription(), AUInstantiationFault::fail);
    platform::CapturedLog log;
    auto node = VLFMOscillatorBank::create();
    AUAudioUnit::setInstantiationFault(VLFMOscillatorBank::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_EQ(node->internalAU(), nullptr);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    node->setModulationIndex(3.0);
    EXPECT_EQ(node->modulationIndex(), 3.0);
    // A null table is accepted and returned as null, so callers of waveform() have to expect one.
    node->setWaveform(nullptr);
    EXPECT_EQ(node->waveform(), nullptr);
    node->play(60, 100, 261.0, 0);
    node->setRampDuration(0.5);
    EXPECT_EQ(node->rampDuration(), 0.5);
}

TEST_F(PolyGraph, ReplacementTablesWriteWhatFitsAndAMorphTakesOnlyFourOfOneLength) {
    auto node = VLOscillatorBank::create(std::make_shared<VLTable>(VLTableType::sine, 0.0f, 256));
    auto& unit = *node->internalAU();
    platform::CapturedLog log;
    // The unit's table keeps the 256 samples it was created with: of the 300 offered, 256 are
    // written, a message is logged, and one table remains alive instead of a second being added.
    node->setWaveform(std::make_shared<VLTable>(std::vector<float>(300, 0.25f)));
    EXPECT_TRUE(logged(log, "only those are written"));
    EXPECT_EQ(unit.waveformSize(), 256u);
    EXPECT_EQ(unit.kernel().tables().tablesAlive(), 1u);

    log.clear();
    // The vector holds three pointers to one table, so the lengths agree and it is the number of
    // tables that is refused.
    std::vector<std::shared_ptr<VLTable>> three(3, std::make_shared<VLTable>(VLTableType::sine, 0.0f, 64));
    auto morph = VLMorphingOscillatorBank::create(three);
    EXPECT_TRUE(logged(log, "four wave tables of one length"));
    ASSERT_NE(morph->internalAU(), nullptr);
    EXPECT_EQ(morph->internalAU()->waveformSize(0), 0u) << "no table reaches the unit";
    // The node still has a unit, and the note is sent to it even though no table arrived. The
    // output must then be exact silence, not leftover memory.
    morph->play(60, 127, 261.0, 0);
    play(morph->outputNode());
    auto out = render(512);
    for (std::uint32_t f = 0; f < 512; ++f) ASSERT_EQ(out->floatChannelData()[0][f], 0.0f);
}

TEST_F(PolyGraph, NotesFromAnotherThreadWhileTheEngineRendersAllocateNothingThere) {
    auto node = VLMorphingOscillatorFilterSynth::create();
    play(node->outputNode());
    std::atomic<bool> done{false};
    std::thread player([&] {
        // Notes 20 to 95 in steps of 5 are 16 notes, so 100 rounds send 1600 pairs of start and
        // stop while this thread renders.
        for (int round = 0; round < 100; ++round)
            for (std::uint8_t note = 20; note < 100; note += 5) {
                node->play(note, 90, 440.0, 0);
                node->stop(note);
            }
        done.store(true);
    });
    testkit::RenderAllocationWatch watch;
    // Rendering continues until the player reports that it is done; the limit of 100000 blocks
    // keeps this loop finite.
    for (int cycles = 0; !done.load() && cycles < 100000; ++cycles) render(256);
    // The join comes before the last renders, so no new note can arrive during them, and before
    // the thread object and the flag it uses go out of scope.
    player.join();
    // Forty blocks of 4096 frames are about 3.7 s at 44100 Hz, which lets the released voices fade
    // out so that the note count can return to 0.
    for (int i = 0; i < 40; ++i) render(4096);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_EQ(node->internalAU()->kernelPtr()->playingNotesCount, 0);
}

} // namespace
