/*
 * Drives the synth's kernel directly, without an audio unit or engine, and checks how parameter
 * changes, notes and render events reach the core synth inside it. Most tests set something,
 * render a few frames through the rig and then read the core's fields, because ramped parameters
 * arrive there only during a render, stepped once per block of at most 16 frames. Notes come in
 * through the bridge functions rather than as MIDI. The random phases are reseeded for each kernel
 * made by the helper, so separate kernels can be compared sample by sample.
 */
#include "framework/Common/Nodes/Playback/Synth/VLSynthDSP.hpp"

#include "framework/core/Synth/RandomPhase.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using P = VLSynthParameters;

namespace {

// At this rate the ramp time of 0.1 s used below is 4410 samples, the divisor in the expected
// values.
constexpr double kRate = 44100.0;

// A kernel with render resources, its oscillators' phases reproducible.
std::unique_ptr<VLSynthDSP> makeKernel(int channels = 2, double rate = kRate) {
    // The seed is set before the kernel exists and again for each one, so two kernels that play
    // the same note give identical output.
    VeloraCore::RandomPhase::reseed(11);
    auto kernel = std::make_unique<VLSynthDSP>(rate);
    kernel->init(channels, rate);
    return kernel;
}

// Renders cycles into buffers the rig owns, with advancing sample times.
struct KernelRig {
    std::unique_ptr<VLSynthDSP> kernel = makeKernel();
    testkit::KernelBuffers buffers{2, 4096};
    // Sample time at which the next cycle starts.
    std::int64_t time = 0;

    void render(std::uint32_t frames, const AURenderEvent* events = nullptr) {
        buffers.fillOutput(0.0f);
        testkit::renderCycle(*kernel, nullptr, buffers.output(), frames, time, events);
        // Advanced after the cycle, so afterwards `time - frames` is the start of the cycle just
        // rendered.
        time += frames;
    }
};

AUMIDIEvent noteOn(std::int64_t time, std::uint8_t note) {
    AUMIDIEvent e;
    e.eventSampleTime = time;
    e.length = 3;
    // Status 0x90 is a note-on for the first MIDI channel; the velocity is fixed at 100.
    e.data[0] = 0x90;
    e.data[1] = note;
    e.data[2] = 100;
    return e;
}

} // namespace

TEST(VLSynthDSP, PassesTheKernelChecks) {
    testkit::KernelKitOptions options;
    options.hasInput = false;
    // The kernel adds its voices into the output, which its unit clears before each cycle.
    options.silenceGivesSilence = false;
    // The kit makes its own kernels through this, with the channel count and rate it wants to
    // test.
    options.make = [](int channels, double rate) -> std::unique_ptr<VLDSPBase> { return makeKernel(channels, rate); };
    options.name = "silent synth";
    testkit::runKernelChecks(options);

    // The same options are used again, now with two notes sounding, so that the checks work on
    // real output and not on silence.
    options.name = "held notes";
    options.configure = [](VLDSPBase& k) {
        // Without vibrato the pitch of the held notes stays constant.
        k.setParameter(P::vibratoDepth, 0.0f, true);
        doVLSynthPlayNote(&k, 69, 127, 440.0f);
        doVLSynthPlayNote(&k, 45, 100, 110.0f);
        // Past the attack, so that every check starts from the same steady sound.
        testkit::KernelBuffers settle(2, 2048);
        // Covers sample times -4096 to -2049, so this cycle lies wholly before time 0.
        testkit::renderCycle(k, nullptr, settle.output(), 2048, -4096);
        EXPECT_EQ(static_cast<VLSynthDSP&>(k).synth.activeVoiceCount(), 2u);
        EXPECT_NE(settle.outputChannel(1)[2047], 0.0f) << "the notes sound";
    };
    // A reset leaves the voices sounding with their oscillators where they were, so it is not compared with a
    // fresh kernel here; every other check holds for a sounding synth.
    testkit::checkFiniteForLoudInput(options);
    testkit::checkNoDenormalTail(options);
    testkit::checkFrameCounts(options);
    testkit::checkBlockSizesAgree(options);
    testkit::checkRenderIsAllocationFree(options);
}

