/*
 * Plays the clarinet, flute, electric piano and tubular bells kernels without an audio graph and
 * checks their settings, silence, pitch, level and decay. A test gets a kernel from a factory
 * function, sets values or triggers a note, then pulls frames through a gentest::Render and
 * measures the samples. A Render appends to its channel buffers, so after several calls an index
 * still counts from the first frame that Render produced. The kernels share STK's process-wide
 * sample rate and raw wave path, so the latest construction or init decides what those read.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinetDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFluteDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPianoDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBellsDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"
#include "PhysicalModelTesting.hpp"
#include "framework/Common/Nodes/Generators/SoundMeasures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Factory = VLDSPBase* (*)(int, double);
using P = VLInstrumentParameters<440, 10>;

struct Instrument {
    const char* name;
    Factory factory;
    float frequency, amplitude; // construction values
};
// The two numbers are what a kernel must report straight after its factory call. They are compared
// with exact equality, which works because 440, 110, 1 and 0.5 have exact float representations.
const Instrument kInstruments[] = {
    {"clarinet", createClarinetDSP, 440.0f, 1.0f},
    {"flute", createFluteDSP, 440.0f, 1.0f},
    {"electric piano", createRhodesPianoDSP, 110.0f, 0.5f},
    {"tubular bells", createTubularBellsDSP, 110.0f, 0.5f},
};

// Takes ownership of the raw pointer the factory returns, so the kernel is deleted when the test's
// variable goes out of scope.
std::unique_ptr<VLDSPBase> make(Factory factory, int channels = 2, double rate = 44100.0) {
    return std::unique_ptr<VLDSPBase>(factory(channels, rate));
}

TEST(VLInstrumentDSP, EveryInstrumentPassesTheSharedKernelChecks) {
    for (const Instrument& i : kInstruments) {
        SCOPED_TRACE(i.name);
        pmtest::runTriggeredKernelChecks(gentest::generatorOptions(i.name, i.factory, [](VLDSPBase& k) {
            k.setParameter(P::frequency, 330.0f, true);
            k.setParameter(P::amplitude, 0.7f, true);
        }), [](VLDSPBase& k) { k.trigger(); });
    }
}

TEST(VLInstrumentDSP, EveryInitSetsStksRateAndPathToTheOneProcessDirectory) {
    struct Case { const char* name; Factory factory; double rate; };
    // The rates differ from one another and from the 44100 Hz that the loop body leaves behind, so
    // a rate left over from an earlier case cannot satisfy the check.
    const Case cases[] = {{"electric piano", createRhodesPianoDSP, 48000.0}, {"clarinet", createClarinetDSP, 22050.0},
                          {"tubular bells", createTubularBellsDSP, 96000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kernel = make(c.factory, 2, c.rate);
        EXPECT_EQ(stk::Stk::sampleRate(), c.rate);
        EXPECT_EQ(stk::Stk::rawwavePath(), VLRawWaves::processDirectory().path().string() + "/");
        // A second init on a living kernel must move STK's global rate as well, not just the
        // construction.
        kernel->init(2, 44100.0);
        EXPECT_EQ(stk::Stk::sampleRate(), 44100.0);
    }
    std::size_t files = 0;
    // The entries are counted after several kernels and repeated inits; writing fresh copies for
    // each kernel would push the count past the limit.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(VLRawWaves::processDirectory().path()))
        ++files;
    EXPECT_LE(files, 15u) << "one directory, each file written once";
}

TEST(VLInstrumentDSP, StartsWithItsConstructionValuesStartedAndSilentUntilTriggered) {
    for (const Instrument& i : kInstruments) {
        SCOPED_TRACE(i.name);
        auto kernel = make(i.factory);
        EXPECT_TRUE(kernel->isPlaying());
        EXPECT_EQ(kernel->getParameter(P::frequency), i.frequency);
        EXPECT_EQ(kernel->getParameter(P::amplitude), i.amplitude);
        // The ramp is reported in seconds: 10000 frames at 44100 Hz is about 0.227 s.
        EXPECT_FLOAT_EQ(kernel->getParameter(P::rampDuration), 10000.0f / 44100.0f);
        kernel->setParameter(P::rampDuration, 0.02f, false);
        EXPECT_FLOAT_EQ(kernel->getParameter(P::rampDuration), 0.02f);
        // 30000 Hz lies above half the sample rate of 44100 Hz, yet the kernel must hand it back
        // as given.
        kernel->setParameter(P::frequency, 30000.0f, true);
        EXPECT_EQ(kernel->getParameter(P::frequency), 30000.0f) << "not clamped";
        gentest::Render render(*kernel, 2);
        render.frames(2048);
        // The kernel counts as playing here, so exact zeros show that it is the missing trigger,
        // not a stopped state, that keeps it silent.
        EXPECT_EQ(pmtest::peak(render.channel(0), 0, 2048), 0.0f);
    }
}

TEST(VLInstrumentDSP, ATriggeredNoteSoundsAtItsFrequencyInEveryChannelAlike) {
    struct Case { const char* name; Factory factory; float frequency; double tolerance; };
    const Case cases[] = {{"clarinet", createClarinetDSP, 440.0f, 0.005}, {"clarinet", createClarinetDSP, 220.0f, 0.005},
                          {"flute", createFluteDSP, 440.0f, 0.005}, {"electric piano", createRhodesPianoDSP, 220.0f, 0.005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.frequency));
        // Three channels, so that a kernel filling just a stereo pair would fail the comparison of
        // channels.
        auto kernel = make(c.factory, 3);
        kernel->triggerFrequencyAmplitude(c.frequency, 0.5f);
        gentest::Render render(*kernel, 3);
        render.frames(16384);
        EXPECT_TRUE(gentest::channelsAgree(render, 3));
        EXPECT_GT(pmtest::rms(render.channel(0), 8192, 12288), 1e-3);
        // Measuring from frame 8192, about 0.19 s in, leaves out the attack. The tolerance is
        // relative: 0.005 of 440 Hz allows 2.2 Hz either way.
        EXPECT_NEAR(pmtest::autocorrelationPitch(render.channel(0), 44100.0, 8192, 4096), c.frequency,
                    c.frequency * c.tolerance);
    }
}

TEST(VLInstrumentDSP, TheWindInstrumentsSoundWithinFiveCentsOfTheirNote) {
    // The pitch from the spectrum's peak near the note and from aubio's tracker, once the
    // note has settled.
    struct Case { const char* name; Factory factory; };
    for (const Case& c : {Case{"clarinet", createClarinetDSP}, Case{"flute", createFluteDSP}})
        for (float hz : {220.0f, 330.0f, 440.0f, 660.0f, 880.0f, 1320.0f, 1760.0f})
            for (float amplitude : {0.5f, 1.0f}) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(hz) + " Hz, amplitude " +
                             std::to_string(amplitude));
                auto kernel = make(c.factory, 1);
                kernel->triggerFrequencyAmplitude(hz, amplitude);
                gentest::Render render(*kernel, 1);
                render.frames(44100);
                const auto& out = render.channel(0);
                // Frame 13230 is 0.3 s at 44100 Hz, which keeps the attack out of the spectrum.
                const soundmeasure::Spectrum spectrum(out, 44100.0, 13230, 30870);
                const double semitone = std::exp2(1.0 / 12.0);
                // The search covers one semitone on either side, for 440 Hz about 415.3 to 466.2
                // Hz, so a stronger overtone cannot be picked. Five cents is about 0.29 %, or 1.3
                // Hz at 440 Hz.
                EXPECT_NEAR(soundmeasure::cents(spectrum.peakHz(hz / semitone, hz * semitone), hz), 0.0, 5.0);
                // The tracker is given no search range around the note, so a pitch in the wrong
                // octave, which the bounded peak search cannot see, fails here.
                EXPECT_NEAR(soundmeasure::cents(soundmeasure::aubioPitchHz(out, 44100.0, 0.3), hz), 0.0, 5.0);
            }
}

TEST(VLInstrumentDSP, ATriggerStartsTheNoteOnceAtItsFirstComputedFrame) {
    // The electric piano is deterministic: the kernel's output is a fresh instrument's after one
    // `noteOn`, whatever the block size.
    for (std::uint32_t block : {1u, 64u, 4096u}) {
        SCOPED_TRACE(block);
        auto kernel = make(createRhodesPianoDSP, 1);
        kernel->triggerFrequencyAmplitude(261.6f, 0.8f);
        gentest::Render render(*kernel, 1);
        render.frames(8192, block);
        auto plain = makeRhodesPianoInstrument(44100.0);
        plain->noteOn(261.6f, 0.8f);
        // The samples must match exactly, with the reference narrowed to float like the kernel's
        // output. ASSERT ends the test at the first differing frame instead of reporting
        // thousands.
        for (std::size_t f = 0; f < 8192; ++f)
            ASSERT_EQ(render.channel(0)[f], static_cast<float>(plain->tick())) << "frame " << f;
    }
}

TEST(VLInstrumentDSP, ResetForgetsTheNoteAndATriggerAfterItPlaysAsOnAFreshKernel) {
    auto used = make(createRhodesPianoDSP, 1);
    used->triggerFrequencyAmplitude(440.0f, 1.0f);
    gentest::Render warm(*used, 1);
    warm.frames(3000);
    // Leaves a trigger waiting while the first note still rings, so the reset has to drop both.
    used->trigger();
    used->reset();
    // A new Render starts with empty buffers, so index 0 is the first frame after the reset.
    gentest::Render quiet(*used, 1);
    quiet.frames(512);
    EXPECT_EQ(pmtest::peak(quiet.channel(0), 0, 512), 0.0f);
    // The operators run while silent, so the fresh kernel renders as long before its note.
    auto fresh = make(createRhodesPianoDSP, 1);
    gentest::Render freshQuiet(*fresh, 1);
    freshQuiet.frames(512);
    for (VLDSPBase* k : {used.get(), fresh.get()}) k->triggerFrequencyAmplitude(330.0f, 0.6f);
    gentest::Render a(*used, 1), b(*fresh, 1);
    a.frames(4096);
    b.frames(4096);
    EXPECT_EQ(a.channel(0), b.channel(0));
}

TEST(VLInstrumentDSP, AFrequencyChangeWaitsForTheNextTrigger) {
    auto kernel = make(createFluteDSP, 1);
    kernel->triggerFrequencyAmplitude(440.0f, 0.6f);
    gentest::Render render(*kernel, 1);
    render.frames(8192);
    // The new frequency arrives at frame 8192 without a trigger, so the window from frame 10000
    // must still hear 440 Hz.
    kernel->setParameter(P::frequency, 880.0f, true);
    render.frames(8192);
    EXPECT_NEAR(pmtest::autocorrelationPitch(render.channel(0), 44100.0, 10000, 4096), 440.0, 9.0);
    kernel->trigger();
    render.frames(16384);
    // The trigger came at frame 16384, so this window opens about 0.24 s into the new note.
    EXPECT_NEAR(pmtest::autocorrelationPitch(render.channel(0), 44100.0, 27000, 4096), 880.0, 18.0);
}

TEST(VLInstrumentDSP, AStoppedKernelWritesZerosAndKeepsATriggerUntilStarted) {
    auto kernel = make(createRhodesPianoDSP, 2);
    kernel->stop();
    kernel->triggerFrequencyAmplitude(220.0f, 0.5f);
    gentest::Render render(*kernel, 2);
    render.frames(1024);
    EXPECT_EQ(pmtest::peak(render.channel(0), 0, 1024), 0.0f);
    EXPECT_EQ(pmtest::peak(render.channel(1), 0, 1024), 0.0f);
    kernel->start();
    render.frames(1024);
    auto plain = makeRhodesPianoInstrument(44100.0);
    plain->noteOn(220.0, 0.5);
    // Frame 1024 is the first one after the start and must equal the reference's very first tick.
    // The trigger therefore waited, and the stopped frames did not advance the instrument, unlike
    // silent frames rendered while playing.
    for (std::size_t f = 1024; f < 2048; ++f) ASSERT_EQ(render.channel(1)[f], static_cast<float>(plain->tick()));
}

TEST(VLInstrumentDSP, TheTubularBellsRingAndDecay) {
    auto kernel = make(createTubularBellsDSP, 1);
    kernel->triggerFrequencyAmplitude(220.0f, 1.0f);
    gentest::Render render(*kernel, 1);
    render.frames(44100 * 2);
    const double early = pmtest::rms(render.channel(0), 2000, 6000);
    // The late window lies about 1.8 s in, the early one about 0.05 s in. The level must have at
    // least halved by then without having reached zero.
    const double late = pmtest::rms(render.channel(0), 80000, 84000);
    EXPECT_GT(early, 0.01);
    EXPECT_LT(late, early * 0.5);
    EXPECT_GT(late, 0.0);
}

} // namespace
