/*
 * Drives parameters through the conductor and checks the side effects that go beyond scaling:
 * modes that switch one another, sounds being loaded, layer 2 following layer 1, releases
 * shortened by the sequencer, and LFOs that take over and give back their destinations. A small
 * helper sets a parameter and leaves its handler to do the work; the tests then read the
 * instrument's nodes and, where a handler writes back, the parameter itself. Order matters in many
 * tests, since a setting such as the envelope link or an enabled LFO changes what the following
 * calls do. Every test runs for both deliverables.
 */
#include "ConductorFixture.hpp"

#include "app/Audio/LayerSounds.hpp"

#include "support/Waiting.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using P = BaseParameter;
using Handlers = ConductorFixture;

// Sets parameters in chains: each call returns the object, so set(a, x)(b, y) applies a before b.
// It holds only a reference, so the conductor has to outlive it. It goes through the parameter
// tree; legato, which is not in the tree, is applied on the conductor instead.
class Set {
public:
    explicit Set(Conductor& conductor) : conductor_(conductor) {}
    const Set& operator()(P parameter, float value) const {
        conductor_.parameter(parameter)->param->setValue(value);
        return *this;
    }
    float operator[](P parameter) const { return conductor_.parameter(parameter)->param->value(); }

private:
    Conductor& conductor_;
};

// --- Layers ---------------------------------------------------------------------------

TEST_P(Handlers, TheOscillatorModeFollowsTheValueAndThePulseModeTheWaveform) {
    const Set set(*conductor);
    auto& core = *conductor->instrument->core;
    set(P::layer1OscMode, 0.99f);
    // 0.99 still means oscillators; the sampler needs the full 1.
    EXPECT_TRUE(core.layer1OscMode);
    set(P::layer1OscMode, 1.0f);
    EXPECT_FALSE(core.layer1OscMode);
    set(P::layer1Waveform, 1.0f); // pulse in sampler mode: pulse mode on, no restart needed
    EXPECT_TRUE(core.layer1PWMMode);
    set(P::layer1OscMode, 1.0f);
    EXPECT_FALSE(core.layer1PWMMode) << "the sampler turns pulse mode off";
    set(P::layer1OscMode, 0.0f);
    EXPECT_TRUE(core.layer1PWMMode) << "oscillators with the pulse waveform turn it on";
}

TEST_P(Handlers, TheWaveformSelectsTablesAndBoosterGain) {
    struct Case {
        float u;
        OSCWaveforms wave;
        double gain;
    };
    // Sine and triangle get a booster gain of 4, the other waveforms 2. The pulse case sits before
    // the last one, so the final 0.1 also shows pulse mode being switched off again.
    const Case cases[] = {{0.5f, OSCWaveforms::square, 2}, {0.3f, OSCWaveforms::triangle, 4},
                          {0.0f, OSCWaveforms::sine, 4},   {0.8f, OSCWaveforms::saw, 2},
                          {1.0f, OSCWaveforms::pwm, 2},    {0.1f, OSCWaveforms::sine, 4}};
    auto& core = *conductor->instrument->core;
    for (const Case& c : cases) {
        Set{*conductor}(P::layer2Waveform, c.u);
        EXPECT_EQ(core.osc2Wave.load(), c.wave) << c.u;
        EXPECT_EQ(core.osc2Booster->gain(), c.gain) << c.u;
        EXPECT_EQ(core.layer2PWMMode.load(), c.wave == OSCWaveforms::pwm) << c.u;
        // The pulse waveform belongs to the other bank, so the morphing bank's index is checked
        // only for the rest, on the bank and on each of its voices.
        if (c.wave != OSCWaveforms::pwm) {
            EXPECT_EQ(core.realOsc2->waveformIndex, static_cast<double>(static_cast<int>(c.wave)));
            for (const auto& oscillator : core.realOsc2->oscillators)
                EXPECT_EQ(oscillator->index(), static_cast<double>(static_cast<int>(c.wave)));
        }
    }
}