// Renders one block per cycle and compares the core's value with a straight line after each, so a
// wrong slope, a late start or an overshoot shows up at the block where it happens.
TEST(VLSynthDSP, EachRampedParameterGlidesLinearlyOverTheRampTimeSteppedPerBlock) {
    struct Case {
        const char* name;
        AUParameterAddress address;
        float from, to;         // as set
        float linearFrom, linearTo; // as the core receives them
        std::function<float(const VLCoreSynth&)> value;
    };
    // Resonance is the one entry whose set and received values differ: decibels become
    // 10^(-dB/20), so 0 dB arrives as 1 and 20 dB as 0.1. The glide is linear in that damping
    // value, not in decibels.
    const Case cases[] = {
        {"master volume", P::masterVolume, 1.0f, 0.0f, 1.0f, 0.0f, [](const VLCoreSynth& s) { return s.masterVolume; }},
        {"pitch offset", P::pitchBend, 0.0f, 12.0f, 0.0f, 12.0f, [](const VLCoreSynth& s) { return s.pitchBend; }},
        {"vibrato depth", P::vibratoDepth, 0.0f, 2.0f, 0.0f, 2.0f, [](const VLCoreSynth& s) { return s.vibratoDepth; }},
        {"cutoff", P::filterCutoff, 4.0f, 8.0f, 4.0f, 8.0f, [](const VLCoreSynth& s) { return s.filterCutoff; }},
        {"strength", P::filterStrength, 20.0f, 0.0f, 20.0f, 0.0f, [](const VLCoreSynth& s) { return s.filterStrength; }},
        {"resonance", P::filterResonance, 0.0f, 20.0f, 1.0f, 0.1f, [](const VLCoreSynth& s) { return s.filterResonance; }},
    };
    for (const Case& c : cases) {
        KernelRig rig;
        rig.kernel->setParameter(P::rampDuration, 0.1f, false);
        EXPECT_FLOAT_EQ(rig.kernel->getParameter(P::rampDuration), 0.1f) << c.name;
        // The starting value is set without a glide and taken up by one block, so the ramp
        // measured below begins from a settled value.
        rig.kernel->setParameter(c.address, c.from, true);
        rig.render(16);
        rig.kernel->setParameter(c.address, c.to, false);
        const std::int64_t start = rig.time;
        // 300 blocks are 4800 samples, past the 4410 of the ramp, so the last blocks also check
        // that the value stays at its target.
        for (int block = 0; block < 300; ++block) {
            rig.render(16);
            // The rig's time is already one block on; taking 16 off gives the start of the block
            // just rendered. The first block therefore expects the old value, and block 100
            // expects 1600 / 4410 of the way.
            const float elapsed = static_cast<float>(rig.time - 16 - start);
            const float expected = c.linearFrom + (c.linearTo - c.linearFrom) * std::min(elapsed / 4410.0f, 1.0f);
            ASSERT_NEAR(c.value(rig.kernel->synth), expected, 1e-4f) << c.name << " block " << block;
        }
        // Read back in the unit it was set in: 20 dB for the resonance, although the core then
        // holds 0.1.
        EXPECT_NEAR(rig.kernel->getParameter(c.address), c.to, 1e-4f) << c.name;
    }
}

