/*
 * Tests the synth node from its public setters and note calls down to the kernel inside its audio
 * unit. Values take two routes: ramped parameters go through the unit's parameter tree, where an
 * observer sees them, while envelope values go straight to the core. The fixture reseeds the
 * oscillator phases before each test and renders through an engine graph, so a test can compare
 * what the node was told with the kernel's state or with the sound. The last test plays notes from
 * a second thread while this one renders.
 */
#include "framework/Common/Nodes/Playback/Synth/VLSynth.hpp"

#include "framework/Common/Nodes/Playback/Sampler/SamplerTesting.hpp"
#include "framework/Common/Nodes/Playback/Synth/VLSynthDSP.hpp"
#include "framework/core/Synth/RandomPhase.hpp"
#include "framework/core/Synth/SynthVoice.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "platform/audiounit/MusicDevice.hpp"
#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using P = VLSynthParameters;

namespace {

class VLSynthNode : public testkit::NodeGraph {
protected:
    // The oscillators' detuned copies start at random phases, and where the strongest component of their
    // cluster falls depends on them: every synth of these tests starts from the same phases.
    void SetUp() override {
        VeloraCore::RandomPhase::reseed(11);
        NodeGraph::SetUp();
    }

    // Gives the tests the ramps and voices behind the node; the cast holds because a synth's unit
    // carries this kernel type.
    static VLSynthDSP& kernel(VLSynth& s) { return *static_cast<VLSynthDSP*>(s.internalAU()->dsp()); }

    // Renders `frames` frames in cycles of at most 4096 and returns the left channel.
    std::vector<float> renderLeft(std::uint32_t frames) {
        std::vector<float> left;
        while (left.size() < frames) {
            // The last cycle takes what is left: 10000 frames come as 4096, 4096 and 1808.
            const auto n = std::min<std::uint32_t>(4096, frames - static_cast<std::uint32_t>(left.size()));
            auto buffer = render(n);
            left.insert(left.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + n);
        }
        return left;
    }
};

} // namespace

TEST_F(VLSynthNode, RegistersAndInstantiatesTheSynthUnit) {
    auto s = VLSynth::create();
    ASSERT_NE(s->internalAU(), nullptr);
    EXPECT_EQ(s->avAudioNode(), s->avAudioUnit());
    const auto registration = AUAudioUnit::registration(VLSynth::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLSynth");
    EXPECT_EQ(registration->version, 4294967295u);
    const AudioComponentDescription& d = VLSynth::ComponentDescription();
    EXPECT_EQ(d.componentType, platform::fourCharCode("aumu"));
    EXPECT_EQ(d.componentSubType, platform::fourCharCode("VLsy"));
    EXPECT_EQ(d.componentManufacturer, platform::fourCharCode("VeLr"));
    EXPECT_EQ(d.componentFlags, 2u);
    EXPECT_TRUE(s->internalAU()->canProcessInPlace());
    EXPECT_TRUE(s->internalAU()->shouldClearOutputBuffer());
}

TEST_F(VLSynthNode, TheUnitsTreeHoldsFourteenParametersAndOnlyTheFirstSixRamp) {
    // The unit is made without a node, so the tree shows the values the unit sets by itself and
    // not those a node sends on construction.
    auto made = AUAudioUnit::make<VLSynthAudioUnit>(VLSynth::ComponentDescription(), 0);
    ASSERT_TRUE(made.has_value());
    auto unit = std::static_pointer_cast<VLSynthAudioUnit>(*made);
    const auto parameters = unit->parameterTree()->allParameters();
    ASSERT_EQ(parameters.size(), 14u);
    // The ramp time is known to the kernel by its address but is not part of the tree.
    EXPECT_EQ(unit->parameterTree()->parameterWithAddress(P::rampDuration), nullptr);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // Address and position agree, which is what lets the checks below index the list by
        // address.
        EXPECT_EQ(parameters[i]->address(), i);
        const bool ramps = (parameters[i]->flags() & kAudioUnitParameterFlag_CanRamp) != 0;
        EXPECT_EQ(ramps, i <= P::filterResonance) << parameters[i]->identifier();
    }
    EXPECT_EQ(parameters[P::filterCutoff]->displayName(), "Filter cutoff (harmonic))");
    EXPECT_EQ(parameters[P::filterResonance]->displayName(), "Filter resonance (dB))");
    // The unit's own settings are ramped: the cutoff reads its kernel's start of 1000 until a render takes up the 4.
    EXPECT_EQ(parameters[P::filterCutoff]->value(), 1000.0f);
    EXPECT_EQ(parameters[P::sustainLevel]->value(), 1.0f);
}