TEST_P(Handlers, GlideMonoAndLegatoReachBothSamplersAndAllFourBanks) {
    const Set set(*conductor);
    auto& core = *conductor->instrument->core;
    set(P::glideTime, 1.0f);
    for (const auto* sampler : {core.sampler1.get(), core.sampler2.get()}) EXPECT_EQ(sampler->glideRate(), 0.5);
    for (const double t : {core.realOsc1->portamentoTime.load(), core.realOsc2->portamentoTime.load(),
                           core.pwmOsc1->portamentoTime.load(), core.pwmOsc2->portamentoTime.load()})
        EXPECT_EQ(t, 0.5);

    set(P::monoEnable, 1.0f);
    EXPECT_TRUE(core.sampler2->isMonophonic());
    EXPECT_TRUE(core.pwmOsc2->monoMode);
    EXPECT_TRUE(core.sampler1->isLegato()) << "mono switches legato on";
    EXPECT_TRUE(core.realOsc1->isLegato);
    // Legato is switched off after mono has switched it on; the other way round mono would undo
    // it. Mono itself stays on.
    conductor->applyParameterValue(P::legatoEnable, 0.0f);
    EXPECT_FALSE(core.sampler1->isLegato());
    EXPECT_FALSE(core.pwmOsc2->isLegato);
    EXPECT_TRUE(core.sampler1->isMonophonic());
}

TEST_P(Handlers, ThePulseWidthChangesOnlyOnANewValue) {
    const Set set(*conductor);
    auto& bank = *conductor->instrument->core->pwmOsc1;
    set(P::layer1PWM, 1.0f);
    // The width follows 0.01 + 0.49 * u, giving 0.5 at the top and 0.01 at the bottom, so it does
    // not reach 0.
    EXPECT_DOUBLE_EQ(bank.pwm.load(), 0.5);
    set(P::layer1PWM, 0.0f);
    EXPECT_NEAR(bank.pwm.load(), 0.01, 1e-12);
}

TEST_P(Handlers, ASoundNumberLoadsThatSoundAndAnUnknownNumberChangesNothing) {
    const Set set(*conductor);
    auto& core = *conductor->instrument->core;
    ASSERT_TRUE(core.layer1SFZ) << "the default sound is loaded at construction";
    ASSERT_EQ(core.layer1SFZ->id, 206);
    set(P::layer1Sound, 74.7f);
    ASSERT_TRUE(core.layer1SFZ);
    // 74.7 is cut to 74, not rounded to 75, and the whole number is written back to the parameter.
    EXPECT_EQ(core.layer1SFZ->id, 74);
    EXPECT_EQ(set[P::layer1Sound], 74.0f);
    set(P::layer1Sound, 9999.0f);
    // An unknown number leaves the loaded sound alone and puts the parameter back to 74, so the
    // two stay in agreement.
    EXPECT_EQ(core.layer1SFZ->id, 74);
    EXPECT_EQ(set[P::layer1Sound], 74.0f);

    // From the render thread the load waits for the main thread.
    {
        platform::RenderThreadScope render;
        set(P::layer1Sound, 206.0f);
    }
    EXPECT_EQ(core.layer1SFZ->id, 74);
    // The load happens some time after the scope ends, so the test moves the clock on and polls
    // instead of reading once.
    clock->advance(0.01);
    EXPECT_TRUE(testkit::waitUntil([&] { return core.layer1SFZ && core.layer1SFZ->id == 206; }));
}

// A sound table of one row whose SFZ file does not exist.
class BrokenTable : public SFZCollection {
public:
    // Sound number 5 is found in the table but its file cannot be opened, which separates a failed
    // load from an unknown number.
    BrokenTable() { sounds_.push_back({5, std::filesystem::path("/nonexistent/broken.sfz"), "Broken", "Keys"}); }
    const std::vector<SFZDefinition>& sfzs() const override { return sounds_; }

private:
    std::vector<SFZDefinition> sounds_;
};