TEST(VLSynthDSP, WithoutARampTimeAChangeTakesEffectAtTheNextBlockAndAShortLastBlockStillSteps) {
    KernelRig rig;
    rig.render(16);
    rig.kernel->setParameter(P::masterVolume, 0.25f, false);
    // Setting the parameter leaves the core alone until the next render.
    EXPECT_EQ(rig.kernel->synth.masterVolume, 1.0f);
    // One frame is a whole block here, and enough to take up the change.
    rig.render(1);
    EXPECT_EQ(rig.kernel->synth.masterVolume, 0.25f);

    // A 40-frame cycle has blocks at 0, 16 and 32 frames: the last one still steps the ramps.
    KernelRig ramped;
    ramped.kernel->setParameter(P::rampDuration, 0.1f, false);
    ramped.kernel->setParameter(P::masterVolume, 0.0f, false);
    ramped.render(40);
    // The last block starts at 32 and holds only 8 frames; its step gives 1 - 32 / 4410, about
    // 0.9927.
    EXPECT_NEAR(ramped.kernel->synth.masterVolume, 1.0f - 32.0f / 4410.0f, 1e-6f);
}

TEST(VLSynthDSP, BlocksAfterARenderEventStepTheRampsAtTheirOwnSampleTimes) {
    KernelRig rig;
    rig.kernel->setParameter(P::rampDuration, 0.1f, false);
    rig.kernel->setParameter(P::masterVolume, 0.0f, false);
    // An event at frame 100 splits the cycle: blocks start at 0 … 96, then at 100 … 244.
    AUMIDIEvent split = noteOn(100, 60);
    rig.render(256, reinterpret_cast<const AURenderEvent*>(&split));
    // From 100, nine blocks of 16 lead to 244, with 12 frames left over. Blocks counted on from 0
    // without the split would have ended with one at 240.
    EXPECT_NEAR(rig.kernel->synth.masterVolume, 1.0f - 244.0f / 4410.0f, 1e-6f);
}

// The conversion is 10^(-dB/20): 6 dB gives 0.501187, and negative values give damping above 1.
// Reading the parameter turns it back into decibels.
TEST(VLSynthDSP, ResonanceInDecibelsReachesTheCoreAsDamping) {
    struct Case { float dB; float damping; };
    for (const Case c : {Case{20.0f, 0.1f}, Case{-20.0f, 10.0f}, Case{0.0f, 1.0f}, Case{6.0f, 0.501187f}}) {
        KernelRig rig;
        rig.kernel->setParameter(P::filterResonance, c.dB, true);
        rig.render(16);
        EXPECT_NEAR(rig.kernel->synth.filterResonance, c.damping, 1e-5f) << c.dB << " dB";
        EXPECT_NEAR(rig.kernel->getParameter(P::filterResonance), c.dB, 1e-4f) << c.dB << " dB";
    }
}

TEST(VLSynthDSP, EnvelopeAddressesSetTheCoreAtOnceAndOtherAddressesAreIgnored) {
    struct Case { AUParameterAddress address; float value; std::function<float(const VLCoreSynth&)> get; };
    const Case cases[] = {
        {P::attackDuration, 0.5f, [](const VLCoreSynth& s) { return s.getAmpAttackDurationSeconds(); }},
        {P::decayDuration, 0.25f, [](const VLCoreSynth& s) { return s.getAmpDecayDurationSeconds(); }},
        {P::sustainLevel, 0.4f, [](const VLCoreSynth& s) { return s.getAmpSustainFraction(); }},
        {P::releaseDuration, 1.5f, [](const VLCoreSynth& s) { return s.getAmpReleaseDurationSeconds(); }},
        {P::filterAttackDuration, 0.125f, [](const VLCoreSynth& s) { return s.getFilterAttackDurationSeconds(); }},
        {P::filterDecayDuration, 2.0f, [](const VLCoreSynth& s) { return s.getFilterDecayDurationSeconds(); }},
        {P::filterSustainLevel, 0.75f, [](const VLCoreSynth& s) { return s.getFilterSustainFraction(); }},
        {P::filterReleaseDuration, 3.0f, [](const VLCoreSynth& s) { return s.getFilterReleaseDurationSeconds(); }},
    };
    auto kernel = makeKernel();
    for (const Case& c : cases) {
        // Sent without the immediate flag and read with no render in between, which shows that
        // envelope values skip the ramps.
        kernel->setParameter(c.address, c.value, false);
        EXPECT_FLOAT_EQ(c.get(kernel->synth), c.value) << "address " << c.address;
        EXPECT_FLOAT_EQ(kernel->getParameter(c.address), c.value) << "address " << c.address;
    }
    // No parameter has this address: the value is dropped and the address reads as 0.
    kernel->setParameter(15, 3.0f, true);
    EXPECT_EQ(kernel->getParameter(15), 0.0f);
    EXPECT_EQ(kernel->getParameter(P::rampDuration), 0.0f) << "no glide until the ramp time is set";
    kernel->setParameter(P::rampDuration, -1.0f, false);
    EXPECT_EQ(kernel->getParameter(P::rampDuration), 0.0f) << "a negative ramp time gives no glide";
}