TEST_F(VLSynthNode, ConstructionSendsEveryValueImmediately) {
    VLSynth::Settings settings;
    settings.masterVolume = 0.5;
    settings.filterCutoff = 8;
    settings.filterResonance = 20;
    settings.attackDuration = 0.2;
    settings.filterSustainLevel = 0.3;
    settings.filterEnable = true;
    auto s = VLSynth::create(settings);
    VLSynthDSP& k = kernel(*s);
    struct Case { AUParameterAddress address; float value; };
    // Mixes values set above with ones left alone (filter strength, sustain level, filter
    // release), so the defaults must have been sent too.
    const Case cases[] = {{P::masterVolume, 0.5f},    {P::filterCutoff, 8.0f},        {P::filterStrength, 20.0f},
                          {P::filterResonance, 20.0f}, {P::attackDuration, 0.2f},      {P::sustainLevel, 1.0f},
                          {P::filterSustainLevel, 0.3f}, {P::filterReleaseDuration, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(k.getParameter(c.address), c.value, 1e-5f) << "address " << c.address;
    // No render has run, so a value that was only queued as a ramp target would not be here yet.
    EXPECT_EQ(k.ramp(P::filterCutoff)->value, 8.0f) << "the ramp starts at the value";
    // 20 dB is held as damping, 10^(-20/20) = 0.1.
    EXPECT_NEAR(k.ramp(P::filterResonance)->value, 0.1f, 1e-6f);
    EXPECT_EQ(s->rampDuration(), VLSettings::rampDuration());
    EXPECT_EQ(k.ramp(P::masterVolume)->durationSamples.load(), 0) << "the node's ramp time is not sent";
}

TEST_F(VLSynthNode, SettersSendByTheirKindOnlyWhenTheValueChanges) {
    auto s = VLSynth::create();
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    // Records each change that passes through the tree; a setter that goes round it leaves no
    // entry.
    s->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&sent](AUParameterAddress a, AUValue v) { sent.emplace_back(a, v); });
    // 1.0 is already the node's volume.
    s->setMasterVolume(1.0);
    EXPECT_TRUE(sent.empty()) << "an unchanged value sends nothing";
    s->setVibratoDepth(0.5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(AUParameterAddress(P::vibratoDepth), 0.5f)) << "ramped through the tree";
    // Nothing is rendered, so the new value is still waiting as the ramp's target.
    EXPECT_EQ(kernel(*s).ramp(P::vibratoDepth)->newTarget.load(), 0.5f);
    s->setReleaseDuration(0.75);
    s->setFilterDecayDuration(0.125);
    EXPECT_EQ(sent.size(), 1u) << "envelope setters bypass the tree";
    EXPECT_FLOAT_EQ(kernel(*s).synth.getAmpReleaseDurationSeconds(), 0.75f);
    EXPECT_FLOAT_EQ(kernel(*s).synth.getFilterDecayDurationSeconds(), 0.125f);
    EXPECT_EQ(s->releaseDuration(), 0.75);
    EXPECT_EQ(s->vibratoDepth(), 0.5);
    s->setRampDuration(0.01);
    EXPECT_EQ(kernel(*s).ramp(P::pitchBend)->durationSamples.load(), 441);
    // Clears the kernel's ramp time behind the node's back. The node still holds 0.01, so if it
    // skipped equal values the count would stay at 0 instead of returning to 441.
    kernel(*s).setParameter(P::rampDuration, 0.0f, false);
    s->setRampDuration(0.01);
    EXPECT_EQ(kernel(*s).ramp(P::pitchBend)->durationSamples.load(), 441) << "the ramp time is sent although unchanged";
}