TEST_P(Handlers, ASoundThatFailsToLoadNeverReadsBackAsLoaded) {
    auto& core = *conductor->instrument->core;
    ASSERT_TRUE(core.layer2SFZ);
    const auto before = core.layer2SFZ->id;
    // The temporary table lives until the end of this statement, long enough for the call. A
    // failed load returns false and keeps both the previous sound and the parameter's number.
    EXPECT_FALSE(loadLayerSound(*conductor->instrument, 2, 5, BrokenTable()));
    EXPECT_EQ(core.layer2SFZ->id, before);
    EXPECT_EQ(conductor->parameter(P::layer2Sound)->param->value(), static_cast<float>(before));
}

// --- Envelopes and the sequencer ------------------------------------------------------------

TEST_P(Handlers, EnvelopeTimesReachTheSamplerAndBothBanks) {
    const Set set(*conductor);
    auto& core = *conductor->instrument->core;
    set(P::adsrLinkEnable, 0.0f);
    struct Case {
        P parameter;
        float u;
        double sampler, pulse, morph;
        std::function<double(VLSampler&)> samplerValue;
        std::function<double(CoreGeneratorBank&, bool)> bankValue;
    };
    const auto attackOf = [](VLSampler& s) { return s.attackDuration(); };
    const auto releaseOf = [](VLSampler& s) { return s.releaseDuration(); };
    const auto bankAttack = [](CoreGeneratorBank& c, bool pulse) { return pulse ? c.pwmOsc1->attack : c.realOsc1->attack; };
    const auto bankRelease = [](CoreGeneratorBank& c, bool pulse) {
        return pulse ? c.pwmOsc1->release : c.realOsc1->release;
    };
    // Attack runs from 0.01 to 5 s and the banks get a third of it. A release of 8 s goes to the
    // pulse bank as 8 / 1.5, about 5.33 s.
    const Case cases[] = {
        {P::attack, 0, 0.01, 0.01 / 3, 0.01 / 3, attackOf, bankAttack},
        {P::attack, 1, 5, 5.0 / 3, 5.0 / 3, attackOf, bankAttack},
        // The sequencer is stopped, so the restore gives the morphing bank the release itself.
        {P::release, 1, 8, 8 / 1.5, 8, releaseOf, bankRelease},
    };
    for (const Case& c : cases) {
        set(c.parameter, c.u);
        EXPECT_NEAR(c.samplerValue(*core.sampler1), c.sampler, 1e-9) << identifier(c.parameter) << c.u;
        EXPECT_NEAR(c.bankValue(core, true), c.pulse, 1e-9) << identifier(c.parameter) << c.u;
        EXPECT_NEAR(c.bankValue(core, false), c.morph, 1e-9) << identifier(c.parameter) << c.u;
        // The bank's own field is not enough: each voice's envelope has to carry the new time too.
        for (const auto& envelope : core.pwmOsc1->envelopes)
            EXPECT_NEAR(c.parameter == P::attack ? envelope->attackDuration() : envelope->releaseDuration(), c.pulse,
                        1e-9);
    }
    EXPECT_DOUBLE_EQ(core.layer1TempRelease, 8);
}

TEST_P(Handlers, TheLinkCopiesLayerOnesEnvelopeIntoLayerTwo) {
    const Set set(*conductor);
    auto& core = *conductor->instrument->core;
    set(P::decay, 0.4f);
    // The link is on by default, so setting layer 1's decay alone moves layer 2. The sampler decay
    // is 3 * 0.4 = 1.2 s, while the bank keeps the plain 0.4.
    EXPECT_NEAR(core.sampler2->decayDuration(), 1.2, 1e-6);
    EXPECT_NEAR(core.realOsc2->decay, 0.4, 1e-6);
    EXPECT_NEAR(set[P::decay2], 0.4f, 1e-6);

    set(P::adsrLinkEnable, 0.0f)(P::attack, 0.0f)(P::sustain, 1.0f)(P::attack2, 0.7f)(P::sustain2, 0.2f);
    set(P::adsrLinkEnable, 1.0f);
    // Switching the link on copies at once: layer 2 loses its own 0.7 and 0.2 for layer 1's 0 and
    // 1.
    EXPECT_NEAR(set[P::attack2], 0.0f, 1e-6);
    EXPECT_NEAR(set[P::sustain2], 1.0f, 1e-6);
}