TEST(VLSynthDSP, ARampTimeSetBeforeRenderResourcesIsCountedAgainAtTheRenderRate) {
    // Built by hand because makeKernel would already call init, and the ramp time has to be set
    // before that.
    VLSynthDSP kernel(44100.0);
    kernel.setParameter(P::rampDuration, 0.01f, false);
    // 0.01 s is 441 samples at the constructor's 44100 Hz and 480 at the 48000 Hz given to init.
    // The kernel must therefore keep the seconds, not just the count.
    EXPECT_EQ(kernel.ramp(P::masterVolume)->durationSamples.load(), 441);
    kernel.init(2, 48000.0);
    for (AUParameterAddress a = 0; a < P::kRampCount; ++a) EXPECT_EQ(kernel.ramp(a)->durationSamples.load(), 480) << a;
    EXPECT_FLOAT_EQ(kernel.getParameter(P::rampDuration), 0.01f);
}

TEST(VLSynthDSP, MIDIThatReachesTheKernelPlaysNothingWhileTheBridgePlays) {
    KernelRig rig;
    AUMIDIEvent on = noteOn(5, 60);
    // The note-on falls inside this cycle, at frame 5, yet must start no voice and leave the
    // output silent.
    rig.render(256, reinterpret_cast<const AURenderEvent*>(&on));
    EXPECT_EQ(rig.kernel->synth.activeVoiceCount(), 0u);
    for (std::uint32_t f = 0; f < 256; ++f) ASSERT_EQ(rig.buffers.outputChannel(0)[f], 0.0f);
    // Takes effect in the next render, where the voice is counted.
    doVLSynthPlayNote(rig.kernel.get(), 60, 100, 261.6f);
    rig.render(256);
    EXPECT_EQ(rig.kernel->synth.activeVoiceCount(), 1u);
    // With the last argument true the voice is gone within the next 16 frames, with no release
    // tail left to wait for.
    doVLSynthStopNote(rig.kernel.get(), 60, true);
    rig.render(16);
    EXPECT_EQ(rig.kernel->synth.activeVoiceCount(), 0u);
    // A kernel of another kind or none at all is left alone.
    doVLSynthPlayNote(nullptr, 60, 100, 261.6f);
    doVLSynthSustainPedal(nullptr, true);
}

// Both kernels are made from the same seed and play the same note, so exact equality can be asked
// for. Both are also set up for two channels; only the number of output buffers differs.
TEST(VLSynthDSP, AMonoOutputTakesTheLeftSide) {
    auto kernel = makeKernel();
    auto stereo = makeKernel();
    testkit::KernelBuffers mono(1, 512), both(2, 512);
    doVLSynthPlayNote(kernel.get(), 57, 100, 220.0f);
    doVLSynthPlayNote(stereo.get(), 57, 100, 220.0f);
    testkit::renderCycle(*kernel, nullptr, mono.output(), 512, 0);
    testkit::renderCycle(*stereo, nullptr, both.output(), 512, 0);
    for (std::uint32_t f = 0; f < 512; ++f) ASSERT_EQ(mono.outputChannel(0)[f], both.outputChannel(0)[f]) << f;
}
