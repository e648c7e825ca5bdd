/*
 * Checks the sampler's audio unit from outside: the parameter tree it publishes, its start values,
 * the timing of MIDI sent from another thread, and when parameter changes reach the core. Each
 * test makes its own unit through the component description. Sound is checked with a constant
 * sample, so a single output value tells whether a note plays, whatever its phase. The last test
 * looks past the unit into its kernel, to see whether a change was applied at once or is waiting
 * for the render thread.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerAudioUnit.hpp"

#include "framework/Common/Nodes/Playback/Sampler/SamplerTesting.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "platform/audiounit/MusicDevice.hpp"
#include "support/AllocationCounter.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace samplertest;
using P = VLSamplerParameters;

namespace {

// AUAudioUnit::make hands back the base type. The downcast is unchecked and relies on the type
// named in the template argument.
std::shared_ptr<VLSamplerAudioUnit> makeUnit() {
    auto made = AUAudioUnit::make<VLSamplerAudioUnit>(VLSampler::ComponentDescription(), 0);
    EXPECT_TRUE(made.has_value());
    return std::static_pointer_cast<VLSamplerAudioUnit>(*made);
}

// The reference points into the unit, so the unit must outlive it.
VLSamplerDSP& kernelOf(VLSamplerAudioUnit& unit) { return *static_cast<VLSamplerDSP*>(unit.dsp()); }

} // namespace

TEST(VLSamplerAudioUnit, TheTreeHoldsTheFortyParametersInOrderWithTheirRangesAndValues) {
    struct Row {
        const char* identifier;
        const char* name;
        AUParameterAddress address;
        AudioUnitParameterUnit unit;
        float min, max, value;
    };
    using U = AudioUnitParameterUnit;
    // Rows are compared by position, in tree order and not in address order: 38 and 39 follow 31,
    // and 35 comes last. Moving a parameter in the tree therefore fails this test even if its
    // address stays the same.
    const Row rows[] = {
        {"masterVolume", "Master Volume", 0, U::Generic, 0, 1, 1},
        {"pitchBend", "Pitch Offset (semitones)", 1, U::RelativeSemiTones, -1000, 1000, 0},
        {"vibratoDepth", "Vibrato amount (semitones)", 2, U::RelativeSemiTones, 0, 24, 0},
        {"vibratoFrequency", "Vibrato Speed (hz)", 3, U::Hertz, 0, 200, 5},
        {"voiceVibratoDepth", "Per-Voice Vibrato amount (semitones)", 4, U::RelativeSemiTones, 0, 24, 0},
        {"voiceVibratoFrequency", "Per-Voice Vibrato Speed (hz)", 5, U::Hertz, 0, 200, 5},
        {"filterCutoff", "Filter cutoff (harmonic))", 6, U::Ratio, 1, 1000, 4},
        {"filterStrength", "Filter EG strength", 7, U::Ratio, 0, 1000, 20},
        {"filterResonance", "Filter resonance (dB))", 8, U::Decibels, -20, 20, 0},
        {"glideRate", "Glide rate (sec/octave))", 9, U::Seconds, 0, 10, 0},
        {"attackDuration", "Amplitude Attack duration (seconds)", 10, U::Seconds, 0, 1000, 0},
        {"holdDuration", "Amplitude Hold duration (seconds)", 11, U::Seconds, 0, 1000, 0},
        {"decayDuration", "Amplitude Decay duration (seconds)", 12, U::Seconds, 0, 1000, 0},
        {"sustainLevel", "Amplitude Sustain level (fraction)", 13, U::Generic, 0, 1, 1},
        {"releaseHoldDuration", "Amplitude Release-Hold duration (seconds)", 14, U::Seconds, 0, 1000, 0},
        {"releaseDuration", "Amplitude Release duration (seconds)", 15, U::Seconds, 0, 1000, 0},
        {"filterAttackDuration", "Filter Attack duration (seconds)", 16, U::Seconds, 0, 1000, 0},
        {"filterDecayDuration", "Filter Decay duration (seconds)", 17, U::Seconds, 0, 1000, 0},
        {"filterSustainLevel", "Filter Sustain level (fraction)", 18, U::Generic, 0, 1, 1},
        {"filterReleaseDuration", "Filter Release duration (seconds)", 19, U::Seconds, 0, 1000, 0},
        {"filterEnable", "Filter Enable", 20, U::Boolean, 0, 1, 0},
        {"restartVoiceLFO", "Restart Voice LFO", 21, U::Boolean, 0, 1, 0},
        {"pitchAttackDuration", "Pitch Attack duration (seconds)", 22, U::Seconds, 0, 1000, 0},
        {"pitchDecayDuration", "Pitch Decay duration (seconds)", 23, U::Seconds, 0, 1000, 0},
        {"pitchSustainLevel", "Pitch Sustain level (fraction)", 24, U::Generic, 0, 1, 0},
        {"pitchReleaseDuration", "Pitch Release duration (seconds)", 25, U::Seconds, 0, 1000, 0},
        // Its ramp starts at 1; the 0 the unit sets is taken up by the first render.
        {"pitchADSRSemitones", "Pitch EG Amount", 26, U::Generic, -100, 100, 1},
        {"loopThruRelease", "Loop Thru Release", 27, U::Boolean, 0, 1, 0},
        {"monophonic", "Monophonic Mode", 28, U::Boolean, 0, 1, 0},
        {"legato", "Legato Mode", 29, U::Boolean, 0, 1, 0},
        {"isOSC", "OSC Mode", 30, U::Boolean, 0, 1, 0},
        {"oscWidth", "Osc Width", 31, U::Generic, 0, 127, 10},
        {"keyTracking", "Key Tracking", 38, U::Generic, -2, 2, 1},
        {"filterEnvelopeVelocityScaling", "Filter Envelope Velocity Scaling", 39, U::Generic, 0, 1, 0},
        {"isVintageFilterADSR", "Vintage Filter ADSR", 32, U::Boolean, 0, 1, 0},
        {"isJunoFilter", "Juno Filter", 33, U::Boolean, 0, 1, 0},
        {"isGlideOn", "Glide On", 34, U::Boolean, 0, 1, 1},
        {"keyATuning", "Key A Tuning", 36, U::Generic, 100, 1000, 440},
        {"numberOfVoices", "Number of Voices", 37, U::Generic, 1, 64, 64},
        {"userCutoff", "User Cutoff", 35, U::Generic, 0, 22050, 22050},
    };
    auto unit = makeUnit();
    const auto parameters = unit->parameterTree()->allParameters();
    // Ends the test on a wrong count, since the loop below indexes `parameters` by the length of
    // the table.
    ASSERT_EQ(parameters.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.identifier);
        AUParameter& p = *parameters[i];
        EXPECT_EQ(p.identifier(), r.identifier);
        EXPECT_EQ(p.displayName(), r.name);
        EXPECT_EQ(p.address(), r.address);
        EXPECT_EQ(p.unit(), r.unit);
        EXPECT_EQ(p.minValue(), r.min);
        EXPECT_EQ(p.maxValue(), r.max);
        // "Osc Width" is never set: it reads the core's own width.
        EXPECT_NEAR(p.value(), r.value, 1e-4f);
        // Only the flag is tested here. Address 26, the pitch envelope amount, does not carry it,
        // although its kernel value has a ramp of its own.
        const bool ramps = (p.flags() & kAudioUnitParameterFlag_CanRamp) != 0;
        EXPECT_EQ(ramps, r.address <= 9) << "addresses 0 to 9 ramp";
    }
}

TEST(VLSamplerAudioUnit, IsAnInPlaceInstrumentWithAClearedOutputAndNumbersAtTheirStartValues) {
    auto unit = makeUnit();
    EXPECT_TRUE(unit->canProcessInPlace());
    EXPECT_TRUE(unit->shouldClearOutputBuffer());
    EXPECT_TRUE(unit->isSetUp()) << "set up before render resources exist";
    EXPECT_EQ(unit->componentDescription().componentSubType, platform::fourCharCode("VLss"));
    EXPECT_EQ(unit->componentDescription().componentType, platform::fourCharCode("aumu"));
    // These are the unit's stored numbers, which can differ from what the tree reads: masterVolume
    // and sustainLevel are 0 here, while the tree shows 1 for both.
    struct Case { AUParameterAddress address; double value; };
    const Case cases[] = {{P::masterVolume, 0}, {P::vibratoFrequency, 5}, {P::voiceVibratoFrequency, 5},
                          {P::filterCutoff, 4},  {P::filterStrength, 20},  {P::isGlideOn, 1},
                          {P::keyATuning, 440},  {P::numberOfVoices, 64},  {P::keyTracking, 1},
                          {P::rampDuration, 0},  {P::sustainLevel, 0}};
    for (const Case& c : cases) EXPECT_EQ(unit->number(c.address), c.value) << "address " << c.address;
}

TEST(VLSamplerAudioUnit, MIDIScheduledFromAnotherThreadReachesTheKernelAtItsSampleOffset) {
    auto unit = makeUnit();
    std::vector<float> data = constantSample(40000, 0.5f);
    ASSERT_TRUE(unit->loadSampleData(describeMono(data)));
    unit->buildKeyMap();
    testkit::UnitRenderer renderer(*unit, 2, [](std::uint32_t, std::int64_t) { return 0.0f; });
    // Uses up one silent cycle first, so the events fall into a later one and their offsets are
    // shown to count from that cycle's start. The recorded output goes on, so offset 100 is found
    // at index 256 + 100 = 356.
    renderer.render(256);
    std::thread sender([&] {
        EXPECT_EQ(MusicDeviceMIDIEvent(unit->audioUnit(), 0x90, 69, 127, 100), noErr);
        EXPECT_EQ(MusicDeviceMIDIEvent(unit->audioUnit(), 0x80, 69, 0, 200), noErr);
    });
    // Joining before the next render makes sure both events are queued when that cycle starts;
    // otherwise they could fall into a later one.
    sender.join();
    // With no release time the note ends almost at once after frame 200, which the silence check
    // at the end needs.
    unit->setParameterWithAddress(P::releaseDuration, 0.0f);
    // Created after loading, sending and setting, so that it watches the two render cycles and not
    // the preparation.
    testkit::RenderAllocationWatch watch;
    renderer.render(256);
    renderer.render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    const std::vector<float>& left = renderer.output(0);
    for (std::size_t f = 256; f < 356; ++f) ASSERT_EQ(left[f], 0.0f) << "frame " << f;
    // Checked 20 frames after the start, to leave the onset out. At velocity 127 the constant
    // sample comes through at its own level of 0.5.
    EXPECT_NEAR(left[356 + 20], 0.5f, 1e-6f) << "the note sounds from frame 100 of the cycle";
    // The release at offset 200 gets 20 frames to fade, so silence is required from index 476 to
    // the end of the second watched cycle at 768.
    for (std::size_t f = 256 + 220; f < 768; ++f) ASSERT_EQ(left[f], 0.0f) << "released at frame 200, frame " << f;
}

TEST(VLSamplerAudioUnit, AllocationTellsTheCoreARenderThreadRunsUntilDeallocation) {
    auto unit = makeUnit();
    VLSamplerDSP& kernel = kernelOf(*unit);
    ASSERT_TRUE(unit->allocateRenderResources());
    // While render resources exist the core belongs to the render thread, so the change waits in a
    // queue. No cycle is rendered here, so the flag still has its old value.
    unit->setParameterWithAddress(P::isOSC, 1.0f);
    EXPECT_FALSE(kernel.sampler.isOSC) << "queued while allocated";
    // Deallocation takes over what is still queued, so a change made shortly before it is not
    // lost.
    unit->deallocateRenderResources();
    EXPECT_TRUE(kernel.sampler.isOSC);
    unit->setParameterWithAddress(P::legato, 1.0f);
    EXPECT_TRUE(kernel.sampler.isLegato) << "applied at once while not allocated";
}