TEST_P(Handlers, TheLinkCopiesTheKeptReleaseNotOneTheSequencerShortened) {
    const Set set(*conductor);
    auto& core = *conductor->instrument->core;
    set(P::adsrLinkEnable, 0.0f)(P::release, 0.6f)(P::release2, 0.2f);
    set(P::seqGate, 0.5f)(P::seqDestination, 0.0f)(P::seqEnable, 1.0f);
    // Makes sure that the sequencer has really cut the release to 0.01 s; otherwise the copy below
    // would prove nothing.
    ASSERT_DOUBLE_EQ(core.sampler1->releaseDuration(), 0.01);
    set(P::adsrLinkEnable, 1.0f);
    EXPECT_NEAR(set[P::release2], 0.6f, 1e-6);
    // 0.6 corresponds to about 3.71 s. A copy taken from the shortened 0.01 s would have put the
    // parameter at 0.
    EXPECT_NEAR(core.layer2TempRelease, 0.01 + 7.99 * std::pow(0.6, 1.505), 1e-6);
}

TEST_P(Handlers, TheRunningSequencerShortensTheReleasesOfTheLayersItPlays) {
    const Set set(*conductor);
    auto& core = *conductor->instrument->core;
    set(P::adsrLinkEnable, 0.0f)(P::release, 0.5f)(P::release2, 0.5f);
    const double kept = 0.01 + 7.99 * std::pow(0.5, 1.505);
    const auto releases = [&](int layer) {
        const bool first = layer == 1;
        return std::array<double, 3>{(first ? core.sampler1 : core.sampler2)->releaseDuration(),
                                     (first ? core.realOsc1 : core.realOsc2)->release,
                                     (first ? core.pwmOsc1 : core.pwmOsc2)->release};
    };
    const std::array<double, 3> shortened{0.01, 0.01, 0.01};
    const std::array<double, 3> restored{kept, kept, kept / 1.5};
    const auto expectNear = [](const std::array<double, 3>& actual, const std::array<double, 3>& expected,
                               const char* what) {
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " " << i;
    };
    struct Case {
        const char* name;
        float destination;
        float gate;
        bool layer1Short, layer2Short;
    };
    // The destination is twice the value: 0 plays both layers, 0.5 gives 1 and layer 1, 1 gives 2
    // and layer 2, and 0.7 gives 1.4, which counts as layer 1. With a full gate nothing is
    // shortened even though the sequencer runs.
    const Case cases[] = {
        {"both", 0.0f, 0.5f, true, true},
        {"layer 2", 1.0f, 0.5f, false, true},
        {"layer 1", 0.5f, 0.5f, true, false},
        {"1.4 plays layer 1", 0.7f, 0.5f, true, false},
        {"full gate", 0.0f, 1.0f, false, false},
    };
    set(P::seqEnable, 1.0f);
    for (const Case& c : cases) {
        set(P::seqGate, c.gate)(P::seqDestination, c.destination);
        expectNear(releases(1), c.layer1Short ? shortened : restored, c.name);
        expectNear(releases(2), c.layer2Short ? shortened : restored, c.name);
    }
    set(P::seqGate, 0.5f)(P::seqEnable, 0.0f);
    // The gate is back at 0.5 with both layers as destination, so stopping the sequencer is what
    // brings the releases back.
    expectNear(releases(1), restored, "stopped");
    expectNear(releases(2), restored, "stopped");
}