TEST_F(VLSynthNode, PlaysANoteAtItsPitchInTheEngine) {
    auto s = VLSynth::create();
    play(s->avAudioNode());
    // Note 69 is the A at 440 Hz; velocity 127 is the loudest.
    s->play(69, 127, 0, 0.0);
    const std::vector<float> left = renderLeft(8192);
    // The first 1024 frames, about 23 ms, are left out so that the start of the note does not blur
    // the measurement.
    EXPECT_NEAR(samplertest::strongestFrequencyNear(std::vector<float>(left.begin() + 1024, left.end()), 44100.0, 440.0),
                440.0, 1.5);
    float peak = 0.0f;
    for (float x : left) peak = std::max(peak, std::fabs(x));
    // Wide bounds: the note must be clearly audible and must not run away in level.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 2.0f);
}

TEST_F(VLSynthNode, StopIsHeldByThePedalAndSilenceIsNot) {
    auto s = VLSynth::create();
    VLSynthDSP& k = kernel(*s);
    play(s->avAudioNode());
    // With a release of 10 s a released voice would still be active after 64 frames. The voice
    // count alone cannot tell held from released, so the envelope's segment is checked as well.
    s->setReleaseDuration(10.0);
    s->sustainPedal(true);
    s->play(60, 100, 0, 0.0);
    s->stop(60);
    render(64);
    EXPECT_EQ(k.synth.activeVoiceCount(), 1u);
    EXPECT_NE(k.synth.voice(0).ampEnvelope.currentSegment(), 5) << "not released while the pedal is down";
    // The pedal is still down, and the voice ends all the same.
    s->silence(60);
    render(64);
    EXPECT_EQ(k.synth.activeVoiceCount(), 0u);
    // MIDI sent to the unit plays nothing.
    EXPECT_EQ(MusicDeviceMIDIEvent(s->internalAU()->audioUnit(), 0x90, 64, 100, 0), noErr);
    render(64);
    EXPECT_EQ(k.synth.activeVoiceCount(), 0u);
    // A direct call on the unit does start one, so the zero above is not due to a unit that cannot
    // play.
    s->internalAU()->playNote(64, 100, 329.6f);
    render(64);
    EXPECT_EQ(k.synth.activeVoiceCount(), 1u);
}

// One thread sends 2000 notes with stops and pedal changes while this one renders without pause,
// and the watch counts allocations and releases made while rendering.
TEST_F(VLSynthNode, RenderingInTheEngineAllocatesNothingWhileAnotherThreadPlaysNotes) {
    auto s = VLSynth::create();
    play(s->avAudioNode());
    s->setReleaseDuration(0.02);
    // One cycle runs before the watch exists, so work done only on the first render is not
    // counted.
    render(256);
    std::atomic<bool> done{false};
    std::thread player([&] {
        for (int i = 0; i < 2000; ++i) {
            // Runs through notes 40 to 87 and starts over.
            s->play(static_cast<std::uint8_t>(40 + i % 48), 100, 0, 0.0);
            // Stops the note begun 28 steps earlier: step 29 stops note 41, which step 1 played.
            if (i % 2 == 1) s->stop(static_cast<std::uint8_t>(40 + (i + 20) % 48));
            // The pedal goes down at steps 0, 80, 160 and up at 40, 120, 200, so stops arrive in
            // both states.
            if (i % 40 == 0) s->sustainPedal(i % 80 == 0);
        }
        done.store(true);
    });
    testkit::RenderAllocationWatch watch;
    // Bounded only so that a hung player fails instead of hanging.
    for (int cycle = 0; cycle < 1'000'000 && !done.load(); ++cycle) render(64);
    player.join();
    // Takes up whatever the player sent after the last cycle of the loop, still under the watch.
    render(256);
    EXPECT_TRUE(done.load());
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}