TEST_P(Handlers, EnablingTheSequencerRestartsThePatternOnlyWithoutAHostTransport) {
    auto& seq = conductor->instrument->seq;
    for (const bool transport : {false, true}) {
        // Values other than 0 make a restart visible: it would set the step index and the beat
        // position to 0.
        seq.currentStepIndex = 5;
        seq.previousStepPosition = 3;
        conductor->internalBeatPosition = 7;
        conductor->isTransportRunning = transport;
        Set{*conductor}(P::seqEnable, 1.0f);
        EXPECT_EQ(seq.isRunning, 1.0);
        EXPECT_EQ(seq.isEnabledButtonOn, 1.0);
        EXPECT_TRUE(conductor->instrument->core->isSeqRunning);
        // The standalone switch leaves the pattern to its tempo session and never restarts it.
        const bool restarts = plugIn() && !transport;
        EXPECT_EQ(seq.currentStepIndex, restarts ? 0 : 5);
        EXPECT_EQ(conductor->internalBeatPosition.load(), restarts ? 0.0 : 7.0);
    }
    conductor->isTransportRunning = false;
}

// --- Tempo-synced rates and LFOs ---------------------------------------------------------------

TEST_P(Handlers, RatesAndTimesFollowTheDivisionAndTheTempo) {
    const Set set(*conductor);
    auto& graph = *conductor->instrument;
    struct Case {
        P parameter;
        float u;
        std::function<double()> value;
        double expected;
    };
    const auto tremolo = [&] { return graph.tremolo->effect()->frequency(); };
    // At 120 beats per minute the tremolo spans 0.0625 to 32 Hz. The phaser gets an eighth of such
    // a rate, counted per minute, so the 2 Hz at 0.5 becomes 2 * 0.125 * 60 = 15.
    const Case cases[] = {
        {P::tremoloRate, 1.0f, tremolo, 32},
        {P::tremoloRate, 0.5f, tremolo, 2},
        {P::tremoloRate, 0.0f, tremolo, 0.0625},
        {P::phaserSpeed, 0.5f, [&] { return graph.phaser->effect()->lfoBPM(); }, 15},
        {P::autopanRate, 0.75f, [&] { return graph.autopan->effect()->frequency(); }, 8},
        {P::lfo1Rate, 0.45f, [&] { return static_cast<double>(graph.lfoData.lfo1Rate); }, 2},
        {P::lfo2Rate, 1.0f, [&] { return static_cast<double>(graph.lfoData.lfo2Rate); }, 32},
    };
    for (const Case& c : cases) {
        set(c.parameter, c.u);
        EXPECT_NEAR(c.value(), c.expected, 1e-6) << identifier(c.parameter) << " at " << c.u;
    }
    graph.seq.tempo = 90;
    set(P::delayTime, 0.5f);
    // One beat at 90 is 60 / 90 s. Setting the delay parameter uses the tempo in force at that
    // moment.
    EXPECT_NEAR(graph.delay->effect()->time(), 2.0 / 3.0, 1e-9);
    graph.seq.tempo = 120;
    conductor->updateTempoSyncedRates();
    EXPECT_NEAR(graph.delay->effect()->time(), 0.5, 1e-9);
    graph.seq.tempo = 60;
    conductor->updateTempoSyncedRates();
    // The table left the tremolo at value 0, so half the tempo halves its 0.0625 Hz; likewise LFO
    // 1 goes from 2 to 1 and LFO 2 from 32 to 16.
    EXPECT_NEAR(graph.tremolo->effect()->frequency(), 0.03125, 1e-9);
    EXPECT_NEAR(graph.lfoData.lfo1Rate, 1.0f, 1e-6) << "LFO 1 follows the tempo";
    EXPECT_NEAR(graph.lfoData.lfo2Rate, 16.0f, 1e-5) << "and so does LFO 2";
    EXPECT_EQ(graph.delay->knobPosition, 0.5f);
}

TEST_P(Handlers, LFODestinationsAreIndexesIntoTheDestinationList) {
    const Set set(*conductor);
    auto& graph = *conductor->instrument;
    struct Case {
        float u;
        P destination;
    };
    // Fractions are cut off, so 3.5 selects entry 3, and 60 ends on the same destination as 44.9.
    const Case cases[] = {{1, P::cutoff}, {60, P::crushAmount}, {44.9f, P::crushAmount}, {0, P::empty}, {3.5f, P::layerMix}};
    for (const Case& c : cases) {
        set(P::lfo1Dest1Param, c.u);
        EXPECT_EQ(graph.lfo1Dest1Param, c.destination) << c.u;
        set(P::lfo2Dest2Param, c.u);
        EXPECT_EQ(graph.lfo2Dest2Param, c.destination) << c.u;
    }
}

TEST_P(Handlers, TheLFOModeIsSharedAndSetsRetrigger) {
    const Set set(*conductor);
    auto& graph = *conductor->instrument;
    set(P::lfo2Mode, 0.5f);
    EXPECT_EQ(graph.lfo1Mode, LFOMode::Retrigger);
    EXPECT_EQ(graph.lfo2Mode, LFOMode::Retrigger);
    EXPECT_TRUE(conductor->lfoRetrigger);
    set(P::lfo2Mode, 1.0f);
    EXPECT_EQ(graph.lfo2Mode, LFOMode::Oneshot);
    conductor->isLFO1CycleComplete = conductor->isLFO2CycleComplete = true;
    set(P::lfo2Mode, 0.49f);
    EXPECT_EQ(graph.lfo1Mode, LFOMode::Loop);
    EXPECT_FALSE(conductor->lfoRetrigger);
    EXPECT_FALSE(conductor->isLFO1CycleComplete);
    EXPECT_FALSE(conductor->isLFO2CycleComplete);
}

TEST_P(Handlers, SwitchingAnLFOOnTakesItsDestinationsPresentValueAsBase) {
    const Set set(*conductor);
    auto& graph = *conductor->instrument;
    set(P::cutoff, 0.3f)(P::lfo1Dest1Param, 1.0f)(P::lfo1Enable, 1.0f);
    // Destination 1 is the cutoff. It holds 0.3 when the LFO is enabled, and that becomes the
    // base.
    EXPECT_NEAR(graph.lfo1Dest1BaseValue, 0.3f, 1e-5);
    // LFO 1's base value moves its destination while it runs.
    set(P::lfo1Dest1BaseValue, 0.6f);
    EXPECT_NEAR(set[P::cutoff], 0.6f, 1e-5);

    set(P::layerMix, 0.2f)(P::globalBend, 0.5f)(P::lfo2Dest1Param, 3.0f)(P::lfo2Dest2Param, 2.0f)(P::lfo2Enable, 1.0f);
    EXPECT_NEAR(graph.lfo2Dest1BaseValue, 0.2f, 1e-6);
    EXPECT_NEAR(graph.lfo2Dest2BaseValue, 0.5f, 1e-6);
    // LFO 2's base value does not move its destination.
    set(P::lfo2Dest1BaseValue, 0.9f);
    EXPECT_NEAR(set[P::layerMix], 0.2f, 1e-6);
}

TEST_P(Handlers, ANewDestinationPutsTheOldOneBackToItsBaseValueForBothLFOs) {
    const Set set(*conductor);
    auto& graph = *conductor->instrument;
    const auto cutoffHz = [](double u) { return 110 + 19890 * std::pow(u, 3.3); };
    struct Case {
        P enable, destinationParameter, baseParameter;
    };
    const Case cases[] = {{P::lfo1Enable, P::lfo1Dest1Param, P::lfo1Dest1BaseValue},
                          {P::lfo2Enable, P::lfo2Dest1Param, P::lfo2Dest1BaseValue}};
    // Both LFOs are switched off at the start of each case, so the one tested earlier no longer
    // acts on the cutoff or the layer mix.
    for (const Case& c : cases) {
        set(P::lfo1Enable, 0.0f)(P::lfo2Enable, 0.0f)(P::cutoff, 0.3f)(P::layerMix, 0.8f);
        set(c.destinationParameter, 1.0f)(c.enable, 1.0f);
        conductor->applyParameterValue(P::cutoff, 0.9f); // where the LFO left it
        set(c.destinationParameter, 3.0f);
        // The cutoff returns to the base 0.3, about 484 Hz, and not to the 0.9 applied in between.
        EXPECT_NEAR(graph.filter->cutoffFrequency(), cutoffHz(0.3), 1e-3) << identifier(c.enable);
        EXPECT_NEAR(set[c.baseParameter], 0.8f, 1e-6) << "the new destination's value is the base";
    }
}

TEST_P(Handlers, MovingADestinationOfTheRunningLFO2MovesItsBaseAndIsAnnounced) {
    const Set set(*conductor);
    auto& graph = *conductor->instrument;
    set(P::lfo2Dest1Param, 1.0f);
    seen.clear();
    set(P::cutoff, 0.4f);
    EXPECT_EQ(names(), std::vector<std::string>{"cutoff"}) << "LFO 2 off: no base value moves";
    EXPECT_NE(graph.lfo2Dest1BaseValue, 0.4f);

    set(P::lfo2Enable, 1.0f);
    seen.clear();
    set(P::cutoff, 0.45f);
    EXPECT_EQ(graph.lfo2Dest1BaseValue, 0.45f);
    // The LFO notification comes before the parameter's own. The any_cast types below must match
    // the stored ones exactly, float and BaseParameter, or the cast throws.
    ASSERT_EQ(names(), (std::vector<std::string>{"LFOValueChanged", "cutoff"}));
    EXPECT_EQ(std::any_cast<float>(seen[0].userInfo["normalized"]), 0.45f);
    EXPECT_EQ(std::any_cast<BaseParameter>(seen[0].userInfo["param"]), P::cutoff);
}

// --- Learned controllers and the mod wheel ------------------------------------------------------

TEST_P(Handlers, LearnedControllersAndTheModWheelSetParametersThroughTheTree) {
    conductor->parameter(P::delayMix)->midiControllers = {20};
    conductor->parameter(P::verbMix)->midiControllers = {20, 21};
    seen.clear();
    // Controller 20 is learned by two parameters, so one message moves both; 127 is the full value
    // of 1.
    conductor->receivedMIDIController(20, 127, 0, std::nullopt, 0);
    EXPECT_EQ(conductor->parameter(P::delayMix)->param->value(), 1.0f);
    EXPECT_EQ(conductor->parameter(P::verbMix)->param->value(), 1.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"delayMix", "verbMix"}));
    conductor->receivedMIDIController(21, 0, 0, std::nullopt, 0);
    EXPECT_EQ(conductor->parameter(P::verbMix)->param->value(), 0.0f);

    struct Case {
        float destination;
        P moved;
    };
    // The wheel's destination is 3 times the value with the fraction cut: 0.7 gives 2.1 and so 2,
    // the LFO 2 rate.
    const Case cases[] = {{0, P::cutoff}, {1.0f / 3, P::layerMix}, {0.7f, P::lfo2Rate}, {1, P::tremoloDepth}};
    for (const Case& c : cases) {
        Set{*conductor}(P::modwheelDestination, c.destination);
        conductor->applyModWheel(0);
        conductor->applyModWheel(127);
        EXPECT_NEAR(conductor->parameter(c.moved)->param->value(), 1.0f, 1e-6) << identifier(c.moved);
        EXPECT_EQ(conductor->modValue.load(), 127);
    }
}

INSTANTIATE_TEST_SUITE_P(BothDeliverables, Handlers, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

} // namespace
